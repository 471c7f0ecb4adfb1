// The project bar: its button sets per project state, its run fields, and the broadcasts it follows.
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdbars;

namespace {

std::vector<int> Commands(const std::vector<BarButton>& set)
{
    std::vector<int> ids;
    for (const BarButton& b : set)
        if (b.command)
            ids.push_back(b.command);
    return ids;
}

}  // namespace

TEST(ProjectBarSets, OneTableForEveryProjectState)
{
    EXPECT_EQ(Commands(ProjectBarButtons(0)), (std::vector<int>{1102, 1101, 2201}));
    EXPECT_EQ(ProjectBarButtons(0).size(), 6u);
    const std::vector<int> editing = {1102, 1101, 1104, 1128, 1129, 2201, 2203, 2205, 1304,
                                      1127, 1407, 1303, 1311, 1312, 1183, 1210, 1201, 1213};
    EXPECT_EQ(Commands(ProjectBarButtons(1)), editing);
    EXPECT_EQ(ProjectBarButtons(1).size(), 25u);
    // Research: 25 + 21 placeholders + 8 + 12 placeholders + 4 + 10 placeholders.
    const auto research = ProjectBarButtons(2);
    EXPECT_EQ(research.size(), 80u);
    std::vector<int> expected = editing;
    for (int id : {1322, 3010, 1212, 1204, 304, 1203, 201, 1211})
        expected.push_back(id);
    EXPECT_EQ(Commands(research), expected);
    // Results: 25 + 10 placeholders + 11.
    const auto results = ProjectBarButtons(4);
    EXPECT_EQ(results.size(), 46u);
    expected = editing;
    for (int id : {1322, 1212, 1206, 546, 547, 1115})
        expected.push_back(id);
    EXPECT_EQ(Commands(results), expected);
    EXPECT_EQ(results[44].style, kCheck);
    EXPECT_TRUE(ProjectBarButtons(3).empty());
    EXPECT_EQ(ProjectBarType(3), 2);
    EXPECT_EQ(research[22].style, kCheckGroup);
    EXPECT_EQ(research[22].command, 1210);
}

class ProjectBarTest : public TreeFixture {};

// The end time field shows the time in the unit a number typed there counts in, that of the unit system: under
// milliseconds the bar showed a second as "1", which a run then took for 1 ms, and 2500 typed (2.5 s) came back
// as 0.0025. A change of the unit system (6042) shows the field anew.
TEST_F(ProjectBarTest, TheEndTimeIsShownInTheTimeUnitItIsReadIn)
{
    OpenFourbar();
    ProjectBar bar;
    bar.projectState = [] { return 2; };
    bar.Update(false);
    ASSERT_NE(bar.field(101), nullptr);
    ASSERT_EQ(bar.field(101)->text(), QStringLiteral("1"));
    UnitSystem* system = currentUnitSystem();
    ASSERT_NE(system, nullptr);
    const std::string seconds = system->unitName(kQuantityTime);
    system->text(kQuantityTime) = "ms";
    shell->Broadcast(6042, 0, 0);
    EXPECT_EQ(bar.field(101)->text(), QStringLiteral("1000"));
    bar.field(101)->setText(QStringLiteral("2500"));
    QTest::keyClick(bar.field(101), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(bar.settings().endTime, 2.5);
    EXPECT_EQ(bar.field(101)->text(), QStringLiteral("2500"));
    double read = 0;
    ASSERT_TRUE(ReadEndTime(read));
    EXPECT_DOUBLE_EQ(read, 2.5);
    system->text(kQuantityTime) = seconds;
    shell->Broadcast(6042, 0, 0);
    EXPECT_EQ(bar.field(101)->text(), QStringLiteral("2.5"));
}

TEST_F(ProjectBarTest, FieldsShowAndTakeTheRunSettings)
{
    OpenFourbar();
    int state = 2;
    ProjectBar bar;
    bar.projectState = [&state] { return state; };
    std::vector<int> commands;
    bar.command = [&commands](int id) { commands.push_back(id); };
    bar.Update(false);
    EXPECT_EQ(bar.barType(), 2);
    for (int id : {101, 102, 103, 105})
        ASSERT_NE(bar.field(id), nullptr) << id;
    ASSERT_NE(bar.stepCounter(), nullptr);
    EXPECT_EQ(bar.stepCounter()->maximum(), 20);
    EXPECT_FALSE(bar.stepCounter()->isEnabled());
    EXPECT_EQ(bar.field(101)->text(), QStringLiteral("1"));
    // The output step is a whole count (every n-th integration step is output).
    EXPECT_EQ(bar.field(103)->text(), QStringLiteral("1"));
    EXPECT_EQ(bar.field(105)->text(), QStringLiteral("0.001"));
    EXPECT_TRUE(bar.field(102)->isReadOnly());
    for (QAction* action : bar.actions())
        if (!action->isSeparator() && action->data().isValid()) {
            EXPECT_FALSE(action->toolTip().isEmpty()) << action->data().toInt();
        }

    // Enter applies a valid value; a wrong one brings the old value back with a message.
    bar.field(101)->setText(QStringLiteral("2.5"));
    QTest::keyClick(bar.field(101), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(bar.settings().endTime, 2.5);
    for (const char* wrong : {"abc", "-1", "0", ""}) {
        const std::size_t before = OutputText().size();
        bar.field(101)->setText(QString::fromUtf8(wrong));
        QTest::keyClick(bar.field(101), Qt::Key_Return);
        EXPECT_EQ(bar.field(101)->text(), QStringLiteral("2.5")) << wrong;
        EXPECT_GT(OutputText().size(), before) << wrong;
    }
    EXPECT_DOUBLE_EQ(bar.settings().endTime, 2.5);

    shell->Broadcast(6036, 7, 0);
    EXPECT_EQ(bar.field(102)->text(), QStringLiteral("7"));
    bar.buttonAction(1204)->trigger();
    EXPECT_EQ(commands, (std::vector<int>{1204}));

    // The state changes: the bar follows 6028 and 6024 and rebuilds only when its type changed.
    state = 1;
    shell->Broadcast(6028, 0, 0);
    EXPECT_EQ(bar.barType(), 1);
    EXPECT_EQ(bar.field(101), nullptr);
    state = 4;
    shell->Broadcast(6024, 0, 0);
    EXPECT_EQ(bar.barType(), 4);
    ASSERT_NE(bar.field(103), nullptr);
    EXPECT_EQ(bar.field(101), nullptr);
    EXPECT_NE(bar.buttonAction(1115), nullptr);
    EXPECT_TRUE(bar.buttonAction(1115)->isCheckable());
}

TEST_F(ProjectBarTest, InitialStepFieldRefusesNonNumbersWithItsOwnMessage)
{
    OpenFourbar();
    ProjectBar bar;
    bar.projectState = [] { return 2; };
    bar.Update(false);
    ASSERT_NE(bar.field(105), nullptr);
    for (const QString& wrong :
         {QStringLiteral("abc"), QString(39999, QChar('1')) + QChar('x'), QStringLiteral("0,002")}) {
        const std::size_t before = OutputText().size();
        bar.field(105)->setText(wrong);
        QTest::keyClick(bar.field(105), Qt::Key_Return);
        EXPECT_EQ(bar.field(105)->text(), QStringLiteral("0.001")) << wrong.left(10).toStdString();
        EXPECT_NE(OutputText().find("Некорректно введено значение для начального шага интегрирования", before),
                  std::string::npos)
            << wrong.left(10).toStdString();
    }
    EXPECT_DOUBLE_EQ(bar.settings().initialStep, 0.001);
    bar.field(105)->setText(QStringLiteral("1.5e-3"));
    QTest::keyClick(bar.field(105), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(bar.settings().initialStep, 1.5e-3);
    EXPECT_EQ(bar.field(105)->text(), QStringLiteral("0.0015"));
}

// Every button and field of the frame's project bar, in editing, research and results, names what it is in its
// tooltip. The run fields of the research bar carry no caption beside them, and their tooltips and those of the
// bar's own buttons (the continued run, the step-by-step display, the journal's first and last point) showed
// bare numbers ("123", "304").
TEST_F(ProjectBarTest, EveryButtonAndFieldSaysWhatItIs)
{
    OpenFourbar();
    InstallFramePanels(*frame);
    ProjectBar* bar = InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    const auto saysSomething = [](const QString& tip) {
        const QString text = tip.trimmed();
        bool number = false;
        text.toInt(&number);
        return !text.isEmpty() && !number;
    };
    for (int type : {1, 2, 4}) {
        bar->Rebuild(type, true);
        ASSERT_EQ(bar->barType(), type);
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !bar->widgetForAction(action) ||
                qobject_cast<QLineEdit*>(bar->widgetForAction(action)) ||
                qobject_cast<QSpinBox*>(bar->widgetForAction(action)))
                continue;
            ++buttons;
            EXPECT_TRUE(saysSomething(action->toolTip())) << "bar " << type << ", button " << action->data().toInt()
                                                          << ": \"" << action->toolTip().toStdString() << "\"";
        }
        EXPECT_GE(buttons, 18) << type;
        for (int id : {101, 102, 103, 105})
            if (QLineEdit* field = bar->field(id)) {
                EXPECT_TRUE(saysSomething(field->toolTip()))
                    << "bar " << type << ", field " << id << ": \"" << field->toolTip().toStdString() << "\"";
            }
    }
    // The research bar has all four fields; the results bar its step field.
    bar->Rebuild(2, true);
    for (int id : {101, 102, 103, 105})
        EXPECT_NE(bar->field(id), nullptr) << id;
}

// The research bar at 1366 x 768 and 1920 x 1080: every button and field of the set stands on the bar, in one row
// or wrapped to a second row at the last separator that fits, and none is hidden behind the toolbar's extension
// button. At 1366 pixels the set is wider than the frame, and its last three buttons (forces and accelerations,
// the step display, the position trace) went behind the extension.
TEST_F(ProjectBarTest, TheResearchBarWrapsToTwoRowsWhereOneIsTooNarrow)
{
    OpenFourbar();
    InstallFramePanels(*frame);
    ProjectBar* bar = InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    bar->projectState = [] { return 2; };
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        frame->showNormal();
        frame->resize(size);
        bar->Update(true);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_EQ(bar->barType(), 2);
        ASSERT_EQ(frame->size(), size);
        // The whole set in one row (separators and the spacing between items included) would need this width.
        const QMargins margins = bar->layout()->contentsMargins();
        int single = margins.left() + margins.right() - bar->layout()->spacing();
        int buttons = 0;
        for (QAction* action : bar->actions())
            if (QWidget* widget = bar->widgetForAction(action))
                single +=
                    widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize()).width() +
                    bar->layout()->spacing();
        const int expectedRows = single > bar->width() ? 2 : 1;
        EXPECT_EQ(bar->rows(), expectedRows) << name;
        if (size.width() == 1366)
            EXPECT_EQ(bar->rows(), 2);
        const QToolButton* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!extension || !extension->isVisible()) << name;
        // Every command button and field is shown inside the bar, and no two overlap.
        std::vector<QRect> taken;
        for (QAction* action : bar->actions()) {
            QWidget* widget = bar->widgetForAction(action);
            if (!widget || action->isSeparator())
                continue;
            ++buttons;
            const QRect place = widget->geometry();
            EXPECT_TRUE(widget->isVisible()) << name << ", item " << action->data().toInt();
            EXPECT_TRUE(bar->rect().contains(place))
                << name << ", item " << action->data().toInt() << " at " << place.x() << "," << place.y() << " "
                << place.width() << "x" << place.height() << " in " << bar->width() << "x" << bar->height();
            EXPECT_GE(place.width(), 16) << name << ", item " << action->data().toInt();
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(place)) << name << ", item " << action->data().toInt();
            taken.push_back(place);
        }
        EXPECT_EQ(buttons, 26 + 5) << name;
        // The bar is as high as its rows; the windows below it start below its foot.
        const int rowHeight = bar->widgetForAction(bar->buttonAction(1211))->height();
        EXPECT_GE(bar->height(), expectedRows * rowHeight) << name;
        EXPECT_LT(bar->height(), (expectedRows + 1) * rowHeight) << name;
        const QWidget* below = frame->centralWidget();
        ASSERT_NE(below, nullptr);
        EXPECT_GE(below->mapTo(frame, QPoint(0, 0)).y(), bar->mapTo(frame, QPoint(0, bar->height())).y()) << name;

        // The picture of the frame for review; the last three buttons are drawn in it, each with its picture.
        const QImage picture = frame->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        const std::filesystem::path file = folder / ("research-bar-" + name + ".png");
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
        for (int command : {1203, 201, 1211}) {
            const QWidget* button = bar->widgetForAction(bar->buttonAction(command));
            ASSERT_NE(button, nullptr) << command;
            const QRect place(button->mapTo(frame, QPoint(0, 0)), button->size());
            ASSERT_TRUE(picture.rect().contains(place)) << name << ", button " << command;
            std::set<QRgb> colours;
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 4u) << name << ", button " << command;
        }
    }
}
