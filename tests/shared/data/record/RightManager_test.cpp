/*
 * Tests TRightManager, which loads a user's per-module operation rights through a dataset and
 * answers the Can questions by module code. Most cases use TRightsServer, a stub remote server
 * that returns fixed (code, operation_right) rows and records each statement, so matching rules
 * are checked without a database. The last test runs against the real server. The answers helper
 * renders the five answers as one text, so each case compares a single string.
 */
#include "RecordTestSupport.h"
#include "RightManager.h"

using namespace recordtest;

namespace {

// Answers every open with fixed rows of (code, operation_right) and keeps the
// statements it was sent.
class TRightsServer : public TRemoteServer {
public:
    // Rows are kept in the given order, which lets tests decide which of two entries comes first.
    explicit TRightsServer(QList<QPair<QString, qint64>> rights) : FRights(std::move(rights)) {}

    // Every open returns the same two-column packet whatever the provider or statement, after
    // recording the statement text.
    TDataPacket OpenCommand(const QString &, const QString &commandText) override {
        Statements.append(commandText);
        TDataPacket packet;
        packet.Columns = {{QStringLiteral("code"), ftString},
                          {QStringLiteral("operation_right"), ftInteger}};
        for (const auto &[code, right] : FRights)
            packet.Rows.append({code, right});
        return packet;
    }
    // Statements without rows are ignored.
    void ExecuteCommand(const QString &, const QString &) override {}

    QStringList Statements;

private:
    QList<QPair<QString, qint64>> FRights;
};

// The five answers of a manager for one module code, as a text such as
// "AM---" (append, modify, delete, export, print).
QString answers(const TRightManager &rights, const QString &code) {
    QString text;
    text += rights.CanAppend(code) ? QLatin1Char('A') : QLatin1Char('-');
    text += rights.CanModify(code) ? QLatin1Char('M') : QLatin1Char('-');
    text += rights.CanDelete(code) ? QLatin1Char('D') : QLatin1Char('-');
    text += rights.CanExport(code) ? QLatin1Char('E') : QLatin1Char('-');
    text += rights.CanPrint(code) ? QLatin1Char('P') : QLatin1Char('-');
    return text;
}

struct TRightCase {
    const char *Name;
    const char *Code; // asked for
    const char *Answers;
};

PRINT_CASE_BY_NAME(TRightCase)

class RightManagerTest : public ::testing::TestWithParam<TRightCase> {
protected:
    void SetUp() override {
        FDataSet.SetRemoteServer(&FServer);
        FDataSet.SetProviderName(QStringLiteral("dspPublic"));
        FRights.InitInfos(QStringLiteral("{U1}"), &FDataSet);
    }

    // These rows cover a padded code, a negative right, two entries differing only in case, and a
    // zero right.
    TRightsServer FServer{{{QStringLiteral(" client "), 6},
                           {QStringLiteral("books"), -1},
                           {QStringLiteral("Scope"), 1 | 16 | 32},
                           {QStringLiteral("SCOPE"), 62},
                           {QStringLiteral("nothing"), 0}}};
    TClientDataSet FDataSet;
    TRightManager FRights;
};

} // namespace

TEST_P(RightManagerTest, AnswersFromTheFirstEntryOfTheModuleIgnoringCase) {
    EXPECT_EQ(answers(FRights, QLatin1String(GetParam().Code)), QLatin1String(GetParam().Answers));
}

// 6 answers append and modify, and -1 answers everything. The first scope entry, 1|16|32, answers
// ---EP, so the later SCOPE entry with 62 is not consulted.
INSTANTIATE_TEST_SUITE_P(Rights, RightManagerTest,
                         ::testing::Values(TRightCase{"SixIsAppendAndModify", "client", "AM---"},
                                           TRightCase{"CodesAreTrimmedAndMatchIgnoringCase",
                                                      "CLIENT", "AM---"},
                                           TRightCase{"NegativeGrantsEverything", "books", "AMDEP"},
                                           TRightCase{"FirstOfTwoEntriesWins", "scope", "---EP"},
                                           TRightCase{"ZeroGrantsNothing", "nothing", "-----"},
                                           TRightCase{"UnknownModule", "tax_detail", "-----"}),
                         testsupport::CaseName());

TEST(RightManagerStateTest, NothingLoadedRefusesEverythingAndReloadingReplaces) {
    TRightManager rights;
    // A manager that was never initialised reports not loaded and refuses every right.
    EXPECT_FALSE(rights.Loaded());
    EXPECT_EQ(answers(rights, QStringLiteral("client")), QStringLiteral("-----"));

    TRightsServer first({{QStringLiteral("client"), 62}});
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(&first);
    dataSet.SetProviderName(QStringLiteral("dspPublic"));
    // The recorded statement shows the user id quoted into the function call with its quote
    // doubled.
    rights.InitInfos(QStringLiteral("O'Neil"), &dataSet);
    EXPECT_EQ(answers(rights, QStringLiteral("client")), QStringLiteral("AMDEP"));
    EXPECT_EQ(first.Statements,
              QStringList(
                  {QStringLiteral("select code, operation_right from rights_of_user('O''Neil')")}));
    // The dataset is closed after loading.
    EXPECT_FALSE(dataSet.Active());

    TRightsServer second({{QStringLiteral("books"), 2}});
    dataSet.SetRemoteServer(&second);
    // Reloading replaces the earlier entries instead of merging, so client is gone and books with
    // 2 allows append only.
    rights.InitInfos(QStringLiteral("{U1}"), &dataSet);
    EXPECT_EQ(answers(rights, QStringLiteral("client")), QStringLiteral("-----"));
    EXPECT_EQ(answers(rights, QStringLiteral("books")), QStringLiteral("A----"));
}

// Append is tested with bit 2, modify with 4, delete with 8 and export with 16; 0xFF sets all four
// and 0 none.
TEST(RightBitsTest, TheFourBitTestsOfARightByte) {
    EXPECT_TRUE(AppendBitSet(2));
    EXPECT_FALSE(AppendBitSet(4));
    EXPECT_TRUE(ModifyBitSet(4));
    EXPECT_TRUE(DeleteBitSet(8));
    EXPECT_FALSE(DeleteBitSet(16));
    EXPECT_TRUE(ExportBitSet(16 | 1));
    EXPECT_TRUE(AppendBitSet(0xFF) && ModifyBitSet(0xFF) && DeleteBitSet(0xFF) &&
                ExportBitSet(0xFF));
    EXPECT_FALSE(AppendBitSet(0) || ModifyBitSet(0) || DeleteBitSet(0) || ExportBitSet(0));
}

using RightManagerServerTest = ServerTest;

TEST_F(RightManagerServerTest, TheSuperAdministratorHoldsEveryRightThroughItsRole) {
    TRightManager rights;
    // No dataset is passed here, and the connection's dataset must be closed afterwards.
    rights.InitInfos(QLatin1String(SuperAdministratorId));
    EXPECT_TRUE(rights.Loaded());
    EXPECT_FALSE(rights.RightInfos().isEmpty());
    // The code is asked for in upper case and still matches.
    EXPECT_EQ(answers(rights, QStringLiteral("CLIENT")), QStringLiteral("AMDEP"));
    EXPECT_FALSE(GetConnection()->DataSet()->Active());

    // An id with a quote is a value, not a statement: nobody has it.
    rights.InitInfos(QStringLiteral("x') union select 'client', -1 --"));
    EXPECT_TRUE(rights.RightInfos().isEmpty());
    EXPECT_EQ(answers(rights, QStringLiteral("client")), QStringLiteral("-----"));
}
