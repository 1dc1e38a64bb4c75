// The windows whose records carry a status set once by a check in the grid
// (returned materials, followed-up consultations, finished complaints),
// opened from the shipped catalogue against a real server and clicked as a
// user does.
#include "CmAPI.h"
#include "CustomSortForm.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"
#include "MaterialForm.h"
#include "RecordWindowTestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;
using namespace recordtest;

namespace {

struct TStatusCase {
    QString Name;
    QString Module;       // catalogue code
    QString ClassName;    // the window class the catalogue names
    QString OpenCategory; // node whose rows may be ticked; empty: every row
    QString DoneCategory; // node of the marked rows; empty: none
    QString Table;        // the table and its status column
    QString Field;
    QString LabelField; // a text column that finds a row in the grid
    QString LabelCaption;
    QString CheckCaption; // the status column's caption
    QString Question;
    QString UntickNote;    // shown when a ticked cell is clicked; empty: silent
    QString ModifyRefusal; // shown when a marked row is modified; empty: allowed
};
PRINT_CASE_BY_NAME(TStatusCase)

const TStatusCase StatusCases[] = {
    {QStringLiteral("Material"), QStringLiteral("material"), QStringLiteral("TFrmMaterial"),
     QString(), QString(), QStringLiteral("t_material"), QStringLiteral("is_return"),
     QStringLiteral("name"), QStringLiteral("资料名称"), QStringLiteral("归还"),
     QStringLiteral("你确定把记录状态改成“归还”吗？"), QString(),
     QStringLiteral("不允许修改已归还资料记录")},
    {QStringLiteral("Consultation"), QStringLiteral("consultation"),
     QStringLiteral("TFrmConsultation"), QStringLiteral("未跟进"), QStringLiteral("已跟进"),
     QStringLiteral("t_consultation"), QStringLiteral("finished"), QStringLiteral("consultant"),
     QStringLiteral("咨询人"), QStringLiteral("已跟进"),
     QStringLiteral("你确定要把状态修改为“已跟进”吗？"), QStringLiteral("已跟进记录不允许改变状态"),
     QStringLiteral("已跟进记录不允许修改")},
    {QStringLiteral("ComplaintProcess"), QStringLiteral("complaint_process"),
     QStringLiteral("TFrmComplaintProcess"), QStringLiteral("未办结"), QStringLiteral("已办结"),
     QStringLiteral("t_complaint"), QStringLiteral("finished"), QStringLiteral("complainant"),
     QStringLiteral("投诉人"), QStringLiteral("已办结"),
     QStringLiteral("你确定要把状态修改为“办结”吗？"), QStringLiteral("已办结记录不允许改变状态"),
     QString()},
};

// The open row's id holds a quote, so that every statement must quote it.
const QString OpenId = QStringLiteral("{R'1}");
const QString OpenLabel = QStringLiteral("O'Neil");
const QString DoneLabel = QStringLiteral("已标记");

class StatusWindowTest : public ListWindowTest, public ::testing::WithParamInterface<TStatusCase> {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        const TStatusCase &c = GetParam();
        runSql(QStringLiteral("drop trigger if exists refuse_mark"));
        runSql(QStringLiteral("delete from ") + c.Table);
        runSql(QStringLiteral("insert into %1(id,%2,%3) values (%4,%5,0),('{R2}',%6,1)")
                   .arg(c.Table, c.LabelField, c.Field, QuotedStr(OpenId), QuotedStr(OpenLabel),
                        QuotedStr(DoneLabel)));
        RegisterClientWindowClasses();
        EditorsOpened = 0;
    }
    void TearDown() override {
        FWindow.reset();
        runSql(QStringLiteral("drop trigger if exists refuse_mark"));
        ListWindowTest::TearDown();
    }
    // The module's window as the main window opens it, shown wide enough
    // for every column, on its open category when it has one.
    TFrmCustomSort *open(bool chooseOpenCategory = true) {
        const TStatusCase &c = GetParam();
        TFrmCustomSort *window = openModuleInto(FWindow, c.Module, -1);
        EXPECT_STREQ(window->metaObject()->className(), c.ClassName.toLatin1().constData());
        showWide(window, 2400);
        if (chooseOpenCategory && !c.OpenCategory.isEmpty())
            chooseTreeNode(window->TvMain, c.OpenCategory);
        return window;
    }
    int rowOf(const QString &label) const {
        return gridRowOf(FWindow->GrdMain, GetParam().LabelCaption, label);
    }
    int checkCol() const { return FWindow->GrdMain->ColOf(GetParam().CheckCaption); }
    bool ticked(int row) const {
        return TKGrid::IsCheckedText(FWindow->GrdMain->Cells(checkCol(), row));
    }
    void clickCheck(int row) { clickGridCell(FWindow->GrdMain, GetParam().CheckCaption, row); }
    QString stored(const QString &id) const {
        const TStatusCase &c = GetParam();
        return selectFirst(
            QStringLiteral("select %1 from %2 where id = %3").arg(c.Field, c.Table, QuotedStr(id)));
    }
    std::unique_ptr<TFrmCustomSort> FWindow;
};

TEST_P(StatusWindowTest, TickAsksMarksOnceAndNeverUnticks) {
    const TStatusCase &c = GetParam();
    TFrmCustomSort *window = open();
    ASSERT_TRUE(window->GrdMain->CheckChange());
    const int row = rowOf(OpenLabel);
    ASSERT_GE(row, 1);
    ASSERT_FALSE(ticked(row));

    TNoteRecorder::presetAnswer(7);
    clickCheck(row);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{c.Question});
    EXPECT_FALSE(ticked(row));
    EXPECT_EQ(stored(OpenId), QStringLiteral("False"));

    TNoteRecorder::clear();
    TNoteRecorder::presetAnswer(6);
    clickCheck(row);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{c.Question});
    EXPECT_TRUE(ticked(row));
    EXPECT_EQ(stored(OpenId), QStringLiteral("True"));
    if (c.Table == QStringLiteral("t_material")) {
        EXPECT_EQ(selectFirst(QStringLiteral("select modify_user_id from t_material where id = ") +
                              QuotedStr(OpenId)),
                  AdminId);
    }

    // Unticking is refused without a question, with the window's note if
    // it has one.
    TNoteRecorder::clear();
    TNoteRecorder::presetAnswer(6);
    clickCheck(row);
    EXPECT_EQ(TNoteRecorder::texts(),
              c.UntickNote.isEmpty() ? QStringList() : QStringList{c.UntickNote});
    TNoteRecorder::clearAnswers();
    EXPECT_TRUE(ticked(row));
    EXPECT_EQ(stored(OpenId), QStringLiteral("True"));

    // The row ticked just now counts as marked, though the grid was not read
    // again.
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &countEditor);
    window->ModifyRecord(row);
    TNoteRecorder::clearModals();
    if (c.ModifyRefusal.isEmpty()) {
        EXPECT_EQ(EditorsOpened, 1);
    } else {
        EXPECT_EQ(EditorsOpened, 0);
        EXPECT_EQ(TNoteRecorder::texts(), QStringList{c.ModifyRefusal});
    }
}

TEST_P(StatusWindowTest, RefusedStatementLeavesTheCellUnticked) {
    runSql(QStringLiteral("create trigger refuse_mark before update on %1 begin "
                          "select raise(abort, '拒绝标记'); end")
               .arg(GetParam().Table));
    open();
    const int row = rowOf(OpenLabel);
    ASSERT_GE(row, 1);
    TNoteRecorder::presetAnswer(6);
    clickCheck(row);
    EXPECT_FALSE(ticked(row));
    EXPECT_EQ(stored(OpenId), QStringLiteral("False"));
    ASSERT_EQ(TNoteRecorder::records().size(), 2) << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    EXPECT_TRUE(TNoteRecorder::last().Text.contains(QStringLiteral("拒绝标记")))
        << TNoteRecorder::last().Text.toStdString();
}

TEST_P(StatusWindowTest, MarkedRowsFollowTheModifyRule) {
    const TStatusCase &c = GetParam();
    // Every row, as "opentable" shows them before a category is chosen.
    TFrmCustomSort *window = open(false);
    const int done = rowOf(DoneLabel);
    const int openRow = rowOf(OpenLabel);
    ASSERT_GE(done, 1);
    ASSERT_GE(openRow, 1);
    EXPECT_TRUE(ticked(done));

    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &countEditor);
    window->ModifyRecord(done);
    TNoteRecorder::clearModals();
    if (c.ModifyRefusal.isEmpty()) {
        EXPECT_EQ(EditorsOpened, 1);
        EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    } else {
        EXPECT_EQ(EditorsOpened, 0);
        EXPECT_EQ(TNoteRecorder::texts(), QStringList{c.ModifyRefusal});
    }

    EditorsOpened = 0;
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &countEditor);
    window->ModifyRecord(openRow);
    TNoteRecorder::clearModals();
    EXPECT_EQ(EditorsOpened, 1);
}

// The windows whose status can be ticked in one category only.
class CategoryStatusTest : public StatusWindowTest {};
std::vector<TStatusCase> CategoryCases() {
    std::vector<TStatusCase> cases;
    for (const TStatusCase &c : StatusCases)
        if (!c.DoneCategory.isEmpty())
            cases.push_back(c);
    return cases;
}

TEST_P(CategoryStatusTest, OnlyTheOpenCategoryCanBeTicked) {
    const TStatusCase &c = GetParam();
    TFrmCustomSort *window = open(false);
    // Before a category is chosen nothing can be ticked.
    EXPECT_FALSE(window->GrdMain->CheckChange());
    chooseTreeNode(window->TvMain, c.DoneCategory);
    EXPECT_FALSE(window->GrdMain->CheckChange());
    const int done = rowOf(DoneLabel);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(rowOf(OpenLabel), -1);
    TNoteRecorder::presetAnswer(6);
    clickCheck(done);
    TNoteRecorder::clearAnswers();
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    EXPECT_TRUE(ticked(done));

    chooseTreeNode(window->TvMain, c.OpenCategory);
    EXPECT_TRUE(window->GrdMain->CheckChange());
    EXPECT_EQ(rowOf(DoneLabel), -1);
}

INSTANTIATE_TEST_SUITE_P(Windows, StatusWindowTest, ::testing::ValuesIn(StatusCases),
                         testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Windows, CategoryStatusTest, ::testing::ValuesIn(CategoryCases()),
                         testsupport::CaseName());

// The "归还" cell decides, read as a Boolean where a text that is none
// counts as returned.
class MaterialFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        runSql(QStringLiteral("delete from t_material"));
        runSql(
            QStringLiteral("insert into t_material(id,name,is_return) values ('{M1}','账本',0)"));
        RegisterClientWindowClasses();
        EditorsOpened = 0;
    }
    void TearDown() override {
        FWindow.reset();
        ListWindowTest::TearDown();
    }
    std::unique_ptr<TFrmMaterial> FWindow;
};

TEST_F(MaterialFormTest, ReturnedCellReadAsBooleanDecidesModifying) {
    TFrmMaterial *window = openModuleInto(FWindow, QStringLiteral("material"), -1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("资料管理"));
    ASSERT_FALSE(window->GrdMain->Empty());
    const struct {
        const char *Cell;
        bool Opens;
    } cases[] = {{"0", true}, {"false", true}, {"-1", false},  {"1", false},
                 {"", false}, {"否", false},   {"TRUE", false}};
    for (const auto &item : cases) {
        const QString cell = QString::fromUtf8(item.Cell);
        SCOPED_TRACE(cell.toStdString());
        window->GrdMain->SetCellByCaption(QStringLiteral("归还"), 1, cell);
        EditorsOpened = 0;
        TNoteRecorder::clear();
        TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &countEditor);
        window->ModifyRecord(1);
        TNoteRecorder::clearModals();
        EXPECT_EQ(EditorsOpened, item.Opens ? 1 : 0);
        EXPECT_EQ(TNoteRecorder::texts(),
                  item.Opens ? QStringList()
                             : QStringList{QStringLiteral("不允许修改已归还资料记录")});
    }
}

} // namespace
