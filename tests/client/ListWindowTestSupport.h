#pragma once

// The list windows against a real server that runs with the shipped
// config.ini, the shipped mapping files in this program's folder and the
// super administrator logged in through the common library.

#include "CmAPI.h"
#include "CmClassRegistry.h"
#include "CmClasses.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "ConnectedServer.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "MBForm.h"
#include "PrivateProfile.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QUuid>
#include <memory>

namespace listtest {

const QString AdminId = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
// Levy units of the seed rows.
const QString LevyNational = QStringLiteral("{3A0BA803-3815-5E9E-B71A-61DAF7541E38}");
const QString LevyLocal = QStringLiteral("{3ACCDCD4-02F7-5A70-A834-F4F1AF3C75E5}");

inline void adminLogin(QDialog *window) {
    window->findChild<QComboBox *>(QStringLiteral("CbbUser"))
        ->setEditText(QStringLiteral("超级管理员"));
    window->findChild<QLineEdit *>(QStringLiteral("EdtPwd"))->setText(QStringLiteral("1"));
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}

// Where the save dialog, preset with chooseExportTarget, writes an export.
inline QString ExportTarget;
inline void chooseExportTarget(QDialog *window) {
    auto *dialog = qobject_cast<QFileDialog *>(window);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(ExportTarget);
    window->done(QDialog::Accepted);
}

class ListWindowTest : public testsupport::ConnectedServerTest {
protected:
    static void SetUpTestSuite() {
        installShippedData();
        if (::testing::Test::HasFatalFailure())
            return;
        InitCommonDLL(0);
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), &adminLogin);
        ASSERT_TRUE(Login());
    }
    static void TearDownTestSuite() {
        LogOut();
        testsupport::ConnectedServerTest::TearDownTestSuite();
    }
    // A server for the suite running with the shipped config.ini, the
    // shipped mapping files in this program's folder; nobody logged in.
    static void installShippedData() {
        testsupport::ConnectedServerTest::SetUpTestSuite();
        if (::testing::Test::HasFatalFailure())
            return;
        // The shipped providers, with window classes of this server's own.
        testsupport::ServerProcess *server = Connected.server();
        const QString shipped = testsupport::sourceDir() + QStringLiteral("/data/");
        server->setConfig(
            QString::fromUtf8(testsupport::readFile(shipped + QStringLiteral("config.ini"))));
        const QString unique = QUuid::createUuid().toString();
        profile::writeString(server->root() + QStringLiteral("config.ini"),
                             QStringLiteral("Config"), QStringLiteral("ServerWindow"),
                             QStringLiteral("server-") + unique);
        const QString profiles = GetAppPath() + QStringLiteral("Profiles/");
        QDir().mkpath(profiles);
        for (const QString &file : QDir(shipped + QStringLiteral("Profiles"))
                                       .entryList({QStringLiteral("*.dm")}, QDir::Files))
            QFile::copy(shipped + QStringLiteral("Profiles/") + file, profiles + file);
    }
    static QString profile(const QString &file) {
        return GetAppPath() + QStringLiteral("Profiles/") + file;
    }
    static QString catalogue() {
        return testsupport::sourceDir() + QStringLiteral("/data/Manager.xml");
    }
    // A window made and scripted as the main window does for a module of
    // the shipped catalogue; the holder owns it.
    template <class T>
    static T *openModuleInto(std::unique_ptr<T> &holder, const QString &code, int rights) {
        TModuleManager manager;
        manager.LoadInfo(catalogue());
        QWidget *window = CreateWindowByClassName(manager.ClassNameBy(code), nullptr, code);
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window->inherits(T::staticMetaObject.className()));
        SetPublishedProperty(window, QStringLiteral("RightFlags"), QString::number(rights));
        manager.InitWindow(window, code);
        holder.reset(static_cast<T *>(window));
        return holder.get();
    }
    // The sorted texts of a grid's column; none for an empty grid.
    static QStringList gridColumn(const TKGrid *grid, int col) {
        QStringList texts;
        if (!grid->Empty())
            for (int row = 1; row < grid->RowCount(); ++row)
                texts << grid->Cells(col, row);
        texts.sort();
        return texts;
    }
    // Selects the one node of a tree with the caption.
    static void chooseTreeNode(TKTreeView *tree, const QString &caption) {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        tree->setCurrentItem(found.first());
    }
};

} // namespace listtest
