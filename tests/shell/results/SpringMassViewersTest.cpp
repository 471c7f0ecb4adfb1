// The frequency viewers on real runs of a spring-mass: m = 1 kg on a translational joint along z, k = 100 N/m,
// c = 0.2 N s/m, the spring's preload of 1 N at the design pose standing for the harmonic force F = 1 N. The
// amplitude viewer's column is F/√((k − mω²)² + (cω)²), largest at the stored frequency nearest
// √(k/m − c²/2m²)/2π = 1.5914 Hz; the normal mode is √(k/m)/2π = 1.59155 Hz (undamped) and its animation
// moves the mass along z only, by cos φ times the shape, and puts it back when closed.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QApplication>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "base/Unit.h"
#include "model/core/ParameterVariation.h"
#include "model/tables/Table.h"
#include "project/ActiveProjectFile.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/results/CommandViewers.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/NormalModesViewer.h"
#include "shell/results/ResultTableDisplay.h"
#include "solver/atoms/Part.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

const std::string kSpringMass = "body base = body();\n"
                                "body slider = body();\n"
                                "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                                "vector ez = vector(0, 0, 1);\n"
                                "body base < (anchor, ez);\n"
                                "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"
                                "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                "MIP m = massNode(cm, 1 [kg], inertia);\n"
                                "body slider < (centre, cm, m);\n"
                                "joint slide = translational(base, slider, centre, ez);\n"
                                "force K = springTrans(base, anchor, ez, slider, centre, 100 [N/m], F01 = 1 [N]);\n"
                                "scalar cd = 0.2 [N s/m];\n"
                                "force D = damperTrans(base, anchor, ez, slider, centre, cd);\n"
                                "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                                "scalar fa = 1 [Hz];\nscalar fb = 1.5 [Hz];\nscalar fc = 1.59 [Hz];\n"
                                "scalar fd = 1.6 [Hz];\nscalar fe = 2 [Hz];\n"
                                "command vib = vibrationResponse(list(x), list(fa, fb, fc, fd, fe), "
                                "freqDamping = yesDamping:);\n"
                                "command modes = normalModes();\n"
                                "set ground = base;\n";

std::string& ProjectFile()
{
    static std::string file;
    return file;
}

double Amplitude(double f)
{
    const double w = kTwoPi * f;
    return 1.0 / std::hypot(100 - w * w, 0.2 * w);
}

class SpringMass : public CommandTest {
protected:
    void SetUp() override
    {
        startQt();
        CommandTest::SetUp();
        std::filesystem::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        ASSERT_EQ(Read(ModelText()), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        slider = dynamic_cast<const Part*>(store->FindByName("slider"));
        ASSERT_NE(slider, nullptr);
        vdresp::SetResultTableDisplay([this](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
            for (auto& table : tables)
                shown.push_back(std::move(table));
            titles.push_back(toUtf8(title));
            return true;
        });
    }
    void TearDown() override
    {
        vdresp::SetResultTableDisplay({});
        vdwin::setModalHook(nullptr);
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
        selectUnitSystem("SI");
    }
    virtual std::string ModelText() const { return kSpringMass; }

    mekvora::test::TempDir tmp;
    const Part* slider = nullptr;
    std::vector<std::unique_ptr<TableD>> shown;
    std::vector<std::string> titles;
};

TEST_F(SpringMass, TheAmplitudeViewerShowsTheRunsResponse)
{
    auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
    ASSERT_NE(vib, nullptr);
    ASSERT_TRUE(vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    ASSERT_TRUE(vib->HasResults());
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QButtonGroup*>("characteristicScale")->button(2)->click();
        dialog.findChild<QButtonGroup*>("argumentScale")->button(2)->click();
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(vdresp::ShowAmplitudeResponse(*vib));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(titles.back(), "vib- Амплитудно-частотная характеристика");
    const TableD& table = *shown[0];
    ASSERT_EQ(table.RowCount(), 5);
    std::int64_t peak = 0;
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        const double f = table.Cell(0, r);
        EXPECT_NEAR(table.Cell(1, r), Amplitude(f), 1e-6 * Amplitude(f)) << f;
        if (table.Cell(1, r) > table.Cell(1, peak))
            peak = r;
    }
    EXPECT_DOUBLE_EQ(table.Cell(0, peak), 1.59);

    // The decibel form starts at 0 dB.
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(vdresp::ShowAmplitudeResponse(*vib));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->Cell(1, 0), 0.0);
    EXPECT_NEAR(shown[1]->Cell(1, 2), 20 * std::log10(Amplitude(1.59) / Amplitude(1)), 1e-6);
}

// The same spring-mass in a CGS project: the amplitude column is in the centimetres its axis names, 100 times
// the metres of the closed form (it showed the SI metres under "[cm]").
class SpringMassCgs : public SpringMass {
protected:
    std::string ModelText() const override { return "set units = CGS;\n" + kSpringMass; }
};

TEST_F(SpringMassCgs, TheAmplitudeViewerShowsCentimetres)
{
    auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
    ASSERT_NE(vib, nullptr);
    ASSERT_TRUE(vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    vdwin::setModalHook([](QDialog& dialog) {
        dialog.findChild<QButtonGroup*>("characteristicScale")->button(2)->click();
        dialog.findChild<QButtonGroup*>("argumentScale")->button(2)->click();
        dialog.findChild<QPushButton*>("accept")->click();
        return dialog.result();
    });
    ASSERT_TRUE(vdresp::ShowAmplitudeResponse(*vib));
    ASSERT_EQ(shown.size(), 1u);
    const TableD& table = *shown[0];
    ASSERT_NE(table.ColumnUnit(1), nullptr);
    std::string unit;
    formatUnit(*table.ColumnUnit(1), unit);
    EXPECT_EQ(unit, "[cm]");
    ASSERT_EQ(table.RowCount(), 5);
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        const double f = table.Cell(0, r);
        EXPECT_NEAR(table.Cell(1, r), 100 * Amplitude(f), 1e-6 * 100 * Amplitude(f)) << f;
    }
}

// The same spring-mass in a project that shows angles in degrees and frequencies in kilohertz: the argument is shown
// in the unit its column names, so that the value read in that unit is f in Hz or ω = 2πf in rad/s (the axes read
// "[kHz]" over hertz and "[deg/s]" over rad/s); the logarithmic axes stay lg of hertz and of rad/s as their labels
// say, and the amplitudes in metres stay as they are.
class SpringMassDegrees : public SpringMass {
protected:
    std::string ModelText() const override
    {
        return "set units = SI;\nset angle = deg;\nset frequency = kHz;\n" + kSpringMass;
    }
};

TEST_F(SpringMassDegrees, TheArgumentHoldsValuesInTheUnitItNames)
{
    auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
    ASSERT_NE(vib, nullptr);
    ASSERT_TRUE(vib->Verify()) << Last();
    ASSERT_TRUE(vib->Execute()) << Last();
    struct Case {
        int scale, units;
        const char* label;
        bool logarithmic;
        double perHertz;  // the argument in SI per hertz
    };
    const Case cases[] = {
        {2, 1, "f", false, 1},
        {2, 2, "omega", false, kTwoPi},
        {1, 1, "lg(f [Hz])", true, 1},
        {1, 2, "lg(omega [rad/s])", true, kTwoPi},
    };
    for (const Case& c : cases) {
        vdwin::setModalHook([c](QDialog& dialog) {
            dialog.findChild<QButtonGroup*>("characteristicScale")->button(2)->click();
            dialog.findChild<QButtonGroup*>("argumentScale")->button(c.scale)->click();
            dialog.findChild<QButtonGroup*>("argumentUnits")->button(c.units)->click();
            dialog.findChild<QPushButton*>("accept")->click();
            return dialog.result();
        });
        shown.clear();
        ASSERT_TRUE(vdresp::ShowAmplitudeResponse(*vib));
        ASSERT_EQ(shown.size(), 1u);
        const TableD& table = *shown[0];
        EXPECT_EQ(table.ColumnName(0), c.label);
        ASSERT_EQ(table.RowCount(), 5);
        ASSERT_NE(table.ColumnUnit(0), nullptr);
        std::string text;
        formatUnit(*table.ColumnUnit(0), text);
        Unit named;
        named.factor = 1.0;
        ASSERT_TRUE(text.empty() || parseUnit(named, text)) << text;
        const double f[] = {1, 1.5, 1.59, 1.6, 2};
        for (std::int64_t r = 0; r < 5; ++r) {
            const double argument = c.perHertz * f[r];
            if (c.logarithmic)
                EXPECT_NEAR(table.Cell(0, r), std::log10(argument), 1e-12) << c.label;
            else
                EXPECT_NEAR(table.Cell(0, r) * named.factor, argument, 1e-9 * argument) << c.label << " " << text;
            EXPECT_NEAR(table.Cell(1, r), Amplitude(f[r]), 1e-6 * Amplitude(f[r]));
        }
    }
}

TEST_F(SpringMass, TheModeAnimationMovesTheMassAlongItsShapeAndPutsItBack)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_TRUE(modes->HasResults());
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], 10 / kTwoPi, 1e-6);
    const Vector3 rest = slider->globalFrame().origin;

    auto dialog = std::make_unique<vdresp::dlgViewFreqResults>(modes, nullptr);
    ASSERT_TRUE(dialog->prepared()) << Last();
    EXPECT_EQ(dialog->size(), QSize(350, 260));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("lineEdit")->text(), "1");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("lineEdit_2")->text(), "1.592");
    EXPECT_EQ(dialog->timer()->interval(), 41);
    ASSERT_EQ(dialog->phases().size(), 72u);
    // Phase 0: the real part of the shape, along the joint's axis only.
    const Vector3 shape = slider->globalFrame().origin - rest;
    EXPECT_GT(std::abs(shape.z), 1e-6);
    EXPECT_NEAR(shape.x, 0, 1e-12);
    EXPECT_NEAR(shape.y, 0, 1e-12);

    // A run: 72 frames at k·2π/24, then the tick after the last stops the timer on phase 3·2π.
    dialog->startAnimation();
    EXPECT_TRUE(dialog->timer()->isActive());
    for (int k = 1; k <= 8; ++k)
        dialog->nextFrame();
    // Frame 8 is phase 8·2π/24 = 2π/3: cos = −1/2.
    EXPECT_NEAR((slider->globalFrame().origin - rest).z, -0.5 * shape.z, 1e-9 * std::abs(shape.z));
    for (int k = 9; k <= 72; ++k)
        dialog->nextFrame();
    EXPECT_TRUE(dialog->timer()->isActive());
    dialog->nextFrame();
    EXPECT_FALSE(dialog->timer()->isActive());
    EXPECT_EQ(dialog->frameIndex(), 72);
    EXPECT_NEAR((slider->globalFrame().origin - rest).z, shape.z, 1e-9 * std::abs(shape.z));

    // The factor 2 doubles the shape at phase 0 and stops an animation; one frame per cycle ticks every second.
    dialog->startAnimation();
    dialog->findChild<QDoubleSpinBox*>("doubleSpinBox_1")->setValue(2);
    EXPECT_FALSE(dialog->timer()->isActive());
    EXPECT_NEAR((slider->globalFrame().origin - rest).z, 2 * shape.z, 1e-9 * std::abs(shape.z));
    dialog->findChild<QSpinBox*>("spinBox_2")->setValue(1);
    EXPECT_EQ(dialog->timer()->interval(), 1000);
    EXPECT_EQ(dialog->phases(), (std::vector<double>{kTwoPi, 2 * kTwoPi, 3 * kTwoPi}));
    // The mode box stays within 1 .. the mode count.
    auto* mode = dialog->findChild<QSpinBox*>("spinBox_1");
    mode->setValue(5);
    EXPECT_EQ(mode->value(), 1);
    EXPECT_EQ(dialog->modeNumber(), 1);

    // Closing puts the mass back, and the results stay current.
    dialog->close();
    EXPECT_NEAR((slider->globalFrame().origin - rest).z, 0, 1e-12);
    EXPECT_TRUE(modes->HasResults());
    dialog.reset();
}

// The animation form keeps its fixed 350 x 260, and every label shows its whole text within its place (the
// undamped frequency's label was cut to "Частота без учета демпфирования,"), above the two buttons.
TEST_F(SpringMass, TheAnimationFormShowsEveryLabelWhole)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    auto dialog = std::make_unique<vdresp::dlgViewFreqResults>(modes, nullptr);
    ASSERT_TRUE(dialog->prepared()) << Last();
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), QSize(350, 260));
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 8);
    const int buttonsTop = dialog->findChild<QPushButton*>("pushButton_1")->geometry().top();
    for (QLabel* label : labels) {
        const QRect place = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(place, Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.width(), place.width()) << label->text().toStdString();
        EXPECT_LE(needed.height(), place.height()) << label->text().toStdString();
        const QRect onDialog(label->mapTo(dialog.get(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(dialog->rect().contains(onDialog)) << label->text().toStdString();
        EXPECT_LE(onDialog.bottom(), buttonsTop) << label->text().toStdString();
    }
    dialog->close();
    dialog.reset();
}

// The modal table's three column titles each fit their column, and the three columns fit the window side by
// side (the two frequency titles were cut to "астота без демпфирования [Hz" at the smallest section width).
TEST_F(SpringMass, TheFrequencyTableShowsItsTitlesWhole)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    bool seen = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>("frequencies");
        if (!table)
            return int(QDialog::Rejected);
        seen = true;
        dialog.show();
        QApplication::processEvents();
        EXPECT_GE(dialog.width(), 700);
        EXPECT_GE(dialog.height(), 400);
        int widths = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)) << c;
            widths += table->columnWidth(c);
        }
        EXPECT_LE(widths, table->viewport()->width());
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(vdresp::ShowFrequencyTable(*modes));
    EXPECT_TRUE(seen);
}

TEST_F(SpringMass, TheAnimationIsRefusedWithoutResults)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    int boxes = 0;
    vdwin::setModalHook([&](QDialog&) {
        ++boxes;
        return 0;
    });
    EXPECT_FALSE(vdresp::ShowModeAnimation(*modes));
    ASSERT_FALSE(MessageLog::instance().entries().empty());
    EXPECT_EQ(MessageLog::instance().entries().back().group, 34);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 13);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<vdresp::dlgViewFreqResults*>(widget), nullptr);
}

TEST_F(SpringMass, TheFoundValuesGoIntoTheModelOnce)
{
    // 1073: the boundary problem's last point becomes the value of its varied scalar, once.
    dmsComBoundaryProblem problem;
    dmsPassport* scalar = store->FindByName("fa");
    ASSERT_NE(scalar, nullptr);
    problem.varied = {scalar};
    problem.points = {{1.0}, {1.25}};
    vdresp::RegisterCommandViewers();
    EXPECT_TRUE(objmenu::RunObjectCommandFor(1073, &problem));
    EXPECT_TRUE(problem.ResultApplied());
    double value = 0;
    ASSERT_TRUE(dynamic_cast<VariableValue*>(scalar)->CurrentValue(value));
    EXPECT_EQ(value, 1.25);
    EXPECT_FALSE(objmenu::RunObjectCommandFor(1073, &problem));
    // 1065: the Monte Carlo command has nothing to show and says so by true.
    dmsComMonteCarlo monteCarlo;
    EXPECT_TRUE(objmenu::RunObjectCommandFor(1065, &monteCarlo));
}

// Two masses of 1 kg in a chain along z, base -100 N/m- m1 -100 N/m- m2: K = [[200, -100], [-100, 100]], so
// ω² = 100 (3 ∓ √5) / 2 (0.983632 and 2.575181 Hz), and the shapes have x2 / x1 = (1 ± √5) / 2. The animation
// dialog shows each mode's frequency and moves the two masses in that ratio.
const std::string kTwoMasses = "body base = body();\nbody s1 = body();\nbody s2 = body();\n"
                               "point anchor = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                               "body base < (anchor, ez);\n"
                               "point c1 = point(0 [m], 0 [m], 0.5 [m]);\npoint c2 = point(0 [m], 0 [m], 1 [m]);\n"
                               "node n1 = node(c1, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "node n2 = node(c2, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                               "MIP m1 = massNode(n1, 1 [kg], inertia);\nMIP m2 = massNode(n2, 1 [kg], inertia);\n"
                               "body s1 < (c1, n1, m1);\nbody s2 < (c2, n2, m2);\n"
                               "joint j1 = translational(base, s1, c1, ez);\n"
                               "joint j2 = translational(base, s2, c2, ez);\n"
                               "force K1 = springTrans(base, anchor, ez, s1, c1, 100 [N/m]);\n"
                               "force K2 = springTrans(s1, c1, ez, s2, c2, 100 [N/m]);\n"
                               "command modes = normalModes();\nset ground = base;\n";

class TwoMasses : public CommandTest {
protected:
    void SetUp() override
    {
        startQt();
        CommandTest::SetUp();
        std::filesystem::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        ASSERT_EQ(Read(kTwoMasses), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
    }
    void TearDown() override
    {
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }
    mekvora::test::TempDir tmp;
};

TEST_F(TwoMasses, TheAnimationShowsEachModesFrequencyAndShape)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
    const auto* s1 = dynamic_cast<const Part*>(store->FindByName("s1"));
    const auto* s2 = dynamic_cast<const Part*>(store->FindByName("s2"));
    ASSERT_TRUE(s1 && s2);
    const Vector3 rest1 = s1->globalFrame().origin;
    const Vector3 rest2 = s2->globalFrame().origin;
    const double root5 = std::sqrt(5.0);
    const struct {
        const char* frequency;
        double ratio;
    } expected[] = {{"0.984", (1 + root5) / 2}, {"2.575", (1 - root5) / 2}};
    auto dialog = std::make_unique<vdresp::dlgViewFreqResults>(modes, nullptr);
    ASSERT_TRUE(dialog->prepared()) << Last();
    EXPECT_EQ(dialog->findChild<QLineEdit*>("lineEdit")->text(), "2");
    for (int mode = 1; mode <= 2; ++mode) {
        dialog->findChild<QSpinBox*>("spinBox_1")->setValue(mode);
        EXPECT_EQ(dialog->findChild<QLineEdit*>("lineEdit_2")->text(), expected[mode - 1].frequency) << mode;
        const Vector3 d1 = s1->globalFrame().origin - rest1;
        const Vector3 d2 = s2->globalFrame().origin - rest2;
        ASSERT_GT(std::abs(d1.z), 1e-9) << mode;
        EXPECT_NEAR(d2.z / d1.z, expected[mode - 1].ratio, 1e-6) << mode;
        EXPECT_NEAR(d1.x, 0, 1e-12);
        EXPECT_NEAR(d2.x, 0, 1e-12);
    }
    dialog->close();
    dialog.reset();
    EXPECT_NEAR((s1->globalFrame().origin - rest1).z, 0, 1e-12);
    EXPECT_NEAR((s2->globalFrame().origin - rest2).z, 0, 1e-12);
}

// The modal table of the chain: one row a mode, lowest first, each with its undamped and damped frequency (alike
// without dampers, "%f" of 100 (3 ∓ √5) / 2 under the root over 2π) and a relative damping of zero.
TEST_F(TwoMasses, TheFrequencyTableListsBothModes)
{
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Verify());
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_TRUE(modes->HasResults());
    std::vector<std::vector<std::string>> rows;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* table = dialog.findChild<QTableWidget*>("frequencies"))
            for (int r = 0; r < table->rowCount(); ++r) {
                rows.emplace_back();
                for (int c = 0; c < table->columnCount(); ++c)
                    rows.back().push_back(table->item(r, c) ? table->item(r, c)->text().toStdString() : "");
            }
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(vdresp::ShowFrequencyTable(*modes));
    vdwin::setModalHook(nullptr);
    const std::vector<std::vector<std::string>> expected{{"0.983632", "0.983632", "0.000000"},
                                                         {"2.575181", "2.575181", "0.000000"}};
    EXPECT_EQ(rows, expected);
}

}  // namespace
