#pragma once

// A program folder for the layout designer: config.ini, the shipped Design.ini,
// Manager.xml and mapping files in a temporary folder that stands in for the
// program folder, and a quiet note recorder.

#include "CmAPI.h"
#include "KGrid.h"
#include "LayoutsmithForm.h"
#include "MBForm.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <memory>

namespace layoutsmithtest {

inline QString dataDir() {
    return testsupport::sourceDir() + QStringLiteral("/data/");
}

class DesignerFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FRootDir.isValid());
        FOldAppPath = GetAppPath();
        FRoot = FRootDir.path() + QLatin1Char('/');
        ASSERT_TRUE(testsupport::writeFile(FRoot + QStringLiteral("config.ini"),
                                           "[Config]\nDirProfiles=Profiles\\\n"));
        for (const QString &name : {QStringLiteral("Design.ini"), QStringLiteral("Manager.xml")})
            ASSERT_TRUE(QFile::copy(dataDir() + name, FRoot + name));
        QDir().mkpath(FRoot + QStringLiteral("Profiles"));
        const QDir profiles(dataDir() + QStringLiteral("Profiles"));
        for (const QString &name : profiles.entryList({QStringLiteral("*.dm")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(profiles.filePath(name), profile(name)));
        SetAppPath(FRoot);
        TNoteRecorder::clear();
        TNoteRecorder::clearAnswers();
        TNoteRecorder::clearModals();
        TNoteRecorder::setShowWindows(false);
    }
    void TearDown() override {
        FWindow.reset();
        SetAppPath(FOldAppPath);
        TNoteRecorder::clearAnswers();
        TNoteRecorder::clearModals();
        TNoteRecorder::setShowWindows(true);
    }

    // A designer window, shown at a size that shows every grid column.
    TFrmLayoutsmith &make(bool userMode, std::uintptr_t mainWindow = 0) {
        FWindow = std::make_unique<TFrmLayoutsmith>(nullptr, mainWindow, userMode);
        FWindow->setWindowState(Qt::WindowNoState);
        FWindow->resize(1280, 720);
        FWindow->show();
        return *FWindow;
    }
    QString profile(const QString &name) const {
        return FRoot + QStringLiteral("Profiles/") + name;
    }

    QTemporaryDir FRootDir;
    QString FRoot;
    QString FOldAppPath;
    std::unique_ptr<TFrmLayoutsmith> FWindow;
};

// Types a text into a cell as a user does: the in-place editor over the cell,
// the old text selected and replaced key by key (ASCII texts only).
inline void typeIntoCell(TKGrid *grid, int col, int row, const QString &text) {
    grid->SetRow(row);
    grid->SetCol(col);
    grid->ShowEditor();
    QLineEdit *editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    grid->HideEditor(true);
}

// Clicks a data cell of a grid.
inline void clickCell(TKGrid *grid, int col, int row) {
    const QRect rect = grid->CellRect(col, row);
    ASSERT_FALSE(rect.isEmpty()) << col << "," << row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// The lines in which two files differ, each as "old => new" (GB2312 decoded);
// files of different line counts give one entry saying so.
inline QStringList changedLines(const QByteArray &before, const QByteArray &after) {
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    if (a.size() != b.size())
        return {QStringLiteral("line count %1 => %2").arg(a.size()).arg(b.size())};
    QStringList result;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            result.append(codec->toUnicode(a[i]).trimmed() + QStringLiteral(" => ") +
                          codec->toUnicode(b[i]).trimmed());
    return result;
}

} // namespace layoutsmithtest
