// Contacts on a plane soil that keeps its points (loam: k_c 5300, k_phi 1515000, n 0.7, k0 5e6, k1 1e8, grid step
// 0.02 m). A level square plate (a sheet of 0.4 m x 0.4 m through "contactSSoil") is held at a sinkage z well
// beyond the soil's z* (about 0.01 m); the points under it carry the first-loading pressure
// p = (k_c / 0.5 + k_phi) z^n, so the soil pushes the plate up with A p. Pressed in small accepted steps and
// lifted, every point it pressed keeps the residual sinkage z - p / (k0 + k1 z).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "contact/elements/FlexibleSoilElement.h"
#include "contact/elements/SoilElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/tire/soil/SoilTread.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"

namespace {

constexpr double kC = 5300, kPhi = 1515000, kN = 0.7, kK0 = 5e6, kK1 = 1e8;

double Bekker(double z) { return (kC / 0.5 + kPhi) * std::pow(z, kN); }

// The root of f between lo, where f > 0, and hi, by 200 halvings.
template <class F>
double Bisect(const F& f, double lo, double hi)
{
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// z*: where the pressure-sinkage law meets the unloading line of its own sinkage.
double TransitionSinkage()
{
    return Bisect([](double z) { return Bekker(z) - (kK0 + kK1 * z) * z; }, 1e-4, 0.05);
}

// The first-loading pressure: the straight line z (k0 + k1 z*) below z*, the pressure-sinkage law above it.
double FirstLoading(double z, double zStar) { return z < zStar ? z * (kK0 + kK1 * zStar) : Bekker(z); }

using soiltread::Tread;

// The wheel body with its centre on the given line "point C = ...", the axis ey and the tread's geometry G.
std::string WheelText(const std::string& centre)
{
    return "body wheel = body();\n" + centre +
           "vector ey = vector(0, 1, 0);\n"
           "body wheel < (C);\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n";
}

// A 2000 kg plate 0.4 m square (sides as given) on a vertical slider at the corner Q, pressed into the soil S
// (its size, template and step as given, the template read from loam) under gravity, run by command.
std::string PlateOnSliderText(const std::string& loam, const std::string& soil, const std::string& corner,
                              const std::string& sides, const std::string& command)
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "node N = node(O, 0, 0, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (N, ez);\n"
           "template T = soilMechProps(\"" +
           loam + "\");\nsoil S = plane(N, " + soil +
           ");\n"
           "body plate = body();\n"
           "point Q = point(" +
           corner +
           ");\n"
           "node cm = node(Q, 0, 0, 0);\n"
           "tensor J = mainTensor(30 [kg m2], 30 [kg m2], 60 [kg m2]);\n"
           "MIP m = massNode(cm, 2000 [kg], J);\n"
           "plane P = planePV(Q, ez, " +
           sides +
           ");\n"
           "body plate < (Q, cm, m, P);\n"
           "joint slide = translational(base, plate, Q, ez);\n"
           "force E = contactSSoil(S, P);\n"
           "command run = " +
           command +
           ";\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n";
}

const char* const kLoam = "<SoilMechProps>\n"
                          "typeShear = Janosi_Hanamoto\n"
                          "rho = 1500\nkBc = 5300\nkBphi = 1515000\nmu = 0.7\n"
                          "k0 = 5e6\nk1 = 1e8\nK = 0.025 m\nct = 0\nc0 = 1000\nphi0 = 30\n"
                          "bn = 100\nbt = 50\n"
                          "</SoilMechProps>\n";

// A flexible plate 0.4 m square of one quadrilateral (nodes 0..3), whose single mode heaves every node along Z.
class FlexPlate : public dmsPassport, public FlexibleBodyOnSoil {
public:
    FlexPlate() : dmsPassport(typecode::FLEX_BODY, 0, 0, std::string("F"), nullptr)
    {
        modal.nodeCount = 4;
        modal.nodeCoordinates = {{0, 0, 0}, {0.4, 0, 0}, {0.4, 0.4, 0}, {0, 0.4, 0}};
        modal.n = 1;
        modal.modePositions = {0};
        modal.modeShapeStorage.assign(4, Vector6{});
        for (std::size_t node = 0; node < 4; ++node)
            modal.modeShapeStorage[node][2] = 1.0;
        modal.UseOwnedModeShapes();
    }
    const AtomFlexData* ModalData() const override { return &modal; }
    std::vector<std::vector<unsigned>> SurfaceElements() const override { return {{0, 3, 2, 1}}; }
    CoordinateFrame BodyFrame() const override { return mesh; }
    CoordinateFrame MeshPlacement() const override { return mesh; }
    int GeneralizedCoordinateCount() const override { return 1; }
    const double* ModalCoordinates() const override { return &heave; }
    Vector3 OriginVelocity() const override { return velocity; }
    Vector3 AngularVelocity() const override { return angularVelocity; }
    const double* ModalRates() const override { return &heaveRate; }
    void AddLoad(AtomFlexLoad*) override {}

    AtomFlexData modal;
    CoordinateFrame mesh;
    double heave = 0.0;  // the one modal coordinate: every node moves by it along z
    double heaveRate = 0.0;
    Vector3 velocity, angularVelocity;
};

class SoilContactTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        Mekvora::Soil::RegisterSoilContactPairs();
        RegisterTireTemplates();
        RegisterTireSoilElement();
        InstallSoilContactElements();
        RunFixture::SetUpTestSuite();
    }

    // The soil tire "W" of the model read last: on the soil S, carried by the body wheel at its centre C about the
    // axis ey, with the geometry G.
    dmsMekvoraTireSoil* AddWheelTire()
    {
        auto* tire = new dmsMekvoraTireSoil();
        tire->SetName("W");
        root->AddChild(tire, true, true);
        store->objectList.Append(tire);
        int index = 0;
        for (const char* name : {"S", "wheel", "C", "ey", "G"})
            tire->SetParam(index++, store->FindByName(name));
        return tire;
    }

    // The soil S over 0 <= x <= 2, |y| <= 0.5 at a 2 cm step (or the given size and step) with its template,
    // carried by the ground body.
    std::string SoilText(const std::string& size = "2 [m], 1 [m]", const std::string& step = "0.02 [m]")
    {
        const std::string loam = (dir.path() / "loam.txt").string();
        mekvora::test::writeFile(loam, kLoam);
        return "body base = body();\n"
               "point O = point(0 [m], 0 [m], 0 [m]);\n"
               "node N = node(O, 0, 0, 0);\n"
               "body base < (N);\n"
               "template T = soilMechProps(\"" +
               loam +
               "\");\n"
               "soil S = plane(N, " +
               size + ", T, step = " + step +
               ");\n"
               "set ground = base;\n";
    }

    // The plate's centre sits half a grid step off the grid lines, so that 20 x 20 points lie under it.
    dmsContactSSoil* Plate(const std::string& soilKeys = "", const std::string& properties = kLoam)
    {
        const std::string loam = (dir.path() / "loam.txt").string();
        mekvora::test::writeFile(loam, properties);
        const std::string text = "body base = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0, 0, 0);\n"
                                 "body base < (N);\n"
                                 "template T = soilMechProps(\"" +
                                 loam +
                                 "\");\n"
                                 "soil S = plane(N, 2 [m], 1 [m], T, step = 0.02 [m]" +
                                 soilKeys +
                                 ");\n"
                                 "body plate = body();\n"
                                 "point Q = point(1.01 [m], 0.01 [m], 0 [m]);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "plane P = planePV(Q, ez, l1 = 0.4 [m], l2 = 0.4 [m]);\n"
                                 "body plate < (Q, P);\n"
                                 "set ground = base;\n";
        EXPECT_EQ(Read(text), 0) << Last();
        auto* element = new dmsContactSSoil();
        element->SetName("E");
        root->AddChild(element, true, true);
        store->objectList.Append(element);
        element->SetParam(0, store->FindByName("S"));
        element->SetParam(1, store->FindByName("P"));
        EXPECT_TRUE(element->Update()) << Last();
        EXPECT_TRUE(store->FindByName("T")->Fixation()) << Last();
        EXPECT_TRUE(store->FindByName("S")->Fixation()) << Last();
        EXPECT_TRUE(element->Fixation()) << Last();
        return element;
    }
    // The plate's block: after the soil's body.
    static CoordinateFrame& PlateFrame(dmsContactSSoil& e) { return e.Block(1).Motion().globalFrame; }

    // Sinks the plate by z, then drags it by D along X in 200 accepted steps.
    static bool Drag(dmsContactSSoil& e, double z, double D)
    {
        CoordinateFrame& plate = PlateFrame(e);
        const Vector3 start = plate.origin;
        plate.origin.z = start.z - z;
        const int steps = 200;
        for (int i = 0; i <= steps; ++i) {
            plate.origin.x = start.x + D * i / steps;
            if (!e.ComputeForces())
                return false;
            e.StepNotification(true);
            e.StepNotification(false);
        }
        return true;
    }
    Mekvora::Soil::Soil& Soil() { return dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"))->Computational(); }

    mekvora::test::TempDir dir;
};

}  // namespace

TEST_F(SoilContactTest, APlateHeldInTheSoilCarriesTheFirstLoadingPressure)
{
    dmsContactSSoil* e = Plate();
    ASSERT_EQ(e->Blocks().size(), 2u);
    const double z = 0.05;
    const double ground = PlateFrame(*e).origin.z;
    PlateFrame(*e).origin.z = ground - z;
    ASSERT_TRUE(e->ComputeForces());
    const double A = 0.4 * 0.4;
    EXPECT_NEAR(e->Block(1).appliedWrench().force.z, A * Bekker(z), 0.03 * A * Bekker(z));
    // The soil's body takes the opposite force.
    EXPECT_NEAR(e->Block(0).appliedWrench().force.z, -e->Block(1).appliedWrench().force.z, 1e-9 * A * Bekker(z));
    EXPECT_NEAR(e->Block(1).appliedWrench().force.x, 0.0, 1e-6 * A * Bekker(z));
    EXPECT_NEAR(e->SensorValue(2), e->Block(1).appliedWrench().force.z, 1e-9 * A * Bekker(z));
    EXPECT_NEAR(e->SensorValue(6), z, 1e-9);

    // Out of the soil again without a step accepted: no force, and the soil as it was.
    PlateFrame(*e).origin.z = ground + 0.1;
    ASSERT_TRUE(e->ComputeForces());
    EXPECT_EQ(length(e->Block(1).appliedWrench().force), 0.0);
    for (const auto& p : Soil().geometry->points)
        ASSERT_EQ(p->position.z, p->initialPosition.z);
}

TEST_F(SoilContactTest, ADraggedPlateResistsWithTheShearLaw)
{
    // With soil_mu_s = 1 the friction limit (p) stays above the soil's strength tau_max = c + p tan(phi), and the
    // exponential law tau(j) = tau_max (1 - exp(-j / K)) governs. Dragged by D along X, a point u behind the leading
    // edge (u < D) has been sheared by u, every other point under the plate by D: the resistance is
    // W (integral of tau over [0, D] + (L - D) tau(D)) for a plate of length L and width W.
    dmsContactSSoil* e = Plate(", soil_mu_s = 1");
    const double z = 0.05, L = 0.4, W = 0.4, D = 0.1, K = 0.025;
    ASSERT_TRUE(Drag(*e, z, D));
    const double p = Bekker(z);
    const double tauMax = 1000 + p * std::tan(std::numbers::pi / 6);
    const double expected = W * tauMax * ((D - K * (1 - std::exp(-D / K))) + (L - D) * (1 - std::exp(-D / K)));
    EXPECT_NEAR(e->Block(1).appliedWrench().force.x, -expected, 0.03 * expected);
    EXPECT_NEAR(e->Block(1).appliedWrench().force.z, L * W * p, 0.03 * L * W * p);
}

// Dragged by less than the elastic shear limit j_e = K ln 2, every point stays on the straight secant of the shear
// law, tau = k_t u with k_t = tau_max / (2 K ln 2): a point u behind the leading edge carries k_t u, every other one
// k_t D, and the resistance is W k_t (D^2 / 2 + (L - D) D), whether the plate is dragged in few steps or many.
TEST_F(SoilContactTest, APlateDraggedWithinTheElasticShearLimitResistsWithTheShearStiffness)
{
    for (const int steps : {1, 10, 200}) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        dmsContactSSoil* e = Plate();
        const double z = 0.05, L = 0.4, W = 0.4, D = 0.008, K = 0.025;
        CoordinateFrame& plate = PlateFrame(*e);
        const Vector3 start = plate.origin;
        plate.origin.z = start.z - z;
        for (int i = 0; i <= steps; ++i) {
            plate.origin.x = start.x + D * i / steps;
            ASSERT_TRUE(e->ComputeForces());
            e->StepNotification(true);
            e->StepNotification(false);
        }
        const double p = Bekker(z);
        const double kt = (1000 + p * std::tan(std::numbers::pi / 6)) / (2 * K * std::log(2.0));
        const double expected = W * kt * (D * D / 2 + (L - D) * D);
        EXPECT_NEAR(e->Block(1).appliedWrench().force.x, -expected, 0.03 * expected);
    }
}

// Dragged on a soil whose friction limit lies below its strength (soil_mu_s 0.2 or 0.3, soil_k_r 1.3): a point
// sheared by u follows the exponential law tau(u) = tau_max (1 - exp(-u / K)) while it sticks; once its law value
// passes the sticking limit mu k_r p (at u1 = -K ln(1 - mu k_r p / tau_max)) it is cut there and slides, and from
// the next step on carries the sliding limit mu p. The points within u1 behind the leading edge still stick; every
// other point under the plate slides: the resistance is W (integral of tau over [0, u1] + (L - u1) mu p).
TEST_F(SoilContactTest, ADraggedPlateOnASlipperySoilResistsWithTheSlidingFriction)
{
    for (const double mu : {0.2, 0.3}) {
        SCOPED_TRACE(mu);
        TearDown();
        SetUp();
        char keys[64];
        std::snprintf(keys, sizeof keys, ", soil_mu_s = %g", mu);
        dmsContactSSoil* e = Plate(keys);
        const double z = 0.05, L = 0.4, W = 0.4, D = 0.1, K = 0.025;
        ASSERT_TRUE(Drag(*e, z, D));
        const double p = Bekker(z);
        const double tauMax = 1000 + p * std::tan(std::numbers::pi / 6);
        const double u1 = -K * std::log(1 - mu * 1.3 * p / tauMax);
        ASSERT_LT(u1, D);
        const double expected = W * (tauMax * (u1 - K * (1 - std::exp(-u1 / K))) + (L - u1) * mu * p);
        EXPECT_NEAR(e->Block(1).appliedWrench().force.x, -expected, 0.03 * expected);
        EXPECT_NEAR(e->Block(1).appliedWrench().force.z, L * W * p, 0.03 * L * W * p);
    }
}

// The same drag on the loam sheared by the Wong law (K_r 0.6, K_w 0.02 m): its shear curve is the secant from zero
// to the point j_e where the law's slope has fallen to half its value at zero, and the law beyond it,
// tau(j) = K_r tau_max (1 + f e^(1 - j / K_w)) (1 - e^(-j / K_w)) with f = 1 / ((1 - 1/e) K_r) - 1. The resistance
// is W (integral of tau over [0, D] + (L - D) tau(D)), the integral a fine midpoint sum, j_e found by bisection.
TEST_F(SoilContactTest, ADraggedPlateResistsWithTheWongShearLaw)
{
    std::string wong = kLoam;
    const std::string janosi = "typeShear = Janosi_Hanamoto\n";
    wong.replace(wong.find(janosi), janosi.size(), "typeShear = Wong\nk_lim = 0.6\nj_max = 0.02\n");
    dmsContactSSoil* e = Plate(", soil_mu_s = 1", wong);
    const double z = 0.05, L = 0.4, W = 0.4, D = 0.1, kR = 0.6, kW = 0.02;
    ASSERT_TRUE(Drag(*e, z, D));
    const double p = Bekker(z);
    const double tauMax = 1000 + p * std::tan(std::numbers::pi / 6);
    const double f = 1 / ((1 - std::exp(-1.0)) * kR) - 1;
    auto law = [&](double j) { return kR * tauMax * (1 + f * std::exp(1 - j / kW)) * (1 - std::exp(-j / kW)); };
    auto slope = [&](double j) {
        return kR * tauMax / kW * (2 * f * std::exp(1 - 2 * j / kW) + (1 - f * std::exp(1.0)) * std::exp(-j / kW));
    };
    double lo = 0, hi = kW;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (slope(mid) > slope(0) / 2 ? lo : hi) = mid;
    }
    const double je = 0.5 * (lo + hi);
    auto tau = [&](double j) { return j < je ? j * law(je) / je : law(j); };
    double integral = 0;
    const int cells = 100000;
    for (int k = 0; k < cells; ++k)
        integral += tau((k + 0.5) * D / cells) * D / cells;
    const double expected = W * (integral + (L - D) * tau(D));
    EXPECT_NEAR(e->Block(1).appliedWrench().force.x, -expected, 0.03 * expected);
    EXPECT_NEAR(e->Block(1).appliedWrench().force.z, L * W * p, 0.03 * L * W * p);
}

// Pressed down in accepted steps and lifted out, the plate leaves every point it pressed at the residual sinkage
// z - p / (k0 + k1 z) of its depth, whether it went down in one step or in many. (Pressed in one step it left
// 0.0189 m where 0.0313 m is due.)
TEST_F(SoilContactTest, ALiftedPlateLeavesTheResidualSinkage)
{
    for (const int steps : {1, 200}) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        dmsContactSSoil* e = Plate();
        const double z = 0.05;
        const double ground = PlateFrame(*e).origin.z;
        for (int i = 1; i <= steps; ++i) {
            PlateFrame(*e).origin.z = ground - z * i / steps;
            ASSERT_TRUE(e->ComputeForces());
            e->StepNotification(true);
            e->StepNotification(false);
        }
        PlateFrame(*e).origin.z = ground + 0.1;
        ASSERT_TRUE(e->ComputeForces());
        e->StepNotification(true);
        e->StepNotification(false);
        const double residual = z - Bekker(z) / (kK0 + kK1 * z);
        int pressed = 0;
        for (const auto& p : Soil().geometry->points)
            if (p->touched) {
                ++pressed;
                EXPECT_NEAR(p->position.z, p->initialPosition.z - residual, 0.02 * residual);
                EXPECT_FALSE(p->anchored);
                EXPECT_EQ(p->contactState, 0);
            }
        EXPECT_EQ(pressed, 400);
    }
}

TEST_F(SoilContactTest, ARolledWheelLeavesARut)
{
    // A wheel of free radius 0.3 m with its centre 0.27 m above the soil, rolled 0.6 m along X in accepted steps
    // of 5 mm (turned about its axis by the distance over a rolling radius of 0.29 m) and stopped.
    const std::string text = SoilText() + WheelText("point C = point(0.5 [m], 0 [m], 0.27 [m]);\n");
    ASSERT_EQ(Read(text), 0) << Last();
    dmsMekvoraTireSoil* tire = AddWheelTire();
    ASSERT_TRUE(tire->Update()) << Last();
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("G")->Fixation()) << Last();
    ASSERT_TRUE(tire->Fixation()) << Last();
    ASSERT_EQ(tire->Blocks().size(), 2u);
    CoordinateFrame& wheel = tire->Block(1).Motion().globalFrame;
    const double start = wheel.origin.x;
    const Matrix3 axes = wheel.axes;
    for (int i = 1; i <= 120; ++i) {
        wheel.origin.x = start + 0.005 * i;
        const double phi = 0.005 * i / 0.29;
        const Matrix3 turn{{std::cos(phi), 0, std::sin(phi), 0, 1, 0, -std::sin(phi), 0, std::cos(phi)}};
        wheel.axes = turn * axes;
        ASSERT_TRUE(tire->ComputeForces());
        tire->StepNotification(true);
        tire->StepNotification(false);
    }
    EXPECT_GT(tire->OutputValue(2), 0.0);
    EXPECT_GT(tire->OutputValue(8), 0.0);  // plastic sinkage under the wheel
    EXPECT_GT(tire->OutputValue(6), tire->OutputValue(8));
    // On the centre line behind the wheel the soil stays lowered; ahead of it, it is untouched.
    int lowered = 0, behind = 0;
    for (const auto& p : Soil().geometry->points) {
        if (std::abs(p->initialPosition.y) > 1e-9)
            continue;
        if (p->initialPosition.x > start + 0.1 && p->initialPosition.x < wheel.origin.x - 0.2) {
            ++behind;
            lowered += p->position.z < p->initialPosition.z - 1e-3;
        }
        if (p->initialPosition.x > wheel.origin.x + 0.2) {
            EXPECT_EQ(p->position.z, p->initialPosition.z);
        }
    }
    EXPECT_GT(behind, 10);
    EXPECT_EQ(lowered, behind);
}

// The wheel of the rut test rolled off the soil's end (x = 2 m) and beyond it, and off its side: the soil's points
// behind keep the rut, the wheel's load falls to zero once its footprint (half length sqrt(2 r d - d^2), 0.124 m
// for the lowest line's r = 0.3 m sunk by d = 0.027 m) has left the soil, and the points it left are released.
TEST_F(SoilContactTest, AWheelRolledOffTheSoilLeavesItsRutAndCarriesNothing)
{
    const double half = std::sqrt(2 * 0.3 * 0.027 - 0.027 * 0.027);
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways);
        TearDown();
        SetUp();
        const std::string text = SoilText() + WheelText(sideways ? "point C = point(1 [m], 0.3 [m], 0.273 [m]);\n"
                                                                 : "point C = point(1.7 [m], 0 [m], 0.273 [m]);\n");
        ASSERT_EQ(Read(text), 0) << Last();
        dmsMekvoraTireSoil* tire = AddWheelTire();
        ASSERT_TRUE(tire->Update() && store->FindByName("T")->Fixation() && store->FindByName("S")->Fixation() &&
                    store->FindByName("G")->Fixation() && tire->Fixation())
            << Last();
        CoordinateFrame& wheel = tire->Block(1).Motion().globalFrame;
        const Vector3 start = wheel.origin;
        double first = 0;
        for (int i = 0; i <= 160; ++i) {
            (sideways ? wheel.origin.y : wheel.origin.x) = (sideways ? start.y : start.x) + 0.005 * i;
            ASSERT_TRUE(tire->ComputeForces());
            tire->StepNotification(true);
            tire->StepNotification(false);
            const double rz = tire->OutputValue(2);
            ASSERT_TRUE(std::isfinite(rz)) << i;
            if (i == 0)
                first = rz;
            // Sideways the tread's 0.2 m width leaves the soil's edge at y = 0.5 m once the centre passes 0.6 m.
            const double beyond = sideways ? wheel.origin.y - 0.5 - 0.1 : wheel.origin.x - 2.0 - half;
            if (beyond > 0.005) {
                EXPECT_EQ(rz, 0.0) << i;
            }
        }
        ASSERT_GT(first, 1000.0);
        int lowered = 0, held = 0;
        for (const auto& p : Soil().geometry->points) {
            ASSERT_TRUE(std::isfinite(p->position.z));
            held += p->anchored || p->inContact;
            lowered += p->position.z < p->initialPosition.z - 1e-3;
        }
        EXPECT_EQ(held, 0);
        EXPECT_GT(lowered, 100);
    }
}

TEST_F(SoilContactTest, APlateOnASurfaceSoilFindsItsPointsThroughTheCells)
{
    // The soil is the faceted 1 m x 1 m sheet of a plane through the ground's node; a 0.6 m x 0.6 m plate is held
    // 50 mm deep over its middle. The sheet's facets are not aligned with the plate, so the edge triangles add or
    // take a share of at most half a step around the plate: within 10 % of A p.
    const std::string loam = (dir.path() / "loam.txt").string();
    mekvora::test::writeFile(loam, kLoam);
    const std::string text = "body base = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N = node(O, 0, 0, 0);\n"
                             "body base < (N);\n"
                             "vector up = vector(0, 0, 1);\n"
                             "plane G = plane(up, 0, l1 = 1 [m], l2 = 1 [m]);\n"
                             "template T = soilMechProps(\"" +
                             loam +
                             "\");\n"
                             "soil S = surface(N, G, T, step = 0.02 [m]);\n"
                             "body plate = body();\n"
                             "point Q = point(0.003 [m], 0.007 [m], 0 [m]);\n"
                             "plane P = planePV(Q, up, l1 = 0.6 [m], l2 = 0.6 [m]);\n"
                             "body plate < (Q, P);\n"
                             "set ground = base;\n";
    ASSERT_EQ(Read(text), 0) << Last();
    auto* element = new dmsContactSSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    element->SetParam(0, store->FindByName("S"));
    element->SetParam(1, store->FindByName("P"));
    ASSERT_TRUE(element->Update()) << Last();
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    // The soil's points exist only now that its build is taken: the pairs are made at the element's fixation.
    ASSERT_TRUE(element->Fixation()) << Last();
    const double z = 0.05, A = 0.36;
    PlateFrame(*element).origin.z -= z;
    ASSERT_TRUE(element->ComputeForces());
    EXPECT_NEAR(element->Block(1).appliedWrench().force.z, A * Bekker(z), 0.1 * A * Bekker(z));
    EXPECT_NEAR(element->SensorValue(6), z, 1e-9);
    // About one point per step squared under the plate.
    int pressed = 0;
    for (const auto& p : Soil().geometry->points)
        pressed += p->inContact ? 1 : 0;
    EXPECT_GT(pressed, 0.5 * A / (0.02 * 0.02));
    EXPECT_LT(pressed, 2.0 * A / (0.02 * 0.02));
    // Each of the plate's two triangles looks at the points of the cells under its own box (the whole plate and
    // its border cells), not at those under its bounding disk, which holds nearly the whole soil.
    const auto& pairs = element->Model()->Common().pairs;
    ASSERT_EQ(pairs.size(), 1u);
    const auto* pair = dynamic_cast<const Mekvora::Soil::SurfaceSoilPairCommon<1>*>(pairs[0].get());
    ASSERT_NE(pair, nullptr);
    EXPECT_LE(pair->examinedPoints, 3.5 * pressed);
    // Nor does it look into more cells than those its band crosses: the plate covers 15 x 15 cells of 0.04 m.
    EXPECT_LE(pair->examinedCells, 2 * 15 * 15);
}

TEST_F(SoilContactTest, APointContactPressesThePointsUnderItsPatch)
{
    // A patch of radius 0.1 m about (1.01, 0.01) held 50 mm deep: the grid points (0.02 i, 0.02 j) within the radius
    // are in contact, each carrying the first-loading pressure; nothing outside the radius is touched. The radius
    // and the soil's grid step written in other length units are the same lengths.
    for (const auto& [radius, step] :
         {std::pair{"0.1 [m]", "0.02 [m]"}, std::pair{"100 [mm]", "2 [cm]"}, std::pair{"10 [cm]", "20 [mm]"}}) {
        SCOPED_TRACE(radius);
        TearDown();
        SetUp();
        const std::string text = SoilText("2 [m], 1 [m]", step) +
                                 "body probe = body();\n"
                                 "point F = point(1.01 [m], 0.01 [m], 0 [m]);\n"
                                 "body probe < (F);\n"
                                 "scalar R = " +
                                 std::string(radius) + ";\n";
        ASSERT_EQ(Read(text), 0) << Last();
        auto* element = new dmsContactPSoil();
        element->SetName("E");
        root->AddChild(element, true, true);
        store->objectList.Append(element);
        element->SetParam(0, store->FindByName("S"));
        element->SetParam(1, store->FindByName("F"));
        element->SetParam(2, store->FindByName("R"));
        ASSERT_TRUE(element->Update()) << Last();
        ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
        ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
        ASSERT_TRUE(element->Fixation()) << Last();
        ASSERT_EQ(element->Blocks().size(), 2u);
        const double z = 0.05;
        element->Block(1).Motion().globalFrame.origin.z -= z;
        ASSERT_TRUE(element->ComputeForces());
        int expected = 0;
        for (int i = 0; i <= 100; ++i)
            for (int j = -25; j <= 25; ++j) {
                const double dx = 0.02 * i - 1.01, dy = 0.02 * j - 0.01;
                expected += dx * dx + dy * dy <= 0.01 ? 1 : 0;
            }
        int pressed = 0;
        for (const auto& p : Soil().geometry->points)
            if (p->inContact) {
                ++pressed;
                EXPECT_NEAR(p->pressure, Bekker(z), 1e-3 * Bekker(z));  // the loading curve is a table
            }
        EXPECT_EQ(pressed, expected);
        EXPECT_GT(element->Block(1).appliedWrench().force.z, 0.0);
        EXPECT_NEAR(element->SensorValue(6), z, 1e-9);
    }
}

TEST_F(SoilContactTest, AFlexiblePlateTakesThePointLoadsAtItsNodes)
{
    // The plate's mesh lies 50 mm deep over 20 x 20 grid points: the soil carries it with A p, shared by its four
    // nodes; the heave mode's generalized force is that sum. Split along the second-to-fourth diagonal, the
    // quadrilateral (0, 3, 2, 1) gives the triangles (0, 3, 1) and (3, 2, 1).
    ASSERT_EQ(Read(SoilText()), 0) << Last();
    auto* plate = new FlexPlate();
    root->AddChild(plate, true, true);
    plate->mesh.origin = {0.81, -0.19, -0.05};
    auto* element = new dmsContactFlexSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    element->SetParam(0, store->FindByName("S"));
    element->SetParam(1, plate);
    ASSERT_TRUE(element->Update()) << Last();
    EXPECT_TRUE(element->OnSoilPoints());
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    ASSERT_TRUE(element->Fixation()) << Last();
    ASSERT_TRUE(element->ComputeForces());
    element->Evaluate();
    const double A = 0.16, p = Bekker(0.05);
    EXPECT_NEAR(element->ResultantForce().z, A * p, 0.03 * A * p);
    EXPECT_NEAR(element->GeneralizedForces()[0], element->ResultantForce().z, 1e-9 * A * p);
    EXPECT_EQ(element->SurfaceData()->ContactNodes().size(), 4u);
    // The soil's body takes the opposite force.
    ASSERT_EQ(element->BodyCount(), 1);
    EXPECT_NEAR(element->Block(0).appliedWrench().force.z, -element->ResultantForce().z, 1e-9 * A * p);
    EXPECT_NEAR(element->SensorValue(6), 0.05, 1e-9);
    const auto& triangles = element->SurfaceData()->Surface()->nodeIndices;
    EXPECT_EQ(triangles, (std::vector<std::uint64_t>{0, 3, 1, 3, 2, 1}));
}

TEST_F(SoilContactTest, AFlexiblePlatePressesWithItsDeformedSurface)
{
    // The same plate 30 mm deep, its heave mode 20 mm down: its nodes stand 50 mm deep and the soil carries A p(50 mm).
    ASSERT_EQ(Read(SoilText()), 0) << Last();
    auto* plate = new FlexPlate();
    root->AddChild(plate, true, true);
    plate->mesh.origin = {0.81, -0.19, -0.03};
    plate->heave = -0.02;
    auto* element = new dmsContactFlexSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    element->SetParam(0, store->FindByName("S"));
    element->SetParam(1, plate);
    ASSERT_TRUE(element->Update()) << Last();
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    ASSERT_TRUE(element->Fixation()) << Last();
    ASSERT_TRUE(element->ComputeForces());
    element->Evaluate();
    const double A = 0.16;
    EXPECT_NEAR(element->ResultantForce().z, A * Bekker(0.05), 0.03 * A * Bekker(0.05));
    EXPECT_NEAR(element->SensorValue(6), 0.05, 1e-9);
}

TEST_F(SoilContactTest, TheSoilDampsAFlexiblePlatesSurfaceVelocity)
{
    // The plate of the first test, 50 mm deep over 20 x 20 points, evaluated in one state with different velocities
    // of its surface. The soil's damping (bn = 100, bt = 50 N s/m) acts at every point: -bn (n.v) n along the mean
    // normal n of the soil triangles around it, -bt times the tangential velocity across it. The 18 x 18 inner points
    // lie among pressed triangles only (n vertical), so sinking at 0.1 m/s adds between 324 and 400 times bn 0.1
    // upwards, and sliding at 0.2 m/s along x between 324 and 400 times bt 0.2 against the motion.
    ASSERT_EQ(Read(SoilText()), 0) << Last();
    auto* plate = new FlexPlate();
    root->AddChild(plate, true, true);
    plate->mesh.origin = {0.81, -0.19, -0.05};
    auto* element = new dmsContactFlexSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    element->SetParam(0, store->FindByName("S"));
    element->SetParam(1, plate);
    ASSERT_TRUE(element->Update()) << Last();
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    ASSERT_TRUE(element->Fixation()) << Last();
    const auto force = [&] {
        EXPECT_TRUE(element->ComputeForces());
        element->Evaluate();
        return element->ResultantForce();
    };
    const Vector3 still = force();
    EXPECT_NEAR(force().z, still.z, 1e-9 * std::abs(still.z)) << "the same state gives the same force";

    plate->velocity = {0, 0, -0.1};
    const Vector3 sinking = force();
    EXPECT_GE(sinking.z - still.z, 324 * 100 * 0.1 - 1e-6);
    EXPECT_LE(sinking.z - still.z, 400 * 100 * 0.1 + 1e-6);
    // The heave mode's rate moves every node alike: the same damping.
    plate->velocity = {};
    plate->heaveRate = -0.1;
    const Vector3 heaving = force();
    EXPECT_NEAR(heaving.z, sinking.z, 1e-9 * std::abs(sinking.z));
    EXPECT_NEAR(element->GeneralizedForces()[0], heaving.z, 1e-9 * std::abs(heaving.z));
    // A turn about the plate's centre moves its corners but not its centre: the damping forces balance, and
    // their moment turns against it.
    plate->heaveRate = 0;
    const Vector3 centre = {0.2, 0.2, 0};
    plate->angularVelocity = {0, 0, 0.5};
    plate->velocity = -cross(plate->angularVelocity, centre);
    force();
    const Vector3 turningMoment = element->ResultantMoment();
    plate->angularVelocity = {};
    plate->velocity = {};
    force();
    EXPECT_LT(turningMoment.z - element->ResultantMoment().z, 0.0);

    plate->velocity = {0.2, 0, 0};
    const Vector3 sliding = force();
    EXPECT_LE(sliding.x - still.x, -(324 * 50 * 0.2) + 1e-6);
    EXPECT_GE(sliding.x - still.x, -(400 * 50 * 0.2) - 1e-6);
}

TEST_F(SoilContactTest, TheSoilDampsEveryPointAFlexiblePlateCovers)
{
    // A soil 0.2 m x 0.2 m at a 1 cm step (21 x 21 points) wholly under the 0.4 m plate, 50 mm deep: every point is
    // pressed alike, so every soil triangle stays level and each point's mean normal is (0, 0, 1). The soil's damping
    // at a point is -bn (n.v) n - bt times the tangential velocity (bn = 100, bt = 50 N s/m): sinking at 0.1 m/s
    // adds 441 bn 0.1 = 4410 N upwards, sliding at 0.2 m/s along x 441 bt 0.2 = 4410 N against the motion.
    ASSERT_EQ(Read(SoilText("0.2 [m], 0.2 [m]", "0.01 [m]")), 0) << Last();
    auto* plate = new FlexPlate();
    root->AddChild(plate, true, true);
    plate->mesh.origin = {-0.1, -0.2, -0.05};
    auto* element = new dmsContactFlexSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    element->SetParam(0, store->FindByName("S"));
    element->SetParam(1, plate);
    ASSERT_TRUE(element->Update()) << Last();
    ASSERT_TRUE(store->FindByName("T")->Fixation()) << Last();
    ASSERT_TRUE(store->FindByName("S")->Fixation()) << Last();
    ASSERT_TRUE(element->Fixation()) << Last();
    ASSERT_EQ(Soil().geometry->points.size(), 441u);
    const auto force = [&] {
        EXPECT_TRUE(element->ComputeForces());
        element->Evaluate();
        return element->ResultantForce();
    };
    const Vector3 still = force();
    EXPECT_NEAR(still.z, 0.04 * Bekker(0.05), 0.01 * 0.04 * Bekker(0.05)) << "the soil's own area carries p";

    plate->velocity = {0, 0, -0.1};
    EXPECT_NEAR(force().z - still.z, 4410.0, 1e-6 * 4410.0);
    // The heave mode's rate moves every node alike: the same damping, in the body's modal force too.
    plate->velocity = {};
    plate->heaveRate = -0.1;
    EXPECT_NEAR(force().z - still.z, 4410.0, 1e-6 * 4410.0);
    EXPECT_NEAR(element->GeneralizedForces()[0], still.z + 4410.0, 1e-6 * 4410.0);

    plate->heaveRate = 0;
    plate->velocity = {0.2, 0, 0};
    const Vector3 sliding = force();
    EXPECT_NEAR(sliding.x - still.x, -4410.0, 1e-6 * 4410.0);
    EXPECT_NEAR(sliding.z, still.z, 1e-9 * still.z) << "sliding level adds no normal damping";
}

// Pressed into the soil to 0.05 m, lifted out and pressed again, the plate meets its own rut: the points reload
// elastically from the residual sinkage z_r = z - p(z) / (k0 + k1 z) at the unloading stiffness k0 + k1 z, meet
// the first-loading curve again at the old depth and follow it beyond. The plate carries A p at every depth as
// on its first press; the rut's walls, tilted when the plate left them, carry their share of the pressure
// along Z as they did flat.
TEST_F(SoilContactTest, APlatePressedAgainIntoItsRutReloadsAndMeetsTheLoadingCurve)
{
    dmsContactSSoil* e = Plate();
    CoordinateFrame& plate = PlateFrame(*e);
    const double ground = plate.origin.z, A = 0.4 * 0.4;
    // Moves the plate from sinkage `from` to `to` in accepted steps; answers the soil's force on it along Z.
    auto press = [&](double from, double to, int steps) {
        for (int i = 1; i <= steps; ++i) {
            plate.origin.z = ground - (from + (to - from) * i / steps);
            EXPECT_TRUE(e->ComputeForces());
            e->StepNotification(true);
            e->StepNotification(false);
        }
        return e->Block(1).appliedWrench().force.z;
    };
    EXPECT_NEAR(press(0.0, 0.05, 200), A * Bekker(0.05), 0.01 * A * Bekker(0.05));
    // The sinkage outputs h, he, hp: on the loading curve the elastic part is what unloading would give back,
    // p / k_u, the plastic part the residual sinkage z_r; in the rut the plastic part stays z_r.
    const double ku = kK0 + kK1 * 0.05, zr = 0.05 - Bekker(0.05) / ku;
    EXPECT_NEAR(e->SensorValue(6), 0.05, 1e-9);
    EXPECT_NEAR(e->SensorValue(7), 0.05 - zr, 0.01 * (0.05 - zr));
    EXPECT_NEAR(e->SensorValue(8), zr, 0.01 * zr);
    EXPECT_EQ(press(0.05, -0.1, 50), 0.0);
    EXPECT_NEAR(press(-0.1, 0.04, 200), A * (0.04 - zr) * ku, 0.015 * A * (0.04 - zr) * ku);
    EXPECT_NEAR(e->SensorValue(6), 0.04, 1e-9);
    EXPECT_NEAR(e->SensorValue(7), 0.04 - zr, 0.01 * (0.04 - zr));
    EXPECT_NEAR(e->SensorValue(8), zr, 0.01 * zr);
    EXPECT_NEAR(press(0.04, 0.05, 50), A * Bekker(0.05), 0.01 * A * Bekker(0.05));
    EXPECT_NEAR(press(0.05, 0.06, 50), A * Bekker(0.06), 0.01 * A * Bekker(0.06));
    // Lifted out and released, the soil is level again: its points and its triangles.
    EXPECT_EQ(press(0.06, -0.1, 50), 0.0);
    Soil().ResetPoints();
    int tilted = 0;
    for (const auto& t : Soil().geometry->elements)
        tilted += !(std::abs(t->normal.z - 1.0) < 1e-12 && std::abs(t->area - 0.5 * 0.02 * 0.02) < 1e-15);
    EXPECT_EQ(tilted, 0);
}

// The wheel of the rut test stands on the level soil at a sinkage of 0.03 m, its centre on a grid line of the soil
// (y = 0), between two (0.01) and a quarter step to either side. The tread's faces are small (a sector of 500 around
// by a lateral slice of 18 mm): only the soil points under them are pressed, never one beyond the tread's edge at
// 0.0909 m from the centre plane. Mirrored positions give mirrored loads, the centred wheel none that turns it over,
// and the load hardly changes with the lateral position.
TEST_F(SoilContactTest, AStandingWheelPressesOnlyThePointsUnderItsTread)
{
    struct Stand {
        double rz = NAN, mx = NAN, widest = NAN;
    };
    auto stand = [&](double y) {
        TearDown();
        SetUp();
        Stand out;
        char centre[96];
        std::snprintf(centre, sizeof centre, "point C = point(0.5 [m], %.17g [m], 0.27 [m]);\n", y);
        const std::string text = SoilText() + WheelText(centre);
        EXPECT_EQ(Read(text), 0) << Last();
        dmsMekvoraTireSoil* tire = AddWheelTire();
        if (!tire->Update() || !store->FindByName("T")->Fixation() || !store->FindByName("S")->Fixation() ||
            !store->FindByName("G")->Fixation() || !tire->Fixation() || !tire->ComputeForces()) {
            ADD_FAILURE() << Last();
            return out;
        }
        out.rz = tire->OutputValue(2);
        out.mx = tire->OutputValue(3);
        out.widest = 0;
        for (const auto& p : Soil().geometry->points)
            if (p->inContact)
                out.widest = std::max(out.widest, std::abs(p->initialPosition.y - y));
        return out;
    };
    const Stand centred = stand(0.0);
    ASSERT_GT(centred.rz, 1000.0);
    EXPECT_LT(std::abs(centred.mx), 1e-4 * 0.1 * centred.rz);
    const double edge = 1.0 / 11 + 1e-6;  // the tread's outer nodes lie 1/11 m from the centre plane
    EXPECT_LE(centred.widest, edge);
    const Stand left = stand(-0.005), right = stand(0.005), between = stand(0.01);
    for (const Stand& s : {left, right, between}) {
        EXPECT_LE(s.widest, edge);
        EXPECT_NEAR(s.rz, centred.rz, 0.01 * centred.rz);
    }
    // Mirrored but for the soil's triangles, whose diagonals all run one way.
    EXPECT_NEAR(left.rz, right.rz, 1e-4 * centred.rz);
    EXPECT_NEAR(left.mx, -right.mx, 0.01 * std::abs(right.mx) + 1e-6);
}

// A wheel held still in the soil at a sinkage, on a fine grid. Its rigid tread is the circle of the profile across
// the width, r(y) = sqrt(rho^2 - y^2) + R - rho at the eleven segment centres y_i and straight between them (the
// contact surface of the segment geometry), R 0.3, rho 0.15, width 0.2. With its centre at height h, the soil under
// (x, y) sinks by z = sqrt(r(y)^2 - x^2) - h where that is positive and carries the first-loading pressure there:
// the straight line z (k0 + k1 z*) below the transition sinkage z*, the pressure-sinkage law above it. The soil
// holds the wheel up with the integral of that pressure over the footprint (a fine midpoint sum here), whether it
// is one soil or two that meet under the wheel.
TEST_F(SoilContactTest, AStillWheelIsHeldUpByTheIntegralOfTheLoadingPressureOverItsFootprint)
{
    const double zStar = TransitionSinkage();
    auto pressure = [&](double z) { return FirstLoading(z, zStar); };
    const Tread tread;
    const double R = Tread::R;
    const int n = Tread::n;
    const std::vector<double>& ys = tread.ys;
    auto radiusAt = [&](double y) { return tread.RadiusAt(y); };
    auto expectedLoad = [&](double h) {
        const int cells = 2000;
        const double dy = (ys[n - 1] - ys[0]) / cells, dx = 2 * R / cells;
        double sum = 0;
        for (int a = 0; a < cells; ++a) {
            const double r = radiusAt(ys[0] + (a + 0.5) * dy);
            for (int b = 0; b < cells; ++b) {
                const double x = -R + (b + 0.5) * dx, z = std::sqrt(std::max(0.0, r * r - x * x)) - h;
                if (z > 0)
                    sum += pressure(z) * dx * dy;
            }
        }
        return sum;
    };
    // One soil, and two that meet under the wheel's axle as one composite soil.
    const std::string two = SoilText("0.5 [m], 0.4 [m]", "0.005 [m]");
    const std::string halves =
        two.substr(0, two.find("soil S = ")) +
        "point O2 = point(0.5 [m], 0 [m], 0 [m]);\nnode N2 = node(O2, 0, 0, 0);\nbody base < (N2);\n"
        "soil S1 = plane(N, 0.5 [m], 0.4 [m], T, step = 0.005 [m]);\n"
        "soil S2 = plane(N2, 0.5 [m], 0.4 [m], T, step = 0.005 [m]);\n"
        "soil S = complex(list(S1, S2));\nset ground = base;\n";
    for (const auto& [soil, h] :
         {std::pair{SoilText("1 [m], 0.4 [m]", "0.005 [m]"), 0.28},
          std::pair{SoilText("1 [m], 0.4 [m]", "0.005 [m]"), 0.27}, std::pair{halves, 0.28}, std::pair{halves, 0.27}}) {
        SCOPED_TRACE(soil);
        SCOPED_TRACE(h);
        TearDown();
        SetUp();
        char centre[96];
        std::snprintf(centre, sizeof centre, "point C = point(0.5 [m], 0.0025 [m], %.17g [m]);\n", h);
        const std::string text = soil + WheelText(centre);
        ASSERT_EQ(Read(text), 0) << Last();
        dmsMekvoraTireSoil* tire = AddWheelTire();
        ASSERT_TRUE(tire->Update() && store->FindByName("T")->Fixation()) << Last();
        for (const char* name : {"S1", "S2", "S"}) {
            if (dmsPassport* part = store->FindByName(name)) {
                ASSERT_TRUE(part->Fixation()) << name << ": " << Last();
            }
        }
        ASSERT_TRUE(store->FindByName("G")->Fixation() && tire->Fixation() && tire->ComputeForces()) << Last();
        const double load = expectedLoad(h);
        EXPECT_NEAR(tire->OutputValue(2), load, 0.005 * load);
    }
}

// A wheel of free radius 1e12 m (its tread flat over the whole soil, each of its 500 sectors 1.26e10 m long) pressed
// 0.03 m into the soil, upright and steered by 0.1 rad about the vertical. Its attachment frame is turned 45 degrees
// about the axis, so that the lowest line of its faceted tread is the middle of a face, R cos(pi / 500) below the
// centre, and that face lies level: the soil at a distance u from the wheel's centre plane sinks by
// z0(u) = 0.03 + r(u) - R, the tread's profile r(u) - R = sqrt(rho^2 - u^2) - rho at the segment centres and
// straight between them, and the soil (1 m long) holds the wheel up with 1 / cos(steer) times the integral of the
// first-loading pressure across the tread (a fine midpoint sum); so does a micro-profile soil 5 cm high everywhere
// under the wheel raised by as much. Only the points under the tread are looked at: the
// faces whose lowest corner lies above the soil are passed over, and each other face tries, row by row, the points
// of its own band, not those under its bounding sphere (which holds the whole soil), nor those of its box (which
// does too, for the steered wheel).
TEST_F(SoilContactTest, AWheelOfHugeRadiusLooksOnlyAtThePointsUnderItsTread)
{
    const double R = 1e12, sink = 0.03, xc = 0.5, yc = 0.0025, L = 1.0;
    struct Case {
        double steer, lift;  // lift: the soil's height, a micro-profile 5 cm high everywhere, or the plane soil
    };
    for (const Case& c : {Case{0.0, 0.0}, Case{0.1, 0.0}, Case{0.1, 0.05}}) {
        const double steer = c.steer;
        SCOPED_TRACE(steer);
        SCOPED_TRACE(c.lift);
        TearDown();
        SetUp();
        char centre[128];
        std::snprintf(centre, sizeof centre, "point C = point(0.5 [m], 0.0025 [m], %.17g [m]);\n",
                      R * std::cos(std::numbers::pi / 500) - sink + c.lift);
        std::string soil = SoilText("1 [m], 0.4 [m]", "0.005 [m]");
        if (c.lift > 0) {
            const std::string plane = "soil S = plane(N, 1 [m], 0.4 [m], T";
            soil.replace(soil.find(plane), plane.size(),
                         "function lift(x[m], y[m]) = 0.05 [m];\nsoil S = microprofile(N, 1 [m], 0.4 [m], lift, T");
        }
        const std::string text = soil + "body wheel = body();\n" + centre +
                                 "vector ey = vector(0, 1, 0);\nbody wheel < (C);\n"
                                 "template G = tireGeom(0.2 [m], 1e12 [m], 0.2 [m], 0.15 [m]);\n";
        ASSERT_EQ(Read(text), 0) << Last();
        dmsMekvoraTireSoil* tire = AddWheelTire();
        ASSERT_TRUE(tire->Update() && store->FindByName("T")->Fixation() && store->FindByName("S")->Fixation() &&
                    store->FindByName("G")->Fixation() && tire->Fixation())
            << Last();
        Matrix3& axes = tire->Block(1).Motion().globalFrame.axes;
        ASSERT_NEAR(axes.element(0, 0), std::sqrt(0.5), 1e-12);
        ASSERT_NEAR(axes.element(2, 0), std::sqrt(0.5), 1e-12);
        const Matrix3 turn{{std::cos(steer), -std::sin(steer), 0, std::sin(steer), std::cos(steer), 0, 0, 0, 1}};
        axes = turn * axes;
        ASSERT_TRUE(tire->ComputeForces());

        const double zStar = TransitionSinkage();
        const Tread tread;
        const int cells = 20000;
        const double y0 = tread.ys.front(), y1 = tread.ys.back(), dy = (y1 - y0) / cells;
        double load = 0;
        for (int a = 0; a < cells; ++a) {
            const double z = tread.RadiusAt(y0 + (a + 0.5) * dy) - Tread::R + sink;
            if (z > 0)
                load += L / std::cos(steer) * FirstLoading(z, zStar) * dy;
        }
        EXPECT_NEAR(tire->OutputValue(2), load, 0.01 * load);

        const auto& pairs = tire->Model()->Common().pairs;
        ASSERT_EQ(pairs.size(), 1u);
        const auto* pair = dynamic_cast<const Mekvora::Soil::SurfaceSoilPairCommon<2>*>(pairs[0].get());
        ASSERT_NE(pair, nullptr);
        std::size_t pressed = 0, beside = 0;
        for (const auto& p : Soil().geometry->points) {
            const Vector3& q = p->initialPosition;
            const double u = (q.y - yc) * std::cos(steer) - (q.x - xc) * std::sin(steer);
            pressed += p->inContact;
            beside += p->inContact && std::abs(u) > y1 + 1e-6;
        }
        ASSERT_GT(pressed, 5000u);
        EXPECT_EQ(beside, 0u);
        EXPECT_LE(pair->examinedPoints, 2 * pressed);
    }
}

// The static equilibrium of the 100 kg wheel of the soil example on a vertical slider, started 5 mm above the plane
// soil: statics presses the soil on its first-loading curve (no step is accepted), so the wheel rests where the
// integral of that pressure over its footprint carries its weight, for the tread of the other wheel tests (a fine
// midpoint sum, as in the still-wheel test); the sinkage of its lowest line is found by bisection on that load.
TEST_F(SoilContactTest, TheStaticsOfAWheelOnTheSoilCarryItsWeightOnTheFootprintPressure)
{
    const double zStar = TransitionSinkage();
    const Tread tread;
    const double R = Tread::R, y0 = tread.ys.front(), y1 = tread.ys.back();
    auto load = [&](double sink) {
        const int cells = 1000;
        const double dy = (y1 - y0) / cells, dx = 2 * R / cells;
        double sum = 0;
        for (int a = 0; a < cells; ++a) {
            const double r = tread.RadiusAt(y0 + (a + 0.5) * dy);
            for (int b = 0; b < cells; ++b) {
                const double x = -R + (b + 0.5) * dx, z = std::sqrt(std::max(0.0, r * r - x * x)) - (R - sink);
                if (z > 0)
                    sum += FirstLoading(z, zStar) * dx * dy;
            }
        }
        return sum;
    };
    const std::string wheel = "body wheel = body();\n"
                              "point C = point(0.5 [m], 0.0025 [m], 0.305 [m]);\n"
                              "node cm = node(C, 0, 0, 0);\n"
                              "tensor J = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
                              "MIP m = massNode(cm, 100 [kg], J);\n"
                              "vector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                              "body wheel < (C, cm, m);\n"
                              "joint slide = translational(base, wheel, C, ez);\n"
                              "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
                              "force W = tireSoil(S, wheel, C, ey, G);\n"
                              "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_EQ(Read(SoilText("1 [m], 0.4 [m]", "0.005 [m]") + wheel), 0) << Last();
    RunServices quiet;
    SetRunServices(&quiet);
    ASSERT_TRUE(store->FixModel()) << Last();
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    ASSERT_NE(statics, nullptr);
    ASSERT_TRUE(statics->Execute()) << Last();
    const auto* body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    ASSERT_NE(body, nullptr);
    const double height = body->globalFrame().toGlobal({0.5, 0.0025, 0.305}).z;
    store->ReleaseModel();
    SetRunServices(nullptr);
    const double sink = Bisect([&](double z) { return 100 * 9.80665 - load(z); }, 0.0, 0.1);
    EXPECT_NEAR(R - height, sink, 0.005 * sink);
}

// A loaded plate let down onto the soil in a dynamic run: the 0.4 m x 0.4 m plate of 2000 kg on a vertical slider
// starts on the surface, and the soil's normal damping (heavy enough that the plate never overshoots) brings it to
// rest where the first-loading pressure carries its weight: m g = A (k_c / 0.5 + k_phi) z^n, so
// z = (m g / (A (k_c / 0.5 + k_phi)))^(1/n) = 27.3 mm, beyond z* (about 0.01 m). The same model with its soil,
// its grid step and its plate given in centimetres and millimetres rests at the same depth.
TEST_F(SoilContactTest, APlateLetDownComesToRestAtTheSinkageOfTheLoadingCurve)
{
    std::string damped = kLoam;
    damped.replace(damped.find("bn = 100"), 8, "bn = 150");
    struct Lengths {
        const char *soil, *corner, *sides;
    };
    for (const auto& [soil, corner, sides] :
         {Lengths{"2 [m], 1 [m], T, step = 0.02 [m]", "1.01 [m], 0.01 [m], 0 [m]", "l1 = 0.4 [m], l2 = 0.4 [m]"},
          Lengths{"200 [cm], 1000 [mm], T, step = 2 [cm]", "1010 [mm], 1 [cm], 0 [mm]",
                  "l1 = 40 [cm], l2 = 400 [mm]"}}) {
        SCOPED_TRACE(soil);
        TearDown();
        SetUp();
        const std::string loam = (dir.path() / "loam.txt").string();
        mekvora::test::writeFile(loam, damped);
        const std::string text = PlateOnSliderText(loam, soil, corner, sides, "constRK4(2 [s], 0.001 [s])");
        ASSERT_EQ(Read(text), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("plate"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_GT(frames.times.size(), 100u);
        EXPECT_NEAR(frames.times.back(), 2.0, 1e-9);
        const double W = 2000 * 9.80665, A = 0.4 * 0.4;
        const double z = std::pow(W / (A * (kC / 0.5 + kPhi)), 1 / kN);
        double deepest = 0;
        for (const auto& p : frames.positions)
            deepest = std::max(deepest, -p.z);
        EXPECT_NEAR(-frames.positions.back().z, z, 0.002 * z);
        EXPECT_LT(deepest, 1.001 * -frames.positions.back().z);
        EXPECT_NEAR(frames.velocities.back().z, 0.0, 1e-4);
    }
}

// A wheel rolled slowly at a constant height over a soil of almost no shear strength (c 1 Pa, phi 0), on a fine
// grid, with a bearing ratio far above any pressure (no slip sinkage). The tread is the profile of the still-wheel
// test, r(y) at the segment centres and straight between them. In the steady state every strip of the tread at y,
// sunk by z0 = r(y) - h at its lowest, meets untouched soil ahead: the points under its front arc follow the
// first-loading curve p(s) up to p(z0), those behind the lowest line spring back along the unloading line
// k_u (s - z_r), k_u = k0 + k1 z0, z_r = z0 - p(z0) / k_u, until the tread leaves them at s = z_r (z_r = 0 where z0
// stays below z*). The soil holds the wheel up with the plan integral of that pressure (a fine midpoint sum) and
// keeps the rut z_r(y) behind it. Lifted, brought back and rolled again at the same height, the wheel runs in its
// own rut: every point reloads elastically, k_u (s - z_r) on both arcs, never reaches its old greatest pressure,
// and the rut stays as it was.
TEST_F(SoilContactTest, AWheelRolledAtAHeightIsHeldUpByItsFrontArcAndTheReboundAndRunsAgainInItsRut)
{
    const double zStar = TransitionSinkage();
    auto pressure = [&](double z) { return FirstLoading(z, zStar); };
    const Tread tread;
    const double R = Tread::R;
    const int n = Tread::n;
    const std::vector<double>& ys = tread.ys;
    auto radiusAt = [&](double y) { return tread.RadiusAt(y); };
    // The residual sinkage under the tread's line at y (across the wheel's centre plane).
    auto rut = [&](double y, double h) {
        const double z0 = radiusAt(y) - h;
        return z0 < zStar ? 0.0 : z0 - Bekker(z0) / (kK0 + kK1 * z0);
    };
    struct Loads {
        double first = 0, again = 0;
    };
    auto expected = [&](double h) {
        const int cells = 2000;
        const double dy = (ys[n - 1] - ys[0]) / cells, dx = 2 * R / cells;
        Loads loads;
        for (int a = 0; a < cells; ++a) {
            const double y = ys[0] + (a + 0.5) * dy, r = radiusAt(y), z0 = r - h;
            if (z0 <= 0)
                continue;
            const double ku = z0 < zStar ? kK0 + kK1 * zStar : kK0 + kK1 * z0, zr = rut(y, h);
            for (int b = 0; b < cells; ++b) {
                const double x = -R + (b + 0.5) * dx, s = std::sqrt(std::max(0.0, r * r - x * x)) - h;
                if (x > 0 && s > 0)
                    loads.first += pressure(s) * dx * dy;
                if (x < 0 && s > zr)
                    loads.first += ku * (s - zr) * dx * dy;
                if (s > zr)
                    loads.again += ku * (s - zr) * dx * dy;
            }
        }
        return loads;
    };
    std::string weak = kLoam;
    weak.replace(weak.find("c0 = 1000"), 9, "c0 = 1");
    weak.replace(weak.find("phi0 = 30"), 9, "phi0 = 0");
    for (const double h : {0.28, 0.27}) {
        SCOPED_TRACE(h);
        TearDown();
        SetUp();
        const std::string loam = (dir.path() / "weak.txt").string();
        mekvora::test::writeFile(loam, weak);
        char centre[96];
        std::snprintf(centre, sizeof centre, "point C = point(0.35 [m], 0.0025 [m], %.17g [m]);\n", h);
        const std::string text = "body base = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0, 0, 0);\n"
                                 "body base < (N);\n"
                                 "template T = soilMechProps(\"" +
                                 loam +
                                 "\");\n"
                                 "soil S = plane(N, 1.2 [m], 0.4 [m], T, step = 0.005 [m]);\n"
                                 "set ground = base;\n" +
                                 WheelText(centre) + "force W = tireSoil(S, wheel, C, ey, G, kPcr = 1e9);\n";
        ASSERT_EQ(Read(text), 0) << Last();
        auto* tire = dynamic_cast<dmsMekvoraTireSoil*>(store->FindByName("W"));
        ASSERT_NE(tire, nullptr);
        ASSERT_TRUE(store->FindByName("T")->Fixation() && store->FindByName("S")->Fixation() &&
                    store->FindByName("G")->Fixation() && tire->Fixation())
            << Last();
        CoordinateFrame& wheel = tire->Block(1).Motion().globalFrame;
        const double start = wheel.origin.x;
        // Rolls the wheel on in accepted steps of 1 mm; answers the soil's force on it along Z.
        auto roll = [&](int steps) {
            for (int i = 1; i <= steps; ++i) {
                wheel.origin.x = start + 0.001 * i;
                EXPECT_TRUE(tire->ComputeForces());
                tire->StepNotification(true);
                tire->StepNotification(false);
            }
            return tire->Block(1).appliedWrench().force.z;
        };
        // The rut 0.2 m to 0.3 m past the start, where the wheel rolled steadily, is z_r(y) deep; the
        // transition sinkage's neighbourhood, where z_r grows from zero, is read from the tables.
        const double deepest = rut(0.0, h);
        auto checkRut = [&] {
            int count = 0;
            for (const auto& p : Soil().geometry->points) {
                const Vector3& q = p->initialPosition;
                if (q.x < start + 0.2 || q.x > start + 0.3 || std::abs(q.y - 0.0025) > 0.12)
                    continue;
                ++count;
                const double zr = std::abs(q.y - 0.0025) < ys[n - 1] ? rut(q.y - 0.0025, h) : 0.0;
                ASSERT_NEAR(q.z - p->position.z, zr, 0.035 * deepest) << q.x << " " << q.y;
            }
            EXPECT_GT(count, 500);
        };
        // 0.5 m on the untouched soil: the wheel leaves its first footprint well behind.
        const Loads loads = expected(h);
        EXPECT_NEAR(roll(500), loads.first, 0.005 * loads.first);
        checkRut();
        wheel.origin = {start, 0.0025, h + 0.1};
        ASSERT_TRUE(tire->ComputeForces());
        tire->StepNotification(true);
        tire->StepNotification(false);
        wheel.origin.z = h;
        // Stopped 0.3 m on, its front arc lies on the rut left behind the lowest line of the first pass.
        EXPECT_NEAR(roll(300), loads.again, 0.01 * loads.again);
        checkRut();
    }
}

// The plate of the let-down test on a soil without damping: it sinks on the first-loading curve until the work of
// the soil on it equals that of its weight, A integral of p dz over [0, z_m] = m g z_m (p the straight line of
// slope k0 + k1 z* below z*), then bounces on the unloading line of slope k_u = k0 + k1 z_m as on a spring of
// stiffness A k_u about z_e = z_m - (A p(z_m) - m g) / (A k_u), up to 2 z_e - z_m and down to z_m again (not
// beyond: the soil reloads elastically), with the period 2 pi sqrt(m / (A k_u)).
TEST_F(SoilContactTest, APlateDroppedOnUndampedSoilBouncesOnTheUnloadingLine)
{
    std::string free = kLoam;
    free.replace(free.find("bn = 100"), 8, "bn = 0");
    const std::string loam = (dir.path() / "loam.txt").string();
    mekvora::test::writeFile(loam, free);
    const std::string text = PlateOnSliderText(loam, "2 [m], 1 [m], T, step = 0.02 [m]", "1.01 [m], 0.01 [m], 0 [m]",
                                               "l1 = 0.4 [m], l2 = 0.4 [m]", "constRK4(0.5 [s], 0.0002 [s])");
    ASSERT_EQ(Read(text), 0) << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("plate"));
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 100u);

    const double zStar = TransitionSinkage();
    const double line = kK0 + kK1 * zStar;
    auto work = [&](double z) {
        return z < zStar ? line * z * z / 2
                         : line * zStar * zStar / 2 +
                               (kC / 0.5 + kPhi) * (std::pow(z, kN + 1) - std::pow(zStar, kN + 1)) / (kN + 1);
    };
    const double W = 2000 * 9.80665, A = 0.4 * 0.4;
    const double zm = Bisect([&](double z) { return W * z - A * work(z); }, 0.03, 0.2);
    const double ku = kK0 + kK1 * zm, ze = zm - (A * Bekker(zm) - W) / (A * ku);
    const double period = 2 * std::numbers::pi * std::sqrt(2000 / (A * ku));

    // Sinkage at each recorded time; the deepest points and the shallowest between them.
    std::vector<double> z(frames.positions.size());
    for (std::size_t i = 0; i < z.size(); ++i)
        z[i] = -frames.positions[i].z;
    std::vector<double> deepTimes;
    double shallowest = 1;
    for (std::size_t i = 1; i + 1 < z.size(); ++i) {
        if (z[i] > z[i - 1] && z[i] >= z[i + 1]) {
            deepTimes.push_back(frames.times[i]);
            EXPECT_NEAR(z[i], zm, 0.001 * zm) << frames.times[i];
        }
        if (!deepTimes.empty())
            shallowest = std::min(shallowest, z[i]);
    }
    ASSERT_GE(deepTimes.size(), 2u);
    EXPECT_NEAR(shallowest, 2 * ze - zm, 0.005 * (zm - ze));
    EXPECT_NEAR(deepTimes[1] - deepTimes[0], period, 0.005 * period);
}
