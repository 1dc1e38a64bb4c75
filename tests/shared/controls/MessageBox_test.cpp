// The message box: note sizes, the question's layout and answers, 45199, the
// close timer, the recorder and preset answers.
#include "CmWindowAPI.h"
#include "KButtons.h"
#include "MBForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Closes and frees every message box left on screen.
void CloseBoxes() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->inherits("TFrmMessageBox"))
            w->close();
    }
    // close alone leaves the boxes queued for deletion; flushing DeferredDelete frees them before
    // the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Only shown boxes count, so closed or hidden ones are left out.
QList<TFrmMessageBox *> OpenBoxes() {
    QList<TFrmMessageBox *> boxes;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->inherits("TFrmMessageBox") && w->isVisible())
            boxes.append(static_cast<TFrmMessageBox *>(w));
    }
    return boxes;
}

int CanvasTextWidth(const QString &text) {
    // The expected widths are measured with the same 9-point Tahoma font the box widths are
    // compared against.
    return QFontMetrics(QFont(QStringLiteral("Tahoma"), 9)).horizontalAdvance(text);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with an empty record, no preset answers and real windows shown,
        // whatever the test before left.
        TNoteRecorder::clear();
        TNoteRecorder::clearAnswers();
        TNoteRecorder::setShowWindows(true);
    }
    void TearDown() override {
        // Leftover boxes are closed and freed first, so none survive into the next test.
        CloseBoxes();
        TNoteRecorder::clear();
        TNoteRecorder::clearAnswers();
    }
};

} // namespace

TEST_F(MessageBoxTest, NoteWidthIsTextPlus68AtLeast160) {
    const QString texts[] = {
        QString(), QStringLiteral("好"), QStringLiteral("保存成功"),
        QStringLiteral("无法删除：还有其他数据还在使用该记录，请先删除引用它的记录")};
    for (const QString &text : texts) {
        // Worked: empty text has width 0, and 0 + 68 = 68 is below 160, so the note is 160 wide.
        const int expected = qMax(160, CanvasTextWidth(text) + 68);
        EXPECT_EQ(TFrmMessageBox::NoteWidthFor(text), expected) << text.toStdString();
        for (int kind : {MB_ICONINFORMATION, MB_ICONERROR}) {
            auto *box = new TFrmMessageBox(nullptr, text, kind);
            // Information and error notes share the size: the computed width by a fixed height of
            // 50.
            EXPECT_EQ(box->size(), QSize(expected, 50));
            // The text runs from x 56 to 10 pixels short of the right edge, beside the 32-pixel
            // icon at (12, 9).
            EXPECT_EQ(box->TextRect(), QRect(56, 0, expected - 10 - 56, 50));
            EXPECT_EQ(box->FillRect(), QRect(0, 0, expected, 50));
            EXPECT_EQ(box->IconRect(), QRect(12, 9, 32, 32));
            delete box;
        }
    }
    EXPECT_EQ(TFrmMessageBox::NoteWidthFor(QString()), 160);
    // Forty copies of one wide character exceed 160 - 68 = 92 pixels, so the text width plus 68
    // beats the minimum.
    const QString wide = QString(40, QChar(0x6C49));
    EXPECT_GT(CanvasTextWidth(wide), 92);
    EXPECT_EQ(TFrmMessageBox::NoteWidthFor(wide), CanvasTextWidth(wide) + 68);
}

TEST_F(MessageBoxTest, QuestionLayout) {
    int answer = ID_NO;
    auto *box =
        new TFrmMessageBox(nullptr, QStringLiteral("您确定要退出系统？"), MB_ICONQUESTION, &answer);
    // A question has a fixed 300 by 165 size whatever its text, and its fill rectangle covers only
    // the top 28 rows.
    EXPECT_EQ(box->size(), QSize(300, 165));
    EXPECT_EQ(box->IconRect(), QRect(15, 40, 48, 48));
    EXPECT_EQ(box->TextRect(), QRect(QPoint(78, 48), QPoint(284, 105)));
    EXPECT_EQ(box->FillRect(), QRect(0, 0, 300, 28));
    // The question text wraps within its rectangle.
    EXPECT_TRUE(box->TextFlags() & Qt::TextWordWrap);
    // Both buttons sit on row 120, 198 - 78 = 120 pixels apart, at the default 70 by 22 button
    // size.
    EXPECT_EQ(box->SureButton()->pos(), QPoint(78, 120));
    EXPECT_EQ(box->CancelButton()->pos(), QPoint(198, 120));
    EXPECT_EQ(box->SureButton()->size(), QSize(70, 22));
    EXPECT_EQ(box->SureButton()->Caption(), QStringLiteral("确定"));
    EXPECT_EQ(box->CancelButton()->Caption(), QStringLiteral("取消"));
    // A question waits for an answer, so its close timer is not running.
    EXPECT_FALSE(box->CloseTimer()->isActive());
    box->show();
    EXPECT_TRUE(box->SureButton()->isVisible());
    EXPECT_TRUE(box->CancelButton()->isVisible());
    box->close();
}

TEST_F(MessageBoxTest, NotesCloseByTheirTimer) {
    // Each of these kinds, 48 included, arms a 2000 ms close timer at construction and keeps the
    // sure button hidden.
    const int kinds[] = {MB_ICONINFORMATION, MB_ICONERROR, 48};
    for (int kind : kinds) {
        QPointer<TFrmMessageBox> box = new TFrmMessageBox(nullptr, QStringLiteral("提示"), kind);
        EXPECT_EQ(box->CloseTimer()->interval(), 2000);
        EXPECT_TRUE(box->CloseTimer()->isActive());
        EXPECT_FALSE(box->SureButton()->isVisibleTo(box));
        box->show();
        // Calling the slot directly avoids waiting two seconds; the box then needs the
        // DeferredDelete flush before the QPointer reads null.
        box->TmrCloseTimer(); // what the timer does when it fires
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << kind;
    }
}

TEST_F(MessageBoxTest, OtherKindsLookLikeErrorNotes) {
    auto *error = new TFrmMessageBox(nullptr, QStringLiteral("x"), MB_ICONERROR);
    // Kind 0 must match the error note in size and in every pixel, while the information note must
    // differ.
    auto *other = new TFrmMessageBox(nullptr, QStringLiteral("x"), 0);
    auto *info = new TFrmMessageBox(nullptr, QStringLiteral("x"), MB_ICONINFORMATION);
    EXPECT_EQ(other->size(), error->size());
    EXPECT_EQ(other->grab().toImage(), error->grab().toImage());
    EXPECT_NE(info->grab().toImage(), error->grab().toImage());
    delete error;
    delete other;
    delete info;
}

TEST_F(MessageBoxTest, ErrorShownSentOnceToTheActiveWindowOnlyForErrors) {
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    QList<TMessage> received;
    QStringList texts;
    // The hook records each message sent to the main window along with its text, and reports it as
    // handled.
    InstallMessageHook(&main, [&](QObject *, TMessage &message) {
        received.append(message);
        texts.append(LParamText(message));
        return true;
    });
    main.show();
    // The main window has to be active, since the boxes look up the active window when shown.
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Neither an information note nor kind 48 sends anything.
    ShowInfoNote(QStringLiteral("保存成功"));
    EXPECT_TRUE(received.isEmpty());
    ShowMessageBox(QStringLiteral("其他"), 48);
    EXPECT_TRUE(received.isEmpty());

    // The error note sends one CMM_ERRORSHOWN with WParam 0 and its text carried in LParam.
    ShowErrorNote(QStringLiteral("已存在相同记录"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Msg, CMM_ERRORSHOWN);
    EXPECT_EQ(received[0].WParam, 0u);
    EXPECT_EQ(texts[0], QStringLiteral("已存在相同记录"));

    // Shown again (hidden and re-shown) it does not tell twice.
    const QList<TFrmMessageBox *> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 3); // the information note, the other kind, the error note
    // Showing each box again must not send the message a second time.
    for (TFrmMessageBox *box : boxes) {
        box->hide();
        box->show();
    }
    EXPECT_EQ(received.size(), 1);

    // Centred over the active window.
    for (TFrmMessageBox *box : boxes) {
        // Each box records the window active when it was shown and is centred on that window's
        // frame, using integer halves of the size differences.
        EXPECT_EQ(box->ActiveWindowAtShow(), &main);
        const QRect r = main.frameGeometry();
        EXPECT_EQ(box->pos(), QPoint(r.left() + (r.width() - box->width()) / 2,
                                     r.top() + (r.height() - box->height()) / 2));
    }
}

TEST_F(MessageBoxTest, QuestionAnswers) {
    struct Case {
        const char *how;
        int expected;
    };
    // The background click at (150, 100) lands inside the 300 by 165 box, above the buttons on row
    // 120.
    const Case cases[] = {{"sure", ID_YES}, {"cancel", ID_NO}, {"background", ID_NO}};
    for (const Case &c : cases) {
        // Each start value differs from what a click would store, so the result proves the store:
        // sure starts away from any valid answer, cancel starts at ID_YES. Background starts at
        // ID_NO, so its check is that the answer stays no.
        int answer = ID_YES + 100;
        if (QByteArray(c.how) == "background" || QByteArray(c.how) == "cancel")
            answer = ID_NO;
        if (QByteArray(c.how) == "cancel")
            answer = ID_YES; // the cancel button stores 7 itself
        QPointer<TFrmMessageBox> box =
            new TFrmMessageBox(nullptr, QStringLiteral("删除吗？"), MB_ICONQUESTION, &answer);
        box->show();
        if (QByteArray(c.how) == "sure")
            QTest::mouseClick(box->SureButton(), Qt::LeftButton);
        else if (QByteArray(c.how) == "cancel")
            QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
        else
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(150, 100));
        // Each way of answering closes the box, which the flush then frees.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << c.how;
        EXPECT_EQ(answer, c.expected) << c.how;
    }
}

TEST_F(MessageBoxTest, SureWithoutAnswerReferenceClosesAndStoresNothing) {
    // Without an answer pointer the sure button still closes the box.
    QPointer<TFrmMessageBox> box =
        new TFrmMessageBox(nullptr, QStringLiteral("问题"), MB_ICONQUESTION);
    box->show();
    QTest::mouseClick(box->SureButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(MessageBoxTest, ClickOnANoteClosesIt) {
    QPointer<TFrmMessageBox> box =
        new TFrmMessageBox(nullptr, QStringLiteral("保存成功"), MB_ICONINFORMATION);
    box->show();
    // A right click leaves the note open; only the left button closes it.
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(box.isNull());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(MessageBoxTest, DraggingMovesWithoutClosing) {
    QPointer<TFrmMessageBox> box =
        new TFrmMessageBox(nullptr, QStringLiteral("保存成功"), MB_ICONINFORMATION);
    box->show();
    const QPoint start = box->pos();
    // Press at (20, 20), then move with the left button held to (60, 35): the box follows by (40,
    // 15), and the release that ends the drag does not close it.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 35), box->mapToGlobal(QPointF(60, 35)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(60, 35));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->pos(), start + QPoint(40, 15));
}

TEST_F(MessageBoxTest, RecorderAndPresetAnswers) {
    // With windows off, notes and questions are only recorded, and no box opens.
    TNoteRecorder::setShowWindows(false);
    ShowInfoNote(QStringLiteral("保存成功"));
    ShowErrorNote(QStringLiteral("数据集未打开"));
    // Preset answers are used up in the order given, one per question.
    TNoteRecorder::presetAnswer(ID_YES);
    TNoteRecorder::presetAnswer(ID_NO);
    EXPECT_EQ(AskYesNo(QStringLiteral("确定删除吗？")), ID_YES);
    EXPECT_EQ(AskYesNo(QStringLiteral("再问一次？")), ID_NO);
    // Without a preset answer and without windows the question says no.
    EXPECT_EQ(AskYesNo(QStringLiteral("第三次？")), ID_NO);
    EXPECT_TRUE(OpenBoxes().isEmpty());
    // Every call is recorded in order with its kind and text, questions included.
    const QList<TNoteRecord> expected = {
        {MB_ICONINFORMATION, QStringLiteral("保存成功")},
        {MB_ICONERROR, QStringLiteral("数据集未打开")},
        {MB_ICONQUESTION, QStringLiteral("确定删除吗？")},
        {MB_ICONQUESTION, QStringLiteral("再问一次？")},
        {MB_ICONQUESTION, QStringLiteral("第三次？")},
    };
    EXPECT_EQ(TNoteRecorder::records(), expected);
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("第三次？"));
    // clear empties the record.
    TNoteRecorder::clear();
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    TNoteRecorder::setShowWindows(true);
}

TEST_F(MessageBoxTest, RecorderKeepsOnlyTheLastNotes) {
    TNoteRecorder::setShowWindows(false);
    // TailLength + 10 notes overflow the record by 10, so the first 10 are dropped and the oldest
    // text kept is the eleventh.
    const int count = int(TNoteRecorder::TailLength) + 10;
    for (int i = 1; i <= count; ++i)
        ShowInfoNote(QStringLiteral("第%1条").arg(i));
    const QStringList texts = TNoteRecorder::texts();
    ASSERT_EQ(texts.size(), TNoteRecorder::TailLength);
    EXPECT_EQ(texts.first(), QStringLiteral("第11条"));
    EXPECT_EQ(texts.last(), QStringLiteral("第%1条").arg(count));
    TNoteRecorder::setShowWindows(true);
}

// With windows on, a preset answer is returned at once and no question box opens, while the
// information note that follows still shows its window with its text and kind.
TEST_F(MessageBoxTest, PresetAnswerRunsNoModalLoopAndNotesShowWindows) {
    TNoteRecorder::presetAnswer(ID_YES);
    EXPECT_EQ(AskYesNo(QStringLiteral("继续？")), ID_YES);
    EXPECT_TRUE(OpenBoxes().isEmpty());
    ShowInfoNote(QStringLiteral("保存成功"));
    const QList<TFrmMessageBox *> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->Text(), QStringLiteral("保存成功"));
    EXPECT_EQ(boxes[0]->MBIcon(), MB_ICONINFORMATION);
}
