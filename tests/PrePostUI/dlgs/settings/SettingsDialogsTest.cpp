// The calculation settings, program settings and unit system dialogs: opened as their commands open them,
// edited, accepted, cancelled and reset; the records compared field by field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/ModelUnits.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

using namespace vd::window;

// The application object is made on the first call and the later calls return the same one, since
// Qt allows one per process and needs it before the first widget. QApplication keeps references to
// argc and argv, so both are static and outlive the call. The object is not deleted, so no
// destructor of it runs among the other statics at exit.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Stands in for a window that listens to the frame: it stores what is sent and reacts to nothing,
// so a test can look afterwards for a certain message, or for none.
class Listener : public BroadcastListener {
public:
    // Called by the frame with the message number and its two parameters. All three are kept
    // together, so a test can compare them in one tuple.
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        seen.emplace_back(message, wParam, lParam);
    }
    // In order of arrival. Nothing clears it, but googletest builds a new fixture for each test,
    // so a test starts with an empty list.
    std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>> seen;
};

// A comparison of bytes covers a field added to the record later without a change here. It is
// stricter than == on numbers: 0.0 and -0.0 count as different.
bool sameRecord(const CalcSettings& a, const CalcSettings& b)
{
    // Plain fields without padding between groups: compared one by one through their bytes.
    return std::memcmp(&a, &b, sizeof(CalcSettings)) == 0;
}

// The settings, the paths, the list of unit systems and the current system belong to the process,
// not to the fixture, so a test that changes them would change the next one. SetUp copies the
// three settings records and starts from known values, TearDown puts the copies back. The frame,
// manager and listener are new for each test.
class SettingsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs are widgets, so the application object has to exist before a test builds
        // one.
        App();
        // The list outlives a test, so it is built by the first test that finds it empty and
        // reused by the later ones.
        if (unitSystemList().empty())
            buildUnitSystems();
        // A test may leave another system current, CGS for example, and TearDown does not set it
        // back. Choosing SI here gives the tests their common start, on which the expected "m",
        // "kg" and "Pa" rest.
        for (const auto& system : unitSystemList())
            if (system->name() == "SI")
                setCurrentUnitSystem(*system);
        // The copies have to be taken before the calculation record is overwritten below, or
        // TearDown would restore the defaults instead of what was there.
        savedCalc = calcSettings();
        savedVisual = VisualSettings::instance();
        savedPaths = PathSettings::instance();
        // Built-in defaults, so that the expected numbers in the tests do not depend on what the
        // process held before.
        calcSettings() = CalcSettings{};
        manager.MakeCurrent();
        frame.AddBroadcastListener(&listener);
        // The hook receives a dialog that would otherwise wait for the user. A message box leaves
        // its text in boxes, another dialog its object name in opened, which is how a test sees
        // that a command opened something or refused.
        vdwin::setModalHook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                boxes << box->text();
            else
                opened << d.objectName();
            // 0 equals QDialog::Rejected, so a dialog that reaches the hook counts as cancelled.
            // Tests that need another answer install a hook of their own.
            return 0;
        });
    }
    void TearDown() override
    {
        // The hook captures this, or locals of the test that has just ended, so it goes first,
        // before anything below could run a dialog.
        vdwin::setModalHook(nullptr);
        // The frame was given a pointer to the listener. Members are destroyed in reverse order,
        // the listener before the frame, so the pointer is taken out while both still live.
        frame.RemoveBroadcastListener(&listener);
        frame.SetRunState(0);
        calcSettings() = savedCalc;
        VisualSettings::instance() = savedVisual;
        PathSettings::instance() = savedPaths;
        // Drop a user system the tests made.
        auto& list = unitSystemList();
        // Accepting changed units appends a system named "user" at the end of the list. Popping
        // stops at the first other name, so the built systems stay and the next test counts from
        // the same size.
        while (!list.empty() && list.back()->name() == "user")
            list.pop_back();
        flushMessages();
    }
    // Finds a widget by type and object name at any depth below the dialog. A miss is reported
    // with the name but does not stop the test, and the result is then null. The widget still
    // belongs to the dialog, so the pointer must not be used after the dialog is gone.
    template <class W>
    static W* child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // This copy and the two after it are values, not references: they keep the state from before
    // the test while the test writes to the live records.
    CalcSettings savedCalc;
    VisualSettings savedVisual;
    PathSettings savedPaths;
    // Carries the run state that the settings dialogs and their commands ask for, and sends the
    // broadcasts the listener records.
    vdShell_0E frame;
    // The current manager during a test; accepting new units marks it as modified.
    vdManager_5s manager;
    Listener listener;
    // Filled by the modal hook: the texts of message boxes and the object names of the other
    // dialogs. Tests that count boxes clear the list before each attempt.
    QStringList boxes, opened;
};

// Follows one record through the dialog: the built-in defaults stand in the "default_" fields, the
// live values beside them, "Да" copies the fields back, and the file written from the record reads
// back equal.
TEST_F(SettingsDialogsTest, CalcSettingsShowDefaultsAndCurrentValuesAndAccept)
{
    // 20 differs from the default 16, so a dialog that mixed up the default and the current column
    // would fail below.
    calcSettings().NStepEqtnStabilization = 20;
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки метода расчёта"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_zero")->text(), QStringLiteral("1e-12"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_limitDeviation_GM")->text(), QStringLiteral("1e-24"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_maxVel")->text(), QStringLiteral("100000000"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_FlowVisionCosim_port")->text(), QStringLiteral("3739"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_geom_zero")->text(), QStringLiteral("1e-06"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_ERR_VDC_VelPrecision")->text(), QStringLiteral("0.001"));
    EXPECT_EQ(child<QLineEdit>(dialog, "default_NStepEqtnStabilization")->text(), QStringLiteral("16"));
    EXPECT_EQ(child<QLineEdit>(dialog, "NStepEqtnStabilization")->text(), QStringLiteral("20"));
    // Two fields for each of the 38 numeric settings, one with the default and one with the
    // current value: 38 * 2 = 76. A new numeric setting raises this by two and also needs a row in
    // the table of the next test.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 76);
    // The fields share a maximum width of 90. A field whose width is 0 takes the other branch and
    // passes.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->width() > 0 ? edit->maximumWidth() : 90, 90) << edit->objectName().toStdString();
    EXPECT_NE(dialog.findChild<CheckBox*>(QStringLiteral("autoDoLinksKin")), nullptr);
    // One box per yes/no setting, the same ten that the flags table of the next test lists.
    EXPECT_EQ(dialog.findChildren<CheckBox*>().size(), 10);

    // Both edits leave the record alone until the accept button is clicked. 32 is neither the
    // default 16 nor the 20 set above, so it can come from this field alone.
    child<QLineEdit>(dialog, "NStepEqtnStabilization")->setText(QStringLiteral("32"));
    child<CheckBox>(dialog, "corrVel")->setChecked(false);
    child<QPushButton>(dialog, "button_accept")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(calcSettings().NStepEqtnStabilization, 32);
    EXPECT_FALSE(calcSettings().corrVel);
    // What the frame writes at shut-down reads back with the value.
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("CalcSettings.json")).toStdString();
    ASSERT_TRUE(saveCalcSettings(file, calcSettings()));
    // Starts from the defaults, with 16 steps, so the 32 expected below has to come from the file.
    CalcSettings read;
    loadCalcSettings(file, read);
    EXPECT_EQ(read.NStepEqtnStabilization, 32);
    EXPECT_FALSE(read.corrVel);
    // Covers the fields not checked by name: a setting lost or rounded on its way through the file
    // would show here.
    EXPECT_TRUE(sameRecord(read, calcSettings()));
}

// Every setting by its key: a file that gives each key its own value shows it in the field of that name, on its
// page, beside its caption; new values typed into every field and box reach the file under the same keys.
TEST_F(SettingsDialogsTest, CalcSettingsEveryKeyReachesItsFieldAndTheFile)
{
    // One numeric setting. The page counts from 1, the key is both the name in the file and the
    // object name of the field, and real decides whether the test writes a fraction or a whole
    // number. The caption is compared letter for letter.
    struct Number {
        int page;
        const char* key;
        const char* caption;
        bool real;
    };
    // The position in this table gives a setting its test values, so the loops below have to walk
    // it in the same order from i = 0. Two settings swapped in the dialog or in the file then show
    // different numbers.
    const Number numbers[] = {
        {1, "zero", "Точность контроля чисел", true},
        {1, "geom_zero", "Точность контроля геометрических величин", true},
        {1, "maxVel", "Максимальная скорость", true},
        {1, "maxAcc", "Максимальное ускорение", true},
        {1, "minAtomMass", "Минимальная масса", true},
        {1, "TEqtnStabilization", "Базовый период колебаний стабилизации", true},
        {1, "NStepEqtnStabilization", "Минимальное число шагов интегрирования в периоде колебаний стабилизации", false},
        {1, "ksiEqtnStabilization", "Коэффициент затухания колебаний стабилизации", true},
        {1, "AbsAccStabilizationLimit", "Предел абсолютной добавки стабилизации ускорения связей", true},
        {1, "RelAccStabilizationLimit", "Предел относительной добавки стабилизации ускорения связей", true},
        {1, "NLT_iterNoG", "Число проходов без пересчета матрицы производных", false},
        {1, "NLT_maxIter", "Максимальное число итераций", false},
        {1, "NLT_goalPrecision", "Целевая точность соблюдения связей", true},
        {1, "limitDeviation_GM", "Допустимое отклонение параметров атомов при расчёте якобианов связей", true},
        {1, "d1_AddDiagRel", "Величина начального добавка в диагональный элемент GMG-матрицы относительно его значения",
         true},
        {1, "maxIterAddDiag", "Максимальное число итераций добавлений в диагональные элементы GMG-матрицы", false},
        {1, "maxIterVel", "Максимальное число итераций", false},
        {1, "goalPrecisionVel", "Целевая точность соблюдения связей", true},
        {1, "precisionP", "Минимальный интервал совершения событий", true},
        {1, "dX", "Относительная точность характеристик совершения событий", true},
        {1, "ERR_VDC_PosPrecision", "Допустимая погрешность положения связей", true},
        {1, "ERR_VDC_VelPrecision", "Допустимая погрешность скорости связей", true},
        {2, "k_link", "Жёсткость кинематических связей при их расчёте как силовых", true},
        {2, "damp_link", "Относительное демпфирование кинематических связей при их расчёте как силовых", true},
        {2, "iterParkMax",
         "Максимальное число итераций при расчете динамического состояния для неявного метода интегрирования", false},
        {2, "limitDeviation_FJ",
         "Допустимое отклонение параметров атомов и интегрируемых датчиков при расчете якобианов активных сил", true},
        {2, "absErrDeltaPark", "Допустимая абсолютная погрешность приращения интегрируемых переменных", true},
        {2, "relErrDeltaPark", "Допустимая относительная погрешность приращения интегрируемых переменных", true},
        {2, "absErrAVPark",
         "Допустимая абсолютная погрешность невязки ускорений атомов и скоростей интегрируемых датчиков", true},
        {2, "relErrAVPark",
         "Допустимая относительная погрешность невязки ускорений атомов и скоростей интегрируемых датчиков", true},
        {3, "distance_tolerance", "Точность определения расстояния", true},
        {3, "distance_max_iter", "Максимальное число итераций", false},
        {3, "superellipsoid_parameter", "Показатель степени суперэллипсоида для цилиндра и параллелепипеда", true},
        {3, "start_n_branches", "Количество ветвей дерева поиска при создании контактной пары.", false},
        {3, "start_n_tree_iterations", "Количество итераций в глубь дерева поиска при создании контактной пары.",
         false},
        {3, "bounding_box_min_size_factor",
         "Коэффициент, определяющий минимальный допустимый размер стороны ограничивающего параллелепипеда, если он "
         "равен нулю",
         true},
        {3, "n_global_minimum_check_time_step_factor", "Кратность поиска глобального минимума (каждые n шагов)", false},
        {4, "FlowVisionCosim_port", "Входящий порт", false},
    };
    // One yes/no setting. The name is the object name of the box, which is not the key in the file
    // for every row; keyOf makes that step.
    struct Box {
        int page;
        const char* name;
        const char* caption;
    };
    // The position decides the value: even rows are written as false and odd rows as true, then
    // turned round in the dialog. Neighbours differ, so a box bound to the setting next to it is
    // noticed.
    const Box flags[] = {
        {1, "corrVel", "Включить коррекцию скоростей атомов"},
        {1, "corrPos", "Включить коррекцию положений атомов"},
        {1, "setOptimalValues",
         "Установка оптимальных значений по результатам выполнения команд оптимизации и решения краевой задачи"},
        {2, "flagNumCalcForceJac_ALL",
         "Численный расчёт всех исходных якобианов даже при наличии аналитического решения"},
        {2, "autoDoLinksKin", "Автозамена кинематических связей на силовые при неявных методах интегрирования"},
        {2, "endParkDelta", "Завершение по значению коррекции интегрируемых переменных"},
        {2, "endParkAV", "Завершение по значению невязки ускорений атомов и скоростей интегрируемых датчиков"},
        {2, "endParkAVDelta",
         "Завершение по значению невязки ускорений атомов и скоростей интегрируемых датчиков с учетом допустимой "
         "абсолютной погрешности приращения коррекции интегрируемых переменных"},
        {3, "is_use_rgk_distance_calculator", "Использовать ядро RGK для расчёта расстояния"},
        {3, "is_check_global_minimum_distance",
         "Проверять периодически глобальный минимум при расчёте расстояния и контактов"},
    };
    // A record with its own value per key, written as the user's file.
    const auto keyOf = [](const char* name) {
        // One box is named differently from its key: "autoDoLinksKin" is stored as
        // "autoDoLinksKinematic". The other names pass unchanged.
        return QString::fromLatin1(name) == QStringLiteral("autoDoLinksKin") ? std::string("autoDoLinksKinematic")
                                                                             : std::string(name);
    };
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("CalcSettings.json")).toStdString();
    {
        std::string text = "{\n";
        int i = 0;
        // A real setting gets i + 1 and a quarter, a whole one i + 7. "zero" at i = 0 becomes
        // 1.25, "NStepEqtnStabilization" at i = 6 becomes 13, and the port at i = 37 becomes 44.
        // Quarters are exact in binary, so the text comes back without rounding.
        for (const Number& n : numbers)
            text += "\"" + std::string(n.key) +
                    "\": " + (n.real ? std::to_string(i + 1) + ".25" : std::to_string(i + 7)) + ",\n",
                ++i;
        i = 0;
        // The conversion of i++ % 2 gives false for "corrVel" at i = 0, true for "corrPos" at i =
        // 1, and so on.
        for (const Box& b : flags)
            text += "\"" + keyOf(b.name) + "\": " + ((i++ % 2) ? "true" : "false") + ",\n";
        // Cuts the comma and the line feed after the last entry, since JSON allows no comma before
        // the closing brace.
        text.resize(text.size() - 2);
        text += "\n}\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read below.
        std::ofstream(file, std::ios::binary) << text;
    }
    // Loads into the live record, which the dialog is then filled from and which accepting writes
    // to.
    loadCalcSettings(file, calcSettings());
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    int i = 0;
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.key);
        QLineEdit* edit = child<QLineEdit>(dialog, n.key);
        // The field with the built-in default carries the same key behind "default_", as in
        // "default_zero" for "zero".
        QLineEdit* byDefault = child<QLineEdit>(dialog, ("default_" + std::string(n.key)).c_str());
        // child() goes on after a miss, so the test stops here before either pointer is used.
        ASSERT_TRUE(edit && byDefault);
        EXPECT_EQ(edit->text(), n.real ? QString::number(i + 1) + QStringLiteral(".25") : QString::number(i + 7));
        // The table counts pages from 1, the tab widget from 0.
        QWidget* page = dialog.tabs()->widget(n.page - 1);
        EXPECT_TRUE(page->isAncestorOf(edit));
        // The caption stands two cells left of the current field, the default field one cell left.
        auto* grid = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // Asks the grid for the cell of the field, so the check holds for whatever row the setting
        // stands in.
        grid->getItemPosition(grid->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
        // Two cells are needed to the left, one for the default field and one for the caption.
        ASSERT_GE(column, 2);
        QLayoutItem* left = grid->itemAtPosition(row, column - 1);
        EXPECT_EQ(left ? left->widget() : nullptr, byDefault);
        QLayoutItem* caption = grid->itemAtPosition(row, column - 2);
        auto* label = caption ? qobject_cast<QLabel*>(caption->widget()) : nullptr;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(n.caption));
        // Values other than the loaded ones: "zero" goes from 1.25 to 1.5, the port from 44 to 57.
        // If accepting or saving did nothing, the old numbers would still be in the file and the
        // search below would fail.
        edit->setText(n.real ? QString::number(i + 1) + QStringLiteral(".5") : QString::number(i + 20));
        ++i;
    }
    i = 0;
    for (const Box& b : flags) {
        SCOPED_TRACE(b.name);
        auto* box = child<CheckBox>(dialog, b.name);
        ASSERT_NE(box, nullptr);
        // The loaded state first: odd rows were written as true.
        EXPECT_EQ(box->isChecked(), (i % 2) != 0);
        EXPECT_EQ(box->text(), QString::fromUtf8(b.caption));
        EXPECT_TRUE(dialog.tabs()->widget(b.page - 1)->isAncestorOf(box));
        // Turns the box round. The last row switches the periodic check off, which makes its
        // period field read-only; the number typed there is still expected in the file.
        box->setChecked(i % 2 == 0);
        ++i;
    }
    child<QPushButton>(dialog, "button_accept")->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(saveCalcSettings(file, calcSettings()));
    // Binary mode keeps a carriage return in the text, which the search below looks for.
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    i = 0;
    for (const Number& n : numbers) {
        const std::string line =
            "\"" + std::string(n.key) + "\": " + (n.real ? std::to_string(i + 1) + ".5" : std::to_string(i + 20));
        // The number has to be followed by a comma, or by a carriage return for an entry with no
        // comma after it. Without that end mark, a wanted 2 would also be found in a 26. When the
        // comma form is found the expression gives 0, which is not npos, and the check passes.
        EXPECT_NE(written.find(line + ",") == std::string::npos ? written.find(line + "\r") : 0, std::string::npos)
            << line << "\n"
            << written;
        ++i;
    }
    i = 0;
    // The words are swapped against the first file because the boxes were turned round: even rows
    // now say true. No end mark is needed here, since neither word is the start of the other.
    for (const Box& b : flags) {
        const std::string line = "\"" + keyOf(b.name) + "\": " + ((i++ % 2) ? "false" : "true");
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    }
}

// One bad field stops the whole accept: the dialog stays open, one box quotes the text, the field
// gets the "invalid" property and the record keeps its bytes.
TEST_F(SettingsDialogsTest, CalcSettingsRefuseTextThatIsNoNumberAndPeriodsUnderOne)
{
    const CalcSettings before = calcSettings();
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    // Shown so that isVisible() can tell an open dialog from a closed one after accept().
    dialog.show();
    struct Case {
        const char* field;
        const char* text;
    };
    // The cases cover letters, a decimal comma, a fraction in a whole-number field, a number above
    // the range of a 32-bit int, periods below 1 and an infinite value. The period is checked
    // although its field is read-only at the defaults; setText() works on a read-only field too.
    for (const Case c : {Case{"zero", "abc"}, Case{"zero", ""}, Case{"zero", "1,5"}, Case{"NLT_maxIter", "2.5"},
                         Case{"NLT_maxIter", "99999999999"}, Case{"n_global_minimum_check_time_step_factor", "0"},
                         Case{"n_global_minimum_check_time_step_factor", "-2"}, Case{"maxVel", "inf"}}) {
        QLineEdit* edit = child<QLineEdit>(dialog, c.field);
        const QString kept = edit->text();
        edit->setText(QString::fromLatin1(c.text));
        boxes.clear();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.field << " " << c.text;
        ASSERT_EQ(boxes.size(), 1) << c.field << " " << c.text;
        EXPECT_TRUE(boxes[0].contains(QString::fromLatin1(c.text))) << boxes[0].toStdString();
        EXPECT_TRUE(edit->property("invalid").toBool());
        // Refused input leaves the whole record as it was, not just the field in question.
        EXPECT_TRUE(sameRecord(calcSettings(), before)) << c.field;
        // The valid text goes back so that the next case has one bad field, its own, and the count
        // of one box stays meaningful.
        edit->setText(kept);
    }
    // With each field restored the same dialog is accepted, so an earlier refusal does not block
    // it. The period is still its default, 5.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(calcSettings().n_global_minimum_check_time_step_factor, 5);
}

// The co-simulation's incoming port is a network port: the co-simulation listened on its low 16 bits, so 70000
// became port 4464 and -1 port 65535 while the solver was told the typed number, and 0 a port the system picks.
// Such a port is refused like a text that is no number; 1 and 65535 are taken.
TEST_F(SettingsDialogsTest, CalcSettingsRefuseAPortOutsideTheNetworkRange)
{
    const CalcSettings before = calcSettings();
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    dialog.show();
    QLineEdit* port = child<QLineEdit>(dialog, "FlowVisionCosim_port");
    // Values on both sides of the range: 65536 is the first number above it, 0 the first below it,
    // and the others lie further out.
    for (const char* text : {"70000", "65536", "0", "-1", "-3739"}) {
        port->setText(QString::fromLatin1(text));
        boxes.clear();
        child<QPushButton>(dialog, "button_accept")->click();
        EXPECT_TRUE(dialog.isVisible()) << text;
        ASSERT_EQ(boxes.size(), 1) << text;
        // The message names the field by its caption and quotes what was typed, so the user can
        // tell which page to go back to.
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("«Входящий порт»: «%1»").arg(QString::fromLatin1(text))))
            << boxes[0].toStdString();
        EXPECT_TRUE(port->property("invalid").toBool()) << text;
        EXPECT_TRUE(sameRecord(calcSettings(), before)) << text;
    }
    // Both ends of the range are accepted. Accepting closes a dialog, so each value gets a new
    // one, filled from the record the previous one left.
    for (const auto& [text, expected] : {std::pair{"1", 1}, std::pair{"65535", 65535}}) {
        dlgCalcSettings again;
        again.setValues(calcSettings());
        child<QLineEdit>(again, "FlowVisionCosim_port")->setText(QString::fromLatin1(text));
        boxes.clear();
        child<QPushButton>(again, "button_accept")->click();
        EXPECT_TRUE(boxes.isEmpty()) << text;
        EXPECT_EQ(calcSettings().FlowVisionCosim_port, expected);
    }
    // Opened after the loop, so it shows the last accepted port.
    dlgCalcSettings reopened;
    reopened.setValues(calcSettings());
    EXPECT_EQ(child<QLineEdit>(reopened, "FlowVisionCosim_port")->text(), QStringLiteral("65535"));
}

// Enter in a field accepts what was typed, as "Да" does. The first button of the row, "По умолчанию", was the
// dialog's default: Enter after typing a value put the built-in defaults into every field in place of the typed
// ones (1e-10 typed into "zero" and 5 into "maxVel" both came back as their defaults) and the dialog stayed open.
TEST_F(SettingsDialogsTest, CalcSettingsEnterAcceptsWhatWasTyped)
{
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    dialog.show();
    // Lets the show and focus events run before keys are sent.
    QApplication::processEvents();
    QLineEdit* zero = child<QLineEdit>(dialog, "zero");
    QLineEdit* maxVel = child<QLineEdit>(dialog, "maxVel");
    // Typing replaces the selected text; without the selection the 5 would be added to the value
    // already there.
    maxVel->selectAll();
    QTest::keyClicks(maxVel, QStringLiteral("5"));
    zero->setFocus();
    zero->selectAll();
    QTest::keyClicks(zero, QStringLiteral("1e-10"));
    // The field passes Enter on to the dialog, and QDialog then clicks its default button. Which
    // button that is decides between accepting and resetting, and the last two checks of this test
    // name it.
    QTest::keyClick(zero, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(zero->text(), QStringLiteral("1e-10"));
    EXPECT_EQ(maxVel->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // An exact comparison is right here: the typed text and the literal name the same decimal
    // number, so both become the nearest double.
    EXPECT_EQ(calcSettings().zero, 1e-10);
    EXPECT_EQ(calcSettings().maxVel, 5);
    EXPECT_TRUE(child<QPushButton>(dialog, "button_accept")->isDefault());
    EXPECT_FALSE(child<QPushButton>(dialog, "button_reset")->isDefault());
}

TEST_F(SettingsDialogsTest, CalcSettingsResetCancelRoundingAndThePeriodField)
{
    // Differs from 0.3 in the last bits of the double. Fifteen digits turn it into the text 0.3,
    // which the second dialog below reads back.
    calcSettings().zero = 0.30000000000000004;
    calcSettings().maxIterVel = 9;
    const CalcSettings before = calcSettings();
    {
        dlgCalcSettings dialog;
        dialog.setValues(calcSettings());
        // Reset fills the fields with the built-in values, 4 in place of the 9 set above, and
        // leaves the record alone. It is accepting that would store them, so cancelling afterwards
        // keeps the 9.
        child<QPushButton>(dialog, "button_reset")->click();
        EXPECT_EQ(child<QLineEdit>(dialog, "maxIterVel")->text(), QStringLiteral("4"));
        EXPECT_EQ(child<QLineEdit>(dialog, "default_maxIterVel")->text(), QStringLiteral("4"));
        child<QPushButton>(dialog, "button_reject")->click();
        EXPECT_TRUE(sameRecord(calcSettings(), before));
    }
    {
        dlgCalcSettings dialog;
        dialog.setValues(calcSettings());
        // Nothing was edited, yet zero changes: accepting reads the number back from the text of
        // its field, and the digits beyond the fifteenth are gone.
        dialog.accept();
        EXPECT_EQ(calcSettings().zero, 0.3);  // fifteen significant digits
        EXPECT_EQ(calcSettings().maxIterVel, 9);
    }
    dlgCalcSettings dialog;
    dialog.setValues(calcSettings());
    QLineEdit* period = child<QLineEdit>(dialog, "n_global_minimum_check_time_step_factor");
    QLabel* label = child<QLabel>(dialog, "label_n_global_minimum_check_time_step_factor");
    // The periodic check is off by default, so its period cannot be typed and its label is grey
    // from the moment the dialog is filled.
    EXPECT_TRUE(period->isReadOnly());
    EXPECT_FALSE(label->isEnabled());
    child<CheckBox>(dialog, "is_check_global_minimum_distance")->setChecked(true);
    EXPECT_FALSE(period->isReadOnly());
    EXPECT_TRUE(label->isEnabled());
    // Reset also unchecks the box, and the field has to follow that as it follows a click.
    child<QPushButton>(dialog, "button_reset")->click();
    EXPECT_TRUE(period->isReadOnly());
    // At its smallest size each filled page scrolls instead of growing.
    dialog.resize(800, 400);
    dialog.show();
    // The first three pages, index 0 to 2. The fourth holds one setting, the port, and has nothing
    // to scroll.
    for (int page = 0; page < 3; ++page) {
        dialog.tabs()->setCurrentIndex(page);
        // The layout of a page is settled by events after the switch; without them the range of
        // the scroll bar could still be the old one.
        QApplication::processEvents();
        QScrollArea* area = dialog.tabs()->currentWidget()->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << page;
    }
    EXPECT_EQ(dialog.size(), QSize(800, 400));
}

// The command asks the run state before it opens anything: in state 6 it shows a message instead
// of the dialog, in states 0 and 1 the dialog.
TEST_F(SettingsDialogsTest, CalcSettingsDoNotOpenWhileARunGoes)
{
    frame.SetRunState(6);
    onCalcSettingsCommand();
    EXPECT_FALSE(opened.contains(QStringLiteral("dlgCalcSettings")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("во время расчёта")));
    frame.SetRunState(0);
    onCalcSettingsCommand();
    EXPECT_TRUE(opened.contains(QStringLiteral("dlgCalcSettings")));
    // Idle in research mode, after a run, no run reads them: the dialog opens, without a box.
    opened.clear();
    frame.SetRunState(1);
    onCalcSettingsCommand();
    EXPECT_TRUE(opened.contains(QStringLiteral("dlgCalcSettings")));
    // Still the one box from the refused attempt: the list was not cleared, so a second message
    // would make it two.
    EXPECT_EQ(boxes.size(), 1);
    frame.SetRunState(0);
}

// Walks the program settings through three situations: during a run, when some values are locked;
// idle, when the boxes switch their fields on and off; and reset followed by cancel. The run state
// is set before a dialog is built, because its constructor is what locks the widgets.
TEST_F(SettingsDialogsTest, ProgramSettingsFollowTheirBoxesAndTheRunState)
{
    // A reference to the live record, so the checks below see what accepting a dialog stored.
    VisualSettings& v = VisualSettings::instance();
    v.write_cache = true;
    v.write_complex_command = true;
    v.auto_save = false;
    v.auto_save_interval = 7;
    PathSettings::instance().complex_command_file = "/results";
    frame.SetRunState(6);
    {
        dlgSettings dialog;
        EXPECT_FALSE(child<CheckBox>(dialog, "do_write_cache")->isEnabled());
        EXPECT_FALSE(child<CheckBox>(dialog, "do_write_complex_command")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(dialog, "complex_command_file")->isReadOnly());
        EXPECT_FALSE(child<QToolButton>(dialog, "button_complex_command_file")->isEnabled());
        // Autosave off: its interval is read-only from the start.
        EXPECT_TRUE(child<QLineEdit>(dialog, "auto_save_interval")->isReadOnly());
        EXPECT_FALSE(child<QLabel>(dialog, "label_auto_save_interval")->isEnabled());
        // setChecked() works on a disabled box as well. The box now says no, so the setting
        // survives only if accept() itself skips it during a run.
        child<CheckBox>(dialog, "do_write_cache")->setChecked(false);
        child<CheckBox>(dialog, "do_write_complex_command")->setChecked(false);
        dialog.accept();
    }
    EXPECT_TRUE(v.write_cache);  // kept while the run goes
    EXPECT_TRUE(v.write_complex_command);
    EXPECT_EQ(PathSettings::instance().complex_command_file, "");  // emptied by the unchecked box all the same
    frame.SetRunState(0);
    {
        dlgSettings dialog;
        CheckBox* complex = child<CheckBox>(dialog, "do_write_complex_command");
        QLineEdit* path = child<QLineEdit>(dialog, "complex_command_file");
        EXPECT_FALSE(path->isReadOnly());
        complex->setChecked(false);
        EXPECT_TRUE(path->isReadOnly());
        EXPECT_FALSE(child<QLabel>(dialog, "label_complex_command_file")->isEnabled());
        complex->setChecked(true);
        EXPECT_FALSE(path->isReadOnly());
        path->setText(QStringLiteral("/данные"));
        // Switching the progress display off greys out the box that depends on it but leaves its
        // tick. On accept the dependent setting is stored as false all the same, as the check
        // after this block shows.
        child<CheckBox>(dialog, "do_show_calc_progress")->setChecked(false);
        EXPECT_FALSE(child<CheckBox>(dialog, "do_print_precise_time")->isEnabled());
        EXPECT_TRUE(child<CheckBox>(dialog, "do_print_precise_time")->isChecked());
        // Text that is no number does not hold this dialog open, unlike the calculation settings:
        // the old interval is kept and the other edits are stored.
        child<QLineEdit>(dialog, "auto_save_interval")->setText(QStringLiteral("abc"));
        child<QPushButton>(dialog, "button_accept")->click();
    }
    EXPECT_FALSE(v.print_precise_time);
    EXPECT_FALSE(v.calc_progress);
    EXPECT_EQ(v.auto_save_interval, 7u);  // not a number: kept
    EXPECT_EQ(toUtf8(PathSettings::instance().complex_command_file), "/данные");
    // -3 is ignored and leaves 7, 0 is a valid interval, and the spaces around 12 are dropped.
    for (const auto& [text, expected] : {std::pair{"-3", 7ull}, std::pair{"0", 0ull}, std::pair{" 12 ", 12ull}}) {
        dlgSettings dialog;
        child<QLineEdit>(dialog, "auto_save_interval")->setText(QString::fromLatin1(text));
        dialog.accept();
        EXPECT_EQ(v.auto_save_interval, expected) << text;
        // Back to 7, so that a refused text in the next round is seen as 7 and not as the last
        // accepted value. The cancel check below also needs a value other than the default 5.
        v.auto_save_interval = 7;
    }
    // "По умолчанию" then "Отмена" changes nothing.
    const VisualSettings before = v;
    {
        dlgSettings dialog;
        child<QPushButton>(dialog, "button_reset")->click();
        // The stored value is false here, so a reset that wrote through to the record would be
        // caught after the cancel.
        EXPECT_TRUE(child<CheckBox>(dialog, "do_show_calc_progress")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, "auto_save_interval")->text(), QStringLiteral("5"));
        child<QPushButton>(dialog, "button_reject")->click();
    }
    EXPECT_EQ(v.calc_progress, before.calc_progress);
    EXPECT_EQ(v.auto_save_interval, before.auto_save_interval);
    EXPECT_EQ(v.write_complex_command, before.write_complex_command);
}

// The autosave timer counts the interval in nanoseconds in a signed 64-bit number, so an interval above 9223372036 s
// wrapped round to a negative one and the project was saved on every tick: typed to put autosave off for good, it
// did the opposite. Such an interval is ignored like a text that is no number; the longest the timer holds is kept.
TEST_F(SettingsDialogsTest, ProgramSettingsIgnoreAnAutosaveIntervalTheTimerCannotHold)
{
    // The limit follows from the largest signed 64-bit number, 9223372036854775807. Times
    // 1000000000, 9223372036 s still fits below it and 9223372037 s does not.
    VisualSettings& v = VisualSettings::instance();
    v.auto_save = true;
    // 18446744073709551615 is the largest unsigned 64-bit number: it can be read as one, and still
    // has to be turned away by the timer's limit. 86400 stands for an ordinary interval.
    for (const auto& [text, expected] :
         {std::pair{"10000000000", 7ull}, std::pair{"18446744073709551615", 7ull}, std::pair{"9223372037", 7ull},
          std::pair{"9223372036", 9223372036ull}, std::pair{"86400", 86400ull}}) {
        // Set before the dialog is built, which takes its text from here. A refused interval then
        // shows as 7.
        v.auto_save_interval = 7;
        dlgSettings dialog;
        child<QLineEdit>(dialog, "auto_save_interval")->setText(QString::fromLatin1(text));
        child<QPushButton>(dialog, "button_accept")->click();
        // The dialog closes as accepted in the refused cases too; just the interval is left as it
        // was.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << text;
        EXPECT_EQ(v.auto_save_interval, expected) << text;
    }
}

TEST_F(SettingsDialogsTest, TheComplexCommandFolderIsChosenThroughTheModalHook)
{
    // With the box off the path field is read-only, so the setting is switched on before the
    // dialog is built.
    VisualSettings::instance().write_complex_command = true;
    PathSettings::instance().complex_command_file = "/results";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("команды"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The hook captures this by reference, so the test changes the answer of the folder dialog
    // between two clicks without installing the hook again.
    int answer = QDialog::Accepted;
    int asked = 0;
    // Takes the place of the fixture's hook, so boxes and opened are not filled in this test.
    vdwin::setModalHook([&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        // Another kind of dialog is answered as cancelled and not counted.
        if (!chooser)
            return 0;
        ++asked;
        // No caption of its own: the dialog shows the toolkit's title for a folder choice.
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
        // Chosen in the dialog on both occasions, even when the answer is a cancel. The path field
        // must therefore go by the answer, not by the selection.
        chooser->selectFile(folder);
        return answer;
    });
    dlgSettings dialog;
    QLineEdit* path = child<QLineEdit>(dialog, "complex_command_file");
    EXPECT_EQ(path->text(), QStringLiteral("/results"));
    // A cancelled choice keeps the text; a chosen folder replaces it.
    answer = QDialog::Rejected;
    child<QToolButton>(dialog, "button_complex_command_file")->click();
    EXPECT_EQ(path->text(), QStringLiteral("/results"));
    answer = QDialog::Accepted;
    child<QToolButton>(dialog, "button_complex_command_file")->click();
    EXPECT_EQ(asked, 2);
    // Both sides are cleaned, so a trailing slash or a doubled separator does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(path->text()), QDir::cleanPath(folder));
    dialog.accept();
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(toUtf8(PathSettings::instance().complex_command_file))),
              QDir::cleanPath(folder));
}

// The settings keep the results folder in Windows-1251. A folder whose name has a character that code page lacks
// ("é", "ß") was stored without it, so "/data/Résultats" became "/data/Rsultats": the next runs wrote into another
// folder and the dialog reopened showing it. "Да" refuses such a path with a message and changes nothing; a path
// in Russian is kept exactly and reopens as typed.
TEST_F(SettingsDialogsTest, ProgramSettingsRefuseAFolderTheSettingsCannotKeep)
{
    VisualSettings& v = VisualSettings::instance();
    v.write_complex_command = true;
    // On in the record and unchecked in the dialog below: if the refusal came after part of the
    // settings had been stored, sound would be off.
    v.sound = true;
    // The setting holds bytes in the program's own encoding, hence the conversion on the way in
    // and toUtf8() on the way out.
    PathSettings::instance().complex_command_file = fromUtf8("/данные/прежние");
    for (const char* folder : {"/data/Résultats", "/data/Straße", "/données"}) {
        boxes.clear();
        dlgSettings dialog;
        dialog.show();
        child<CheckBox>(dialog, "do_enable_sound")->setChecked(false);
        child<QLineEdit>(dialog, "complex_command_file")->setText(QString::fromUtf8(folder));
        child<QPushButton>(dialog, "button_accept")->click();
        // Checked together with the visible dialog: the click neither accepted nor closed it, so
        // the user can correct the path.
        EXPECT_NE(dialog.result(), QDialog::Accepted) << folder;
        EXPECT_TRUE(dialog.isVisible()) << folder;
        ASSERT_EQ(boxes.size(), 1) << folder;
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(folder))) << boxes[0].toStdString();
        EXPECT_EQ(toUtf8(PathSettings::instance().complex_command_file), "/данные/прежние") << folder;
        EXPECT_TRUE(v.sound) << folder;
    }
    boxes.clear();
    {
        dlgSettings dialog;
        // Cyrillic letters and the sign "№" both exist in Windows-1251, so this path can be kept
        // without loss.
        child<QLineEdit>(dialog, "complex_command_file")->setText(QStringLiteral("/данные/Опыт №2"));
        child<QPushButton>(dialog, "button_accept")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(toUtf8(PathSettings::instance().complex_command_file), "/данные/Опыт №2");
    dlgSettings reopened;
    EXPECT_EQ(child<QLineEdit>(reopened, "complex_command_file")->text(), QStringLiteral("/данные/Опыт №2"));
    // With the box unchecked the path is emptied, whatever it holds.
    child<CheckBox>(reopened, "do_write_complex_command")->setChecked(false);
    // Put in after the box is unchecked. The same name was refused above; here it does not matter,
    // because the path is not going to be stored.
    child<QLineEdit>(reopened, "complex_command_file")->setText(QStringLiteral("/data/Résultats"));
    child<QPushButton>(reopened, "button_accept")->click();
    EXPECT_EQ(reopened.result(), QDialog::Accepted);
    EXPECT_EQ(PathSettings::instance().complex_command_file, "");
}

// Three dialogs in a row: one cancelled, one that changes a single unit and so makes the user's
// system, and one that returns to a listed system. Each starts from what the one before left.
TEST_F(SettingsDialogsTest, UnitSystemShowsChoosesAndMakesTheUsersOwn)
{
    // Later checks count from this size, so they do not depend on how many systems were built.
    const std::size_t systems = unitSystemList().size();
    {
        dlgUnitSystem dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Единицы измерения"));
        EXPECT_EQ(child<QComboBox>(dialog, "unitSystem")->currentText(), QStringLiteral("SI"));
        // Quantity codes with their SI units. The codes are not continuous: 17 is left out, and
        // the dialog returns null for it.
        const std::pair<int, const char*> si[] = {{1, "m"},    {2, "kg"}, {3, "s"},  {4, "rad"}, {5, "N"},   {6, "J"},
                                                  {7, "Pa"},   {8, "W"},  {9, "Hz"}, {10, "K"},  {11, "A"},  {12, "V"},
                                                  {13, "Ohm"}, {14, "F"}, {15, "C"}, {16, "T"},  {18, "Wb"}, {19, "H"}};
        for (const auto& [code, unit] : si)
            EXPECT_EQ(dialog.quantityBox(code)->currentText(), QString::fromLatin1(unit)) << code;
        EXPECT_EQ(dialog.quantityBox(17), nullptr);
        QComboBox* time = dialog.quantityBox(3);
        // Counts the entries named "s": the unit may come up from more than one source but has to
        // stand in the list once.
        int seconds = 0;
        for (int i = 0; i < time->count(); ++i)
            seconds += time->itemText(i) == QStringLiteral("s");
        EXPECT_EQ(seconds, 1);
        EXPECT_EQ(dialog.quantityBox(1)->itemText(0), QStringLiteral("m"));
        EXPECT_EQ(dialog.quantityBox(1)->itemText(6), QStringLiteral("mile"));
        // "CGS" sets every box; "Отмена" leaves both lists.
        child<QComboBox>(dialog, "unitSystem")->setCurrentText(QStringLiteral("CGS"));
        EXPECT_EQ(dialog.quantityBox(1)->currentText(), QStringLiteral("cm"));
        EXPECT_EQ(dialog.quantityBox(2)->currentText(), QStringLiteral("g"));
        EXPECT_EQ(dialog.quantityBox(7)->currentText(), QStringLiteral("din / cm2"));
        child<QPushButton>(dialog, "rejectButton")->click();
    }
    EXPECT_EQ(currentUnitSystem()->name(), "SI");
    EXPECT_EQ(unitSystemList().size(), systems);
    // Cancelling sends no broadcast, so windows that show units are not told to redraw.
    EXPECT_TRUE(listener.seen.empty());
    {
        dlgUnitSystem dialog;
        // One box changed is enough to make a system of the user's own; the other quantities keep
        // the units of SI.
        dialog.quantityBox(1)->setCurrentText(QStringLiteral("mm"));
        child<QPushButton>(dialog, "acceptButton")->click();
    }
    EXPECT_EQ(currentUnitSystem()->name(), "user");
    EXPECT_EQ(currentUnitSystem()->unitName(1), "mm");
    EXPECT_EQ(currentUnitSystem()->unitName(2), "kg");
    EXPECT_EQ(currentUnitSystem()->unitName(7), "Pa");
    // Exactly one system is added, at the end, where TearDown looks for it.
    ASSERT_EQ(unitSystemList().size(), systems + 1);
    EXPECT_EQ(unitSystemList().back()->name(), "user");
    EXPECT_EQ(unitSystemList().back()->unitName(1), "mm");
    EXPECT_TRUE(manager.IsModified());
    // Searched for rather than compared with the whole list, since accepting may send other
    // messages as well.
    EXPECT_NE(std::find(listener.seen.begin(), listener.seen.end(),
                        std::make_tuple(6042u, std::intptr_t{0}, std::intptr_t{0})),
              listener.seen.end());
    {
        dlgUnitSystem dialog;
        // The system is named "user" in the list and shown under a Russian name in the box.
        EXPECT_EQ(child<QComboBox>(dialog, "unitSystem")->currentText(), QStringLiteral("Пользовательская"));
        // Choosing CGS and accepting: CGS current, no further user system.
        child<QComboBox>(dialog, "unitSystem")->setCurrentText(QStringLiteral("CGS"));
        dialog.accept();
    }
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
    // Going back to CGS leaves the user's system in the list and adds no second one.
    EXPECT_EQ(unitSystemList().size(), systems + 1);
    // A unit of another dimension, or one that does not parse, is refused.
    EXPECT_FALSE(setCurrentUnit(1, "kg"));
    EXPECT_FALSE(setCurrentUnit(1, "zz"));
    // Blanks and tabs around the name are dropped. cm is already the CGS length, so the system
    // keeps its name.
    EXPECT_TRUE(setCurrentUnit(1, " cm\t"));
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
}

// The units chosen in the dialog are the open model's: it is written in them and shown in them again when its
// project is made current after another. A model read from its file keeps units of its own, and the dialog
// changed only the working copy, so the file was saved in the units it was read in.
TEST_F(SettingsDialogsTest, UnitsChosenInTheDialogAreTheModelsOwn)
{
    dmsObjectStore store;
    auto* root = new assembly2();
    store.SetRoot(root);
    ASSERT_TRUE(SelectModelUnitSystem(*root, "SI"));  // as the reader leaves a model read from its file
    // The manager has to know the store before it is made current, so that the model's units are
    // the ones taken over.
    manager.SetStore(&store);
    manager.MakeCurrent();
    {
        dlgUnitSystem dialog;
        // The order matters: choosing the system sets each box, so the length is changed after it.
        // The result is CGS with mm, which is why the mass is expected in g.
        child<QComboBox>(dialog, "unitSystem")->setCurrentText(QStringLiteral("CGS"));
        dialog.quantityBox(1)->setCurrentText(QStringLiteral("mm"));
        dialog.accept();
    }
    ASSERT_NE(ModelUnitSystemOf(*root), nullptr);
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(1), "mm");
    EXPECT_EQ(ModelUnitSystemOf(*root)->unitName(2), "g");
    {
        // A manager without a model shows SI again. It lives in this block alone and is gone
        // before the first manager is made current.
        vdManager_5s other;
        other.MakeCurrent();
        EXPECT_EQ(currentUnitSystem()->unitName(1), "m");
    }
    manager.MakeCurrent();
    EXPECT_EQ(currentUnitSystem()->unitName(1), "mm");
    // The force was not touched in the dialog and comes from CGS, so the whole system was kept
    // with the model and not just the changed length.
    EXPECT_EQ(currentUnitSystem()->unitName(5), "din");
    {
        // A listed system chosen without further changes is stored with the model under its own
        // name.
        dlgUnitSystem dialog;
        child<QComboBox>(dialog, "unitSystem")->setCurrentText(QStringLiteral("US"));
        dialog.accept();
    }
    EXPECT_EQ(ModelUnitSystemOf(*root)->name(), "US");
    // The store is a local and is destroyed at the end of this test, before the fixture's manager.
    // The manager lets go of it first and is made current without it.
    manager.SetStore(nullptr);
    manager.MakeCurrent();
}

// The frame's command opens a new unit dialog each time, on the systems as they are then, and none stays behind once
// it has closed: each opening left a hidden dialog as a child of the frame.
TEST_F(SettingsDialogsTest, TheUnitDialogOfTheFrameLeavesNothingBehind)
{
    // The holder owns the frame and deletes it when it is replaced.
    auto* frameWindow = new QWidget;
    setFrameWidget(frameWindow);
    QStringList shown;
    // Reads the system shown while the dialog is open, as the pointer may not be valid after the
    // hook returns.
    vdwin::setModalHook([&](QDialog& d) {
        if (auto* units = qobject_cast<dlgUnitSystem*>(&d))
            shown << units->findChild<QComboBox*>(QStringLiteral("unitSystem"))->currentText();
        return 0;
    });
    ShowUnitSystemDialog();
    // Changes the current system between the two openings. A dialog kept from the first one would
    // still show SI.
    selectUnitSystem("CGS");
    ShowUnitSystemDialog();
    // The hook refers to the local list, so it is removed as soon as the list is complete.
    vdwin::setModalHook(nullptr);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("SI"), QStringLiteral("CGS")}));
    // Looks at any depth below the frame, hidden dialogs included.
    EXPECT_TRUE(frameWindow->findChildren<dlgUnitSystem*>().isEmpty());
    // Replacing the holder's widget deletes frameWindow, so it is not deleted here and must not be
    // used after this.
    setFrameWidget(nullptr);
}

// A unit the model text gave that no symbol and no listed system has (N / mm2 for the pressure) is offered and
// shown: its box showed its first entry, Pa, and accepting the dialog to change the length made it the pressure
// unit.
TEST_F(SettingsDialogsTest, UnitSystemShowsAUnitOfTheModelsOwn)
{
    // A copy, so the listed SI system stays as it was built.
    UnitSystem own = *currentUnitSystem();
    // Index 0 holds the name of the system; the other indexes used here are quantity codes and
    // hold the unit of that quantity.
    own.text(0) = "user";
    own.text(kQuantityLength) = "mm";
    own.text(kQuantityPressure) = "N / mm2";
    setCurrentUnitSystem(own);
    {
        dlgUnitSystem dialog;
        EXPECT_EQ(dialog.quantityBox(kQuantityPressure)->currentText(), QStringLiteral("N / mm2"));
        EXPECT_EQ(dialog.quantityBox(kQuantityLength)->currentText(), QStringLiteral("mm"));
        // Changes the length and nothing else. On accept every box is read, so the pressure
        // survives only if its box held the model's own unit.
        dialog.quantityBox(kQuantityLength)->setCurrentText(QStringLiteral("cm"));
        dialog.accept();
    }
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityPressure), "N / mm2");
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "cm");
}

TEST_F(SettingsDialogsTest, TabOrderFollowsTheRows)
{
    // Collects object names in the order Tab visits them, starting with the first widget itself.
    // Widgets that Tab does not stop at are skipped. The inner loop also ends on reaching the
    // first widget again, so a dialog without other stops cannot keep it running.
    const auto chain = [](QWidget& dialog, QWidget* first, int count) {
        QStringList names;
        QWidget* at = first;
        for (int i = 0; i < count && at; ++i) {
            names << at->objectName();
            do
                at = at->nextInFocusChain();
            while (at && at != first && (at->focusPolicy() & Qt::TabFocus) == 0);
        }
        (void)dialog;
        return names;
    };
    dlgUnitSystem units;
    // 21 stops: the system box, 18 quantities and two buttons. The quantities go across the rows,
    // left and right column in turn, and not by their codes: time has code 3 and comes before
    // length with code 1.
    EXPECT_EQ(chain(units, child<QComboBox>(units, "unitSystem"), 21),
              (QStringList{"unitSystem",  "time",         "temperature", "length", "current",    "angle",
                           "voltage",     "mass",         "resistance",  "force",  "capacity",   "work",
                           "charge",      "pressure",     "induction",   "power",  "inductance", "frequency",
                           "magnet_flux", "acceptButton", "rejectButton"}));
    dlgSettings settings;
    // Twenty stops. The checks look at the first four and at the last four, from index 16, and
    // leave the boxes between them open.
    const QStringList program = chain(settings, child<CheckBox>(settings, "do_write_cache"), 20);
    EXPECT_EQ(program.mid(0, 4), (QStringList{"do_write_cache", "do_write_complex_command", "complex_command_file",
                                              "button_complex_command_file"}));
    EXPECT_EQ(program.mid(16, 4),
              (QStringList{"auto_save_interval", "button_reset", "button_accept", "button_reject"}));
    dlgCalcSettings calc;
    // The default field and the current field of a row come one after the other, then the next row
    // follows; the read-out of defaults is a Tab stop as well.
    const QStringList fields = chain(calc, child<QLineEdit>(calc, "default_zero"), 4);
    EXPECT_EQ(fields, (QStringList{"default_zero", "zero", "default_geom_zero", "geom_zero"}));
}

}  // namespace
