// The tire initialisers of the model kinds other than M1, driven through tire elements read from model text:
// a wheel (and a ring) on a vertical slider over plane roads at z = 0, the tire 0.2/0.3/0.2/0.15. Expected
// values are the initialisers' rules: the bodies and roads each kind accepts and the messages naming the
// element, the sizes of the calculation data, the pairs per road component, the frame the contact follows,
// the Keldysh model's two integral variables, and the model each kind fixes with.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tire/PacejkaClassicParameters.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/Keldysh.h"
#include "tire/tire/MekvoraM2.h"
#include "tire/tire/MekvoraM3.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/TireParameters.h"
#include "tire/tire/TireRoadPair.h"
#include "tire/tire/dmsProgramVarIntegral.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireParameters.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

using namespace Mekvora::Tire;

const char* const kKeldysh =
    "keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], 2e4 [N m/rad], 0.5, 0.1 [m], "
    "3 [1/m rad], 4 [1/m^2], 5 [1/m rad])";

// Three plane roads R, R2, R3 and their composite RC; a wheel and a ring; the parameter template P is given.
std::string Scene(const std::string& parameters, const std::string& tire,
                  const std::string& road = "plane(N, 10 [m], 4 [m])", const std::string& functions = "")
{
    return functions +
           "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n"
           "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, 400 [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "body ring = body();\n"
           "point ringCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "node ringCm = node(ringCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP ringMass = massNode(ringCm, 1 [kg], disc);\n"
           "body ring < (ringCentre, ringCm, ringMass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = " +
           road +
           ";\n"
           "road R2 = plane(N, 10 [m], 4 [m]);\n"
           "road R3 = plane(N, 10 [m], 4 [m]);\n"
           "road RC = complex(list(R, R2, R3));\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
           "template P = " +
           parameters + ";\nforce W = " + tire + ";\nset ground = base;\n";
}

std::string Mekvora(const char* model)
{
    return std::string("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = ") + model + ":)";
}

// A classic Pacejka parameter set as a template would hold it, of the given kind.
struct PacejkaSet : TireParameters, PacejkaClassicParameters {
    explicit PacejkaSet(std::size_t kind) : kind(kind)
    {
        width = 0.2;
        freeRadius = 0.3;
        seatRadius = 0.2;
    }
    std::size_t model_kind() const override { return kind; }
    int variant_bits() const override { return 0; }
    std::size_t kind;
};

// The element's own check after its parameters were set by hand.
struct FinishAccess : dmsTireRoadCommon {
    static bool Finish(dmsTireRoadCommon& tire) { return (tire.*(&FinishAccess::FinishVerify))(); }
};

class TireInitializerTest : public TireRunFixture {
protected:
    dmsTireRoadCommon* Tire() const { return dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W")); }
    template <class T>
    std::vector<T*> Listed() const
    {
        std::vector<T*> out;
        for (dmsPassport* object : store->objectList.ToVector())
            if (auto* t = dynamic_cast<T*>(object))
                out.push_back(t);
        return out;
    }
    bool NamesTheElement() const { return Last().find("< W >") != std::string::npos; }
    // No message of an earlier case can pass for one of this case.
    static void ClearLog() { MessageLog::instance().truncateMessages(0); }
};

// Verify refuses the body and road configurations a kind does not take, naming the element where the message
// has room for it.
TEST_F(TireInitializerTest, EachKindRefusesTheConfigurationsItDoesNotTake)
{
    const struct {
        const char* what;
        std::string text;
        std::pair<int, int> message;
        bool named;
    } cases[] = {
        {"M2 without a body", Scene(Mekvora("M2"), "tire(R, centre, ey, list(), P)"), {33, 83}, true},
        {"M2 with three bodies",
         Scene(Mekvora("M2"), "tire(R, centre, ey, list(wheel, ring, base), P)"),
         {33, 83},
         true},
        {"M3 with a rim alone", Scene(Mekvora("M3"), "tire(R, centre, ey, list(wheel), P)"), {33, 84}, true},
        {"M3 with three bodies",
         Scene(Mekvora("M3"), "tire(R, centre, ey, list(wheel, ring, base), P)"),
         {33, 84},
         true},
        {"Keldysh on a composite road", Scene(kKeldysh, "tire(RC, centre, ey, list(wheel), P)"), {33, 40}, false},
        {"Keldysh on a varying profile",
         Scene(kKeldysh, "tire(R, centre, ey, list(wheel), P)", "microprofile(N, 10 [m], 4 [m], fx)",
               "function fx(x[m], y[m]) = 1e-9 * #x;\n"),
         {33, 85},
         true},
        {"Keldysh without a body", Scene(kKeldysh, "tire(R, centre, ey, list(), P)"), {33, 83}, true},
        {"Keldysh with three bodies",
         Scene(kKeldysh, "tire(R, centre, ey, list(wheel, ring, base), P)"),
         {33, 83},
         true},
        {"M1 on a composite road", Scene(Mekvora("M1"), "tire(RC, centre, ey, list(wheel), P)"), {33, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ClearLog();
        EXPECT_NE(Read(c.text), 0);
        EXPECT_EQ(LastCode(), c.message) << Last();
        if (c.named) {
            EXPECT_TRUE(NamesTheElement()) << Last();
        }
    }
}

// The equivalent volume's sector grid is sized before it is taken: over the memory limit the element is refused,
// named with the grid's size; a plane road's one-point contact takes no grid whatever the sector count.
TEST_F(TireInitializerTest, ASectorGridOverTheMemoryLimitIsRefusedNamingTheElement)
{
    const double saved = calcSettings().table_memory_limit_MB;
    calcSettings().table_memory_limit_MB = 10;
    const std::string fine = "template G2 = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = 500);\n";
    const std::string fine2 = "template G2 = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = 50000);\n";
    const std::string profile = "microprofile(N, 2 [m], 1 [m], fx)";
    const std::string fx = "function fx(x[m], y[m]) = 1e-9 * #x;\n";
    auto parameters = [](const char* model) {
        return std::string("tireParams(G2, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = ") + model + ":)";
    };
    const struct {
        const char* what;
        std::string text;
        bool refused;
    } cases[] = {
        {"M2, 500 sectors", Scene(parameters("M2"), "tire(R, centre, ey, list(wheel), P)", profile, fx + fine), false},
        {"M2, 50,000 sectors", Scene(parameters("M2"), "tire(R, centre, ey, list(wheel), P)", profile, fx + fine2),
         true},
        {"M3, 50,000 sectors",
         Scene(parameters("M3"), "tire(R, centre, ey, list(wheel, ring), P)", profile, fx + fine2), true},
        {"M1 on a profile, 50,000 sectors",
         Scene(parameters("M1"), "tire(R, centre, ey, list(wheel), P)", profile, fx + fine2), true},
        {"M1 on a plane, 50,000 sectors",
         Scene(parameters("M1"), "tire(R, centre, ey, list(wheel), P)", "plane(N, 10 [m], 4 [m])", fine2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ClearLog();
        if (!c.refused) {
            EXPECT_EQ(Read(c.text), 0) << Last();
            continue;
        }
        EXPECT_NE(Read(c.text), 0);
        EXPECT_TRUE(NamesTheElement()) << Last();
        EXPECT_NE(Last().find("сетки элементов шины"), std::string::npos) << Last();
        EXPECT_NE(Last().find("больше допустимых 10 МБ"), std::string::npos) << Last();
    }
    calcSettings().table_memory_limit_MB = saved;
}

// M2 takes a composite road: one pair per component with road indices 0, 1, 2, a wrench per road body and
// the wheel, the equivalent volume on the wheel frame.
TEST_F(TireInitializerTest, M2OnACompositeRoadGetsAPairPerComponent)
{
    ASSERT_EQ(Read(Scene(Mekvora("M2"), "tire(RC, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* init = dynamic_cast<MekvoraM2Initializer*>(tire->Initializer());
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->RimRingJoint(), nullptr);
    init->CreateContacts();
    const MekvoraCalcData& data = init->data;
    ASSERT_EQ(tire->road->simpleRoads.size(), 3u);
    EXPECT_EQ(data.wheelIndex, 3u);
    EXPECT_EQ(data.bodyWrenches.size(), 4u);
    EXPECT_EQ(data.normalWrenches.size(), 3u);
    ASSERT_EQ(data.roads.size(), 3u);
    ASSERT_EQ(data.pairs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data.pairs[static_cast<std::size_t>(i)]->pairIndex, i);
        EXPECT_EQ(static_cast<void*>(data.roads[static_cast<std::size_t>(i)]),
                  dynamic_cast<Mekvora::Road::Road*>(tire->road->simpleRoads[static_cast<std::size_t>(i)]));
    }
    ASSERT_NE(data.contactGeometry, nullptr);
    EXPECT_EQ(data.contactGeometry->wheelFrame, data.bodyFrames[3]);
    EXPECT_EQ(data.parameters, dynamic_cast<const MekvoraTireParameters*>(tire->tireParameters));
    // The model data handed to the model factory is a copy of this record.
    const std::any copy = init->ModelData();
    EXPECT_EQ(std::any_cast<const MekvoraCalcData&>(copy).pairs.size(), 3u);
}

// M2 with a ring welds it to the rim, once however often it is checked; M3 with a ring makes no weld, takes a
// wrench more and puts its volume on the ring.
TEST_F(TireInitializerTest, TheRingIsWeldedForM2AndCarriesTheContactForM3)
{
    ASSERT_EQ(Read(Scene(Mekvora("M2"), "tire2(R, wheel, centre, ey, P, tireRing = ring)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* m2 = dynamic_cast<MekvoraM2Initializer*>(tire->Initializer());
    ASSERT_NE(m2, nullptr);
    ASSERT_NE(m2->RimRingJoint(), nullptr);
    EXPECT_EQ(m2->RimRingJoint()->bodies, tire->bodies);
    EXPECT_EQ(Listed<dmsRigidJointProgramm>().size(), 1u);
    ASSERT_TRUE(tire->Verify());
    EXPECT_EQ(Listed<dmsRigidJointProgramm>().size(), 1u);

    TearDown();
    SetUp();
    ASSERT_EQ(Read(Scene(Mekvora("M3"), "tire2(R, wheel, centre, ey, P, tireRing = ring)")), 0) << Last();
    tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* m3 = dynamic_cast<MekvoraM3Initializer*>(tire->Initializer());
    ASSERT_NE(m3, nullptr);
    EXPECT_EQ(m3->RimRingJoint(), nullptr);
    EXPECT_TRUE(Listed<dmsRigidJointProgramm>().empty());
    m3->CreateContacts();
    EXPECT_EQ(m3->data.bodyWrenches.size(), 3u);
    ASSERT_EQ(m3->data.bodyFrames.size(), 3u);
    ASSERT_NE(m3->data.contactGeometry, nullptr);
    EXPECT_EQ(m3->data.contactGeometry->wheelFrame, m3->data.bodyFrames[2]);
    EXPECT_NE(m3->data.bodyFrames[2], m3->data.bodyFrames[1]);
    ASSERT_EQ(m3->data.pairs.size(), 1u);
    EXPECT_EQ(m3->data.pairs[0]->pairIndex, 0);
}

// Each kind fixes with its own model: on a plane road with friction on, template index 1 of MekvoraM2 and
// MekvoraM3, and the Keldysh model.
TEST_F(TireInitializerTest, EachKindFixesWithItsModel)
{
    const struct {
        const char* what;
        std::string text;
        bool (*isModel)(TireForce*);
    } cases[] = {
        {"M2", Scene(Mekvora("M2"), "tire(R, centre, ey, list(wheel), P)"),
         [](TireForce* m) { return dynamic_cast<MekvoraM2<1>*>(m) != nullptr; }},
        {"M3", Scene(Mekvora("M3"), "tire2(R, wheel, centre, ey, P, tireRing = ring)"),
         [](TireForce* m) { return dynamic_cast<MekvoraM3<1>*>(m) != nullptr; }},
        {"Keldysh", Scene(kKeldysh, "tire(R, centre, ey, list(wheel), P)"),
         [](TireForce* m) { return dynamic_cast<Keldysh*>(m) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(c.text), 0) << Last();
        ASSERT_NE(Tire(), nullptr);
        ASSERT_TRUE(store->FixModel()) << Last();
        EXPECT_TRUE(c.isModel(Tire()->Model()));
        EXPECT_TRUE(Tire()->ComputeForces()) << Last();
        EXPECT_TRUE(Tire()->Model()->Data().inContact);
        ASSERT_TRUE(store->ReleaseModel());
    }
}

// The Keldysh tire on a plane: a one-point contact and two unnamed, ownerless integral variables at the end of
// the model list. A second fixation keeps those two, reset and without the rate an earlier model installed;
// they go with the initialiser at the next check.
TEST_F(TireInitializerTest, KeldyshMakesTwoIntegralVariablesOnceAndTakesThemAlong)
{
    ASSERT_EQ(Read(Scene(kKeldysh, "tire(R, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* init = dynamic_cast<KeldyshInitializer*>(tire->Initializer());
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init->ProgramObjects().empty());
    EXPECT_EQ(init->data.bodyWrenches.size(), 2u);
    EXPECT_TRUE(Listed<dmsProgramVarIntegral>().empty());

    ASSERT_TRUE(store->FixModel()) << Last();
    const std::vector<dmsPassport*> objects = init->ProgramObjects();
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<dmsProgramVarIntegral*> listed = Listed<dmsProgramVarIntegral>();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(static_cast<dmsPassport*>(listed[0]), objects[0]);
    EXPECT_EQ(static_cast<dmsPassport*>(listed[1]), objects[1]);
    EXPECT_EQ(store->objectList.ToVector().back(), objects[1]);
    for (dmsProgramVarIntegral* v : listed) {
        EXPECT_EQ(v->GetOwner(), nullptr);
        EXPECT_TRUE(v->GetName().empty()) << FullDottedName(v);
        EXPECT_TRUE(v->integrated);
        EXPECT_EQ(v->DerivativeCount(), 1);
    }
    const KeldyshCalcData data = std::any_cast<KeldyshCalcData>(init->ModelData());
    EXPECT_EQ(data.firstIntegral, listed[0]);
    EXPECT_EQ(data.secondIntegral, listed[1]);
    EXPECT_EQ(data.firstValue, static_cast<dmsBaseVariable*>(listed[0]));
    EXPECT_EQ(data.secondValue, static_cast<dmsBaseVariable*>(listed[1]));
    ASSERT_NE(data.onePointContact, nullptr);
    EXPECT_EQ(data.onePointContact->origin, &data.bodyFrames[data.wheelIndex]->origin);
    EXPECT_EQ(data.parameters, dynamic_cast<const KeldyshTireParameters*>(tire->tireParameters));
    ASSERT_EQ(data.pairs.size(), 1u);
    EXPECT_EQ(data.pairs[0]->pairIndex, 0);

    // The model gave both their rates and starts them from 0, its patch undeformed.
    EXPECT_TRUE(listed[0]->HasRate());
    EXPECT_TRUE(listed[1]->HasRate());
    EXPECT_EQ(listed[0]->values[0], 0.0);

    // A rate and a state of another owner, then a second fixation.
    listed[0]->SetDerivative([](double& r) { return r = 2.0, true; }, 0.0);
    listed[0]->values[0] = 7.0;
    listed[1]->secondDerivative = [](double& r) { return r = 1.0, true; };
    EXPECT_EQ(listed[1]->DerivativeCount(), 2);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_EQ(Listed<dmsProgramVarIntegral>(), listed);
    EXPECT_EQ(init->ProgramObjects(), objects);
    // The new model's rate (0 for a wheel that was not evaluated on the road yet), not the earlier 2.
    double rate = -1;
    ASSERT_TRUE(listed[0]->EvaluateRate(rate));
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(listed[0]->values[0], 0.0);
    EXPECT_EQ(listed[1]->DerivativeCount(), 1);

    ASSERT_TRUE(tire->Verify());
    EXPECT_TRUE(Listed<dmsProgramVarIntegral>().empty());
}

// The sensor of a program integral variable: its value is its first state, the rate is the owner's function,
// and fixation starts it again from its initial value.
TEST_F(TireInitializerTest, AProgramIntegralVariableShowsItsStateAndRate)
{
    dmsProgramVarIntegral v;
    EXPECT_EQ(v.MethodCode(), 3848);
    double out = -1;
    EXPECT_FALSE(v.FirstDerivative(out));
    EXPECT_FALSE(v.SecondDerivative(out));
    double derivatives[3] = {9, 9, 9};
    v.stateOffset = 1;
    EXPECT_FALSE(v.ComputeDerivative(derivatives));
    v.SetDerivative([](double& r) { return r = 2.5, true; }, 4.0);
    ASSERT_TRUE(v.ComputeDerivative(derivatives));
    EXPECT_EQ(derivatives[1], 2.5);
    EXPECT_EQ(derivatives[0], 9.0);
    ASSERT_TRUE(v.FirstDerivative(out));
    EXPECT_EQ(out, 2.5);
    v.values[0] = 1.25;
    v.Compute();
    ASSERT_TRUE(v.Value(out));
    EXPECT_EQ(out, 1.25);
    ASSERT_TRUE(v.Fixation());
    EXPECT_EQ(v.values[0], 4.0);
}

// The classic Pacejka kinds take one road and one or two bodies, the template's Pacejka parameters and a
// one-point contact on a plane; a set read from no property file (neither PAC89 nor PAC94) fails every force
// evaluation of the element.
TEST_F(TireInitializerTest, PacejkaKindsPrepareAOnePointContactAndTheirElementFailsItsForces)
{
    static PacejkaSet sets[] = {PacejkaSet(KindPAC1989), PacejkaSet(KindPAC1994)};
    for (PacejkaSet& set : sets) {
        SCOPED_TRACE(set.kind);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(Scene(Mekvora("M1"), "tire2(R, wheel, centre, ey, P, tireRing = ring)")), 0) << Last();
        dmsTireRoadCommon* tire = Tire();
        ASSERT_NE(tire, nullptr);
        tire->tireParameters = &set;
        ASSERT_TRUE(FinishAccess::Finish(*tire)) << Last();
        auto* init = dynamic_cast<PAC1989Initializer*>(tire->Initializer());
        ASSERT_NE(init, nullptr);
        ASSERT_NE(init->RimRingJoint(), nullptr);
        EXPECT_EQ(Listed<dmsRigidJointProgramm>().size(), 1u);
        EXPECT_EQ(init->data.bodyWrenches.size(), 2u);
        EXPECT_EQ(init->data.parameters, static_cast<const PacejkaClassicParameters*>(&set));

        ASSERT_TRUE(store->FixModel()) << Last();
        const PacejkaClassicCalcData& data = init->data;
        ASSERT_NE(data.onePointContact, nullptr);
        EXPECT_EQ(data.contactGeometry, nullptr);
        EXPECT_EQ(data.onePointContact->radii, static_cast<const TireGeometryBase*>(&set));
        ASSERT_EQ(data.pairs.size(), 1u);
        ASSERT_NE(tire->Model(), nullptr);
        EXPECT_FALSE(tire->ComputeForces());
        ASSERT_TRUE(store->ReleaseModel());
        tire->tireParameters = nullptr;
    }
    // A composite road is refused.
    TearDown();
    SetUp();
    ASSERT_EQ(Read(Scene(Mekvora("M1"), "tire(R, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    tire->road = dynamic_cast<dmsRoad*>(store->FindByName("RC"));
    ASSERT_NE(tire->road, nullptr);
    tire->tireParameters = &sets[0];
    ClearLog();
    EXPECT_FALSE(FinishAccess::Finish(*tire));
    EXPECT_EQ(LastCode(), std::make_pair(33, 40));
}

}  // namespace
