// Sub-assemblies as a user builds a model from them: one quarter-car corner written once and used four
// times with its own stiffness, mass and place; corners inside an axle inside the car; renaming, deleting
// and writing the model back. Frequencies are those of a mass on a spring, sqrt(k / m) / 2 pi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "base/MessageLog.h"
#include "model/core/IFixable.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsModelLists.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/vdShell_0E.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::writeFile;

// A wheel of mass `mass` on a vertical slide, hung from the base by a spring k (unstretched at the start)
// and a light damper; the base, the stiffness and the mass may be given by the model that uses it.
const char* const kCorner = "set insideParameters = yes:;\n"
                            "scalar k \"stiffness\" = 15000 [N/m];\n"
                            "scalar mass \"wheel mass\" = 50 [kg];\n"
                            "function fd(v[m/s]) = 10 [N s/m] * #v;\n"
                            "body base \"ground\" = body();\n"
                            "body wheel = body();\n"
                            "point top = point(0 [m], 0 [m], 1 [m]);\n"
                            "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                            "point origin = point(0 [m], 0 [m], 0 [m]);\n"
                            "vector ez = vector(0, 0, 1);\n"
                            "body base < (top, origin, ez);\n"
                            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                            "MIP m = massNode(cm, mass, inertia);\n"
                            "body wheel < (centre, cm, m);\n"
                            "joint slide = translational(base, wheel, centre, ez);\n"
                            "force spr = spring(base, top, wheel, centre, k, s0 = 1 [m]);\n"
                            "force dmp = damper(base, top, wheel, centre, fd);\n"
                            "sensor z = bodyDisplacement(base, origin, ez, wheel, centre);\n"
                            "set parameters = (k, mass, base);\n"
                            "set units = SI;\n";

// The ground with the four corner nodes of a car, wheelbase 2.5 m, track 1.6 m.
const char* const kGround = "scalar kF \"front stiffness\" = 20000 [N/m];\n"
                            "scalar kR \"rear stiffness\" = 30000 [N/m];\n"
                            "scalar mW = 40 [kg];\n"
                            "body ground = body();\n"
                            "point O = point(0 [m], 0 [m], 0 [m]);\n"
                            "point pFL = point(1.2 [m], 0.8 [m], 0 [m]);\n"
                            "point pFR = point(1.2 [m], -0.8 [m], 0 [m]);\n"
                            "point pRL = point(-1.3 [m], 0.8 [m], 0 [m]);\n"
                            "point pRR = point(-1.3 [m], -0.8 [m], 0 [m]);\n"
                            "node nFL = node(pFL, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "node nFR = node(pFR, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "node nRL = node(pRL, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "node nRR = node(pRR, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "vector ex = vector(1, 0, 0);\n"
                            "body ground < (O, ex, pFL, pFR, pRL, pRR, nFL, nFR, nRL, nRR);\n";

const char* const kTail = "command modes = normalModes();\n"
                          "command run = constRK4(1 [s], 0.001 [s]);\n"
                          "vector down = vector(0, 0, -1);\n"
                          "gravity earth = parallel(down);\n"
                          "set ground = ground;\n"
                          "set dynamics = run;\n";

std::string FourCorners()
{
    return std::string(kGround) + "string corner = \"corner.mlt\";\n" +
           "assembly FL = assembly(corner, nFL, #scalar k = kF, #body base = ground);\n"
           "assembly FR = assembly(corner, nFR, #scalar k = kF, #body base = ground, #scalar mass = mW);\n"
           "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);\n"
           "assembly RR = assembly(corner, nRR, #scalar k = kR, #body base = ground, #scalar mass = mW);\n"
           "sensor zFL = FL.z;\n"
           "sensor xRR = bodyDisplacement(ground, O, ex, RR.wheel, RR.centre);\n" +
           kTail;
}

double Hz(double k, double m) { return std::sqrt(k / m) / (2 * std::numbers::pi); }

// The two masses of a chain ground - k1 - m1 - k2 - m2: w^2 are the eigenvalues of M^-1 K with
// M = diag(m1, m2), K = [[k1 + k2, -k2], [-k2, k2]]; in hertz, lower first.
std::pair<double, double> ChainHz(double k1, double m1, double k2, double m2)
{
    const double a = (k1 + k2) / m1 + k2 / m2, det = (k1 * k2) / (m1 * m2);
    const double root = std::sqrt(a * a - 4 * det);
    return {std::sqrt((a - root) / 2) / (2 * std::numbers::pi), std::sqrt((a + root) / 2) / (2 * std::numbers::pi)};
}

// The body each named object is fixed on, by its dotted name ("" when free).
std::string FixedOn(dmsObjectStore& store, const char* name)
{
    dmsPassport* o = store.FindByName(name);
    IFixable* fixable = o ? o->GetFixable() : nullptr;
    return fixable && fixable->body ? fixable->body->GetDottedName() : std::string();
}

class SubAssemblyUse : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        flushMessages();
        setMessageListener(
            [this](std::string_view text, std::string_view) { said.emplace_back(toUtf8(std::string(text))); });
        writeFile(dir / "corner.mlt", kCorner);
        root->sourcePath = (dir / "car.mlr").string();
    }

    // Reads the text as the model of car.mlr; the reader's code.
    int ReadCar(const std::string& text)
    {
        const int code = Read(text);
        // Read as the project's own file: the root counts as read.
        root->isLoaded = true;
        return code;
    }

    double ValueOf(const char* name)
    {
        dmsPassport* o = store->FindByName(name);
        auto* v = o ? dynamic_cast<dmsBaseVariable*>(o->GetResolvedTarget()) : nullptr;
        double x = std::nan("");
        if (!v || !v->Value(x))
            return std::nan("");
        return x;
    }

    std::vector<double> Frequencies()
    {
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (!modes || !store->FixModel()) {
            ADD_FAILURE() << "not fixed " << modes << ::testing::PrintToString(Logged());
            return {};
        }
        const bool ran = modes->Execute();
        store->ReleaseModel();
        return ran ? modes->undampedFrequencies : std::vector<double>{};
    }

    std::string Written()
    {
        std::ostringstream out;
        EXPECT_TRUE(modeltext::WriteRootModelText(out, false));
        return out.str();
    }

    // A fresh store reading the text as car.mlr.
    int Reread(const std::string& text)
    {
        store.reset();
        RunFixture::SetUp();
        root->sourcePath = (dir / "car.mlr").string();
        return ReadCar(text);
    }

    // The frequencies found against those expected, lowest first, each to 1e-9 of itself; `where` leads the
    // messages.
    void ExpectModes(const std::vector<double>& f, std::span<const double> expected, const std::string& where = "")
    {
        ASSERT_EQ(f.size(), expected.size()) << where << Said();
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_NEAR(f[i], expected[i], 1e-9 * expected[i]) << where << i;
    }

    void ExpectFrequencies(std::span<const double> expected, const std::string& where = "")
    {
        ExpectModes(Frequencies(), expected, where);
    }

    // The text read into a fresh store writes the same text again.
    void ExpectReadsBackAs(const std::string& text)
    {
        ASSERT_EQ(Reread(text), 0) << Said();
        EXPECT_EQ(Written(), text);
    }

    // A run repeated on the model read back: the first pass keeps its frames and reads the model back as `first`,
    // the second's frames are the first's to 1e-12.
    void KeepOrMatchRun(const std::vector<std::vector<double>>& values, std::vector<std::vector<double>>& run, int pass,
                        const std::string& first)
    {
        if (pass == 0) {
            run = values;
            ExpectReadsBackAs(first);
            return;
        }
        ASSERT_EQ(values.size(), run.size());
        ASSERT_FALSE(run.empty());
        for (std::size_t i = 0; i < run.size(); ++i)
            for (std::size_t j = 0; j < run[i].size(); ++j)
                ASSERT_NEAR(values[i][j], run[i][j], 1e-12) << i << " " << j;
    }

    // The model written, read back into a fresh store and written again the same; the text.
    std::string WrittenAndReadBack()
    {
        const std::string text = Written();
        ExpectReadsBackAs(text);
        return text;
    }

    // The frequencies are those expected before and after the model is written and read back; the text.
    std::string ModesKeptThroughWriting(std::span<const double> expected)
    {
        ExpectFrequencies(expected);
        const std::string text = WrittenAndReadBack();
        ExpectFrequencies(expected);
        return text;
    }

    void TearDown() override
    {
        RunFixture::TearDown();
        setMessageListener(nullptr);
    }

    // Every message flushed to the listener, and those still in the log.
    std::string Said()
    {
        flushMessages();
        std::string all;
        for (const auto& m : said)
            all += m + "\n";
        return all;
    }

    mekvora::test::TempDir dir;
    std::vector<std::string> said;
};

TEST_F(SubAssemblyUse, FourCopiesKeepTheirOwnValues)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    EXPECT_DOUBLE_EQ(ValueOf("FL.k"), 20000);
    EXPECT_DOUBLE_EQ(ValueOf("RL.k"), 30000);
    EXPECT_DOUBLE_EQ(ValueOf("FL.mass"), 50);
    EXPECT_DOUBLE_EQ(ValueOf("FR.mass"), 40);
    auto* a = store->FindByName("FL.wheel");
    auto* b = store->FindByName("RR.wheel");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetDottedName(), "FL.wheel");
    EXPECT_EQ(b->GetDottedName(), "RR.wheel");
    const double expected[] = {Hz(20000, 50), Hz(20000, 40), Hz(30000, 50), Hz(30000, 40)};
    ExpectFrequencies(expected);
}

TEST_F(SubAssemblyUse, WrittenReadAndWrittenAgainIsTheSame)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    WrittenAndReadBack();
    const auto f = Frequencies();
    ASSERT_EQ(f.size(), 4u) << ::testing::PrintToString(Logged());
    EXPECT_NEAR(f[3], Hz(30000, 40), 1e-9);
}

// Two corners on an axle that passes its stiffness and its base on to both; the car has a front and a rear
// axle, so "left" stands twice, front.left and rear.left.
const char* const kAxle = "set insideParameters = yes:;\n"
                          "scalar kA \"axle stiffness\" = 25000 [N/m];\n"
                          "body base = body();\n"
                          "point O = point(0 [m], 0 [m], 0 [m]);\n"
                          "point pL = point(0 [m], 0.8 [m], 0 [m]);\n"
                          "point pR = point(0 [m], -0.8 [m], 0 [m]);\n"
                          "node nL = node(pL, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "node nR = node(pR, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "body base < (O, pL, pR, nL, nR);\n"
                          "string corner = \"corner.mlt\";\n"
                          "assembly left = assembly(corner, nL, #scalar k = kA, #body base = base);\n"
                          "assembly right = assembly(corner, nR, #scalar k = kA, #body base = base);\n"
                          "set parameters = (kA, base);\n"
                          "set units = SI;\n";

std::string TwoAxles()
{
    return std::string(kGround) +
           "point pF = point(1.2 [m], 0 [m], 0 [m]);\n"
           "point pR = point(-1.3 [m], 0 [m], 0 [m]);\n"
           "node nF = node(pF, 0 [rad], 0 [rad], 0 [rad]);\n"
           "node nR = node(pR, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body ground < (pF, pR, nF, nR);\n"
           "string axle = \"axle.mlt\";\n"
           "assembly front = assembly(axle, nF, #scalar kA = kF, #body base = ground);\n"
           "assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = ground);\n"
           "sensor yRL = bodyDisplacement(ground, O, ex, rear.left.wheel, rear.left.centre);\n" +
           kTail;
}

TEST_F(SubAssemblyUse, NestedCopiesTakeTheValueOfTheOutermostModel)
{
    writeFile(dir / "axle.mlt", kAxle);
    ASSERT_EQ(ReadCar(TwoAxles()), 0) << ::testing::PrintToString(Logged());
    auto* a = store->FindByName("front.left.wheel");
    auto* b = store->FindByName("rear.left.wheel");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetDottedName(), "rear.left.wheel");
    EXPECT_DOUBLE_EQ(ValueOf("front.left.k"), 20000);
    EXPECT_DOUBLE_EQ(ValueOf("rear.right.k"), 30000);
    const double expected[] = {Hz(20000, 50), Hz(20000, 50), Hz(30000, 50), Hz(30000, 50)};
    ExpectFrequencies(expected);
    WrittenAndReadBack();
    EXPECT_EQ(Frequencies().size(), 4u);
}

TEST_F(SubAssemblyUse, RenamedCopyIsWrittenUnderItsNewName)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    auto* fl = store->FindByName("FL");
    ASSERT_TRUE(fl->Rename("FrontLeft"));
    EXPECT_EQ(store->FindByName("FrontLeft.wheel")->GetDottedName(), "FrontLeft.wheel");
    EXPECT_EQ(store->FindByName("FL.wheel"), nullptr);
    const std::string first = WrittenAndReadBack();
    EXPECT_NE(first.find("sensor zFL = FrontLeft.z;"), std::string::npos) << first;
    EXPECT_EQ(Frequencies().size(), 4u);
}

TEST_F(SubAssemblyUse, RenameToANameInUseKeepsTheCopy)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    auto* fl = store->FindByName("FL");
    EXPECT_FALSE(fl->Rename("FR"));
    EXPECT_NE(Said().find("FR"), std::string::npos) << Said();
    EXPECT_EQ(store->FindByName("FL"), fl);
    EXPECT_NE(store->FindByName("FR"), fl);
    const std::string first = Written();
    EXPECT_NE(first.find("assembly FL = assembly(corner, nFL"), std::string::npos) << first;
    ASSERT_EQ(Reread(first), 0) << Said();
    EXPECT_EQ(Frequencies().size(), 4u);
}

// Deleting a copy whose points sit on the car's ground (its base is bound to it) takes them off the ground:
// the model fixes and runs with the three corners left, and the name is free for another copy.
TEST_F(SubAssemblyUse, DeletedCopy)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << Said();
    auto* fr = store->FindByName("FR");
    ASSERT_TRUE(store->DeleteObject(fr));
    EXPECT_EQ(store->FindByName("FR.wheel"), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf("FL.k"), 20000);
    const double expected[] = {Hz(20000, 50), Hz(30000, 50), Hz(30000, 40)};
    ExpectFrequencies(expected);
    EXPECT_TRUE(store->FindByName("RL")->Rename("FR")) << Said();
    const std::string first = WrittenAndReadBack();
    EXPECT_EQ(first.find("assembly RL"), std::string::npos) << first;
    EXPECT_NE(first.find("assembly FR = assembly(corner, nRL, #scalar k = kR, #body base = ground);"),
              std::string::npos)
        << first;
}

// The copies that took their stiffness from kF fall back to the corner's own when kF is deleted.
TEST_F(SubAssemblyUse, DeletedValueThatCopiesUse)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    ASSERT_TRUE(store->DeleteObject(store->FindByName("kF")));
    EXPECT_DOUBLE_EQ(ValueOf("FL.k"), 15000);
    EXPECT_DOUBLE_EQ(ValueOf("FR.k"), 15000);
    EXPECT_DOUBLE_EQ(ValueOf("RR.k"), 30000);
    const double expected[] = {Hz(15000, 50), Hz(15000, 40), Hz(30000, 50), Hz(30000, 40)};
    const std::string first = ModesKeptThroughWriting(expected);
    EXPECT_NE(first.find("assembly FL = assembly(corner, nFL, #body base = ground);"), std::string::npos) << first;
}

// A copy that a sensor outside reads, deleted through the store alone, leaves the sensor without its
// body: the writer says so and does not answer success.
TEST_F(SubAssemblyUse, DeletedCopyThatASensorReadsIsNotWrittenAsIfWhole)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << ::testing::PrintToString(Logged());
    ASSERT_TRUE(store->DeleteObject(store->FindByName("RR")));
    std::ostringstream out;
    EXPECT_FALSE(modeltext::WriteRootModelText(out, false));
}

// Four copies standing on their own bases: naming another file for all of them at once reads every copy
// again from it, each keeping the values given to it.
TEST_F(SubAssemblyUse, NewDefinitionFileIsReadByEveryCopy)
{
    const std::string text = std::string(kGround) +
                             "string corner = \"corner.mlt\";\n"
                             "assembly FL = assembly(corner, nFL, #scalar k = kF);\n"
                             "assembly FR = assembly(corner, nFR, #scalar k = kF, #scalar mass = mW);\n"
                             "assembly RL = assembly(corner, nRL, #scalar k = kR);\n"
                             "assembly RR = assembly(corner, nRR, #scalar k = kR, #scalar mass = mW);\n";
    ASSERT_EQ(ReadCar(text), 0) << Said();
    std::string heavier = kCorner;
    heavier.replace(heavier.find("50 [kg]"), 7, "60 [kg]");
    writeFile(dir / "corner2.mlt", heavier);
    auto* corner = dynamic_cast<dmsStringDef*>(store->FindByName("corner"));
    ASSERT_TRUE(corner);
    ASSERT_TRUE(corner->SetText("corner2.mlt"));
    EXPECT_TRUE(store->VerifyChangedObject(corner, true)) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("FL.mass"), 60);
    EXPECT_DOUBLE_EQ(ValueOf("RL.mass"), 60);
    EXPECT_DOUBLE_EQ(ValueOf("FR.mass"), 40);
    EXPECT_DOUBLE_EQ(ValueOf("RL.k"), 30000);
    EXPECT_DOUBLE_EQ(ValueOf("FL.k"), 20000);
    const std::string first = WrittenAndReadBack();
    EXPECT_NE(first.find("string corner = \"corner2.mlt\";"), std::string::npos) << first;
}

TEST_F(SubAssemblyUse, EditedDefinitionIsFollowedByEveryCopy)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << Said();
    const std::string text = Written();
    std::string heavier = kCorner;
    heavier.replace(heavier.find("50 [kg]"), 7, "60 [kg]");
    writeFile(dir / "corner.mlt", heavier);
    ASSERT_EQ(Reread(text), 0) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("FL.mass"), 60);
    EXPECT_DOUBLE_EQ(ValueOf("RL.mass"), 60);
    EXPECT_DOUBLE_EQ(ValueOf("FR.mass"), 40);
    const double expected[] = {Hz(20000, 60), Hz(20000, 40), Hz(30000, 60), Hz(30000, 40)};
    ExpectFrequencies(expected);
    EXPECT_EQ(Written(), text);
}

TEST_F(SubAssemblyUse, CopiesInAnIncludedFileAreWrittenThere)
{
    vdShell_0E frame;
    setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
    const std::string rear =
        "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);\r\n"
        "assembly RR = assembly(corner, nRR, #scalar k = kR, #body base = ground, #scalar mass = mW);\r\n";
    writeFile(dir / "rear.mlr", rear);
    std::string text = FourCorners();
    const auto from = text.find("assembly RL");
    const auto to = text.find("sensor zFL");
    text.replace(from, to - from, "inline project \"" + (dir / "rear.mlr").string() + "\";\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    ASSERT_TRUE(store->FindByName("RR.wheel"));
    EXPECT_EQ(store->FindByName("RR.wheel")->GetDottedName(), "RR.wheel");
    EXPECT_EQ(store->FindByName("RR")->GetDottedName(), "RR");
    std::ostringstream out;
    ASSERT_TRUE(modeltext::WriteRootModelText(out, true)) << Said();
    const std::string first = out.str();
    const std::string included = mekvora::test::readFile(dir / "rear.mlr");
    EXPECT_EQ(first.find("assembly RL"), std::string::npos) << first;
    EXPECT_NE(included.find("assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);"),
              std::string::npos)
        << included;
    EXPECT_NE(
        included.find("assembly RR = assembly(corner, nRR, #scalar k = kR, #scalar mass = mW, #body base = ground);"),
        std::string::npos)
        << included;
    ASSERT_EQ(Reread(first), 0) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("RR.k"), 30000);
    EXPECT_DOUBLE_EQ(ValueOf("RR.mass"), 40);
    const double expected[] = {Hz(20000, 50), Hz(20000, 40), Hz(30000, 50), Hz(30000, 40)};
    ExpectFrequencies(expected);
    std::ostringstream again;
    ASSERT_TRUE(modeltext::WriteRootModelText(again, true)) << Said();
    EXPECT_EQ(again.str(), first);
    EXPECT_EQ(mekvora::test::readFile(dir / "rear.mlr"), included);
    setQuestionHook(nullptr);
}

// The time and the sensors' values at every frame of a run.
struct Track : RunServices {
    SensorReadings readings;
    std::vector<double> times;
    // The named sensors of the model are the ones read at each frame.
    void Watch(dmsObjectStore& store, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            readings.sensors.push_back(dynamic_cast<dmsSensor*>(store.FindByName(name)));
    }
    bool BeginCommandRecord(dmsCommand*) override { return true; }
    bool RecordFrame() override
    {
        times.push_back(currentModelTime);
        readings.ReadSensors();
        return true;
    }
};

// Each corner let go with its spring unstretched sinks towards m g / k and swings about it:
// z(t) = -(m g / k) (1 - e^(-zeta w t) (cos wd t + zeta / sqrt(1 - zeta^2) sin wd t)), w = sqrt(k / m),
// zeta = c / (2 m w), wd = w sqrt(1 - zeta^2). The sensors outside read the corners' own objects.
TEST_F(SubAssemblyUse, EveryCornerMovesAsItsOwnMassOnItsOwnSpring)
{
    std::string text = FourCorners();
    text.insert(text.find("command modes"), "sensor zFR = FR.z;\nsensor zRL = RL.z;\nsensor zRR = RR.z;\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    Track track;
    for (const char* name : {"zFL", "zFR", "zRL", "zRR", "xRR"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        ASSERT_TRUE(sensor) << name;
        track.readings.sensors.push_back(sensor);
    }
    ASSERT_TRUE(RunRecorded(track)) << Said();
    ASSERT_GT(track.times.size(), 100u);
    const double g = 9.80665, c = 10;
    const double k[] = {20000, 20000, 30000, 30000}, m[] = {50, 40, 50, 40};
    for (std::size_t i = 0; i < track.times.size(); ++i) {
        const double t = track.times[i];
        for (int j = 0; j < 4; ++j) {
            const double w = std::sqrt(k[j] / m[j]), zeta = c / (2 * m[j] * w), wd = w * std::sqrt(1 - zeta * zeta);
            const double z = -(m[j] * g / k[j]) *
                             (1 - std::exp(-zeta * w * t) *
                                      (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
            ASSERT_TRUE(track.readings.valid[i][j]) << t;
            ASSERT_NEAR(track.readings.values[i][j], z, 1e-6) << "corner " << j << " at " << t;
        }
        ASSERT_NEAR(track.readings.values[i][4], -1.3, 1e-12) << t;
    }
}
// A run recorded while other services are in force (a trial of several runs, the program's own) hands them
// back when it ends, whether it ran through or its recorder stopped it: the next run reports to them again.
TEST_F(SubAssemblyUse, ARecordedRunHandsBackTheServicesInForceBefore)
{
    struct Stopping : Track {
        bool RecordFrame() override { return Track::RecordFrame(), false; }
    };
    ASSERT_EQ(ReadCar(FourCorners()), 0) << Said();
    Track outer;
    SetRunServices(&outer);
    Track through;
    Stopping stopping;
    for (Track* inner : {static_cast<Track*>(&through), static_cast<Track*>(&stopping)}) {
        RunRecorded(*inner);
        EXPECT_FALSE(inner->times.empty());
        EXPECT_EQ(&CurrentRunServices(), &outer);
    }
    EXPECT_TRUE(outer.times.empty());
    SetRunServices(nullptr);
}

// A copy inside a copy stands where both placements put it: the rear axle at x = -1.3 m, its left corner
// 0.8 m to the left of the axle.
TEST_F(SubAssemblyUse, NestedCopyStandsWhereBothPlacementsPutIt)
{
    writeFile(dir / "axle.mlt", kAxle);
    std::string text = TwoAxles();
    text.insert(text.find("command modes"),
                "vector ey = vector(0, 1, 0);\nbody ground < (ey);\n"
                "sensor sideRL = bodyDisplacement(ground, O, ey, rear.left.wheel, rear.left.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const auto& [name, expected] : {std::pair{"yRL", -1.3}, std::pair{"sideRL", 0.8}}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        ASSERT_TRUE(sensor) << name;
        ASSERT_TRUE(store->FixModel()) << Said();
        sensor->Invalidate();
        double v = std::nan("");
        EXPECT_TRUE(sensor->Value(v));
        EXPECT_NEAR(v, expected, 1e-12) << name;
        store->ReleaseModel();
    }
}

// Deleting the front axle takes both its corners, whose points sat on the car's ground; the rear ones stay.
TEST_F(SubAssemblyUse, DeletedNestedCopy)
{
    writeFile(dir / "axle.mlt", kAxle);
    ASSERT_EQ(ReadCar(TwoAxles()), 0) << Said();
    ASSERT_TRUE(store->DeleteObject(store->FindByName("front")));
    EXPECT_EQ(store->FindByName("front.left.wheel"), nullptr);
    const auto f = Frequencies();
    ASSERT_EQ(f.size(), 2u) << Said();
    EXPECT_NEAR(f[0], Hz(30000, 50), 1e-9);
    EXPECT_NEAR(f[1], Hz(30000, 50), 1e-9);
    const std::string first = WrittenAndReadBack();
    EXPECT_EQ(first.find("assembly front"), std::string::npos) << first;
}

// Objects of the outer model that use a copy's own objects: a point fixed on the copy's wheel and a spring
// of 1000 N/m between the ground and that point, which stiffens the front left corner to 21000 N/m.
TEST_F(SubAssemblyUse, OuterObjectsOnACopysBody)
{
    std::string text = FourCorners();
    text.insert(text.find("command modes"),
                "point extra = point(1.2 [m], 0.8 [m], 0 [m]);\n"
                "point above = point(1.2 [m], 0.8 [m], 2 [m]);\n"
                "body ground < (above);\n"
                "force helper = spring(ground, above, FL.wheel, extra, 1000 [N/m], s0 = 2 [m]);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    // As the body's dialog fixes it.
    ASSERT_TRUE(Bodies().AddFixable(store->FindByName("FL.wheel"), store->FindByName("extra")->GetFixable()));
    const double expected[] = {Hz(21000, 50), Hz(20000, 40), Hz(30000, 50), Hz(30000, 40)};
    const std::string first = ModesKeptThroughWriting(expected);
    EXPECT_NE(first.find("body FL.wheel < (extra);"), std::string::npos) << first;
}

// The attachment as the writer gives it reads as typed; a dotted name still defines nothing.
TEST_F(SubAssemblyUse, AttachmentToACopysBodyByItsDottedName)
{
    const std::string point = "point extra = point(1.2 [m], 0.8 [m], 0 [m]);\n";
    ASSERT_EQ(ReadCar(FourCorners() + point + "body FL.wheel < (extra);\n"), 0) << Said();
    EXPECT_EQ(store->FindByName("extra")->GetFixable()->body, store->FindByName("FL.wheel"));
    for (const char* statement :
         {"scalar FL.k = 1 [N/m];\n", "body FL.wheel = body();\n", "body FL.wheel \"x\" < (extra);\n"}) {
        EXPECT_EQ(Reread(FourCorners() + point + statement), 24) << statement;
    }
}

// A value of the outer model given to one copy after it was read, as the parameter dialog does: the copy
// takes it and is written with it; a value of another dimension is refused and the copy keeps the old one.
TEST_F(SubAssemblyUse, ParameterGivenAfterTheCopyWasRead)
{
    ASSERT_EQ(ReadCar(FourCorners()), 0) << Said();
    auto* mass = store->FindByName("RL.mass");
    auto* fl = dynamic_cast<assembly*>(store->FindByName("RL"));
    ASSERT_TRUE(dmsPassport::BindAsParameter(mass, store->FindByName("mW"), fl, true)) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("RL.mass"), 40);
    EXPECT_FALSE(dmsPassport::BindAsParameter(store->FindByName("RL.k"), store->FindByName("mW"), fl, true));
    EXPECT_DOUBLE_EQ(ValueOf("RL.k"), 30000);
    ASSERT_TRUE(dmsPassport::ClearBinding(store->FindByName("FR.mass"), true)) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("FR.mass"), 50);
    const double expected[] = {Hz(20000, 50), Hz(20000, 50), Hz(30000, 40), Hz(30000, 40)};
    const std::string first = ModesKeptThroughWriting(expected);
    // The bindings in the order the corner defines its objects, as a reading binds them.
    EXPECT_NE(
        first.find("assembly RL = assembly(corner, nRL, #scalar k = kR, #scalar mass = mW, #body base = ground);"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("assembly FR = assembly(corner, nFR, #scalar k = kF, #body base = ground);"),
              std::string::npos)
        << first;
}

// A copy whose stiffness is another copy's (itself given by kF) falls back to its own when that copy is
// deleted: it runs as it reads back, not with the value of the deleted copy's partner.
TEST_F(SubAssemblyUse, DeletedCopyWhoseValueAnotherCopyTakes)
{
    std::string text = FourCorners();
    text.replace(text.find("#scalar k = kF, #body base = ground, #scalar mass = mW"), 14, "#scalar k = FL.k");
    text.erase(text.find("sensor zFL = FL.z;\n"), std::string("sensor zFL = FL.z;\n").size());
    ASSERT_EQ(ReadCar(text), 0) << Said();
    EXPECT_DOUBLE_EQ(ValueOf("FR.k"), 20000);
    ASSERT_TRUE(store->DeleteObject(store->FindByName("FL")));
    EXPECT_DOUBLE_EQ(ValueOf("FR.k"), 15000);
    const double expected[] = {Hz(15000, 40), Hz(30000, 50), Hz(30000, 40)};
    const std::string first = ModesKeptThroughWriting(expected);
    EXPECT_NE(first.find("assembly FR = assembly(corner, nFR, #scalar mass = mW, #body base = ground);"),
              std::string::npos)
        << first;
}

// The axle's stiffness given anew, then taken back, as the parameter dialog does: both corners of that
// axle follow it, as the model written then reads back.
TEST_F(SubAssemblyUse, NestedCopiesFollowTheirAxlesNewValue)
{
    writeFile(dir / "axle.mlt", kAxle);
    ASSERT_EQ(ReadCar(TwoAxles()), 0) << Said();
    auto* front = dynamic_cast<assembly*>(store->FindByName("front"));
    struct Case {
        const char* partner;  // null: the binding is taken back
        double k;
    };
    for (const Case& c : {Case{"kR", 30000}, Case{nullptr, 25000}}) {
        dmsPassport* kA = store->FindByName("front.kA");
        ASSERT_TRUE(c.partner ? dmsPassport::BindAsParameter(kA, store->FindByName(c.partner), front, true)
                              : dmsPassport::ClearBinding(kA, true))
            << Said();
        EXPECT_DOUBLE_EQ(ValueOf("front.left.k"), c.k);
        EXPECT_DOUBLE_EQ(ValueOf("front.right.k"), c.k);
        const double low = std::min(c.k, 30000.0), high = std::max(c.k, 30000.0);
        const double expected[] = {Hz(low, 50), Hz(low, 50), Hz(high, 50), Hz(high, 50)};
        ExpectFrequencies(expected, ::testing::PrintToString(c.k) + " ");
    }
}

// The other forms of a copy: mounted by a node of its own ("location", the corner's top on the car's node,
// so its wheel hangs 1 m lower), hidden and filtered, and the assembly2 class with its base node as a key.
// They read, run and write back as given.
TEST_F(SubAssemblyUse, CopiesInTheOtherFormsStandAndWriteAsGiven)
{
    std::string corner = kCorner;
    corner.replace(corner.find("body base < (top, origin, ez);"), 30,
                   "node mount = node(top, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (top, origin, ez, mount);");
    writeFile(dir / "corner.mlt", corner);
    std::string text = FourCorners();
    text.replace(text.find("assembly FL = assembly(corner, nFL,"), 35,
                 "assembly FL = assembly(corner, nFL, location = \"mount\", visible = hide:, filter = filterOn:,");
    text.replace(text.find("assembly FR = assembly(corner, nFR,"), 35,
                 "assembly FR = assembly2(corner, baseNode = nFR,");
    text.insert(text.find("command modes"), "vector up = vector(0, 0, 1);\nbody ground < (up);\n"
                                            "sensor hFL = bodyDisplacement(ground, O, up, FL.wheel, FL.centre);\n"
                                            "sensor xFR = bodyDisplacement(ground, O, ex, FR.wheel, FR.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    const std::string first = Written();
    EXPECT_NE(
        first.find("assembly FL = assembly(corner, nFL, filter = filterOn:, location = \"mount\", visible = hide:, "
                   "#scalar k = kF, #body base = ground);"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("assembly FR = assembly2(corner, baseNode = nFR, #scalar k = kF"), std::string::npos) << first;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(store->FixModel()) << Said();
        for (const auto& [name, expected] : {std::pair{"hFL", -1.0}, std::pair{"xFR", 1.2}}) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            ASSERT_TRUE(sensor) << name;
            sensor->Invalidate();
            double v = std::nan("");
            EXPECT_TRUE(sensor->Value(v));
            EXPECT_NEAR(v, expected, 1e-12) << name << " " << pass;
        }
        store->ReleaseModel();
        EXPECT_EQ(Frequencies().size(), 4u) << Said();
        if (pass == 0)
            ASSERT_EQ(Reread(first), 0) << Said();
    }
    EXPECT_EQ(Written(), first);
}
// Deleting the value the front axle passes on to its corners: the axle and both corners fall back to the
// axle's own stiffness, none keeps the deleted value, and the model runs as its text reads back.
TEST_F(SubAssemblyUse, DeletedValueThatAnAxlePassesOn)
{
    writeFile(dir / "axle.mlt", kAxle);
    ASSERT_EQ(ReadCar(TwoAxles()), 0) << Said();
    ASSERT_TRUE(store->DeleteObject(store->FindByName("kF")));
    EXPECT_DOUBLE_EQ(ValueOf("front.kA"), 25000);
    EXPECT_DOUBLE_EQ(ValueOf("front.left.k"), 25000);
    EXPECT_DOUBLE_EQ(ValueOf("front.right.k"), 25000);
    const double expected[] = {Hz(25000, 50), Hz(25000, 50), Hz(30000, 50), Hz(30000, 50)};
    ExpectFrequencies(expected);
    const std::string first = Written();
    EXPECT_NE(first.find("assembly front = assembly(axle, nF, #body base = ground);"), std::string::npos) << first;
    ASSERT_EQ(Reread(first), 0) << Said();
    ExpectFrequencies(expected);
}
// A copy of an included file renamed, with a point of the main text fixed on its wheel: the included file
// takes the new name, the main text the fixing, and both read back and write again the same.
TEST_F(SubAssemblyUse, RenamedCopyOfAnIncludedFile)
{
    vdShell_0E frame;
    setQuestionHook([](const UserQuestion&) { return kAnswerYes; });
    writeFile(dir / "rear.mlr",
              "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);\r\n"
              "assembly RR = assembly(corner, nRR, #scalar k = kR, #body base = ground, #scalar mass = mW);\r\n");
    std::string text = FourCorners();
    const auto from = text.find("assembly RL");
    text.replace(from, text.find("sensor zFL") - from, "inline project \"" + (dir / "rear.mlr").string() + "\";\n");
    text.insert(text.find("command modes"),
                "point extra = point(-1.3 [m], 0.8 [m], 0 [m]);\nbody RL.wheel < (extra);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    ASSERT_TRUE(store->FindByName("RL")->Rename("RearLeft")) << Said();
    std::ostringstream out;
    ASSERT_TRUE(modeltext::WriteRootModelText(out, true)) << Said();
    const std::string first = out.str();
    const std::string included = mekvora::test::readFile(dir / "rear.mlr");
    EXPECT_NE(first.find("\nbody RearLeft.wheel < (extra);"), std::string::npos) << first;
    EXPECT_EQ(included.find("assembly RL"), std::string::npos) << included;
    EXPECT_NE(included.find("assembly RearLeft = assembly(corner, nRL, #scalar k = kR, #body base = ground);"),
              std::string::npos)
        << included;
    ASSERT_EQ(Reread(first), 0) << Said();
    EXPECT_EQ(store->FindByName("extra")->GetFixable()->body, store->FindByName("RearLeft.wheel"));
    std::ostringstream again;
    ASSERT_TRUE(modeltext::WriteRootModelText(again, true)) << Said();
    EXPECT_EQ(again.str(), first);
    EXPECT_EQ(mekvora::test::readFile(dir / "rear.mlr"), included);
    EXPECT_EQ(Frequencies().size(), 4u) << Said();
    setQuestionHook(nullptr);
}
// A binding that names what the corner does not define: read with the model, the message names it and
// the reading stops there (code 50, nothing more said); after the copies were pointed at a file that
// lacks a bound parameter, the copy that binds it says so.
TEST_F(SubAssemblyUse, BindingOfAParameterTheFileDoesNotDefine)
{
    std::string text = FourCorners();
    text.replace(text.find("#scalar mass = mW"), 17, "#scalar mas = mW");
    EXPECT_EQ(ReadCar(text), 50);
    const std::string told = Said();
    EXPECT_NE(told.find("E: Некорректное имя параметра агрегата: mas"), std::string::npos) << told;
    EXPECT_EQ(told.find("\n", told.find("mas")), told.size() - 1) << told;
    EXPECT_EQ(told.find("assembly FR"), std::string::npos) << told;

    said.clear();
    std::string own = std::string(kGround) +
                      "string corner = \"corner.mlt\";\n"
                      "assembly FL = assembly(corner, nFL, #scalar k = kF);\n"
                      "assembly FR = assembly(corner, nFR, #scalar k = kF, #scalar mass = mW);\n";
    ASSERT_EQ(Reread(own), 0) << Said();
    std::string renamed = kCorner;
    for (const std::string mass : {"mass \"", "cm, mass,", "k, mass,"})
        renamed.replace(renamed.find(mass), mass.size(), std::string(mass).replace(mass.find("mass"), 4, "heft"));
    writeFile(dir / "corner2.mlt", renamed);
    auto* corner = dynamic_cast<dmsStringDef*>(store->FindByName("corner"));
    ASSERT_TRUE(corner && corner->SetText("corner2.mlt"));
    EXPECT_FALSE(store->VerifyChangedObject(corner, true));
    EXPECT_NE(Said().find("E: Для assembly FR попытка переопределения параметров, которые отсутствуют в файле"),
              std::string::npos)
        << Said();
}
// The outer model's values edited after the copies were read, as a dialog does: the front stiffness and
// the front axle's place. The front copies take the new stiffness, the front left one moves with its node,
// and the model written then reads back the same.
TEST_F(SubAssemblyUse, EditedOuterValuesReachTheCopies)
{
    std::string text = FourCorners();
    text.replace(text.find("point pFL = point(1.2 [m],"), 26, "scalar xF = 1.2 [m];\npoint pFL = point(xF,");
    text.insert(text.find("command modes"), "sensor xFL = bodyDisplacement(ground, O, ex, FL.wheel, FL.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const auto& [name, value] : {std::pair{"kF", 25000.0}, std::pair{"xF", 1.5}}) {
        auto* scalar = dynamic_cast<dmsScalar*>(store->FindByName(name));
        ASSERT_TRUE(scalar) << name;
        scalar->SetValue(value);
        EXPECT_TRUE(store->VerifyChangedObject(scalar, true)) << name << Said();
    }
    const double expected[] = {Hz(25000, 50), Hz(30000, 50), Hz(25000, 40), Hz(30000, 40)};
    for (int pass = 0; pass < 2; ++pass) {
        ExpectFrequencies(expected);
        ASSERT_TRUE(store->FixModel()) << Said();
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName("xFL"));
        ASSERT_TRUE(sensor);
        sensor->Invalidate();
        double x = std::nan("");
        EXPECT_TRUE(sensor->Value(x));
        EXPECT_NEAR(x, 1.5, 1e-12) << pass;
        store->ReleaseModel();
        if (pass == 0)
            WrittenAndReadBack();
    }
}
// A copy hung from another copy's wheel (its base bound to FL.wheel): the two masses in a chain, ground -
// k1 - m1 - k2 - m2, have w^2 the eigenvalues of M^-1 K with M = diag(m1, m2), K = [[k1 + k2, -k2], [-k2, k2]];
// the other corners keep theirs. The binding to an object of another copy is written and read back.
TEST_F(SubAssemblyUse, CopyHungFromAnotherCopysWheel)
{
    std::string text = FourCorners();
    text.insert(text.find("sensor zFL"),
                "assembly T = assembly(corner, nFL, #scalar k = kR, #body base = FL.wheel);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    const double k1 = 20000, k2 = 30000, m1 = 50, m2 = 50;
    const double a = (k1 + k2) / m1 + k2 / m2, det = (k1 * k2) / (m1 * m2);
    const double w1 = std::sqrt((a - std::sqrt(a * a - 4 * det)) / 2),
                 w2 = std::sqrt((a + std::sqrt(a * a - 4 * det)) / 2);
    std::vector<double> expected{w1 / (2 * std::numbers::pi), w2 / (2 * std::numbers::pi), Hz(20000, 40), Hz(30000, 50),
                                 Hz(30000, 40)};
    std::sort(expected.begin(), expected.end());
    for (int pass = 0; pass < 2; ++pass) {
        ExpectFrequencies(expected, std::to_string(pass) + " ");
        if (pass == 0) {
            const std::string first = WrittenAndReadBack();
            EXPECT_NE(first.find("assembly T = assembly(corner, nFL, #scalar k = kR, #body base = FL.wheel);"),
                      std::string::npos)
                << first;
        }
    }
}
// Deleting the copy another copy hangs from: the hung copy's points leave the deleted wheel, its base stands
// for itself again, and the model fixes (its other corners run on) and is written as it reads back.
TEST_F(SubAssemblyUse, DeletedCopyThatAnotherHangsFrom)
{
    std::string text = FourCorners();
    text.insert(text.find("sensor zFL"),
                "assembly T = assembly(corner, nFL, #scalar k = kR, #body base = FL.wheel);\n");
    text.erase(text.find("sensor zFL = FL.z;\n"), std::string("sensor zFL = FL.z;\n").size());
    ASSERT_EQ(ReadCar(text), 0) << Said();
    ASSERT_TRUE(store->DeleteObject(store->FindByName("FL")));
    EXPECT_EQ(store->FindByName("FL.wheel"), nullptr);
    EXPECT_EQ(store->FindByName("T.base")->GetResolvedTarget(), store->FindByName("T.base"));
    const std::string first = Written();
    EXPECT_NE(first.find("assembly T = assembly(corner, nFL, #scalar k = kR);"), std::string::npos) << first;
    // Its base given no more, the text puts the hung corner's points on that base: so does the model before
    // it is saved, and the modes come out the same (none, with that base a free body without mass). Fixing
    // goes over every object and its body: none may be gone.
    std::vector<double> before;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : {"T.top", "T.origin", "T.ez"})
            EXPECT_EQ(FixedOn(*store, name), "T.base") << name << " " << pass;
        EXPECT_EQ(FixedOn(*store, "T.centre"), "T.wheel") << pass;
        const auto f = Frequencies();
        if (pass == 0) {
            before = f;
            ExpectReadsBackAs(first);
        }
        EXPECT_EQ(f, before);
    }
}
// The rear left corner's base given anew, as the parameter dialog does: first the front left wheel, so the
// rear left corner hangs from it (a chain ground - kF - 50 kg - kR - 50 kg), then no body at all, so it
// stands on its own base again, then the ground once more. Its points follow the body it is bound to now,
// as the text written then reads back; points of the car fixed on the ground, by its text or by hand, stay.
TEST_F(SubAssemblyUse, CopysBodyParameterBoundAnew)
{
    std::string text = FourCorners();
    text.insert(text.find("command modes"), "point extra = point(-1.3 [m], 0.8 [m], 2 [m]);\n"
                                            "vector up = vector(0, 0, 1);\nbody ground < (extra, up);\n"
                                            "sensor hRL = bodyDisplacement(ground, O, up, RL.wheel, RL.centre);\n"
                                            "sensor zRL = RL.z;\nsensor gap = distance(RL.top, RL.centre);\n"
                                            "point hand = point(-1.3 [m], 0.8 [m], 3 [m]);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    // As the body's dialog fixes it.
    ASSERT_TRUE(Bodies().AddFixable(store->FindByName("ground"), store->FindByName("hand")->GetFixable()));
    const auto [low, high] = ChainHz(20000, 50, 30000, 50);
    std::vector<double> hung{low, high, Hz(20000, 40), Hz(30000, 40)};
    std::sort(hung.begin(), hung.end());
    struct Case {
        const char* partner;  // null: the binding is taken back
        const char* body;     // where the corner's points stand then
        const char* written;
    };
    for (const Case& c : {Case{"FL.wheel", "FL.wheel",
                               "assembly RL = assembly(corner, nRL, #scalar k = kR, "
                               "#body base = FL.wheel);"},
                          Case{nullptr, "RL.base", "assembly RL = assembly(corner, nRL, #scalar k = kR);"},
                          Case{"ground", "ground",
                               "assembly RL = assembly(corner, nRL, #scalar k = kR, "
                               "#body base = ground);"}}) {
        SCOPED_TRACE(c.partner ? c.partner : "none");
        dmsPassport* base = store->FindByName("RL.base");
        auto* rl = dynamic_cast<assembly*>(store->FindByName("RL"));
        ASSERT_TRUE(c.partner ? dmsPassport::BindAsParameter(base, store->FindByName(c.partner), rl, true)
                              : dmsPassport::ClearBinding(base, true))
            << Said();
        const std::string first = Written();
        EXPECT_NE(first.find(c.written), std::string::npos) << first;
        std::vector<double> before;
        std::vector<std::vector<double>> run;  // at every frame, hRL, zRL and gap
        for (int pass = 0; pass < 2; ++pass) {
            for (const char* name : {"RL.top", "RL.origin", "RL.ez"})
                EXPECT_EQ(FixedOn(*store, name), c.body) << name << " " << pass;
            EXPECT_EQ(FixedOn(*store, "extra"), "ground") << pass;
            EXPECT_EQ(FixedOn(*store, "hand"), "ground") << pass;
            EXPECT_EQ(FixedOn(*store, "RL.centre"), "RL.wheel") << pass;
            const auto f = Frequencies();
            if (pass == 0)
                before = f;
            else
                EXPECT_EQ(f, before);
            if (c.partner && std::string(c.partner) == "FL.wheel") {
                ExpectModes(f, hung, std::to_string(pass) + " ");
            } else if (c.partner) {
                const double expected[] = {Hz(20000, 50), Hz(20000, 40), Hz(30000, 50), Hz(30000, 40)};
                ExpectModes(f, expected, std::to_string(pass) + " ");
            }
            // The wheel's height, its way along its base and its spring's length through a run, as the text
            // read back runs it.
            Track track;
            track.Watch(*store, {"hRL", "zRL", "gap"});
            // On its own massless base the corner does not run, before saving or after.
            EXPECT_EQ(RunRecorded(track), c.partner != nullptr) << Said();
            if (pass == 0) {
                run = track.readings.values;
            } else {
                ASSERT_EQ(track.readings.values.size(), run.size());
                for (std::size_t i = 0; i < run.size(); ++i)
                    for (int j = 0; j < 3; ++j)
                        ASSERT_NEAR(track.readings.values[i][j], run[i][j], 1e-12) << i << " " << j;
            }
            if (pass == 0)
                ExpectReadsBackAs(first);
        }
    }
}

// A copy whose base is given another copy's base by name (T's given FR's, which stands for the ground) is written
// so, and read back it follows that base as it did before: FR's base given the front left wheel anew takes T's
// points along with FR's, and T is still written as given FR's base.
TEST_F(SubAssemblyUse, CopyGivenAnotherCopysBaseIsWrittenSoAndReadBackFollowsIt)
{
    std::string text = FourCorners();
    const std::string copy = "assembly T = assembly(corner, nRL, #scalar k = kR, #body base = FR.base);\n";
    text.insert(text.find("sensor zFL"), copy);
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1)
            ASSERT_EQ(Reread(text), 0) << Said();
        for (const char* name : {"T.top", "FR.top"})
            EXPECT_EQ(FixedOn(*store, name), "ground") << name;
        const std::string written = Written();
        if (pass == 0) {
            EXPECT_NE(written.find(copy), std::string::npos) << written;
            text = written;
            continue;
        }
        EXPECT_EQ(written, text);
        auto* fr = dynamic_cast<assembly*>(store->FindByName("FR"));
        ASSERT_TRUE(dmsPassport::BindAsParameter(store->FindByName("FR.base"), store->FindByName("FL.wheel"), fr, true))
            << Said();
        for (const char* name : {"T.top", "T.origin", "T.ez", "FR.top"})
            EXPECT_EQ(FixedOn(*store, name), "FL.wheel") << name;
        const std::string again = Written();
        EXPECT_NE(again.find(copy), std::string::npos) << again;
        EXPECT_NE(again.find("#body base = FL.wheel);\n"), std::string::npos) << again;
        ExpectReadsBackAs(again);
        EXPECT_EQ(FixedOn(*store, "T.top"), "FL.wheel");
    }
}

// The rear axle's base given the front left wheel: the axle and both its corners hang from that wheel, as
// the text written then reads back. The rear corners move together in one mode, as one mass of 100 kg on
// 60000 N/m hung from the front left wheel (a chain), and against each other in the other, sqrt(k / m);
// the front right corner keeps its own. Given no body then, they stand on the axle's own base.
TEST_F(SubAssemblyUse, AxlesBodyParameterBoundAnewTakesItsCorners)
{
    writeFile(dir / "axle.mlt", kAxle);
    ASSERT_EQ(ReadCar(TwoAxles()), 0) << Said();
    auto* rear = dynamic_cast<assembly*>(store->FindByName("rear"));
    ASSERT_TRUE(
        dmsPassport::BindAsParameter(store->FindByName("rear.base"), store->FindByName("front.left.wheel"), rear, true))
        << Said();
    const auto [low, high] = ChainHz(20000, 50, 60000, 100);
    std::vector<double> expected{low, high, Hz(30000, 50), Hz(20000, 50)};
    std::sort(expected.begin(), expected.end());
    const std::string first = Written();
    EXPECT_NE(first.find("assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = front.left.wheel);"),
              std::string::npos)
        << first;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : {"rear.pL", "rear.left.top", "rear.right.origin"})
            EXPECT_EQ(FixedOn(*store, name), "front.left.wheel") << name << " " << pass;
        ExpectFrequencies(expected, std::to_string(pass) + " ");
        if (pass == 0)
            ExpectReadsBackAs(first);
    }
    // Given no body, the axle and its corners stand on the axle's own base, as the text reads back.
    ASSERT_TRUE(dmsPassport::ClearBinding(store->FindByName("rear.base"), true)) << Said();
    const std::string second = Written();
    EXPECT_NE(second.find("assembly rear = assembly(axle, nR, #scalar kA = kR);"), std::string::npos) << second;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : {"rear.pL", "rear.left.top", "rear.right.origin"})
            EXPECT_EQ(FixedOn(*store, name), "rear.base") << name << " " << pass;
        if (pass == 0)
            ASSERT_EQ(Reread(second), 0) << Said();
    }
}

// A value of the car and the stiffness and the wheel of another copy, all defined after the rear left copy,
// given to it as its stiffness and its base: its statement, read before them, could not name them, so each binding is
// refused with (35,8) and the copy keeps what it had. The model is written as it reads back, with the same modes and
// the same run, frame by frame.
TEST_F(SubAssemblyUse, PartnerDefinedAfterTheCopyIsRefused)
{
    std::string text = FourCorners();
    text.insert(text.find("command modes"),
                "scalar kLate = 1000 [N/m];\nsensor zRL = RL.z;\nsensor gap = distance(RL.top, "
                "RL.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    auto* rl = dynamic_cast<assembly*>(store->FindByName("RL"));
    struct Case {
        const char* parameter;
        const char* partner;
    };
    for (const Case& c : {Case{"RL.k", "kLate"}, Case{"RL.k", "RR.k"}, Case{"RL.base", "RR.wheel"}}) {
        said.clear();
        dmsPassport* partner = store->FindByName(c.partner);
        ASSERT_TRUE(partner) << c.partner;
        EXPECT_FALSE(dmsPassport::BindAsParameter(store->FindByName(c.parameter), partner, rl, true)) << c.partner;
        EXPECT_NE(Said().find("E: Переопределение параметра объектом, который введен позже параметра"),
                  std::string::npos)
            << c.partner << " " << Said();
    }
    EXPECT_DOUBLE_EQ(ValueOf("RL.k"), 30000);
    for (const char* name : {"RL.top", "RL.origin", "RL.ez"})
        EXPECT_EQ(FixedOn(*store, name), "ground") << name;
    Track before;
    for (const char* name : {"zRL", "gap"})
        before.readings.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecorded(before)) << Said();
    const double expected[] = {Hz(20000, 50), Hz(20000, 40), Hz(30000, 50), Hz(30000, 40)};
    const std::string first = ModesKeptThroughWriting(expected);
    EXPECT_NE(first.find("assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);"),
              std::string::npos)
        << first;
    for (const char* name : {"RL.top", "RL.origin", "RL.ez"})
        EXPECT_EQ(FixedOn(*store, name), "ground") << name;
    Track after;
    for (const char* name : {"zRL", "gap"})
        after.readings.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecorded(after)) << Said();
    ASSERT_EQ(after.readings.values.size(), before.readings.values.size());
    ASSERT_FALSE(before.readings.values.empty());
    for (std::size_t i = 0; i < before.readings.values.size(); ++i)
        for (int j = 0; j < 2; ++j)
            ASSERT_EQ(after.readings.values[i][j], before.readings.values[i][j]) << i << " " << j;
}

// A corner whose spring hangs from its base and whose side stop stands on a second body parameter, "stop",
// both given the ground; the base given the front left wheel anew, as the parameter dialog does: the points
// fixed on the base follow the wheel, the stop's point stays on the ground, as the text written then reads
// back and runs.
TEST_F(SubAssemblyUse, CopyWithTwoBodyParametersOnOneBodyMovesOnlyTheOneGivenAnew)
{
    std::string corner = kCorner;
    corner.replace(corner.find("set parameters = (k, mass, base);"), 33,
                   "body stop = body();\npoint side = point(0 [m], 0.5 [m], 0 [m]);\nbody stop < (side);\n"
                   "set parameters = (k, mass, base, stop);");
    writeFile(dir / "corner2.mlt", corner);
    std::string text = FourCorners();
    text.replace(text.find("assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);"), 73,
                 "string corner2 = \"corner2.mlt\";\n"
                 "assembly RL = assembly(corner2, nRL, #scalar k = kR, #body base = ground, #body stop = ground);");
    text.insert(text.find("command modes"),
                "sensor zRL = RL.z;\nsensor gap = distance(RL.top, RL.centre);\nsensor reach = distance(RL.side, "
                "RL.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"RL.top", "RL.origin", "RL.ez", "RL.side"})
        EXPECT_EQ(FixedOn(*store, name), "ground") << name;
    auto* rl = dynamic_cast<assembly*>(store->FindByName("RL"));
    ASSERT_TRUE(dmsPassport::BindAsParameter(store->FindByName("RL.base"), store->FindByName("FL.wheel"), rl, true))
        << Said();
    const std::string first = Written();
    EXPECT_NE(first.find("assembly RL = assembly(corner2, nRL, #scalar k = kR, #body base = FL.wheel, "
                         "#body stop = ground);"),
              std::string::npos)
        << first;
    const auto [low, high] = ChainHz(20000, 50, 30000, 50);
    std::vector<double> expected{low, high, Hz(20000, 40), Hz(30000, 40)};
    std::sort(expected.begin(), expected.end());
    std::vector<std::vector<double>> run;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char* name : {"RL.top", "RL.origin", "RL.ez"})
            EXPECT_EQ(FixedOn(*store, name), "FL.wheel") << name;
        EXPECT_EQ(FixedOn(*store, "RL.side"), "ground");
        ExpectFrequencies(expected);
        Track track;
        track.Watch(*store, {"zRL", "gap", "reach"});
        ASSERT_TRUE(RunRecorded(track)) << Said();
        ASSERT_NO_FATAL_FAILURE(KeepOrMatchRun(track.readings.values, run, pass, first));
    }
}

// An axle with a second body parameter, "stop", on which its right corner stands, while the left corner
// stands on its base; the car gives both the ground, on both axles. The axle's base given the front left wheel anew, as
// the parameter dialog does: the axle's points and its left corner hang from that wheel (a chain ground -
// kF - 50 kg - kR - 50 kg), the right corner and the stop's point stay on the ground, as the text written
// then reads back and runs, frame by frame.
TEST_F(SubAssemblyUse, NestedCopyWithTwoBodyParametersOnOneBodyMovesOnlyTheCornerOfTheOneGivenAnew)
{
    const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    };
    std::string axle = kAxle;
    replace(axle, "assembly right = assembly(corner, nR, #scalar k = kA, #body base = base);",
            "body stop = body();\npoint side = point(0 [m], -0.3 [m], 0 [m]);\nbody stop < (side);\n"
            "assembly right = assembly(corner, nR, #scalar k = kA, #body base = stop);");
    replace(axle, "set parameters = (kA, base);", "set parameters = (kA, base, stop);");
    writeFile(dir / "axle.mlt", axle);
    std::string text = TwoAxles();
    for (const char* axleName : {"front", "rear"}) {
        const std::string place = axleName == std::string("front") ? "nF, #scalar kA = kF" : "nR, #scalar kA = kR";
        replace(text, std::string("assembly ") + axleName + " = assembly(axle, " + place + ", #body base = ground);",
                std::string("assembly ") + axleName + " = assembly(axle, " + place +
                    ", #body base = ground, #body stop = ground);");
    }
    text.insert(text.find("command modes"),
                "sensor zRL = rear.left.z;\nsensor gap = distance(rear.left.top, rear.left.centre);\n"
                "sensor reach = distance(rear.side, rear.right.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"rear.pL", "rear.left.top", "rear.right.top", "rear.side"})
        ASSERT_EQ(FixedOn(*store, name), "ground") << name;
    auto* rear = dynamic_cast<assembly*>(store->FindByName("rear"));
    ASSERT_TRUE(
        dmsPassport::BindAsParameter(store->FindByName("rear.base"), store->FindByName("front.left.wheel"), rear, true))
        << Said();
    const std::string first = Written();
    EXPECT_NE(first.find("assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = front.left.wheel, "
                         "#body stop = ground);"),
              std::string::npos)
        << first;
    const auto [low, high] = ChainHz(20000, 50, 30000, 50);
    std::vector<double> expected{low, high, Hz(20000, 50), Hz(30000, 50)};
    std::sort(expected.begin(), expected.end());
    std::vector<std::vector<double>> run;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char* name : {"rear.pL", "rear.nR", "rear.left.top", "rear.left.origin", "rear.left.ez"})
            EXPECT_EQ(FixedOn(*store, name), "front.left.wheel") << name;
        for (const char* name : {"rear.side", "rear.right.top", "rear.right.origin", "rear.right.ez"})
            EXPECT_EQ(FixedOn(*store, name), "ground") << name;
        ExpectFrequencies(expected);
        Track track;
        track.Watch(*store, {"zRL", "gap", "reach"});
        ASSERT_TRUE(RunRecorded(track)) << Said();
        ASSERT_NO_FATAL_FAILURE(KeepOrMatchRun(track.readings.values, run, pass, first));
    }
}

// The rear left corner, whose base carries 20 kg of its own, given a plain body of the car, "frame", that
// holds a point of the car too; the frame deleted. Its binding ends, so the corner's base stands for
// itself again, and the text written then fixes the corner's points and its base's mass on that base: so
// does the model before it is saved, while the car's point is left free. The corner falls freely, its
// wheel with it, z(t) = -g t^2 / 2, spring and slide at rest, in memory as in the text read back.
TEST_F(SubAssemblyUse, DeletedOuterBodyThatACopysBodyParameterStandsFor)
{
    std::string corner = kCorner;
    const std::string massOfWheel = "MIP m = massNode(cm, mass, inertia);\n";
    corner.insert(corner.find(massOfWheel) + massOfWheel.size(),
                  "node bc = node(origin, 0 [rad], 0 [rad], 0 [rad]);\nMIP mb = massNode(bc, 20 [kg], inertia);\n"
                  "body base < (bc, mb);\n");
    writeFile(dir / "corner3.mlt", corner);
    std::string text = FourCorners();
    const std::string rl = "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);";
    text.replace(text.find(rl), rl.size(),
                 "body frame = body();\npoint pin = point(0 [m], 0 [m], 2 [m]);\nbody frame < (pin);\n"
                 "string corner3 = \"corner3.mlt\";\n"
                 "assembly RL = assembly(corner3, nRL, #scalar k = kR, #body base = frame);");
    text.insert(text.find("command modes"), "vector up = vector(0, 0, 1);\n"
                                            "sensor hRL = bodyDisplacement(ground, O, up, RL.wheel, RL.centre);\n"
                                            "sensor zRL = RL.z;\nsensor gap = distance(RL.top, RL.centre);\n");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"RL.top", "RL.origin", "RL.ez", "RL.bc", "RL.mb", "pin"})
        ASSERT_EQ(FixedOn(*store, name), "frame") << name;
    ASSERT_TRUE(store->DeleteObject(store->FindByName("frame"))) << Said();
    const std::string first = Written();
    EXPECT_NE(first.find("assembly RL = assembly(corner3, nRL, #scalar k = kR);"), std::string::npos) << first;
    std::vector<std::vector<double>> run;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(store->FindByName("frame"), nullptr);
        for (const char* name : {"RL.top", "RL.origin", "RL.ez", "RL.bc", "RL.mb"})
            EXPECT_EQ(FixedOn(*store, name), "RL.base") << name;
        EXPECT_EQ(FixedOn(*store, "RL.centre"), "RL.wheel");
        EXPECT_EQ(FixedOn(*store, "pin"), "");
        Track track;
        track.Watch(*store, {"hRL", "zRL", "gap"});
        ASSERT_TRUE(RunRecorded(track)) << Said();
        ASSERT_GT(track.times.size(), 100u);
        for (std::size_t i = 0; i < track.times.size(); ++i) {
            const double t = track.times[i];
            ASSERT_NEAR(track.readings.values[i][0], -9.80665 * t * t / 2, 1e-9) << t;
            ASSERT_NEAR(track.readings.values[i][1], 0, 1e-9) << t;
            ASSERT_NEAR(track.readings.values[i][2], 1, 1e-9) << t;
        }
        ASSERT_NO_FATAL_FAILURE(KeepOrMatchRun(track.readings.values, run, pass, first));
    }
}

// The rear axle given a plain body of the car, "frame", which is then deleted: the axle's base stands for
// itself again and its corners' bases, given it by the axle's text, stand for it, with the points of the
// axle and of both corners on it, as the text written then reads back.
TEST_F(SubAssemblyUse, DeletedOuterBodyThatAnAxlesBaseStandsFor)
{
    writeFile(dir / "axle.mlt", kAxle);
    std::string text = TwoAxles();
    const std::string rear = "assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = ground);";
    text.replace(text.find(rear), rear.size(),
                 "body frame = body();\nassembly rear = assembly(axle, nR, #scalar kA = kR, #body base = frame);");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"rear.pL", "rear.left.top", "rear.right.origin"})
        ASSERT_EQ(FixedOn(*store, name), "frame") << name;
    ASSERT_TRUE(store->DeleteObject(store->FindByName("frame"))) << Said();
    const std::string first = Written();
    EXPECT_NE(first.find("assembly rear = assembly(axle, nR, #scalar kA = kR);"), std::string::npos) << first;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char* name : {"rear.pL", "rear.nR", "rear.left.top", "rear.left.ez", "rear.right.origin"})
            EXPECT_EQ(FixedOn(*store, name), "rear.base") << name;
        for (const char* name : {"rear.left.base", "rear.right.base"})
            EXPECT_EQ(store->FindByName(name)->GetResolvedTarget(), store->FindByName("rear.base")) << name;
        EXPECT_EQ(FixedOn(*store, "front.left.top"), "ground");
        if (pass == 0)
            ExpectReadsBackAs(first);
    }
}

// The rear axle hung from the front left corner's wheel, and that corner deleted: the axle's base stands
// for itself again and its corners' bases, given it by the axle's text, stand for it, with the points of
// the axle and of both corners on it, as the text written then reads back.
TEST_F(SubAssemblyUse, DeletedCopyThatAnAxleHangsFrom)
{
    writeFile(dir / "axle.mlt", kAxle);
    std::string text = TwoAxles();
    const std::string rear = "assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = ground);";
    text.replace(
        text.find(rear), rear.size(),
        "string corner = \"corner.mlt\";\nassembly FL = assembly(corner, nFL, #scalar k = kF, #body base = ground);\n"
        "assembly rear = assembly(axle, nR, #scalar kA = kR, #body base = FL.wheel);");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"rear.pL", "rear.left.top", "rear.right.origin"})
        ASSERT_EQ(FixedOn(*store, name), "FL.wheel") << name;
    ASSERT_TRUE(store->DeleteObject(store->FindByName("FL"))) << Said();
    const std::string first = Written();
    EXPECT_NE(first.find("assembly rear = assembly(axle, nR, #scalar kA = kR);"), std::string::npos) << first;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char* name : {"rear.pL", "rear.nR", "rear.left.top", "rear.left.ez", "rear.right.origin"})
            EXPECT_EQ(FixedOn(*store, name), "rear.base") << name;
        for (const char* name : {"rear.left.base", "rear.right.base"})
            EXPECT_EQ(store->FindByName(name)->GetResolvedTarget(), store->FindByName("rear.base")) << name;
        if (pass == 0)
            ExpectReadsBackAs(first);
    }
}
// A corner given another corner's base by name (RR hung from RL.base), that base given a plain body of the car or a
// third corner's wheel, which is then deleted: RL's base stands for itself again, and RR follows it there with
// its points, as the text written then reads back.
struct GivenBaseCase {
    const char* name;
    const char* given;    // RL's base
    const char* deleted;  // what goes
    const char* added;    // text put before RL
};

class CopyGivenAnotherCopysBase : public SubAssemblyUse, public ::testing::WithParamInterface<GivenBaseCase> {};

TEST_P(CopyGivenAnotherCopysBase, FollowsItWhenWhatThatStoodForIsDeleted)
{
    const GivenBaseCase& c = GetParam();
    std::string text = FourCorners();
    const std::string rl = "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = ground);";
    text.replace(text.find(rl), rl.size(),
                 std::string(c.added) + "assembly RL = assembly(corner, nRL, #scalar k = kR, #body base = " + c.given +
                     ");");
    if (std::string(c.deleted) == "FL")
        text.erase(text.find("sensor zFL = FL.z;\n"), std::string("sensor zFL = FL.z;\n").size());
    const std::string rr =
        "assembly RR = assembly(corner, nRR, #scalar k = kR, #body base = ground, #scalar mass = mW);";
    text.replace(text.find(rr), rr.size(),
                 "assembly RR = assembly(corner, nRR, #scalar k = kR, #body base = RL.base, #scalar mass = mW);");
    ASSERT_EQ(ReadCar(text), 0) << Said();
    for (const char* name : {"RL.top", "RR.top", "RR.origin"})
        ASSERT_EQ(FixedOn(*store, name), c.given) << name;
    ASSERT_TRUE(store->DeleteObject(store->FindByName(c.deleted))) << Said();
    const std::string first = Written();
    for (const char* name : {"RL.top", "RR.top", "RR.origin"})
        EXPECT_EQ(FixedOn(*store, name), "RL.base") << name;
    EXPECT_EQ(store->FindByName("RR.base")->GetResolvedTarget(), store->FindByName("RL.base"));
    ExpectReadsBackAs(first);
    for (const char* name : {"RL.top", "RR.top", "RR.origin"})
        EXPECT_EQ(FixedOn(*store, name), "RL.base") << name << " read back";
}

INSTANTIATE_TEST_SUITE_P(SubAssemblyUse, CopyGivenAnotherCopysBase,
                         ::testing::Values(GivenBaseCase{"PlainBody", "frame", "frame", "body frame = body();\n"},
                                           GivenBaseCase{"CopysWheel", "FL.wheel", "FL", ""}),
                         [](const ::testing::TestParamInfo<GivenBaseCase>& info) { return info.param.name; });
}  // namespace

namespace {

// A name taken already: the name table says so (4,5), and the statement then fails where the reader stopped,
// in the file the name stands in. A constructor followed by "(" enters its name before its keys and fails as a
// name that cannot be entered (0,10) at the token after its parameters; one read to its close fails as a
// declaration that made nothing (0,18) after the ";". Nothing else is said of the file; a sub-model's failure
// fails the statement that uses it. Columns are counted by hand from the texts.
TEST_F(SubAssemblyUse, ANameUsedTwiceIsNamedAndTheStatementFailsWhereItStopped)
{
    const std::string taken = "E: Повторное использование имени < a >";
    const auto at = [this](const char* file, const char* message, int line, int column) {
        return std::string(message) + " (" + (dir / file).string() + " : строка - " + std::to_string(line) +
               ", колонка - " + std::to_string(column) + ")";
    };
    const struct {
        const char* name;
        const char* model;
        const char* sub;  // the sub-model's text, when the model uses one
        std::string failed;
    } cases[] = {
        {"two bodies", "body a = body();\nbody a = body();\n", nullptr, at("car.mlr", "E: Некорректное имя", 2, 15)},
        {"a body after a point", "point a = point(0 [m], 0 [m], 0 [m]);\nbody a = body();\n", nullptr,
         at("car.mlr", "E: Некорректное имя", 2, 15)},
        {"a point after a body", "body a = body();\npoint a = point(0 [m], 0 [m], 0 [m]);\n", nullptr,
         at("car.mlr", "E: Ссылка на неопределенный объект", 2, 38)},
        {"inside a sub-model",
         "point O = point(0 [m], 0 [m], 0 [m]);\nnode n = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
         "string f = \"sub.mlt\";\nassembly s = assembly(f, n);\n",
         "point a = point(0 [m], 0 [m], 0 [m]);\nvector a = vector(0, 0, 1);\n",
         at("sub.mlt", "E: Ссылка на неопределенный объект", 2, 28)},
    };
    for (const auto& c : cases) {
        writeFile(dir / "car.mlr", c.model);
        if (c.sub)
            writeFile(dir / "sub.mlt", c.sub);
        store.reset();
        RunFixture::SetUp();
        flushMessages();
        said.clear();
        EXPECT_FALSE(LoadRootModel(*store, (dir / "car.mlr").string(), 0, nullptr)) << c.name;
        flushMessages();
        ASSERT_GE(said.size(), 2u) << c.name << "\n" << Said();
        EXPECT_EQ(said[0], taken) << c.name;
        EXPECT_EQ(said[1], c.failed) << c.name;
        // The model's own file says nothing more; a sub-model's failure goes on to fail the statement that
        // uses it, with a message of the model's own file.
        ASSERT_EQ(said.size(), c.sub ? 3u : 2u) << c.name << "\n" << Said();
        if (c.sub)
            EXPECT_NE(said[2].find("(" + (dir / "car.mlr").string() + " : строка - 4,"), std::string::npos) << said[2];
    }
}

}  // namespace
