// The output window: line colours by their letter, the queue while no window exists, hiding that keeps the
// text, the long flush, the switch between docked and undocked, and Clear.
#include "FrameFixture.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <filesystem>
#include <functional>

#include "shell/BackgroundTask.h"

namespace {

struct ColourCase {
    const char* line;
    OutputLineColour colour;
};

QStringList lines(QTextEdit* text) { return text->toPlainText().split('\n'); }

}  // namespace

TEST(OutputWindowColours, ByTheLetterAfterTheStamp)
{
    const ColourCase cases[] = {
        {"[ 2026.07.20 10:00:00 ] E: broken", OutputLineColour::Error},
        {"[ 2026.07.20 10:00:00 ] W: careful", OutputLineColour::Warning},
        {"[ 2026.07.20 10:00:00 ] I: fine", OutputLineColour::Default},
        {"[x]    E: blanks after the bracket are allowed", OutputLineColour::Error},
        {"E: no bracket, never coloured", OutputLineColour::Default},
        {"[x]E- not a colon", OutputLineColour::Default},
        {"[x] E", OutputLineColour::Default},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(outputLineColour(c.line), c.colour) << c.line;
}

class OutputWindowTest : public FrameFixture {};

TEST_F(OutputWindowTest, QueueWhileHiddenKeepsEarlierTextAndOrder)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    ASSERT_TRUE(output->IsVisible());
    EXPECT_TRUE(shell->IsCommandChecked(2201));
    output->Clear();
    output->AddLine("first");
    output->Show(false);
    EXPECT_FALSE(output->IsVisible());
    EXPECT_FALSE(shell->IsCommandChecked(2201));
    output->AddLine("two\nlines");
    output->AddLine("ends with its feed\n");
    output->AddLine("");
    EXPECT_EQ(output->queue(), (std::deque<std::string>{"two", "lines", "ends with its feed", ""}));
    output->Show(true);
    EXPECT_TRUE(output->queue().empty());
    EXPECT_EQ(lines(output->textControl()), (QStringList{"first", "two", "lines", "ends with its feed", ""}));
    EXPECT_TRUE(shell->IsCommandChecked(2201));
}

// Closing the last project hides the output window; the next project opened shows it again with the messages
// of its opening (it stayed hidden, and the program's messages with it, until the user found command 2201).
TEST_F(OutputWindowTest, AProjectOpenedAfterTheLastWasClosedShowsTheMessagesAgain)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    frame->action(1111)->trigger();
    ASSERT_EQ(shell->DocumentCount(), 0);
    EXPECT_FALSE(output->IsVisible());
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_TRUE(output->IsVisible());
    EXPECT_TRUE(shell->IsCommandChecked(2201));
    EXPECT_NE(OutputText().rfind("fourbar.mlr"), std::string::npos);
}

TEST_F(OutputWindowTest, FlushOfMoreThanFiftyLinesRunsWithTheControlDisabled)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    for (int count : {50, 51}) {
        output->Show(false);
        output->Clear();
        for (int i = 0; i < count; ++i)
            output->AddLine("line " + std::to_string(i));
        output->Show(true);
        EXPECT_EQ(output->lastFlushWasLong(), count > 50) << count;
        EXPECT_EQ(output->textControl()->document()->blockCount(), count);
        EXPECT_TRUE(output->textControl()->isEnabled());
    }
}

// Lines added while the window shows are written when the pass of the message loop ends, runs of one colour
// together: in their order, each line (and each line of a message of several) in the colour of its message.
TEST_F(OutputWindowTest, LinesOfOnePassAreWrittenInOrderEachInTheColourOfItsMessage)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    ASSERT_TRUE(output->IsVisible());
    output->Clear();
    QTextEdit* text = output->textControl();
    const QColor plain = text->palette().color(QPalette::Text);
    output->AddLine("[t] I: one");
    output->AddLine("[t] E: two");
    output->AddLine("[t] E: three\nof three lines\nend");
    output->AddLine("[t] W: four");
    output->AddLine("[t] I: five");
    output->AddLine("[t] I: six");
    QApplication::processEvents();
    const QStringList expected{"[t] I: one", "[t] E: two",  "[t] E: three", "of three lines",
                               "end",        "[t] W: four", "[t] I: five",  "[t] I: six"};
    ASSERT_EQ(lines(text), expected);
    const QColor red(255, 0, 0), orange(255, 127, 0);
    const QColor colours[] = {plain, red, red, red, red, orange, plain, plain};
    QTextBlock block = text->document()->begin();
    for (const QColor& colour : colours) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), colour) << block.text().toStdString();
        block = block.next();
    }
    // Asking for the text control writes what is waiting; clearing drops it.
    output->AddLine("[t] I: seven");
    EXPECT_EQ(lines(output->textControl()).back(), "[t] I: seven");
    output->AddLine("[t] I: dropped");
    output->Clear();
    QApplication::processEvents();
    EXPECT_TRUE(text->toPlainText().isEmpty());
}

TEST_F(OutputWindowTest, SwitchingModesKeepsTheTextAndClearEmptiesIt)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    OutputWindow* output = frame->output();
    const QString before = output->textControl()->toPlainText();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(output->docked());
    frame->action(2204)->trigger();
    EXPECT_FALSE(output->docked());
    EXPECT_EQ(output->dockWindow(), nullptr);
    ASSERT_NE(output->mdiChild(), nullptr);
    EXPECT_EQ(output->textControl()->toPlainText(), before);
    // Closing the child hides the window; the text stays for the next show.
    output->mdiChild()->close();
    QApplication::processEvents();
    EXPECT_FALSE(output->IsVisible());
    EXPECT_FALSE(shell->IsCommandChecked(2201));
    output->Show(true);
    EXPECT_EQ(output->textControl()->toPlainText(), before);
    frame->action(2204)->trigger();
    EXPECT_TRUE(output->docked());
    EXPECT_NE(output->dockWindow(), nullptr);
    EXPECT_EQ(shell->FindModelessWindow("InfoWindow"), output);
    frame->action(2203)->trigger();
    EXPECT_TRUE(output->textControl()->toPlainText().isEmpty());
    EXPECT_TRUE(output->queue().empty());
}

// Undocked, by the menu's command or by a double click on the docked window, the window shows the text: the
// text control stands in the window of the work area (it went back to its parking place, and the window was
// empty); docked again, it stands in the dock.
TEST_F(OutputWindowTest, TheUndockedWindowHoldsTheTextControl)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    OutputWindow* output = frame->output();
    const std::function<void()> ways[] = {
        [this] { frame->action(2204)->trigger(); },
        [output] {
            // On the dock window itself: a double click in the text is the text's.
            QWidget* target = output->dockWindow();
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &click);
        },
    };
    int way = 0;
    for (const auto& undock : ways) {
        SCOPED_TRACE(way++);
        ASSERT_TRUE(output->docked());
        undock();
        QApplication::processEvents();
        ASSERT_FALSE(output->docked());
        QMdiSubWindow* child = output->mdiChild();
        ASSERT_NE(child, nullptr);
        QTextEdit* text = output->textControl();
        EXPECT_TRUE(child->isAncestorOf(text));
        EXPECT_TRUE(text->isVisibleTo(child));
        EXPECT_FALSE(text->toPlainText().isEmpty());
        frame->action(2204)->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(output->docked());
        ASSERT_NE(output->dockWindow(), nullptr);
        EXPECT_TRUE(output->dockWindow()->isAncestorOf(output->textControl()));
    }
}

TEST_F(OutputWindowTest, SizeHandlerFitsTheTextControlToTheClientArea)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    output->Show(true);
    ASSERT_NE(output->textControl(), nullptr);
    EXPECT_EQ(output->OnSize((240 << 16) | 640), 0);
    EXPECT_EQ(output->textControl()->geometry(), QRect(0, 0, 640, 240));
}

namespace {

const QRegularExpression& stampPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\[ \\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} \\] "));
    return pattern;
}

QColor lineColour(QTextEdit* text, int line)
{
    return text->document()->findBlockByNumber(line).begin().fragment().charFormat().foreground().color();
}

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

}  // namespace

// Coded messages logged and flushed reach the window as the error-text table words them: stamp first, the
// arguments in their placeholders (the first argument fills @1 even where @2 stands before it in the text),
// Russian intact, in the order logged, red for "E:", orange for "W:", plain for "I:". Copy takes the text.
TEST_F(OutputWindowTest, CodedMessagesShowWithStampArgumentsAndColours)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    ASSERT_TRUE(output->IsVisible());
    output->Clear();
    flushMessages();
    QApplication::processEvents();
    output->Clear();
    logErrorArgs2(0, 68, fromUtf8("Тело1"), fromUtf8("Агрегат"));
    logErrorArg(4, 33, "20");
    logError(2, 4);
    flushMessages();
    QApplication::processEvents();
    QTextEdit* text = output->textControl();
    const QStringList shown = lines(text);
    ASSERT_GE(shown.size(), 3);
    const QString expected[] = {
        QStringLiteral("I: В фильтре агрегата < Агрегат > есть ссылка на несуществующий объект < Тело1 >"),
        QStringLiteral("E: Некорректно введена длина числа, она не должна превышать 20"),
        QStringLiteral("W: Возможна неточность при расчете механизма"),
    };
    const QColor plain = text->palette().color(QPalette::Text);
    const QColor colours[] = {plain, QColor(255, 0, 0), QColor(255, 127, 0)};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch stamp = stampPattern().match(shown[i]);
        ASSERT_TRUE(stamp.hasMatch()) << shown[i].toStdString();
        EXPECT_EQ(shown[i].mid(stamp.capturedLength()), expected[i]);
        EXPECT_EQ(lineColour(text, i), colours[i]) << shown[i].toStdString();
    }
    // The user's copy: everything selected, then Ctrl+C in the read-only control.
    QApplication::clipboard()->clear();
    text->selectAll();
    QTest::keySequence(text, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), text->toPlainText());
    EXPECT_NE(QApplication::clipboard()->text().indexOf(expected[1]), -1);
    text->moveCursor(QTextCursor::End);  // the pictures show the colours, not the selection

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        QApplication::processEvents();
        const auto folder = screensFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString(
            (folder / ("output-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string())));
    }
}

// Ten thousand messages flushed at once all arrive, in order; and the window goes on taking lines afterwards.
TEST_F(OutputWindowTest, TenThousandMessagesArriveInOrder)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    flushMessages();
    QApplication::processEvents();
    output->Clear();
    constexpr int count = 10'000;
    for (int i = 0; i < count; ++i)
        logErrorArg(4, 33, std::to_string(i));
    flushMessages();
    QApplication::processEvents();
    QStringList shown = lines(output->textControl());
    while (!shown.isEmpty() && shown.back().isEmpty())
        shown.pop_back();
    ASSERT_EQ(shown.size(), count);
    for (const int i : {0, 1, 4999, count - 1})
        EXPECT_TRUE(shown[i].endsWith(QStringLiteral("превышать ") + QString::number(i))) << shown[i].toStdString();
    EXPECT_EQ(lineColour(output->textControl(), count - 1), QColor(255, 0, 0));
    output->AddLine("[t] I: after");
    EXPECT_EQ(lines(output->textControl()).back(), QStringLiteral("[t] I: after"));
}

// Messages that a calculation's worker logs and flushes during a run reach the window on the frame's thread,
// all of them and in their order.
TEST_F(OutputWindowTest, MessagesOfAWorkerDuringARunArriveInOrder)
{
    MakeFrame();
    OutputWindow* output = frame->output();
    flushMessages();
    QApplication::processEvents();
    output->Clear();
    SetBackgroundThreadsEnabledForTesting(true);
    constexpr int count = 200;
    {
        BackgroundTask task([](void*) {
            for (int i = 0; i < count; ++i) {
                logErrorArg(4, 33, std::to_string(i));
                if (i % 10 == 9)
                    flushMessages();
            }
            return true;
        });
        EXPECT_TRUE(task.UsesThread());
        EXPECT_TRUE(task.Run(nullptr, true));
    }
    SetBackgroundThreadsEnabledForTesting(false);
    QApplication::processEvents();
    QStringList shown = lines(output->textControl());
    while (!shown.isEmpty() && shown.back().isEmpty())
        shown.pop_back();
    ASSERT_EQ(shown.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(shown[i].endsWith(QStringLiteral("превышать ") + QString::number(i))) << shown[i].toStdString();
}
