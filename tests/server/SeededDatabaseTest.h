#pragma once

// A fixture with a seeded database of its own for each test, made from
// data/sql in a temporary folder and opened on an engine connection:
//
//   class FooTest : public testsupport::SeededDatabaseTest {};
//   TEST_F(FooTest, X) { FDb.run("select ..."); }

#include "DatabaseSetup.h"
#include "SqliteEngine.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

class SeededDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        dbsetup::setScriptFolder(sourceDir() + QStringLiteral("/data/sql"));
        FFile = dbsetup::databaseFile(FDir.path(), QStringLiteral("finance"));
        dbsetup::ensureDatabase(FDir.path(), FFile);
        FDb.open(FFile);
    }
    void TearDown() override { dbsetup::setScriptFolder(QString()); }

    QTemporaryDir FDir;
    QString FFile;
    TSqliteDatabase FDb;
};

} // namespace testsupport
