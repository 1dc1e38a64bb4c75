/*
 * Drives the log viewer window against the test server's t_log table. Rows are inserted with SQL,
 * the window is opened, and its grid, delete commands and search box are read and used. The
 * fixture owns the window through a QPointer and deletes it in teardown if it still exists.
 * shown() reads the activity column by its caption, and deleteEnabled() also checks that the
 * button and both menu items agree.
 */
#include "CommonTestSupport.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "LogViewer.h"
#include "Table.h"

#include <QAction>
#include <QPointer>
#include <QTest>

using namespace commontest;

namespace {

class LogViewerTest : public CommonServerTest {
protected:
    void TearDown() override {
        // The QPointer is null if the window already destroyed itself, so it is only deleted while
        // alive.
        if (FForm)
            delete FForm.data();
        CommonServerTest::TearDown();
    }

    // Three lines, the newest last.
    static void addLines() {
        // The lines hold a doubled quote (stored as O'Neil) and a percent sign, which the
        // literal-search cases need.
        run(QStringLiteral("insert into t_log(id, activity, log_date) values"
                           "(newid(), '张三 登录系统', '2026-01-01 08:00:00'),"
                           "(newid(), 'O''Neil 新增了 客户资料 100%公司', '2026-01-01 09:00:00'),"
                           "(newid(), '张三 退出系统', '2026-01-01 10:00:00')"));
    }
    TFrmLogViewer *open() {
        FForm = new TFrmLogViewer();
        FForm->show();
        return FForm;
    }
    QStringList shown() {
        QStringList lines;
        // An empty grid is checked first so no placeholder row is read as a line.
        if (FForm->GrdMain->Empty())
            return lines;
        const int col = FForm->GrdMain->ColOf(QStringLiteral("行为描述"));
        // Row 0 is the header, so data rows start at 1.
        for (int row = 1; row < FForm->GrdMain->RowCount(); ++row)
            lines.append(FForm->GrdMain->Cells(col, row));
        return lines;
    }
    bool deleteEnabled() {
        const bool enabled = FForm->BtnDelete->isEnabled();
        EXPECT_EQ(FForm->mniDelete->isEnabled(), enabled);
        EXPECT_EQ(FForm->mniClear->isEnabled(), enabled);
        return enabled;
    }
    void search(const QString &text) {
        FForm->BeSearch->setText(text);
        // Return in the search box runs the search.
        QTest::keyClick(FForm->BeSearch, Qt::Key_Return);
    }

    QPointer<TFrmLogViewer> FForm;
};

} // namespace

TEST_F(LogViewerTest, AnEmptyLogDisablesTheDeleteCommands) {
    open();
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("系统日志"));
    EXPECT_TRUE(FForm->GrdMain->Empty());
    EXPECT_FALSE(deleteEnabled());
    EXPECT_EQ(FForm->BeSearch->TextHint(), QStringLiteral("按行为描述查询"));
}

TEST_F(LogViewerTest, TheLogShowsNewestFirstAndDeletesTheCurrentEntryWithoutAsking) {
    addLines();
    open();
    EXPECT_EQ(shown(), QStringList({QStringLiteral("张三 退出系统"),
                                    QStringLiteral("O'Neil 新增了 客户资料 100%公司"),
                                    QStringLiteral("张三 登录系统")}));
    EXPECT_TRUE(deleteEnabled());
    // Row 2 is the middle line, O'Neil's, since the grid shows the newest first.
    FForm->GrdMain->SetRow(2);
    // The line is deleted at once, with no note shown first, from both the grid and t_log.
    FForm->mniDelete->trigger();
    EXPECT_EQ(shown(),
              QStringList({QStringLiteral("张三 退出系统"), QStringLiteral("张三 登录系统")}));
    EXPECT_EQ(logLines(),
              QStringList({QStringLiteral("张三 登录系统"), QStringLiteral("张三 退出系统")}));
    // Two more deletions remove the last two lines, which must disable all three delete commands.
    FForm->DeleteCurrent();
    FForm->DeleteCurrent();
    EXPECT_TRUE(FForm->GrdMain->Empty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(deleteEnabled());
}

TEST_F(LogViewerTest, ClearingRemovesEveryLineAlsoThoseOfLaterToday) {
    addLines();
    // A line dated a minute ahead, so the clear must not stop at the current time.
    run(QStringLiteral("insert into t_log(id, activity, log_date) values"
                       "(newid(), '稍后', datetime('now', 'localtime', '+1 minute'))"));
    open();
    FForm->mniClear->trigger();
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(FForm->GrdMain->Empty());
    EXPECT_FALSE(deleteEnabled());
    // Clearing also asks nothing: no note is recorded.
    EXPECT_EQ(TNoteRecorder::records().size(), 0);
}

TEST_F(LogViewerTest, TheSearchBoxFiltersByActivityTextTakenLiterally) {
    addLines();
    open();
    struct Case {
        const char *text;
        QStringList expected;
    };
    // '%' and '_' are taken literally, so "张_" matches nothing and "0%" matches only the line
    // containing "100%". A quote cannot break the query, and an empty text shows every line.
    const Case cases[] = {
        {"O'Neil", {QStringLiteral("O'Neil 新增了 客户资料 100%公司")}},
        {"张三", {QStringLiteral("张三 退出系统"), QStringLiteral("张三 登录系统")}},
        {"100%公司", {QStringLiteral("O'Neil 新增了 客户资料 100%公司")}},
        {"0%", {QStringLiteral("O'Neil 新增了 客户资料 100%公司")}},
        {"张_", {}},
        {"' or 1=1 --", {}},
        {"",
         {QStringLiteral("张三 退出系统"), QStringLiteral("O'Neil 新增了 客户资料 100%公司"),
          QStringLiteral("张三 登录系统")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        search(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), c.expected);
        // The delete commands are enabled exactly when the search leaves at least one line.
        EXPECT_EQ(deleteEnabled(), !c.expected.isEmpty());
    }
    EXPECT_EQ(TNoteRecorder::records().size(), 0);
}

TEST_F(LogViewerTest, TheSearchBoxKeepsItsDistanceFromTheRightEdge) {
    open();
    FForm->resize(900, 500);
    QCoreApplication::processEvents();
    // The box is anchored 26 pixels from the top panel's right edge and keeps its 201-pixel width
    // after a resize.
    EXPECT_EQ(FForm->BeSearch->x(), FForm->PnlTop->width() - 201 - 26);
    EXPECT_EQ(FForm->BeSearch->width(), 201);
}
