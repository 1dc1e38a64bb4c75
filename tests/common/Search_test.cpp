// The composite search window: its items, the condition it builds from the
// grid's rows and what the export returns.
#include "CommonExports.h"
#include "KButtons.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "MBForm.h"
#include "Search.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Builds one Column property; a yes/no column stores "-1" in Check, otherwise "0". Alias and
// expression default to empty.
QString columnXml(const char *caption, const char *field, const char *type, bool check = false,
                  const char *alias = "", const char *expression = "") {
    return QStringLiteral("<Property Name=\"Column\"><Alias>%1</Alias><Caption>%2</Caption>"
                          "<Field>%3</Field><Expression>%4</Expression><DataType>%5</DataType>"
                          "<Size>50</Size><Width>80</Width><Sort/><Insert/><Update/><Display/>"
                          "<Tip>0</Tip><Check>%6</Check><NotNull>0</NotNull></Property>")
        .arg(QString::fromUtf8(alias), QString::fromUtf8(caption), QString::fromUtf8(field),
             QString::fromUtf8(expression), QString::fromUtf8(type),
             check ? QStringLiteral("-1") : QStringLiteral("0"));
}

// A mapping with a primary key, a text, a number, a yes/no column and a
// computed column named by its alias.
QString writeMapping(const QTemporaryDir &dir) {
    // The primary key is id and is listed first, which the fallback filter case relies on.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Mapping>"
                       "<Property Name=\"Property\"><Source/><SelectSql/><Caption>测试</Caption>"
                       "<Code>t</Code><Table>t_test</Table><OrderField/><NatureKey>name</NatureKey>"
                       "<PrimaryKey>id</PrimaryKey><ForeignKey/><Provider>dspPublic</Provider>"
                       "<ForeignMask/><ReadOnly>0</ReadOnly></Property>"
                       "<Property Name=\"FixedFilter\"/>") +
        columnXml("编号", "id", "uniqueidentifier") + columnXml("名称", "name", "varchar") +
        columnXml("数量", "amount", "int") + columnXml("有效", "enabled", "bit", true) +
        columnXml("区域", "region_id", "varchar", false, "region", "dbo.getdic(region_id)") +
        QStringLiteral("</Mapping>");
    // Written into the temporary directory, which is removed with the fixture.
    const QString file = dir.path() + QStringLiteral("/Test.dm");
    writeFile(file, xml.toUtf8());
    return file;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Hides windows and clears recorded notes and modal hooks so each test sees only its own
        // records.
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
        TNoteRecorder::clearModals();
        FFile = writeMapping(FDir);
        // The window writes its result into FFilter, so the initial "unchanged" shows when no
        // search ran.
        FWindow = std::make_unique<TFrmSearch>(nullptr, &FFilter, FFile);
    }
    void TearDown() override { TNoteRecorder::setShowWindows(true); }
    // Adds a condition row with the texts the combo boxes would write.
    void addRow(const QString &item, const QString &op, const QString &value, const QString &link) {
        // The button appends the new row at the end, so RowCount() - 1 is its index.
        FWindow->BtnAddFilterClick();
        const int row = FWindow->GrdFilter->RowCount() - 1;
        // Columns 0 to 3 are item, operator, value and link.
        FWindow->GrdFilter->SetCells(0, row, item);
        FWindow->GrdFilter->SetCells(1, row, op);
        FWindow->GrdFilter->SetCells(2, row, value);
        FWindow->GrdFilter->SetCells(3, row, link);
    }
    QTemporaryDir FDir;
    QString FFile;
    QString FFilter = QStringLiteral("unchanged");
    std::unique_ptr<TFrmSearch> FWindow;
};

TEST_F(SearchTest, OffersEveryColumnButThePrimaryKeyAndStartsWithoutSearch) {
    // The title comes from the mapping's caption.
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("综合查询 - 测试"));
    QStringList items;
    for (int i = 0; i < FWindow->CbbCaptions->count(); ++i)
        items << FWindow->CbbCaptions->itemText(i);
    // 编号, the primary key, is not offered.
    EXPECT_EQ(items, (QStringList{QStringLiteral("名称"), QStringLiteral("数量"),
                                  QStringLiteral("有效"), QStringLiteral("区域")}));
    EXPECT_FALSE(FWindow->BtnSearch->isEnabled());
    EXPECT_FALSE(FWindow->BtnDelete->isEnabled());

    FWindow->BtnAddFilterClick();
    EXPECT_TRUE(FWindow->BtnSearch->isEnabled());
    // A new row defaults to the first offered item, 等于, an empty value and 与.
    EXPECT_EQ(FWindow->GrdFilter->Rows(1),
              (QStringList{QStringLiteral("名称"), QStringLiteral("等于"), QString(),
                           QStringLiteral("与")}));
    EXPECT_TRUE(FWindow->CbbCaptions->isVisibleTo(FWindow.get()));
    // Deleting the only row disables search and delete again.
    FWindow->BtnDeleteClick();
    EXPECT_FALSE(FWindow->BtnSearch->isEnabled());
    EXPECT_FALSE(FWindow->BtnDelete->isEnabled());
}

struct TFilterCase {
    QString Name;
    QList<QStringList> Rows; // item, operator, value, link
    QString Filter;
};
// Names each parameterised case by its Name field.
PRINT_CASE_BY_NAME(TFilterCase)

class SearchFilterTest : public SearchTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(SearchFilterTest, BuildsTheCondition) {
    for (const QStringList &row : GetParam().Rows)
        addRow(row[0], row[1], row[2], row[3]);
    FWindow->BtnSearchClick();
    EXPECT_EQ(FFilter, GetParam().Filter);
    // A valid condition raises no note.
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFilterTest,
    ::testing::Values(TFilterCase{QStringLiteral("SecondRowOrFirstLinkIgnored"),
                                  {{QStringLiteral("名称"), QStringLiteral("等于"),
                                    QStringLiteral("甲"), QStringLiteral("或")},
                                   {QStringLiteral("数量"), QStringLiteral("大于"),
                                    QStringLiteral("5"), QStringLiteral("或")}},
                                  QStringLiteral("name = '甲' or amount > 5")},
                      TFilterCase{QStringLiteral("LikeWrapsAndDoublesQuotes"),
                                  {{QStringLiteral("名称"), QStringLiteral("相似"),
                                    QStringLiteral("O'N"), QStringLiteral("与")}},
                                  QStringLiteral("name like '%O''N%'")},
                      TFilterCase{QStringLiteral("LikeAlreadyWrappedStays"),
                                  {{QStringLiteral("名称"), QStringLiteral("相似"),
                                    QStringLiteral("%甲%"), QStringLiteral("与")}},
                                  QStringLiteral("name like '%甲%'")},
                      TFilterCase{QStringLiteral("LikeOnNumberIsAPattern"),
                                  {{QStringLiteral("数量"), QStringLiteral("相似"), QString(),
                                    QStringLiteral("与")}},
                                  QStringLiteral("amount like '%'")},
                      TFilterCase{QStringLiteral("ComputedColumnByAliasAndYesNo"),
                                  {{QStringLiteral("区域"), QStringLiteral("不等于"),
                                    QStringLiteral("东区"), QStringLiteral("与")},
                                   {QStringLiteral("有效"), QStringLiteral("等于"),
                                    QStringLiteral("1"), QStringLiteral("与")}},
                                  QStringLiteral("region <> '东区' and enabled = 1")},
                      TFilterCase{QStringLiteral("UnknownItemFallsBackToFirstColumn"),
                                  {{QStringLiteral("无此项"), QStringLiteral("小于"),
                                    QStringLiteral("x"), QStringLiteral("与")}},
                                  QStringLiteral("id < 'x'")}),
    testsupport::CaseName());

TEST_F(SearchTest, YesNoColumnOffersYesAndNoAndStoresOneOrZero) {
    addRow(QStringLiteral("有效"), QStringLiteral("等于"), QString(), QStringLiteral("与"));
    // Selecting the value cell of a yes/no row shows a two-item list instead of a text editor.
    FWindow->GrdFilterSelectCell(2, 1);
    ASSERT_TRUE(FWindow->CbbValues->isVisibleTo(FWindow.get()));
    EXPECT_EQ(FWindow->CbbValues->count(), 2);
    EXPECT_EQ(FWindow->CbbValues->itemText(0), QStringLiteral("是"));
    FWindow->CbbValues->setCurrentIndex(0);
    // Moving down to the second item writes "0" into the cell.
    QTest::keyClick(FWindow->CbbValues, Qt::Key_Down);
    EXPECT_EQ(FWindow->GrdFilter->Cells(2, 1), QStringLiteral("0"));
    // A text column is typed into its cell: no list appears.
    FWindow->GrdFilter->SetCells(0, 1, QStringLiteral("名称"));
    FWindow->GrdFilterSelectCell(2, 1);
    EXPECT_FALSE(FWindow->CbbValues->isVisibleTo(FWindow.get()));
}

TEST_F(SearchTest, BadNumberIsToldAndTheWindowStaysOpen) {
    addRow(QStringLiteral("数量"), QStringLiteral("等于"), QStringLiteral("十"),
           QStringLiteral("与"));
    // "十" is not a number, so one note is raised and FFilter is left as it was.
    FWindow->BtnSearchClick();
    EXPECT_EQ(FFilter, QStringLiteral("unchanged"));
    EXPECT_EQ(TNoteRecorder::records().size(), 1);
}

TEST_F(SearchTest, ExportReturnsTheFilterOrEmptyWhenClosedWithoutSearching) {
    // The hook runs when the modal window opens, adding a default row and searching.
    TNoteRecorder::presetModal(QStringLiteral("TFrmSearch"), [](QDialog *window) {
        QMetaObject::invokeMethod(window, "BtnAddFilterClick");
        QMetaObject::invokeMethod(window, "BtnSearchClick");
    });
    // The copy stays alive during the call, so the utf16() pointer remains valid.
    const QString path = FFile;
    EXPECT_EQ(
        QString::fromUtf16(ShowSearchWindow(reinterpret_cast<const char16_t *>(path.utf16()))),
        QStringLiteral("name = ''"));
    TNoteRecorder::presetModal(QStringLiteral("TFrmSearch"), [](QDialog *window) {
        QMetaObject::invokeMethod(window, "BtnAddFilterClick");
        // Closing without a search returns an empty string.
        window->reject();
    });
    EXPECT_EQ(
        QString::fromUtf16(ShowSearchWindow(reinterpret_cast<const char16_t *>(path.utf16()))),
        QString());
}

} // namespace
