#pragma once

// Helpers of the common library tests: a real server whose database holds a
// few employees besides the super administrator, this program's folder (and
// so the config.ini of this program and of libcommon.so, which share it)
// pointed at a temporary folder, and notes recorded without windows.

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "ConnectedServer.h"
#include "KGrid.h"
#include "MBForm.h"
#include "ServerProcess.h"
#include "Table.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace commontest {

inline const QString ZhangId = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");
inline const QString LiId = QStringLiteral("{A0000000-0000-0000-0000-000000000002}");
inline const QString OneilId = QStringLiteral("{A0000000-0000-0000-0000-000000000003}");
inline const QString GuestId = QStringLiteral("{A0000000-0000-0000-0000-000000000004}");

inline QString SuperName() {
    return QString::fromUtf8(SuperAdministratorName);
}

// The 1-based row of a table whose primary key is the id; -1 for none.
inline int rowOfKey(TKTable *table, const QString &id) {
    TClientDataSet *dataSet = table->DataSet();
    for (int row = 1; row <= dataSet->RecordCount(); ++row) {
        dataSet->SetRecNo(row);
        if (table->PrimaryValue().compare(id, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// Clicks a cell of a grid as a user does (a check toggles on release).
inline void clickGridCell(TKGrid *grid, int col, int row) {
    grid->SetTopRow(row);
    const QRect rect = grid->CellRect(col, row);
    ASSERT_FALSE(rect.isEmpty()) << col << "," << row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

class CommonServerTest : public testsupport::ConnectedServerTest {
protected:
    void SetUp() override {
        ConnectedServerTest::SetUp();
        run(QStringLiteral("delete from t_log"));
        run(QStringLiteral("delete from t_employee where id <> %1")
                .arg(QuotedStr(QLatin1String(SuperAdministratorId))));
        run(QStringLiteral("update t_employee set activated = 0"));
        // 张三 and O'Neil may log in with "secret"; 李四 is logged in
        // elsewhere; the guest may not log in at all.
        const QString insert =
            QStringLiteral("insert into t_employee(id, code, name, pwd, activated, sys_user) values"
                           "(%1, 'e1', '张三', %5, 0, 1), (%2, 'e2', '李四', %5, 1, 1),"
                           "(%3, 'e3', 'O''Neil', %5, 0, 1), (%4, 'e4', '访客', %5, 0, 0)");
        run(insert.arg(QuotedStr(ZhangId), QuotedStr(LiId), QuotedStr(OneilId), QuotedStr(GuestId),
                       QuotedStr(PasswordDigest(QStringLiteral("secret")))));
        EraseConfigSection(QStringLiteral("LoginHistory"));
        installProfiles();
    }

    // The shipped mapping files in Profiles/ of this program's folder, where
    // the library's windows look for them.
    static void installProfiles() {
        const QDir source(QStringLiteral(FINANCE_SOURCE_DIR "/data/Profiles"));
        const QString target = GetAppPath() + QStringLiteral("Profiles/");
        QDir().mkpath(target);
        for (const QString &name : source.entryList({QStringLiteral("*.dm")}, QDir::Files)) {
            if (!QFile::exists(target + name))
                QFile::copy(source.filePath(name), target + name);
        }
    }

    static void run(const QString &sql) { testsupport::runSql(sql); }
    // Every row of a select, each as its texts joined by "|".
    static QStringList rows(const QString &sql) { return testsupport::selectRows(sql); }
    static QString scalar(const QString &sql) { return testsupport::selectFirst(sql); }
    static QStringList logLines() {
        return rows(QStringLiteral("select activity from t_log order by log_date, rowid"));
    }
    static QString activated(const QString &id) {
        return scalar(
            QStringLiteral("select activated from t_employee where id = %1").arg(QuotedStr(id)));
    }
};

} // namespace commontest
