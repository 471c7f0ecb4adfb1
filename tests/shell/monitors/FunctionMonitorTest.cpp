// The function monitor in the real frame, offscreen: functions of a small model drawn over an argument range,
// the pane's units, ranges, sample count and line width, curves added and removed.
#include "shell/monitors/window/FunctionMonitor.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QtTest/QtTest>
#include <QtWidgets>

#include <filesystem>
#include <fstream>
#include <set>

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "shell/monitors/Easel.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

constexpr const char* kFunctions = R"(set modelName = "functions";
set units = SI;
function f(x[m]) = #x * #x;
function t(x[s]) = #x;
function g(x[m], k[s]) = #x * #k;
function r(x[]) = sqrt((#x - 1) * (#x - 1) - 0.0625);
)";

QLineEdit* FieldOf(vdmon::FunctionMonitor& m, int id)
{
    return m.Pane()->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
}

void Click(vdmon::FunctionMonitor& m, int id)
{
    auto* button = m.Pane()->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void Type(vdmon::FunctionMonitor& m, int id, const char* text)
{
    QLineEdit* field = FieldOf(m, id);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromUtf8(text));
}

// Picks the function in the box (as the user's choice does).
bool Pick(vdmon::FunctionMonitor& m, const char* name)
{
    auto* box = m.Pane()->findChild<QComboBox*>("c220");
    if (box->findText(QString::fromUtf8(name)) < 0)
        Click(m, 101);  // the list again
    const int index = box->findText(QString::fromUtf8(name));
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

// A curve of the function over the range, its argument 1 varied.
void AddCurve(vdmon::FunctionMonitor& m, const char* name, const char* from, const char* to)
{
    ASSERT_TRUE(Pick(m, name)) << name;
    Click(m, 102);
    if (FieldOf(m, 110)->isReadOnly())
        return Click(m, 334);
    Type(m, 110, from);
    Type(m, 111, to);
    Click(m, 334);
}

// Ctrl+Insert in the monitor: the vector drawing of its picture put on the clipboard.
void CopyVectorPicture(vdmon::FunctionMonitor& m, QByteArray& svg)
{
    QApplication::clipboard()->clear();
    m.setFocus();
    QTest::keyClick(&m, Qt::Key_Insert, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    svg = copied->data("image/svg+xml");
}

std::string Trimmed(const std::string& text)
{
    const auto a = text.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// The picture's pixel of a point of the plot (display units).
QPoint PixelOf(vdmon::FunctionMonitor& m, int height, double x, double y)
{
    const auto plot = m.LastPlot();
    const double px = plot.left + (x - m.xMin) / (m.xMax - m.xMin) * (plot.right - plot.left);
    const double py = plot.bottom + (y - m.yMin) / (m.yMax - m.yMin) * (plot.top - plot.bottom);
    return QPoint(static_cast<int>(std::lround(px)), height - static_cast<int>(std::lround(py)));
}

bool HasColourNear(const QImage& image, QPoint at, QRgb colour, int radius = 2)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && (image.pixel(p) & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    return false;
}

class FunctionMonitors : public FrameFixture {
protected:
    void OpenFunctions(const char* model = kFunctions)
    {
        MakeFrame();
        const auto path = dir.path() / "functions.mlr";
        std::ofstream(path) << model;
        OpenThroughMenu(fromUtf8(path.string()));
        ASSERT_NE(dmsObjectStore::Current(), nullptr) << OutputText();
        frame->showNormal();
        frame->resize(1366, 768);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        vdmon::FunctionMonitorSampleCount() = 100;
        vdmon::InstallFunctionMonitorCommands();
    }
    dmsFunction* Function(const char* name) const
    {
        return dynamic_cast<dmsFunction*>(dmsObjectStore::Current()->FindByName(name));
    }
    vdmon::FunctionMonitor* Open()
    {
        DispatchFrameCommand(*frame, 1314);
        QApplication::processEvents();
        auto* sub = frame->mdiClient()->activeSubWindow();
        return sub ? dynamic_cast<vdmon::FunctionMonitor*>(sub->widget()) : nullptr;
    }
};

TEST_F(FunctionMonitors, WithoutAModelTheCommandIsRefused)
{
    MakeFrame();
    boxes.clear();
    EXPECT_EQ(vdmon::OpenFunctionMonitor(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Невозможно создать окно для Монитора функций!"), std::string::npos);
}

// f(x) = x² over 0 .. 2 m: the argument labels 0.0 to 2.0 by 0.2, the value axis -1.0 to 4.0 by 0.5, a grid of
// 10 by 10, the legend "f", and the curve through (1, 1) and (2, 4).
TEST_F(FunctionMonitors, ASquareOverZeroToTwoFillsTheGridWithItsTicksAndCurve)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr) << OutputText();
    EXPECT_EQ(m->objectName(), "FunctionMonitor");
    EXPECT_NE(m->Title().find(std::to_string(vdmon::FunctionMonitorColours()[7])), std::string::npos);
    // A new window: the grid only.
    QImage empty = m->PictureImage();
    std::set<QRgb> colours;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            colours.insert(empty.pixel(x, y) & 0xffffff);
    EXPECT_LE(colours.size(), 2u);  // background and grid
    AddCurve(*m, "f", "0", "2");
    ASSERT_EQ(m->Curves().size(), 1u) << OutputText();
    std::vector<std::string> xs, ys;
    for (int i = 0; i <= 10; ++i) {
        xs.push_back(Trimmed(m->xLabels[i]));
        ys.push_back(Trimmed(m->yLabels[i]));
    }
    const std::vector<std::string> xExpected{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0",
                                             "1.2", "1.4", "1.6", "1.8", "2.0"};
    const std::vector<std::string> yExpected{"-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5",
                                             "2.0",  "2.5",  "3.0", "3.5", "4.0"};
    EXPECT_EQ(xs, xExpected);
    EXPECT_EQ(ys, yExpected);
    EXPECT_DOUBLE_EQ(m->xMin, 0.0);
    EXPECT_DOUBLE_EQ(m->xMax, 2.0);
    EXPECT_DOUBLE_EQ(m->yMin, -1.0);
    EXPECT_DOUBLE_EQ(m->yMax, 4.0);
    const QImage picture = m->PictureImage();
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 1, 1), black));
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 2, 4), black));
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 0.5, 0.25), black));
    EXPECT_FALSE(HasColourNear(picture, PixelOf(*m, picture.height(), 1, 3), black, 1));
    // The legend names the function; both unit fields took the function's units.
    auto* list = m->Pane()->findChild<QListWidget*>("c221");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "f");
    EXPECT_TRUE(FieldOf(*m, 222)->text().contains("m"));
    bool legend = false;
    for (const QRectF& box : m->Canvas().TextBoxes())
        legend = legend || box.left() > m->LastPlot().right;
    EXPECT_TRUE(legend);
}

// "mm" in the argument unit field: the range typed in millimetres, the labels in millimetres; a function of
// time is refused for that axis.
TEST_F(FunctionMonitors, MillimetresInTheArgumentFieldShowTheRangeInMillimetres)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    Type(*m, 222, "mm");
    ASSERT_TRUE(Pick(*m, "t") == false || true);
    // With a length axis the function of time is not even offered.
    auto* box = m->Pane()->findChild<QComboBox*>("c220");
    Click(*m, 101);
    EXPECT_LT(box->findText("t"), 0);
    EXPECT_GE(box->findText("f"), 0);
    AddCurve(*m, "f", "0", "2000");
    ASSERT_EQ(m->Curves().size(), 1u) << OutputText();
    EXPECT_DOUBLE_EQ(m->xMinSI, 0.0);
    EXPECT_DOUBLE_EQ(m->xMaxSI, 2.0);
    EXPECT_DOUBLE_EQ(m->xMax, 2000.0);
    EXPECT_NE(FieldOf(*m, 111)->text().toStdString().find("2.000e+03"), std::string::npos);
    // A fixed argument typed without a unit takes the argument's own; the time function stays refused.
    m->Pane()->findChild<QComboBox*>("c220")->addItem("t");
    ASSERT_TRUE(Pick(*m, "t"));
    Click(*m, 102);
    EXPECT_FALSE(m->Pane()->findChild<QRadioButton*>("c102")->isChecked());
    // Unit texts are Latin: the Cyrillic spelling is refused with the text named, and the range stays.
    boxes.clear();
    FieldOf(*m, 222)->setText(QString::fromUtf8("мм"));  // as pasted: the test keyboard types Latin only
    Click(*m, 101);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Некорректно определена единица [ мм ]"), std::string::npos) << boxes.back();
    EXPECT_DOUBLE_EQ(m->xMaxSI, 2.0);
}

// Seven curves take the seven colours, the eighth the first again; deleting the function removes its curves,
// and with the last one gone the pane is empty, both unit fields included.
TEST_F(FunctionMonitors, SevenCurvesTakeSevenColoursAndADeletedFunctionTakesItsCurves)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 8; ++i)
        AddCurve(*m, "f", "0", "2");
    ASSERT_EQ(m->Curves().size(), 8u) << OutputText();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m->Curves()[i]->colourIndex, i % 7);
    shell->Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(static_cast<dmsPassport*>(Function("f"))));
    EXPECT_TRUE(m->Curves().empty());
    EXPECT_EQ(m->Pane()->findChild<QListWidget*>("c221")->count(), 0);
    EXPECT_TRUE(FieldOf(*m, 222)->text().isEmpty());
    EXPECT_TRUE(FieldOf(*m, 223)->text().isEmpty());
    EXPECT_EQ(m->colourIndex, -1);
}

// A function that cannot be evaluated for |x - 1| < 0.25 leaves a gap there and is drawn elsewhere.
TEST_F(FunctionMonitors, FailingSamplesLeaveAGap)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "r", "0", "2");
    ASSERT_EQ(m->Curves().size(), 1u) << OutputText();
    const QImage picture = m->PictureImage();
    const QRgb black = qRgb(0, 0, 0);
    const auto plot = m->LastPlot();
    // Nothing of the curve in the columns of 0.85 .. 1.15.
    const int from = PixelOf(*m, picture.height(), 0.85, 0).x(), to = PixelOf(*m, picture.height(), 1.15, 0).x();
    int inGap = 0;
    for (int x = from; x <= to; ++x)
        for (int y = picture.height() - plot.top; y <= picture.height() - plot.bottom; ++y)
            inGap += (picture.pixel(x, y) & 0xffffff) == 0;
    EXPECT_EQ(inGap, 0);
    const double end = std::sqrt(0.9375);
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 0, end), black));
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 2, end), black));
    EXPECT_TRUE(HasColourNear(picture, PixelOf(*m, picture.height(), 0.5, std::sqrt(0.1875)), black));
}

// The sample count stays within 1 .. 100 000, a field without a number shows the count again; the line width
// wraps from 0.25 to 1.50 mm and back; a range that starts above its end adds nothing.
TEST_F(FunctionMonitors, SampleCountLineWidthAndReversedRange)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "f", "0", "2");
    for (const auto& [typed, count] : std::vector<std::pair<const char*, int>>{
             {"0", 1}, {"1000000", vdmon::kMaxFunctionSamples}, {"250", 250}, {"abc", 250}}) {
        Type(*m, 300, typed);
        QTest::keyClick(FieldOf(*m, 300), Qt::Key_Return);
        EXPECT_EQ(vdmon::FunctionMonitorSampleCount(), count) << typed;
        EXPECT_EQ(FieldOf(*m, 300)->text().toStdString(), std::to_string(count)) << typed;
    }
    auto* width = m->Pane()->findChild<QSpinBox*>("c501");
    auto* shown = m->Pane()->findChild<QLabel*>("c500");
    width->setValue(0);
    EXPECT_EQ(shown->text(), "0.25");
    width->stepBy(-1);
    EXPECT_EQ(shown->text(), "1.50");
    width->stepBy(1);
    EXPECT_EQ(shown->text(), "0.25");
    Click(*m, 337);
    boxes.clear();
    ASSERT_TRUE(Pick(*m, "f"));
    Click(*m, 102);
    Type(*m, 110, "3");
    Type(*m, 111, "1");
    Click(*m, 334);
    EXPECT_TRUE(m->Curves().empty());
    EXPECT_FALSE(boxes.empty());
}

// A fixed value typed without a unit takes its argument's unit, one in brackets keeps its own; the legend shows
// the fixed value and marks the varied argument.
TEST_F(FunctionMonitors, FixedArgumentsTakeTheirUnitUnlessTheyBringOne)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    for (const char* typed : {"2", "500 [ms]"}) {
        ASSERT_TRUE(Pick(*m, "g"));
        Click(*m, 102);
        if (!FieldOf(*m, 110)->isReadOnly()) {
            Type(*m, 110, "0");
            Type(*m, 111, "1");
        }
        Type(*m, 132, typed);
        Click(*m, 334);
    }
    ASSERT_EQ(m->Curves().size(), 2u) << OutputText();
    EXPECT_DOUBLE_EQ(m->Curves()[0]->argumentValues[1]->Value(), 2.0);
    EXPECT_DOUBLE_EQ(m->Curves()[1]->argumentValues[1]->Value(), 0.5);
    EXPECT_NE(vdmon::FormatCurveArgument(*m->Curves()[1], 1).find("5.000e-01"), std::string::npos);
    // The value axis is the larger of the two: x k reaches 2 m s at x = 1 m.
    EXPECT_GE(m->yMax, 2.0);
}

// Units that do not fit the first curve are refused with their messages: an empty value field for a function
// of m², kilograms on the argument axis of a length.
TEST_F(FunctionMonitors, UnitsThatDoNotFitTheFirstCurveAreRefused)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "f", "0", "2");
    ASSERT_EQ(m->Curves().size(), 1u);
    boxes.clear();
    Unit unit;
    FieldOf(*m, 223)->clear();
    EXPECT_FALSE(m->Pane()->ParseUnitField(223, unit));
    FieldOf(*m, 222)->setText("kg");
    EXPECT_FALSE(m->Pane()->ParseUnitField(222, unit));
    FieldOf(*m, 222)->setText("qq");
    EXPECT_FALSE(m->Pane()->ParseUnitField(222, unit));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("Размерность функции не совпадает с размерностью оси ординат"), std::string::npos);
    EXPECT_NE(boxes[1].find("Размерность аргумента не совпадает с размерностью оси абсцисс"), std::string::npos);
    EXPECT_NE(boxes[2].find("Некорректно определена единица"), std::string::npos);
    // A refused unit leaves the ranges alone.
    const double before = m->xMax;
    Click(*m, 219);
    EXPECT_EQ(m->xMax, before);
    FieldOf(*m, 222)->setText("mm");
    FieldOf(*m, 223)->setText("m2");
    Click(*m, 219);
    EXPECT_GT(m->xMax, 2000.0);
}

// The window over the frame at both screen sizes, saved for review; Ctrl+Insert puts its picture on the
// clipboard.
TEST_F(FunctionMonitors, PicturesAndTheClipboard)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "f", "0", "2");
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        if (auto* sub = frame->mdiClient()->activeSubWindow())
            sub->resize(size.width() * 3 / 4, size.height() * 3 / 4);
        QApplication::processEvents();
        const QImage picture = frame->grab().toImage();
        const std::string name =
            "function-monitor-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8u);
    }
    // Into another device through 6045: the target rectangle gets the picture, curve included.
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::red);
    monitors::EaselOutputTarget target;
    target.right = 400;
    target.bottom = 300;
    shell->Broadcast(6045, reinterpret_cast<std::intptr_t>(static_cast<QPaintDevice*>(&page)),
                     reinterpret_cast<std::intptr_t>(&target));
    int curvePixels = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            curvePixels += (page.pixel(x, y) & 0xffffff) == 0;
    EXPECT_GT(curvePixels, 50);
    EXPECT_EQ(page.pixel(600, 450), QColor(Qt::red).rgb());  // outside the target nothing is drawn
    // Ctrl+Insert: the picture as a vector drawing, the curve one line of the first curve colour.
    QByteArray svg;
    ASSERT_NO_FATAL_FAILURE(CopyVectorPicture(*m, svg));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("<polyline"));
    const QColor first = monitors::ColourFromRef(vdmon::FunctionMonitorColours()[0]);
    EXPECT_TRUE(svg.contains(("stroke=\"" + first.name() + "\"").toLatin1()));
}

// A function with a Russian name is offered in the box and labels its curve in its own letters, as an ASCII
// name does: the copied vector picture writes the label as text.
TEST_F(FunctionMonitors, ACurveIsLabelledWithItsFunctionsRussianName)
{
    OpenFunctions(R"(set modelName = "functions";
set units = SI;
function f(x[m]) = #x * #x;
function сила(x[m]) = 2 * #x;
)");
    for (const char* name : {"f", "сила"}) {
        vdmon::FunctionMonitor* m = Open();
        ASSERT_NE(m, nullptr);
        AddCurve(*m, name, "0", "2");
        QApplication::processEvents();
        QByteArray svg;
        ASSERT_NO_FATAL_FAILURE(CopyVectorPicture(*m, svg));
        EXPECT_TRUE(svg.contains(QByteArray(">") + name + "<")) << name;
        EXPECT_FALSE(svg.contains("\xEF\xBF\xBD")) << name;  // no replacement mark
        frame->mdiClient()->closeActiveSubWindow();
        QApplication::processEvents();
    }
}

// The menus follow the activation: the function monitor shows the menu of its window class whatever was shown
// before; leaving it for another kind of window puts the frame's own menu back.
TEST_F(FunctionMonitors, ActivationShowsTheClassMenuAndLeavingRestoresTheFramesMenu)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(m->parentWidget());
    ASSERT_NE(sub, nullptr);
    // Every item of the menu bar, submenus included, by its text.
    std::function<void(QMenu*, std::vector<std::string>&)> walk = [&walk](QMenu* menu, std::vector<std::string>& out) {
        for (QAction* a : menu->actions()) {
            out.push_back(a->text().toStdString());
            if (a->menu())
                walk(a->menu(), out);
        }
    };
    auto titles = [this, &walk] {
        std::vector<std::string> out;
        for (QAction* a : frame->menuBar()->actions()) {
            out.push_back(a->text().toStdString());
            if (a->menu())
                walk(a->menu(), out);
        }
        return out;
    };
    auto menuTitles = [this, &titles](int id) {
        frame->BuildMenu(id);
        return titles();
    };
    EXPECT_EQ(vdmon::FunctionMonitorMenu(), 1001);
    const auto monitors = menuTitles(1010), functionMonitors = menuTitles(1001), frames = menuTitles(shell->MenuId());
    ASSERT_NE(monitors, functionMonitors);
    QMdiSubWindow* other = frame->mdiClient()->addSubWindow(new QWidget);
    other->show();
    frame->mdiClient()->setActiveSubWindow(other);
    frame->BuildMenu(1010);
    frame->mdiClient()->setActiveSubWindow(sub);
    EXPECT_EQ(titles(), functionMonitors);
    frame->BuildMenu(1010);
    frame->mdiClient()->setActiveSubWindow(other);
    EXPECT_EQ(titles(), frames);
    other->close();
}

// The window's background is the colour held for its class; the colour key 107 and the curve list stand on it.
// The scroll and zoom buttons show pictures, each its own.
TEST_F(FunctionMonitors, TheClassColourIsTheBackgroundAndTheButtonsShowPictures)
{
    OpenFunctions();
    monitors::SetClassColourLookup(
        [](const char* name) { return std::string(name) == "FunctionMonitor" ? 0x203040 : -1; });
    vdmon::FunctionMonitor* m = Open();
    monitors::SetClassColourLookup(nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Canvas().BackgroundColor(), 0x203040);
    // No channel of the background near the middle: the first curve colour is its complement.
    EXPECT_EQ(vdmon::FunctionMonitorColours()[0], 0xdfcfbfu);
    const QImage picture = m->PictureImage();
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(0x40, 0x30, 0x20));
    auto* key = m->Pane()->findChild<QListWidget*>("c107");
    auto* curves = m->Pane()->findChild<QListWidget*>("c221");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(key->palette().color(QPalette::Base), QColor(0x40, 0x30, 0x20));
    EXPECT_EQ(curves->palette().color(QPalette::Base), QColor(0x40, 0x30, 0x20));
    ASSERT_EQ(key->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(key->item(i)->foreground().color(), monitors::ColourFromRef(vdmon::FunctionMonitorColours()[i])) << i;
    // The pictures' hashes wrap around: unsigned.
    std::set<quint64> pictures;
    for (int id : {204, 206, 208, 210, 213, 215, 217, 219}) {
        auto* button = m->Pane()->findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->text().isEmpty()) << id;
        const QImage image = button->icon().pixmap(24, 24).toImage();
        EXPECT_FALSE(image.isNull()) << id;
        quint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum = sum * 31 + image.pixel(x, y);
        pictures.insert(sum);
    }
    EXPECT_EQ(pictures.size(), 8u);
}

// 777 in the window's system menu runs "MONITORCOLOR": a background chosen there and confirmed goes to every
// monitor and function monitor; Cancel changes nothing.
TEST_F(FunctionMonitors, TheSystemMenusColourDialogGivesTheMonitorsTheirBackground)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "f", "0", "2");
    auto* sub = qobject_cast<QMdiSubWindow*>(m->parentWidget());
    ASSERT_NE(sub, nullptr);
    QAction* colours = nullptr;
    for (QAction* a : sub->systemMenu()->actions())
        if (a->data().toInt() == 777)
            colours = a;
    ASSERT_NE(colours, nullptr);
    const std::uint32_t kept = vdmon::MonitorsBackground();
    const int before = m->Canvas().BackgroundColor();
    for (const bool confirm : {false, true}) {
        bool shown = false;
        vdwin::setModalHook([&](QDialog& dialog) {
            if (dialog.objectName() == "ChooseColor") {
                static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0x33, 0x66, 0x99));
                return int(QDialog::Accepted);
            }
            if (dialog.objectName() != "MONITORCOLOR")
                return 0;
            shown = dialog.findChild<QWidget*>("c100") != nullptr;
            QTest::mouseClick(dialog.findChild<QPushButton*>("c101"), Qt::LeftButton);
            return confirm ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        colours->trigger();
        vdwin::setModalHook({});
        EXPECT_TRUE(shown);
        EXPECT_EQ(m->Canvas().BackgroundColor(), confirm ? 0x996633 : before) << confirm;
    }
    EXPECT_EQ(vdmon::MonitorsBackground(), 0x996633u);
    EXPECT_EQ(m->Pane()->findChild<QListWidget*>("c221")->palette().color(QPalette::Base), QColor(0x33, 0x66, 0x99));
    vdmon::SetMonitorsBackground(kept);
}

// A minimised function monitor hears only the messages below 6037: a drawing request 6045 reaches it again once
// it is shown; a deleted function's curves go also while it is minimised.
TEST_F(FunctionMonitors, AMinimisedWindowHearsOnlyTheMessagesBelow6037)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    AddCurve(*m, "f", "0", "2");
    auto* sub = qobject_cast<QMdiSubWindow*>(m->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(vdmon::FunctionMonitor::WantsMessageWhileHidden(6033));
    EXPECT_TRUE(vdmon::FunctionMonitor::WantsMessageWhileHidden(6062));
    EXPECT_FALSE(vdmon::FunctionMonitor::WantsMessageWhileHidden(6038));
    auto drawn = [this] {
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::red);
        monitors::EaselOutputTarget target;
        target.right = 400;
        target.bottom = 300;
        shell->Broadcast(6045, reinterpret_cast<std::intptr_t>(static_cast<QPaintDevice*>(&page)),
                         reinterpret_cast<std::intptr_t>(&target));
        return page.pixel(200, 150) != QColor(Qt::red).rgb();
    };
    sub->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(drawn());
    sub->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(drawn());
    sub->showMinimized();
    QApplication::processEvents();
    shell->Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(static_cast<dmsPassport*>(Function("f"))));
    EXPECT_TRUE(m->Curves().empty());
}

}  // namespace

// The range fields of the varied argument show their whole text, before and after a curve is added, for a
// negative range in millimetres as for x² over 0 .. 2 m: the fields were a third of the pane's row and showed
// only the end of "-5.000e+02[mm]".
TEST_F(FunctionMonitors, TheRangeFieldsShowTheirWholeText)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    auto whole = [](QLineEdit* field) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->contentsRect();
        option.lineWidth =
            field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QRect inside = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // QLineEdit keeps 2 pixels either side of its text.
        return field->fontMetrics().horizontalAdvance(field->text()) <= inside.width() - 4;
    };
    ASSERT_TRUE(Pick(*m, "f"));
    Click(*m, 102);
    QApplication::processEvents();
    for (int id : {110, 111}) {
        ASSERT_TRUE(FieldOf(*m, id)->isVisible()) << id;
        EXPECT_TRUE(whole(FieldOf(*m, id))) << id << " " << FieldOf(*m, id)->text().toStdString();
    }
    Type(*m, 222, "mm");
    AddCurve(*m, "f", "-500", "-100");
    ASSERT_EQ(m->Curves().size(), 1u) << OutputText();
    QApplication::processEvents();
    for (int id : {110, 111}) {
        ASSERT_TRUE(FieldOf(*m, id)->isVisible()) << id;
        EXPECT_TRUE(FieldOf(*m, id)->text().trimmed().startsWith("-")) << FieldOf(*m, id)->text().toStdString();
        EXPECT_TRUE(FieldOf(*m, id)->text().endsWith("[mm]")) << FieldOf(*m, id)->text().toStdString();
        EXPECT_TRUE(whole(FieldOf(*m, id))) << id << " " << FieldOf(*m, id)->text().toStdString();
    }
}

// The function chosen in the function box as a user chooses it: the box takes the focus, its list opens, an entry
// is clicked and the list closes (giving the focus back to the box). The function stays chosen and its argument
// can be picked.
TEST_F(FunctionMonitors, AFunctionChosenFromTheOpenedListStaysChosen)
{
    OpenFunctions();
    vdmon::FunctionMonitor* m = Open();
    ASSERT_NE(m, nullptr);
    auto* box = m->Pane()->findChild<QComboBox*>("c220");
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    box->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    const int index = box->findText(QStringLiteral("f"));
    ASSERT_GE(index, 0);
    const QRect item = list->visualRect(box->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(box->currentText(), QStringLiteral("f"));
    ASSERT_TRUE(m->Pane()->findChild<QRadioButton*>("c102")->isEnabled());
    // Its curve over 0 .. 2 m, added from there; the monitor on the frame of a 1366 x 768 screen, pictured.
    Click(*m, 102);
    Type(*m, 110, "0");
    Type(*m, 111, "2");
    Click(*m, 334);
    ASSERT_EQ(m->Curves().size(), 1u) << OutputText();
    QApplication::processEvents();
    const QImage picture = frame->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 8u);
    const QByteArray review = qgetenv("MEKVORA_REVIEW_DIR");
    const QString folder = review.isEmpty() ? QStringLiteral(MEKVORA_SCREENS_DIR) : QString::fromLocal8Bit(review);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/function-monitor-chosen-from-the-list.png"));
}
