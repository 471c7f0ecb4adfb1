// The painted title strip of the dialog base, the error and precision dialogs and the small widgets, driven by
// real (synthetic) mouse and key events offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "PrePostUI/dlgs/TextBlockView.h"
#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/base/SpinBox.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"

namespace {

using namespace vd::window;

// The application is made on the first call and shared by later ones. QApplication keeps
// references to argc and argv, so these must live as long as it does, hence the statics. It is
// never deleted, so no destructor of it runs at exit.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Counts help calls and paint events. openHelp only counts, while paintEvent still passes the
// event to the base so the dialog is painted as usual. The using line lets a test call
// requestOpenHelp directly.
class CountingDialog : public Dialog {
public:
    int helps = 0;
    int paints = 0;
    using Dialog::requestOpenHelp;

protected:
    void openHelp() override { ++helps; }
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        Dialog::paintEvent(event);
    }
};

// Delivers the event synchronously: the handler has run when this returns, but repaints or timers
// it started still wait for the event loop. The position is in the widget's own coordinates.
void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    // Only a press reports its button as held. A move is sent with no button down, so it counts as
    // hovering and not as dragging.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Tests here write to the VisualSettings singleton, so it is copied before each test and put back
// afterwards; otherwise one test's digits or bound would reach the next. App() comes first because
// widgets cannot be built without an application.
class BaseWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        saved_ = VisualSettings::instance();
    }
    void TearDown() override { VisualSettings::instance() = saved_; }
    VisualSettings saved_;
};

TEST_F(BaseWidgetsTest, TitleButtonHitTests)
{
    CountingDialog dialog;
    dialog.resize(400, 200);
    const int w = dialog.width();
    const int h = Dialog::titleHeight();
    struct Case {
        QPoint at;
        bool close, help;
    };
    // Points on both sides of each edge. At width 400 the close button covers x 354 to 399 and the
    // help button 308 to 353, so 354 is close, 353 is help and 307 is neither. Row h - 1 is the
    // last one that hits; row h is already below the strip.
    const Case cases[] = {
        {{w - 46, 0}, true, false},     {{w - 1, h - 1}, true, false}, {{w - 47, 0}, false, true},
        {{w - 92, h - 1}, false, true}, {{w - 93, 0}, false, false},   {{w - 1, h}, false, false},
        {{10, 2}, false, false},
    };
    for (const Case& c : cases) {
        Send(dialog, QEvent::MouseMove, c.at);
        EXPECT_EQ(dialog.closeHovered(), c.close) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(dialog.helpHovered(), c.help) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(dialog.closeButtonRect(), QRect(w - 46, 0, 46, h));
    EXPECT_EQ(dialog.helpButtonRect(), QRect(w - 92, 0, 46, h));
}

// A press on help only records a request; openHelp runs later from the event loop, once for
// however many presses came before it.
TEST_F(BaseWidgetsTest, HelpIsDeferredAndCoalesced)
{
    CountingDialog dialog;
    dialog.resize(400, 200);
    dialog.show();
    // At width 400 this is x 340, inside the help button's 308 to 353.
    const QPoint help(dialog.width() - 60, 3);
    Send(dialog, QEvent::MouseMove, help);
    Send(dialog, QEvent::MouseButtonPress, help, Qt::LeftButton);
    // Send does not turn the event loop, so this second press arrives while the first request is
    // still pending. That is why the count below is still 0 and then reaches 1, not 2.
    Send(dialog, QEvent::MouseButtonPress, help, Qt::LeftButton);
    EXPECT_TRUE(dialog.helpRequested());
    EXPECT_EQ(dialog.helps, 0);
    // Runs the event loop until the count is 1 and goes on at once when it is; the long limit
    // matters only on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.helps, 1, 30000);
    EXPECT_FALSE(dialog.helpRequested());
    QTest::qWait(300);  // more ticks, no more calls
    EXPECT_EQ(dialog.helps, 1);
    // No request is pending here, and the count is read with no turn of the event loop between, so
    // the call itself must not open help.
    dialog.requestOpenHelp();
    EXPECT_EQ(dialog.helps, 1);

    // The base's empty openHelp: the flag is set and cleared, nothing else happens.
    Dialog plain;
    plain.resize(300, 100);
    plain.show();
    // At width 300 the help button covers x 208 to 253, so 250 hits it close to its border with
    // the close button. The dialog must therefore still be visible at the end.
    Send(plain, QEvent::MouseMove, QPoint(300 - 50, 2));
    Send(plain, QEvent::MouseButtonPress, QPoint(300 - 50, 2), Qt::LeftButton);
    EXPECT_TRUE(plain.helpRequested());
    QTRY_VERIFY_WITH_TIMEOUT(!plain.helpRequested(), 30000);
    EXPECT_TRUE(plain.isVisible());
}

TEST_F(BaseWidgetsTest, OnlyALeftPressOnCloseRejects)
{
    CountingDialog dialog;
    dialog.resize(400, 200);
    dialog.show();
    const QPoint close(dialog.width() - 10, 3);
    Send(dialog, QEvent::MouseMove, close);
    // The right press has to come first, since the left one hides the dialog and would leave
    // nothing to check.
    Send(dialog, QEvent::MouseButtonPress, close, Qt::RightButton);
    EXPECT_TRUE(dialog.isVisible());
    Send(dialog, QEvent::MouseButtonPress, close, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(BaseWidgetsTest, HoverRepaintsOnlyOnChangeAndLeaveClearsIt)
{
    CountingDialog dialog;
    dialog.resize(400, 200);
    dialog.show();
    QApplication::processEvents();
    const QPoint close(dialog.width() - 10, 3);
    Send(dialog, QEvent::MouseMove, close);
    // The repaint caused by entering the button is drained before the count is taken; left
    // pending, it would be counted against the next move.
    QApplication::processEvents();
    const int after = dialog.paints;
    Send(dialog, QEvent::MouseMove, close + QPoint(1, 0));
    QApplication::processEvents();
    EXPECT_EQ(dialog.paints, after);  // same button, no repaint
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&dialog, &leave);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.closeHovered());
    // Leaving costs exactly one paint, the one that removes the highlight.
    EXPECT_EQ(dialog.paints, after + 1);
}

TEST_F(BaseWidgetsTest, MarginsNeedALayout)
{
    Dialog bare;
    // With no layout there is nothing to set margins on; the call must return without creating
    // one.
    applyDialogFrameMargins(&bare, 9);
    EXPECT_EQ(bare.layout(), nullptr);
    Dialog laid;
    auto* layout = new QVBoxLayout(&laid);
    layout->setContentsMargins(1, 2, 3, 4);
    applyDialogFrameMargins(&laid, 9);
    // The old margins are replaced, not added to. All four differ from 9, so a side left untouched
    // would show; the top also gets the height of the strip.
    EXPECT_EQ(layout->contentsMargins(), QMargins(9, 9 + Dialog::titleHeight(), 9, 9));
    // Qt sends moves without a pressed button only to widgets that track the mouse. Send bypasses
    // that condition, so the hover tests would pass without it and this check has to cover it.
    EXPECT_TRUE(laid.testAttribute(Qt::WA_MouseTracking));
    EXPECT_FALSE(laid.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The name would be that of the Qt base class if Dialog lacked its own Q_OBJECT.
    EXPECT_STREQ(laid.metaObject()->className(), "vd::window::Dialog");
}

TEST_F(BaseWidgetsTest, PrecisionDialogShowsClampsAndStores)
{
    struct Case {
        int stored, shown;
    };
    // Stored digits are clamped to 1 to 15 for display, and accepting writes the shown value back:
    // a stored 0 becomes 1 and 20 becomes 15. The setting must be written before the dialog is
    // built.
    for (const Case c : {Case{0, 1}, Case{20, 15}, Case{7, 7}}) {
        VisualSettings::instance().digits_after_point = c.stored;
        PrecisionDialog dialog;
        auto* digits = dialog.findChild<QSpinBox*>(QStringLiteral("digits_after_point"));
        ASSERT_NE(digits, nullptr);
        EXPECT_EQ(digits->value(), c.shown);
        dialog.accept();
        EXPECT_EQ(VisualSettings::instance().digits_after_point, c.shown);
    }
    VisualSettings::instance().min_not_zero = 0.000001;
    {
        PrecisionDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Точность вывода чисел"));
        EXPECT_EQ(dialog.objectName(), QStringLiteral("PrecisionDialog"));
        auto* bound = dialog.findChild<QLineEdit*>(QStringLiteral("min_not_zero"));
        ASSERT_NE(bound, nullptr);
        // The short text form must read back as exactly the same number, since the stored value is
        // compared without a tolerance after accept.
        EXPECT_EQ(bound->text(), QStringLiteral("1e-06"));
        dialog.accept();
        EXPECT_EQ(VisualSettings::instance().min_not_zero, 0.000001);
    }
    {
        PrecisionDialog dialog;
        // An empty bound is accepted and stored as 0. The block above left 0.000001 in the
        // settings, so the 0 read below comes from this dialog.
        dialog.zeroThreshold()->setText(QString());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button_accept")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(VisualSettings::instance().min_not_zero, 0.0);
    }
    {
        VisualSettings::instance().digits_after_point = 4;
        PrecisionDialog dialog;
        dialog.digits()->setValue(9);
        dialog.show();
        // Escape drops the edited 9, so the stored 4 stays.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(VisualSettings::instance().digits_after_point, 4);
    }
}

TEST_F(BaseWidgetsTest, PrecisionTabOrder)
{
    PrecisionDialog dialog;
    QWidget* w = dialog.digits();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // The chain also holds widgets that take no focus, such as labels, and Qt's inner
        // children, such as the spin box's line edit, whose names start with qt_. Both are skipped
        // to leave the stops a user sees.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith("qt_"))
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, QStringList({"digits_after_point", "min_not_zero", "button_accept", "button_reject"}));
    // The form's layouts and labels under their names; the bound's range after construction.
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 3);
    EXPECT_NE(dialog.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("Знаков после запятой:"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Нижняя граница:"));
    EXPECT_EQ(dialog.digits()->minimum(), 1);
    EXPECT_EQ(dialog.digits()->maximum(), 15);
    EXPECT_EQ(dialog.size(), QSize(340, 130));
}

TEST_F(BaseWidgetsTest, ErrorDialogTextsAndIconSize)
{
    ErrorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ошибка"));
    EXPECT_EQ(dialog.comment()->text(), QStringLiteral("Ошибка при создании объекта:"));
    EXPECT_TRUE(dialog.error()->isReadOnly());
    dialog.setComment(QStringLiteral("Не удалось сохранить данные команды:"));
    dialog.setError(QStringLiteral("первая\nвторая"));
    // Looks the label up by name to show that setComment changed the same widget that the form
    // names.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("comment"))->text(),
              QStringLiteral("Не удалось сохранить данные команды:"));
    EXPECT_EQ(dialog.error()->toPlainText(), QStringLiteral("первая\nвторая"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("button_accept"))->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(dialog.pixmapLabel()->pixmap().isNull());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ErrorDialog"));
    EXPECT_EQ(dialog.size(), QSize(500, 300));
    for (const char* name : {"verticalLayout", "horizontalLayout", "horizontalLayout_2"})
        EXPECT_NE(dialog.findChild<QLayout*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(dialog.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"))->stretch(1), 1);

    // The largest size that fits within 100 x 100 wins, so 48 is taken and 256 passed over. If
    // none fits, or the list is empty, the answer is 100 x 100. The limit itself still fits, and
    // of two sizes that cannot be ranked the first stays.
    EXPECT_EQ(errorIconSize({{16, 16}, {32, 32}, {48, 48}, {256, 256}}), QSize(48, 48));
    EXPECT_EQ(errorIconSize({}), QSize(100, 100));
    EXPECT_EQ(errorIconSize({{256, 256}}), QSize(100, 100));
    EXPECT_EQ(errorIconSize({{64, 32}, {32, 64}}), QSize(64, 32));  // neither is at least the other in both
    EXPECT_EQ(errorIconSize({{100, 100}, {50, 50}}), QSize(100, 100));
}

TEST_F(BaseWidgetsTest, CheckBoxHeightFollowsWidth)
{
    const QString caption =
        QStringLiteral("Перед каждым расчётом проверять согласованность начальных условий и выводить подробный отчёт");
    CheckBox box;
    box.setText(caption);
    EXPECT_TRUE(box.wordWrap());
    EXPECT_FALSE(box.sizeHint().isValid());
    EXPECT_TRUE(box.sizePolicy().hasHeightForWidth());
    // Heights are measured against the font's own line height because fonts differ between
    // machines; fixed pixel numbers would not hold.
    const int oneLine = box.fontMetrics().height();
    EXPECT_GE(box.heightForWidth(200), 2 * oneLine);
    EXPECT_GT(box.heightForWidth(200), box.heightForWidth(2000));
    box.setWordWrap(false);
    EXPECT_EQ(box.heightForWidth(200), box.heightForWidth(5000));  // one line whatever the width
    EXPECT_LT(box.heightForWidth(200), 2 * oneLine);
    EXPECT_EQ(box.property("wordWrap").toBool(), false);

    RadioButton radio;
    radio.setText(caption);
    EXPECT_GE(radio.heightForWidth(200), 2 * oneLine);
}

TEST_F(BaseWidgetsTest, ClickRightOfTheCaptionToggles)
{
    CheckBox box;
    box.setText(QStringLiteral("Да"));
    box.resize(300, 30);
    box.show();
    // The caption is two letters long, so x 280 of 300 lies far to the right of it; the empty
    // space must react as well.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(280, 15));
    EXPECT_TRUE(box.isChecked());
}

TEST_F(BaseWidgetsTest, SpinBoxKeepsFreeText)
{
    SpinBox spin;
    spin.setRange(0, 100);
    spin.setValue(5);
    spin.show();
    spin.setFocus();
    // Selecting everything makes the typed letters replace the 5 instead of joining it.
    spin.selectAll();
    QTest::keyClicks(&spin, QStringLiteral("abc"));
    spin.clearFocus();
    QApplication::processEvents();
    QTest::keyClick(&spin, Qt::Key_Enter);  // editing finished
    EXPECT_EQ(spin.text(), QStringLiteral("abc"));
    EXPECT_EQ(spin.freeText(), QStringLiteral("abc"));
    // The number and the shown text part here: the value stays 5 under the free text, and stepping
    // up does not overwrite that text.
    EXPECT_EQ(spin.value(), 5);
    spin.stepUp();
    EXPECT_EQ(spin.text(), QStringLiteral("abc"));

    // validate takes both arguments by non-const reference, so they must be variables. Accepting a
    // number, blanks around it included, drops the free text; after that setValue shows its number
    // and stepping works again, from 12 to 13.
    QString blanks = QStringLiteral(" 12 ");
    int pos = 0;
    EXPECT_EQ(spin.validate(blanks, pos), QValidator::Acceptable);
    EXPECT_TRUE(spin.freeText().isEmpty());
    spin.setValue(12);
    EXPECT_EQ(spin.text(), QStringLiteral("12"));
    spin.stepUp();
    EXPECT_EQ(spin.value(), 13);
}

TEST_F(BaseWidgetsTest, FieldValidityFollowsTheLog)
{
    QLineEdit field;
    field.setStyleSheet(QStringLiteral("QLineEdit[invalid=\"true\"] { background-color: #ffe3e3; color: red; }"));
    // The tooltip is built from the message log, so anything logged earlier must go first. The
    // argument is added after its error and fills the place between the angle brackets.
    flushMessages();
    logError(4, 78);
    addMessageArg("ghost");
    markFieldValidity(&field, false);
    EXPECT_TRUE(field.property("invalid").toBool());
    EXPECT_EQ(field.toolTip(), QStringLiteral("E: Ссылка на неопределенный объект < ghost >"));
    // Qt does not re-evaluate a style sheet's property selector when a dynamic property changes.
    // The colour proves that the style was applied anew, which the property alone would not.
    EXPECT_EQ(field.palette().color(QPalette::Base), QColor(0xff, 0xe3, 0xe3));
    markFieldValidity(&field, true);
    // The property is removed, not set to false: an invalid variant means that it no longer
    // exists.
    EXPECT_FALSE(field.property("invalid").isValid());
    EXPECT_TRUE(field.toolTip().isEmpty());
    EXPECT_NE(field.palette().color(QPalette::Base), QColor(0xff, 0xe3, 0xe3));
    flushMessages();
}

class Lines : public ITextGenerator {
public:
    explicit Lines(int count) : count_(count) {}
    int columnCount() const override { return 30; }
    int lineCount() const override { return count_; }
    QString text(int, int first, int, int lines) const override
    {
        QString out;
        for (int i = first; i < std::min(count_, first + lines); ++i)
            out += QString::number(i) + QLatin1Char('\n');
        return out;
    }

private:
    int count_;
};

TEST_F(BaseWidgetsTest, TextBlockViewRanges)
{
    TextBlockView view;
    EXPECT_STREQ(view.metaObject()->className(), "vd::window::TextBlockView");
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    // Nine and a half lines high, with bars and frame off so that they take none of the viewport.
    // The two assertions below confirm that rounding up kept the height above nine lines and at
    // most ten.
    view.resize(200, static_cast<int>(std::ceil(9.5 * view.lineHeight())));
    view.show();
    QApplication::processEvents();
    const int frame = view.viewport()->height();
    ASSERT_GT(frame / view.lineHeight(), 9.0);
    ASSERT_LE(frame / view.lineHeight(), 10.0);
    view.setGenerator(std::make_unique<Lines>(100));
    EXPECT_EQ(view.visibleLines(), 10);
    EXPECT_EQ(view.verticalScrollBar()->minimum(), 0);
    // The partly shown tenth line counts as visible, but the range goes by the nine whole ones:
    // 100 - 9 = 91, which lets the last line scroll fully into view.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 91);
    view.verticalScrollBar()->setValue(40);
    // Three lines fit without scrolling, so the range shrinks to 0 and the old position 40 must go
    // with it.
    view.setGenerator(std::make_unique<Lines>(3));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    // A null generator is allowed and leaves both scroll ranges at 0.
    view.setGenerator(nullptr);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
