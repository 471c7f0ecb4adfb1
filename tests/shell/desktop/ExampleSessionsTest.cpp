// A new user's sessions on the example models in the real frame, offscreen: the example opened from the file
// menu with a sensor of an obvious quantity added, its dynamics run in research mode and the sensor's monitor
// filled from the history and compared with a closed form; its static equilibrium and its normal modes; a
// parameter changed in the object editor and the run repeated; the project saved, closed and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/variables/dmsSensor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/files/FilesCommands.h"
#include "shell/files/StoredResults.h"
#include "project/ResultsHistory.h"
#include "tire/ElementClasses.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr double kG = 9.80665;

struct Row {
    double t;
    double value;
};

class ExampleSession : public DesktopFixture {
protected:
    // The contact, road, tire and soil classes the examples use, as the program installs them at its start.
    static void SetUpTestSuite()
    {
        DesktopFixture::SetUpTestSuite();
        static const bool installed = (InstallContactTireAndSoilClasses(), true);
        (void)installed;
    }
    // The example copied into the test's folder with the given text added at its end, opened from the file menu.
    void OpenExample(const char* example, const std::string& added)
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        InstallFilesCommands();
        const fs::path copy = dir.path() / example;
        std::ifstream in(fs::path(MEKVORA_EXAMPLES) / example, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(copy, std::ios::binary) << text << "\n" << added << "\n";
        for (const auto& entry : fs::directory_iterator(MEKVORA_EXAMPLES))
            if (entry.path().extension() != ".mlr")
                fs::copy_file(entry.path(), dir.path() / entry.path().filename(), fs::copy_options::overwrite_existing);
        file = fromUtf8(copy.string());
        OpenThroughMenu(file);
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText() << (boxes.empty() ? "" : boxes.back());
        ASSERT_NE(store->Root(), nullptr);
        shell->AddBroadcastListener(&listener);
        frame->OnFrameCommand(1201);
        ASSERT_TRUE(store->IsFixed()) << OutputText();
    }
    // Runs the command of that name from its object menu.
    bool Run(const char* command) { return objmenu::RunObjectCommandFor(10038, Object(command)); }
    // The sensor's rows from a monitor filled from the history of the last run.
    std::vector<Row> Rows(const char* sensor)
    {
        vdmon::MonitorWindow window({}, {}, {sensor});
        window.resize(600, 400);
        std::vector<Row> rows;
        if (!window.Monitor()->RebuildGraphs(false) || !window.Monitor()->diagram)
            return rows;
        monitors::TableDiagram& d = *window.Monitor()->diagram;
        for (std::int64_t r = 0; r < d.RowCount(); ++r)
            rows.push_back({*d.ArgumentPtr(1, r), *d.ValuePtr(1, r)});
        return rows;
    }
    double Current(const char* sensor)
    {
        auto* s = dynamic_cast<dmsSensor*>(Object(sensor));
        double value = NAN;
        if (!s || !s->CurrentValue(value))
            ADD_FAILURE() << sensor << " has no current value\n" << OutputText();
        return value;
    }
    std::vector<double> Frequencies()
    {
        if (!Run("comNormalModes"))
            return {};
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(Object("comNormalModes"));
        return modes ? modes->undampedFrequencies : std::vector<double>();
    }
    // The parameter of the object typed anew in the object editor, in edit mode.
    void Retype(const char* name, int parameter, const std::string& text)
    {
        frame->OnFrameCommand(1210);
        ASSERT_FALSE(store->IsFixed());
        vddesk::EditInDesktop(Object(name));
        ASSERT_NE(Desk(), nullptr) << name;
        ASSERT_TRUE(Desk()->SelectParameter(parameter));
        TypeValue(text);
        ASSERT_TRUE(Desk()->ApplyParameterText(parameter)) << OutputText();
        ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
        frame->OnFrameCommand(1201);
        ASSERT_TRUE(store->IsFixed()) << OutputText();
    }
    // Value at time t, linear between rows.
    static double At(const std::vector<Row>& rows, double t)
    {
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i].t >= t) {
                const double w = (t - rows[i - 1].t) / (rows[i].t - rows[i - 1].t);
                return rows[i - 1].value + w * (rows[i].value - rows[i - 1].value);
            }
        return NAN;
    }
    // Saved, closed and opened again: the model text is the same and research mode takes it.
    void SaveCloseReopen()
    {
        const std::string saved = Dump();
        frame->OnFrameCommand(1210);
        frame->OnFrameCommand(1104);
        ASSERT_NO_FATAL_FAILURE(CloseAndReopen(file));
        EXPECT_EQ(Dump(), saved);
        frame->OnFrameCommand(1201);
        ASSERT_TRUE(store->IsFixed()) << OutputText();
    }

    // The results saved in a packed project from the file menu, the project closed and the packed one opened
    // with its results; the sensors' rows as the stored results give them.
    std::vector<std::vector<Row>> ReopenedResults(const std::vector<const char*>& sensors)
    {
        const std::string packed = fromUtf8((dir.path() / "с результатами.mpp").string());
        setFileChooserHook([packed](std::string_view, std::string_view, int, std::string_view) { return packed; });
        frame->OnFrameCommand(1105);
        setFileChooserHook(nullptr);
        EXPECT_TRUE(fs::exists(dir.path() / "с результатами.mpp")) << OutputText();
        frame->OnFrameCommand(1111);
        EXPECT_EQ(vdManager_5s::Current(), nullptr);
        OpenThroughMenu(packed);
        store = dmsObjectStore::Current();
        std::vector<std::vector<Row>> out;
        if (!store || !vdManager_5s::Current()) {
            ADD_FAILURE() << "the packed project did not open\n" << OutputText();
            return out;
        }
        // (The stored results of a packed project open through the frame's stored-results opener.)
        EXPECT_TRUE(OpenResults(*vdManager_5s::Current())) << OutputText();
        for (const char* sensor : sensors)
            out.push_back(Rows(sensor));
        return out;
    }

    std::string file;
};

// Complete elliptic integral of the first kind by the arithmetic-geometric mean.
double EllipticK(double k)
{
    double a = 1, b = std::sqrt(1 - k * k);
    for (int i = 0; i < 40; ++i) {
        const double next = (a + b) / 2;
        b = std::sqrt(a * b);
        a = next;
    }
    return M_PI / (2 * a);
}

// The mean period of a swing about the middle value: the times it passes the middle upwards, linear between rows
// (near the middle the swing is fastest and least curved).
double PeriodAbout(const std::vector<Row>& rows, double middle)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1].value < middle && rows[i].value >= middle)
            crossings.push_back(rows[i - 1].t + (middle - rows[i - 1].value) / (rows[i].value - rows[i - 1].value) *
                                                    (rows[i].t - rows[i - 1].t));
    return crossings.size() < 2 ? NAN : (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

}  // namespace

// The pendulum: 1 kg at 1 m from the hinge with a central inertia of 1e-3 kg m2, let go at 30 degrees. Its
// period is 4 sqrt(I / (m g d)) K(sin(phi0 / 2)) with I = m d^2 + J; it hangs at -phi0 in equilibrium, where its
// natural frequency is sqrt(m g d / I) / (2 pi); let go at 20 degrees it swings with the period of 20 degrees.
TEST_F(ExampleSession, ThePendulumSwingsHangsAndVibratesAsItsClosedForms)
{
    OpenExample("pendulum.mlr", "sensor angle = hinge.gamma;");
    const double I = 1.001;
    const auto period = [&](double phi0) { return 4 * std::sqrt(I / kG) * EllipticK(std::sin(phi0 / 2)); };
    ASSERT_TRUE(Run("run")) << OutputText();
    std::vector<Row> rows = Rows("angle");
    ASSERT_GE(rows.size(), 5000u) << OutputText();
    EXPECT_NEAR(PeriodAbout(rows, -M_PI / 6), period(M_PI / 6), 1e-5);

    ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
    EXPECT_NEAR(Current("angle"), -M_PI / 6, 1e-6);
    const std::vector<double> f = Frequencies();
    ASSERT_EQ(f.size(), 1u) << OutputText();
    EXPECT_NEAR(f[0], std::sqrt(kG / I) / (2 * M_PI), 1e-6);

    Retype("phi0", 0, "20 [deg]");
    ASSERT_TRUE(Run("run")) << OutputText();
    rows = Rows("angle");
    EXPECT_NEAR(PeriodAbout(rows, -M_PI / 9), period(M_PI / 9), 1e-5);
    SaveCloseReopen();
}

// The four-bar linkages (drawn with lines in the x-z plane, and with solids in the x-y plane) let go from rest:
// the crank angle follows the reduced dynamics of the linkage, M(q) q'' + M'(q) q'^2 / 2 + V'(q) = 0, where q is
// the crank's angle in the plane, M(q) the linkage's kinetic energy at q' = 1 (three 1 kg masses at the links'
// middles, 0.05 kg m2 about each) and V(q) the weight of the masses and the holding spring's energy, the position
// of the coupler-rocker pin from the intersection of its two circles; integrated by RK4 with a step of 1 ms
// (an independent script). The static equilibrium is the root of V'(q) near the start, and the normal mode there
// sqrt(V''(q) / M(q)) / (2 pi). The hinge's angle is the crank's turn about the plane's normal. Run on for 10 s,
// the crank swings between its start and the angle where V is back at its start's value, 0.4223253 rad, with the
// period 2 * integral of sqrt(M(q) / (2 (V(0) - V(q)))) dq between the two, 2.8439775 s (the same script's
// quadrature).
TEST_F(ExampleSession, TheFourBarsFollowTheirReducedDynamicsAndRestWhereTheirPotentialIsLeast)
{
    for (const char* example : {"fourbar.mlr", "fourbar-solids.mlr"}) {
        SCOPED_TRACE(example);
        OpenExample(example, "sensor turn = crankPin.gamma;\ncommand swing = constRK4(10 [s], 0.001 [s]);");
        ASSERT_TRUE(Run("comDynamics")) << OutputText();
        std::vector<Row> rows = Rows("turn");
        ASSERT_GE(rows.size(), 2u) << OutputText();
        const double sign = std::string(example) == "fourbar.mlr" ? -1 : 1;
        for (const auto& [t, q] : std::vector<std::pair<double, double>>{{0.5, 0.137897814}, {1.0, 0.351023230}})
            EXPECT_NEAR(At(rows, t), sign * q, 1e-4) << "t = " << t;
        ASSERT_TRUE(Run("swing")) << OutputText();
        rows = Rows("turn");
        double furthest = 0;
        for (const Row& row : rows)
            furthest = std::max(furthest, sign * row.value);
        EXPECT_NEAR(furthest, 0.4223253, 1e-5);
        EXPECT_NEAR(PeriodAbout(rows, sign * 0.201265851), 2.8439775, 1e-5);
        ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
        EXPECT_NEAR(Current("turn"), sign * 0.201265851, 1e-6);
        const std::vector<double> f = Frequencies();
        ASSERT_EQ(f.size(), 1u) << OutputText();
        EXPECT_NEAR(f[0], 0.352834813, 1e-5);
        SaveCloseReopen();
        TearDown();
    }
}

// The ball's lowest point over time as the contact law makes it: a point mass m falling from h onto the floor,
// pushed while it is in the floor by k d + c d' and never pulled (no sticking), with the damping the law takes
// from its restitution e, c = 2 L sqrt(k m / (L^2 + pi^2)), L = ln(1 / e); RK4 with the run's step. Its heights
// at the tops of the first bounces (with a step of 0.1 ms 0.3 mm above those of a fine step: the push ends
// within a step).
std::vector<double> BounceTops(double h, double k, double m, double e, double dt, int count)
{
    const double L = std::log(1 / e), c = 2 * L * std::sqrt(k * m / (L * L + M_PI * M_PI));
    const auto acc = [&](double x, double v) {
        const double push = x < 0 ? std::max(0.0, -k * x - c * v) : 0.0;
        return push / m - kG;
    };
    double x = h, v = 0;
    std::vector<double> tops;
    while (static_cast<int>(tops.size()) < count) {
        const double a1 = acc(x, v), a2 = acc(x + dt / 2 * v, v + dt / 2 * a1);
        const double a3 = acc(x + dt / 2 * (v + dt / 2 * a1), v + dt / 2 * a2);
        const double a4 = acc(x + dt * (v + dt / 2 * a2), v + dt * a3);
        const double before = v;
        x += dt / 6 * (v + 2 * (v + dt / 2 * a1) + 2 * (v + dt / 2 * a2) + (v + dt * a3));
        v += dt / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
        if (before > 0 && v <= 0)
            tops.push_back(x);
    }
    return tops;
}

// The ball of 1 kg dropped from 20 cm onto the floor, its law of stiffness 1e5 N/m with a restitution of one
// half, run by RK4 with a step of 0.1 ms: its lowest point bounces to the tops of the law above (5.8 cm and
// 1.6 cm rather than e^2 h = 5 cm and e^4 h = 1.25 cm: an impact that ends when the
// law's push vanishes, before the ball is out of the floor, gives back more than half the speed); in static
// equilibrium it rests m g / k in the floor, and vibrates there at the law's frequency; let go from 40 cm it bounces to
// the law's first top from there.
TEST_F(ExampleSession, TheBallBouncesToTheHeightsOfItsContactLaw)
{
    OpenExample("contact-ball.mlr", "point o = point(0 [m], 0 [m], 0 [m]);\nbody floor < (o);\n"
                                    "sensor height = bodyDisplacement(floor, o, up, ball, centre);");
    const auto tops = [](const std::vector<Row>& rows) {
        std::vector<double> out;
        for (std::size_t i = 1; i + 1 < rows.size(); ++i)
            if (rows[i].value > rows[i - 1].value && rows[i].value >= rows[i + 1].value)
                out.push_back(rows[i].value - 0.05);
        return out;
    };
    ASSERT_TRUE(Run("drop")) << OutputText();
    const std::vector<Row> rows = Rows("height");
    ASSERT_GE(rows.size(), 1000u) << OutputText();
    EXPECT_NEAR(rows.front().value, 0.25, 1e-12);
    const std::vector<double> expected = BounceTops(0.2, 1e5, 1, 0.5, 1e-4, 2);
    const std::vector<double> seen = tops(rows);
    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-6) << "bounce " << i + 1;

    ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
    EXPECT_NEAR(Current("height"), 0.05 - kG / 1e5, 1e-6);
    // Resting on its law, the ball bounces on the floor at sqrt(k / m) / (2 pi); it is free along the floor.
    const std::vector<double> f = Frequencies();
    ASSERT_EQ(f.size(), 1u) << OutputText();
    EXPECT_NEAR(f[0], std::sqrt(1e5 / 1.0) / (2 * M_PI), 1e-6);

    Retype("centre", 2, "0.45 [m]");
    ASSERT_TRUE(Run("drop")) << OutputText();
    const std::vector<double> higher = tops(Rows("height"));
    ASSERT_FALSE(higher.empty());
    EXPECT_NEAR(higher.front(), BounceTops(0.4, 1e5, 1, 0.5, 1e-4, 1).front(), 1e-6);
    // A livelier law typed into the editor, the restitution 0.8: the damping follows it.
    Retype("law", 2, "0.8");
    ASSERT_TRUE(Run("drop")) << OutputText();
    const std::vector<double> livelier = tops(Rows("height"));
    ASSERT_FALSE(livelier.empty());
    EXPECT_NEAR(livelier.front(), BounceTops(0.4, 1e5, 1, 0.8, 1e-4, 1).front(), 1e-6);
    SaveCloseReopen();
}

// The system dynamics run, the one the run button starts, on the contact examples: the drop is its setting,
// so it steps by 0.1 ms. At the default step of 10 ms the ball's law (sqrt(k / m) h = 3.2 for 1e5 N/m on 1 kg,
// past the 2.83 up to which RK4 is stable) gave energy at each impact: the ball rose above the height it was
// dropped from (its centre to 0.283 m from 0.25 m), and of the two hundred balls of 0.1 kg one flew 16.9 m up.
// Now the ball bounces to the tops of its law and the balls come to rest m g / k in the floor.
TEST_F(ExampleSession, TheSystemRunOfTheContactExamplesStepsAsTheirDrops)
{
    OpenExample("contact-ball.mlr", "point o = point(0 [m], 0 [m], 0 [m]);\nbody floor < (o);\n"
                                    "sensor height = bodyDisplacement(floor, o, up, ball, centre);");
    ASSERT_TRUE(Run("comDynamics")) << OutputText();
    std::vector<Row> rows = Rows("height");
    ASSERT_FALSE(rows.empty()) << OutputText();
    EXPECT_NEAR(rows.back().t, 1.0, 1e-9);
    const auto highest = [](const std::vector<Row>& rows) {
        double top = -INFINITY;
        for (const Row& row : rows)
            top = std::max(top, row.value);
        return top;
    };
    EXPECT_LE(highest(rows), 0.25 + 1e-12);
    std::vector<double> seen;
    for (std::size_t i = 1; i + 1 < rows.size(); ++i)
        if (rows[i].value > rows[i - 1].value && rows[i].value >= rows[i + 1].value)
            seen.push_back(rows[i].value - 0.05);
    const std::vector<double> expected = BounceTops(0.2, 1e5, 1, 0.5, 1e-4, 2);
    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-6) << "bounce " << i + 1;
    EXPECT_EQ(rows.size(), 10001u);
    TearDown();

    OpenExample("contact-spheres.mlr", "point o = point(0 [m], 0 [m], 0 [m]);\nbody floor < (o);\n"
                                       "sensor first = bodyDisplacement(floor, o, up, b0, c0);\n"
                                       "sensor last = bodyDisplacement(floor, o, up, b199, c199);");
    ASSERT_TRUE(Run("comDynamics")) << OutputText();
    for (const char* ball : {"first", "last"}) {
        rows = Rows(ball);
        ASSERT_FALSE(rows.empty()) << ball << "\n" << OutputText();
        EXPECT_LE(highest(rows), 0.06 + 1e-12) << ball;
        EXPECT_NEAR(rows.back().value, 0.05 - 0.1 * kG / 1e5, 1e-7) << ball;
        EXPECT_NEAR(rows.back().t, 0.2, 1e-9) << ball;
        EXPECT_EQ(rows.size(), 2001u) << ball;
    }
}

// The car of the media example has a mass, 1200 kg in its chassis: without one every analysis the menus offer
// failed ("E: Масса атома, образуемого звеньями < car >, меньше допустимого значения"). Nothing acts on it (no
// gravity, no tire), so its run leaves it where it stands and the static equilibrium finds it there.
TEST_F(ExampleSession, TheMediaCarRunsAndRestsWhereItStands)
{
    OpenExample("car-media.mlr", "vector ez = vector(0, 0, 1);\nbody ground < (ez);\n"
                                 "sensor z = bodyDisplacement(ground, roadStart, ez, car, chassisCentre);");
    ASSERT_TRUE(Run("comDynamics")) << OutputText();
    const std::vector<Row> rows = Rows("z");
    ASSERT_GE(rows.size(), 2u) << OutputText();
    for (const Row& row : rows)
        ASSERT_NEAR(row.value, 0.8, 1e-12) << "t = " << row.t;
    ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
    EXPECT_NEAR(Current("z"), 0.8, 1e-9);
}

// The wheel of 4000 N on its M1 tire (4000 N at a deflection of 20 mm): in static equilibrium the tire carries the
// weight m g at its nominal deflection, the centre 0.3 - 0.02 m above the road (0.3 - 0.03 m with a nominal
// deflection of 30 mm typed into the editor), and the run settles there with
// the road's normal reaction m g; the results saved in a packed project and opened again give the same rows
// of the centre's height and of the tire's reaction.
TEST_F(ExampleSession, TheWheelRestsOnItsTireAtTheNominalDeflection)
{
    OpenExample("wheel.mlr", "sensor z = bodyDisplacement(base, O, ez, wheel, centre);");
    ASSERT_TRUE(Run("run")) << OutputText();
    const std::vector<Row> rows = Rows("z");
    ASSERT_GE(rows.size(), 100u) << OutputText();
    EXPECT_NEAR(rows.front().value, 0.29, 1e-12);
    // Let down from 10 mm above, it settles where the tire carries its weight.
    EXPECT_NEAR(rows.back().value, 0.28, 1e-5);
    ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
    EXPECT_NEAR(Current("z"), 0.28, 1e-6);
    // A softer tire typed into the editor, 4000 N at 30 mm. The load table ends where the 2/3-power law reaches a
    // quarter of the section height (25 mm, at Fmax = F0·(H/(4·δ0))^1.5 = 3042.90 N) and goes on straight from its
    // last interval (3000.05 to 3042.90 N, 5.490164e-6 m/N): δ(F0) = 30.254619 mm by hand, so the wheel rests at
    // 0.3 − 0.0302546 m.
    Retype("P", 2, "0.03 [m]");
    ASSERT_TRUE(Run("comStaticEquilibrium")) << OutputText();
    EXPECT_NEAR(Current("z"), 0.2697454, 1e-5);
    SaveCloseReopen();
    ASSERT_TRUE(Run("run")) << OutputText();
    const std::vector<Row> live = Rows("z"), load = Rows("W.Rz");
    ASSERT_EQ(load.size(), live.size());
    EXPECT_NEAR(load.back().value, 407.886489678 * kG, 0.05);
    const auto reopened = ReopenedResults({"z", "W.Rz"});
    ASSERT_EQ(reopened.size(), 2u);
    ASSERT_EQ(reopened[0].size(), live.size());
    ASSERT_EQ(reopened[1].size(), load.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(reopened[0][i].t, live[i].t);
        EXPECT_NEAR(reopened[0][i].value, live[i].value, 1e-12) << "t = " << live[i].t;
        EXPECT_NEAR(reopened[1][i].value, load[i].value, 1e-9) << "t = " << live[i].t;
    }
}
