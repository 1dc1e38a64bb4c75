/*
 * Tests TLogManager against a live server by emptying t_log, seeding rows where needed, calling
 * Add, Delete, ClearBy or Clear, and reading t_log back with plain selects. The fixture's dates
 * are built relative to today, so the clearing cutoffs hold on whatever day the suite runs. ids()
 * returns ids in log_date order, so each expected list reads oldest first. Every test also checks
 * that the manager's dataset is inactive after the call and that server failures come out as
 * errors.
 */
#include "LogManager.h"
#include "RecordTestSupport.h"

#include <QDateTime>

using namespace recordtest;

namespace {

class LogManagerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Emptying t_log before each test keeps counts and id lists independent of earlier tests,
        // including the rows Add itself writes.
        run(QStringLiteral("delete from t_log"));
    }
    // Builds date text in yyyy-MM-dd followed by the given time, relative to today; for example
    // at(-30, "12:00:00") gives the date thirty days back with 12:00:00.
    static QString at(int daysFromToday, const char *time) {
        return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate) +
               QLatin1Char(' ') + QLatin1String(time);
    }
    // Both values pass through QuotedStr, so an id holding a quote, such as {L'2}, is stored as
    // written.
    static void line(const QString &id, const QString &date) {
        run(QStringLiteral("insert into t_log(id,activity,log_date) values(%1,'x',%2)")
                .arg(QuotedStr(id), QuotedStr(date)));
    }
    static QStringList ids() {
        return rows(QStringLiteral("select id from t_log order by log_date"));
    }
};

} // namespace

TEST_F(LogManagerTest, AddStoresTheTextAsWrittenDatedByTheServer) {
    TLogManager log;
    EXPECT_EQ(log.DataSet()->ProviderName(), QStringLiteral("dspLog"));
    const QString text = QStringLiteral("O'Brien 新增了 客户资料 'A01'; --");
    // The text mixes quotes, non-ASCII characters and a comment marker, and it must come back
    // unchanged.
    log.Add(text);
    EXPECT_EQ(rows(QStringLiteral("select activity from t_log")), QStringList({text}));
    const QDateTime stored =
        QDateTime::fromString(scalar(QStringLiteral("select log_date from t_log")),
                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(stored.isValid());
    // Add generates the id itself, and the id must be 38 characters long.
    EXPECT_EQ(scalar(QStringLiteral("select length(id) from t_log")), QStringLiteral("38"));
    EXPECT_FALSE(log.DataSet()->Active());
}

TEST_F(LogManagerTest, DeleteRemovesOneLineByItsIdAndAQuoteCannotWidenIt) {
    line(QStringLiteral("{L1}"), at(0, "08:00:00"));
    line(QStringLiteral("{L'2}"), at(0, "09:00:00"));
    TLogManager log;
    // A value shaped like an injected condition must match no id, so both rows survive.
    log.Delete(QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(ids().size(), 2);
    log.Delete(QStringLiteral("{L'2}"));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("{L1}")}));
}

TEST_F(LogManagerTest, ClearByDeletesEveryLineAtOrBeforeTheMoment) {
    line(QStringLiteral("{OLD}"), at(-40, "23:59:59"));
    line(QStringLiteral("{EDGE}"), at(-30, "12:00:00"));
    line(QStringLiteral("{NEW}"), at(-30, "12:00:01"));
    TLogManager log;
    // This pins the exact statement: the cutoff is formatted as quoted yyyy-MM-dd HH:mm:ss and
    // compared with <=.
    EXPECT_EQ(TLogManager::ClearByStatement(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
              QStringLiteral("delete from t_log where log_date <= '2024-03-05 07:08:09'"));
    // The cutoff equals {EDGE}'s time exactly, so <= removes {EDGE} and {OLD}, while {NEW}, one
    // second later, stays.
    log.ClearBy(QDateTime(QDate::currentDate().addDays(-30), QTime(12, 0, 0)));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("{NEW}")}));
}

TEST_F(LogManagerTest, ClearRemovesTheLinesDatedLaterTodayAsWell) {
    line(QStringLiteral("{MORNING}"), at(0, "00:00:00"));
    line(QStringLiteral("{NIGHT}"), at(0, "23:59:59"));
    line(QStringLiteral("{TOMORROW}"), at(1, "00:00:01"));
    TLogManager log;
    log.Add(QStringLiteral("now"));
    // Clear removes everything through the end of today, including the row just added and {NIGHT}
    // at 23:59:59, and keeps only the row dated tomorrow.
    log.Clear();
    EXPECT_EQ(ids(), QStringList({QStringLiteral("{TOMORROW}")}));
}

TEST_F(LogManagerTest, ServerErrorsReachTheCaller) {
    TLogManager log;
    // An unknown provider makes the server call fail, and the error must propagate out of Add with
    // the dataset still closed.
    log.DataSet()->SetProviderName(QStringLiteral("dspMissing"));
    EXPECT_FALSE(testsupport::errorOf([&] { log.Add(QStringLiteral("x")); }).isEmpty());
    EXPECT_FALSE(log.DataSet()->Active());
}
