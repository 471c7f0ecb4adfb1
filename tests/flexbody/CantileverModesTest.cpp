// A steel beam as a flexible body in the analyses a user runs on it: its normal modes welded at the root,
// with a rigid body welded to its tip and free in space; the stress at its root under a tip load, along x
// and turned along y; a damped free swing. The beam is a 20-element Euler-Bernoulli model (Hermite cubics,
// lumped masses m_i on the deflections and m_i ρ² on the slopes) solved by Eigen's generalised
// eigen-solver, clamped at x = 0 or free; its modes go through an MFB file into a template. Expected values
// are the closed forms of the beam (β_n L of the clamped-free and free-free beam, σ = M c / I, the
// logarithmic decrement 2πζ/√(1 − ζ²)) and, where the modal truncation matters, the reduced system solved
// here by Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/FlexBodyParts.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/FlexResultFields.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "project/ActiveProjectFile.h"
#include "tests/support/RunFixture.h"
#include "tests/flexbody/files/FlexFileFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;

constexpr double kLength = 1.0;
constexpr double kEI = 175.0;                  // N·m²
constexpr double kRhoA = 0.785;                // kg/m
constexpr double kRho = 0.004;                 // each node's radius of gyration, m
constexpr double kC = 0.005;                   // distance of the top fibre from the neutral axis, m
constexpr double kI = 4.9087385212340517e-10;  // π c⁴ / 4, m⁴
constexpr int kElements = 20;
constexpr int kModes = 4;

// β_n L of the clamped-free and of the free-free beam.
constexpr double kClampedBetaL[kModes] = {1.8751040687119611, 4.6940911329741745, 7.8547574382376126,
                                          10.995540734875467};
constexpr double kFreeBetaL[kModes] = {4.7300407448627040, 7.8532046240958376, 10.995607838001671, 14.137165491257464};

double ClosedFormFrequency(double betaL)
{
    return betaL * betaL / (2 * std::numbers::pi * kLength * kLength) * std::sqrt(kEI / kRhoA);
}

// The beam along x, bending in the x-z plane: node deflections w_i (z) and slopes ψ_i = dw/dx, the first
// kModes elastic modes normalised to unit modal mass. Clamped: the root's two freedoms removed. Free: the
// two rigid modes (zero frequency) passed over.
struct FeBeam {
    explicit FeBeam(bool clamped, int elements = kElements) : clamped(clamped), elements(elements)
    {
        const int n = elements;
        const double h = kLength / n;
        const int all = 2 * (n + 1);
        Eigen::MatrixXd k = Eigen::MatrixXd::Zero(all, all);
        Eigen::Matrix4d ke;
        ke << 12, 6 * h, -12, 6 * h, 6 * h, 4 * h * h, -6 * h, 2 * h * h, -12, -6 * h, 12, -6 * h, 6 * h, 2 * h * h,
            -6 * h, 4 * h * h;
        ke *= kEI / (h * h * h);
        for (int e = 0; e < n; ++e)
            k.block<4, 4>(2 * e, 2 * e) += ke;
        masses.assign(static_cast<std::size_t>(n + 1), kRhoA * h);
        masses.front() = masses.back() = kRhoA * h / 2;
        Eigen::VectorXd m(all);
        for (int i = 0; i <= n; ++i) {
            m(2 * i) = masses[static_cast<std::size_t>(i)];
            m(2 * i + 1) = masses[static_cast<std::size_t>(i)] * kRho * kRho;
        }
        const int first = clamped ? 2 : 0;
        const int size = all - first;
        Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(k.block(first, first, size, size),
                                                                         Eigen::MatrixXd(m.tail(size).asDiagonal()));
        const int skip = clamped ? 0 : 2;
        omega = solver.eigenvalues().segment(skip, kModes).cwiseSqrt();
        w = Eigen::MatrixXd::Zero(n + 1, kModes);
        psi = Eigen::MatrixXd::Zero(n + 1, kModes);
        for (int c = 0; c < kModes; ++c)
            for (int r = 0; r < size; ++r) {
                const int dof = r + first;
                (dof % 2 == 0 ? w : psi)(dof / 2, c) = solver.eigenvectors()(r, skip + c);
            }
    }

    // d²w/dx² of mode c at node i, from the element to its right (the last node: to its left).
    double Curvature(int c, int i) const
    {
        const double h = kLength / elements;
        if (i < elements)
            return (-6 * w(i, c) - 4 * h * psi(i, c) + 6 * w(i + 1, c) - 2 * h * psi(i + 1, c)) / (h * h);
        return (6 * w(i - 1, c) + 2 * h * psi(i - 1, c) - 6 * w(i, c) + 4 * h * psi(i, c)) / (h * h);
    }
    // σ_xx of mode c at the top fibre of node i: −E c w''.
    double ModalStress(int c, int i) const { return -kEI / kI * kC * Curvature(c, i); }

    // The reduced body: nodes 1 … 21 along x, interface nodes 1 (root) and 21 (tip), σ_xx at every node;
    // damping ratio ζ for every mode when given.
    AtomFlexData Record(double zeta) const
    {
        const int n = elements;
        AtomFlexData d;
        d.nodeCount = n + 1;
        for (int i = 0; i <= n; ++i) {
            d.nodeIds.push_back(i + 1);
            d.nodeCoordinates.push_back({kLength * i / n, 0, 0});
        }
        d.nodalMasses = masses;
        d.nodalInertiaRadii.assign(static_cast<std::size_t>(n + 1), kRho);
        d.modeCount = d.selectedModeCount = kModes;
        d.hasModalStress = true;
        d.stressNodeIds = d.nodeIds;
        d.stressNodeCount = n + 1;
        for (int c = 0; c < kModes; ++c) {
            d.frequencies.push_back(omega(c) / (2 * std::numbers::pi));
            d.selectedModes.push_back(c);
            for (int i = 0; i <= n; ++i) {
                // A slope ψ turns the beam's axis from x towards z: a rotation of −ψ about y.
                d.modeShapeStorage.push_back(Vector6{{0, 0, w(i, c), 0, -psi(i, c), 0}});
                d.modalStressStorage.push_back(Vector6{{ModalStress(c, i), 0, 0, 0, 0, 0}});
            }
        }
        d.UseOwnedModeShapes();
        d.UseOwnedModalStress();
        d.mass = d.sourceMass = kRhoA * kLength;
        d.centerOfMass = {kLength / 2, 0, 0};
        d.interfaceNodeCount = 2;
        d.interfaceNodeIndices = {0, n};
        for (int id : {3, 5, 6, 7, 8, 9, 11, 14})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        if (zeta > 0) {
            d.damping.model = 1;
            d.damping.ksiOrAlpha = zeta;
            d.damping.Recompute(d.frequencies);
            d.blocks[fb::mfbBlockNames.at(12)].present = true;
        }
        return d;
    }

    bool clamped;
    int elements;
    Eigen::VectorXd omega;   // rad/s
    Eigen::MatrixXd w, psi;  // node 0 … N (rows), mode (columns)
    std::vector<double> masses;
};

const FeBeam& Clamped()
{
    static const FeBeam beam(true);
    return beam;
}

const FeBeam& Free()
{
    static const FeBeam beam(false);
    return beam;
}

std::string& ProjectFile()
{
    static std::string path;
    return path;
}

class CantileverModesTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        InstallFlexibleBodyTemplates();
        InstallFlexMeshSensors();
        RunFixture::SetUpTestSuite();
    }

    void SetUp() override
    {
        RunFixture::SetUp();
        ProjectFile() = (dir / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
    }

    void TearDown() override
    {
        RunFixture::TearDown();
        SetActiveProjectFileSource(nullptr);
    }

    // Executes the model's static equilibrium command; on failure the messages logged.
    ::testing::AssertionResult SolveStatics()
    {
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        if (statics == nullptr)
            return ::testing::AssertionFailure() << "the model has no comStaticEquilibrium";
        if (!statics->Execute())
            return ::testing::AssertionFailure() << ::testing::PrintToString(Logged());
        return ::testing::AssertionSuccess();
    }

    // Ends one case of a table (the fixed model released) and starts the next on a fresh store.
    void NextCase()
    {
        TearDown();
        SetUp();
    }

    // The beam of the record placed by the node N0 at P0 = `origin` (turned by `turn` about z), the ground
    // G, and the further lines; the body B.
    bool ReadBeam(AtomFlexData d, const std::string& turn, const std::string& lines,
                  const std::string& templateKeys = "", const std::string& origin = "0 [m], 0 [m], 0 [m]")
    {
        if (!fb::WriteMFBFile(d, dir / "beam.mfb", 1))
            return false;
        return ReadBeamFile(dir / "beam.mfb", turn, lines, templateKeys, origin);
    }

    // The same with the body's MFB file as given.
    bool ReadBeamFile(const std::filesystem::path& file, const std::string& turn, const std::string& lines,
                      const std::string& templateKeys = "", const std::string& origin = "0 [m], 0 [m], 0 [m]")
    {
        const std::string text = "template T = FEModel(\"" + file.string() + "\"" + templateKeys +
                                 ");\n"
                                 "point P0 = point(" +
                                 origin +
                                 ");\n"
                                 "node N0 = node(P0, 0 [rad], 0 [rad], " +
                                 turn +
                                 ");\n"
                                 "flexBody B = flexBody(T, N0);\n"
                                 "body G = body();\nset ground = G;\n" +
                                 lines;
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        return body != nullptr;
    }

    // The natural frequencies of the fixed model, Hz; empty when the command fails.
    std::vector<double> NormalModes()
    {
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (!modes || !store->FixModel() || !modes->Execute())
            return {};
        store->ReleaseModel();
        return modes->undampedFrequencies;
    }

    double Output(const char* array, const char* output) const
    {
        dmsPassport* a = store->FindByName(array);
        auto* sensor = a ? dynamic_cast<dmsSensor*>(a->FindChild(output)) : nullptr;
        double v = std::nan("");
        if (!sensor)
            return v;
        sensor->Invalidate();
        return sensor->Value(v) ? v : std::nan("");
    }

    // Runs "run" with the frames recording the beam's tip node ID_21 and the probe, if any, at every frame.
    ::testing::AssertionResult RunAtTip(BodyFrames& frames, std::function<double()> probe = {})
    {
        frames.body = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        frames.probe = std::move(probe);
        if (RunRecorded(frames))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ::testing::PrintToString(Logged());
    }

    // A probe that keeps the body's first modal coordinate in q1 (NaN while it has none).
    std::function<double()> FirstModalCoordinateInto(std::vector<double>& q1) const
    {
        return [this, &q1] {
            q1.push_back(body->q.count() > 0 ? body->q[0] : std::nan(""));
            return 0.0;
        };
    }

    void ExpectPinnedPinned(const std::string& hold, bool statics);

    mekvora::test::TempDir dir;
    dmsFlexBody* body = nullptr;
};

const std::string kWelded = "joint J = rigid(list(G, B.ID_1));\ncommand modes = normalModes();\n";

// Welded at its root, the beam's natural frequencies are those of its modes, and within the
// discretisation those of the clamped-free beam.
TEST_F(CantileverModesTest, WeldedAtTheRootTheBeamKeepsItsFrequencies)
{
    const FeBeam& beam = Clamped();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", kWelded)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    const double closedForm[kModes] = {0.002, 0.005, 0.01, 0.02};
    for (int c = 0; c < kModes; ++c) {
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)), 1.0, 1e-6) << c;
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / ClosedFormFrequency(kClampedBetaL[c]), 1.0, closedForm[c]) << c;
    }
}

// What the template and the file choose: two of the four modes selected in the file (the first and the
// third), the relative stiffness 4 (every frequency doubled) and the relative damping 2 on a damping ratio
// of 0.02 (the ratio 0.04, the damped frequency f·√(1 − 0.04²)). Welded at its root, the beam's natural
// frequencies are those of the selected modes so scaled.
TEST_F(CantileverModesTest, SelectedModesAndTheTemplateCoefficientsGiveTheFrequencies)
{
    const FeBeam& beam = Clamped();
    struct Case {
        std::vector<std::int32_t> selected;
        const char* keys;
        double zeta, stiffness, damping;
    } cases[] = {
        {{0, 2}, "", 0, 1, 1},
        {{0, 1, 2, 3}, ", relStiff = 4", 0, 4, 1},
        {{0, 1, 2, 3}, ", relDamp = 2", 0.02, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        AtomFlexData d = beam.Record(c.zeta);
        d.selectedModes = c.selected;
        d.selectedModeCount = static_cast<std::int32_t>(c.selected.size());
        ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "command modes = normalModes(freqDamping = yesDamping:);\n",
                             c.keys))
            << Last();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_TRUE(modes && store->FixModel() && modes->Execute()) << ::testing::PrintToString(Logged());
        store->ReleaseModel();
        ASSERT_EQ(modes->undampedFrequencies.size(), c.selected.size());
        ASSERT_EQ(modes->relativeDamping.size(), c.selected.size());
        for (std::size_t k = 0; k < c.selected.size(); ++k) {
            const double f = std::sqrt(c.stiffness) * beam.omega(c.selected[k]) / (2 * std::numbers::pi);
            const double zeta = c.zeta * c.damping;
            EXPECT_NEAR(modes->undampedFrequencies[k] / f, 1.0, 1e-6) << k;
            EXPECT_NEAR(modes->relativeDamping[k], zeta, 1e-6) << k;
            EXPECT_NEAR(modes->dampedFrequencies[k] / (f * std::sqrt(1 - zeta * zeta)), 1.0, 1e-6) << k;
        }
        TearDown();
    }
    SetUp();
}

// Welded at its root and held at its tip by a hinge along y or a ball joint (a propped cantilever): the
// tip's deflection is held, and the frequencies are those of the reduced system on the null space of the
// tip's deflection, q = N·r with w_tipᵀ·N = 0: (Nᵀ Ω² N − ω² NᵀN) r = 0. The first meets the clamped-pinned
// beam's β L = 3.9266 to within the four modes' truncation (0.3 %).
TEST_F(CantileverModesTest, ATipHeldByAJointGivesTheProppedBeamsFrequencies)
{
    const FeBeam& beam = Clamped();
    Eigen::VectorXd tip(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd N = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> held(N.transpose() * k * N, N.transpose() * N);
    for (const char* joint :
         {"joint P = rotational(G, B.ID_21, tip, ey);\n", "joint P = spherical(G, B.ID_21, tip);\n"}) {
        SCOPED_TRACE(joint);
        SetUp();
        ASSERT_TRUE(
            ReadBeam(beam.Record(0), "0 [rad]",
                     "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n" + kWelded + joint))
            << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes - 1)) << ::testing::PrintToString(Logged());
        for (int i = 0; i < kModes - 1; ++i)
            EXPECT_NEAR(f[static_cast<std::size_t>(i)] / (std::sqrt(held.eigenvalues()(i)) / (2 * std::numbers::pi)),
                        1.0, 1e-6)
                << i;
        EXPECT_NEAR(f[0] / ClosedFormFrequency(3.9266023120479), 1.0, 0.003);
        TearDown();
    }
    SetUp();
}

// A rigid body of mass m_t and inertia J_t welded with its centre at the tip: the reduced system
// (I + m_t φ_tipᵀφ_tip + J_t θ_tipᵀθ_tip) q̈ + Ω² q = 0. The first frequency also meets Rayleigh's
// ω² = 3EI / (L³ (m_t + 0.2357 ρA L)) to a few per cent and the tip-mass beam's frequency equation to 1e-3.
// A run swings at that first frequency (4.40 Hz).
TEST_F(CantileverModesTest, ATipBodyLowersTheFrequenciesAsTheReducedSystemSays)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-4;
    const std::string tip = "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                            "node tipCm = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor tipInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                            "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                            "body tipBody = body();\n"
                            "body tipBody < (tip, tipCm, tipMass);\n"
                            "joint W = rigid(list(B.ID_21, tipBody));\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", kWelded + tip)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());

    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(kModes, kModes), k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        k(a, a) = beam.omega(a) * beam.omega(a);
        for (int b = 0; b < kModes; ++b)
            m(a, b) += tipMass * beam.w(kElements, a) * beam.w(kElements, b) +
                       tipInertia * beam.psi(kElements, a) * beam.psi(kElements, b);
    }
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    for (int c = 0; c < kModes; ++c)
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (std::sqrt(reduced.eigenvalues()(c)) / (2 * std::numbers::pi)),
                    1.0, 1e-6)
            << c;
    const double rayleigh = std::sqrt(3 * kEI / (kLength * kLength * kLength * (tipMass + 0.2357 * kRhoA * kLength)));
    EXPECT_NEAR(f[0] / (rayleigh / (2 * std::numbers::pi)), 1.0, 0.02);
    // The clamped beam with a point mass M at its tip: x = βL is the first root of
    // 1 + cos x cosh x + μ x (cos x sinh x − sin x cosh x) = 0, μ = M / ρAL (x = 1.36094, 4.4013 Hz). The
    // lumped masses of the 20 elements and the tip body's own inertia take a few 1e-4 off it, the four
    // modes' basis gives a little back.
    const double mu = tipMass / (kRhoA * kLength);
    const auto equation = [mu](double x) {
        return 1 + std::cos(x) * std::cosh(x) + mu * x * (std::cos(x) * std::sinh(x) - std::sin(x) * std::cosh(x));
    };
    double low = 0.5, high = kClampedBetaL[0];
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (low + high);
        (equation(low) * equation(mid) <= 0 ? high : low) = mid;
    }
    EXPECT_NEAR(f[0] / ClosedFormFrequency(0.5 * (low + high)), 1.0, 1e-3);
}

// A rigid body of 0.5 kg (inertia 1e-4 kg·m²) welded with its centre at the tip, pushed down briefly: the
// tip swings at the first frequency of the reduced system of the test above (4.40 Hz; Rayleigh's
// estimate 4.41 Hz), under the explicit method and each implicit one, whose Newton step keeps the weld's
// rows over the tip node's modal coordinates.
TEST_F(CantileverModesTest, ARigidBodyWeldedToTheTipSwingsAtTheReducedFrequency)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-4;
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(kModes, kModes), k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        k(a, a) = beam.omega(a) * beam.omega(a);
        for (int b = 0; b < kModes; ++b)
            m(a, b) += tipMass * beam.w(kElements, a) * beam.w(kElements, b) +
                       tipInertia * beam.psi(kElements, a) * beam.psi(kElements, b);
    }
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    const double expected = std::sqrt(reduced.eigenvalues()(0)) / (2 * std::numbers::pi);
    for (const char* run :
         {"constRK4(1.5 [s], 0.0001 [s])", "constGear(1.5 [s], 0.0005 [s], 2)", "constPARK(1.5 [s], 0.0005 [s], 2)",
          "autoPARK(1.5 [s], 0.0005 [s], 4, 0.000001 [s], 0.0005 [s], 0.000001, 0.000001)",
          "implicitEULER(1.5 [s], 0.0005 [s])"}) {
        SCOPED_TRACE(run);
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                                  "node tipCm = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "tensor tipInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                                  "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                                  "body tipBody = body();\n"
                                  "body tipBody < (tip, tipCm, tipMass);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "vector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [tip] { return tip->globalFrame().origin.z; }));
        ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
        std::vector<double> crossings;
        const std::vector<double>& z = frames.probes;
        for (std::size_t i = 1; i < z.size(); ++i)
            if (frames.times[i - 1] > 0.1 && (z[i - 1] < 0) != (z[i] < 0))
                crossings.push_back(frames.times[i - 1] +
                                    (frames.times[i] - frames.times[i - 1]) * z[i - 1] / (z[i - 1] - z[i]));
        ASSERT_GE(crossings.size(), 10u);
        const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(f / expected, 1.0, 0.005);
        NextCase();
    }
}

// Free in space, the beam has six rigid-body modes, which the command leaves out, and its elastic
// frequencies are the free-free beam's: its modes are orthogonal to the rigid motions.
TEST_F(CantileverModesTest, FreeInSpaceTheBeamHasTheFreeFreeFrequencies)
{
    const FeBeam& beam = Free();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", "command modes = normalModes();\n")) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    const double closedForm[kModes] = {0.01, 0.02, 0.03, 0.05};
    for (int c = 0; c < kModes; ++c) {
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)), 1.0, 1e-6) << c;
        EXPECT_NEAR(f[static_cast<std::size_t>(c)] / ClosedFormFrequency(kFreeBetaL[c]), 1.0, closedForm[c]) << c;
    }
}

// A 1 N tip load: at rest, the stress at the root's top fibre is the reduced system's
// Σ_k (φ_k,tip·F / ω_k²)·σ_k,root, which the four modes bring within 10 % of M c / I = P L c / I; it is a
// tensile σ along the beam, so along global x with the beam along x and along global y with the beam
// turned along y. The Mises stress is σ either way, and in the base node N0's axes the components are the
// body's.
TEST_F(CantileverModesTest, RootStressUnderATipLoadIsMcOverI)
{
    const FeBeam& beam = Clamped();
    double reduced = 0;
    for (int c = 0; c < kModes; ++c)
        reduced += beam.w(kElements, c) * -1.0 / (beam.omega(c) * beam.omega(c)) * beam.ModalStress(c, 0);
    const double closedForm = 1.0 * kLength * kC / kI;
    EXPECT_NEAR(reduced / closedForm, 1.0, 0.1);
    struct Case {
        const char* turn;
        const char* tip;
        const char* along;
        const char* across;
    } cases[] = {
        {"0 [rad]", "1 [m], 0 [m], 0 [m]", "stressXX", "stressYY"},
        {"90 [deg]", "0 [m], 1 [m], 0 [m]", "stressYY", "stressXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const std::string lines = std::string("joint J = rigid(list(G, B.ID_1));\n") + "point tip = point(" + c.tip +
                                  ");\nvector down = vector(0, 0, -1);\nsensor load = 1 [N];\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor_array root = sensorStressFLEX(B, 1);\n"
                                  "sensor_array rootInBody = sensorStressFLEX(B, 1, baseNode = N0);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), c.turn, lines)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        // The modal forces are within the force goal of 1e-4: each q_k within 1e-4 / ω_k².
        double tolerance = 0;
        for (int k = 0; k < kModes; ++k)
            tolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0));
        EXPECT_NEAR(Output("root", c.along), reduced, tolerance);
        EXPECT_NEAR(Output("root", c.across), 0.0, 1e-6 * reduced);
        EXPECT_NEAR(Output("root", "stressMises"), reduced, tolerance);
        EXPECT_NEAR(Output("rootInBody", "stressXX"), reduced, tolerance);
        EXPECT_NEAR(Output("rootInBody", "stressYY"), 0.0, 1e-6 * reduced);
        NextCase();
    }
}

// The result fields read back after the static equilibrium under a 1 N tip load, q_k = w_k,tip F / ω_k² of
// the reduced system: in the body's frame, the global one and the welded root's the tip sinks by
// Σ_k w_k,tip q_k (PL³/3EI within the four modes), the root not at all; seen from the tip node's frame, turned
// by θ = −ψ_tip about y (ψ the slope), the root sits at Rᵀ(−L, 0, −w) against its undeformed
// (−L, 0, 0): along z −L sin θ − w cos θ, first order −PL³/2EI + PL³/3EI = −PL³/6EI. The stress fields
// give the root's σ_xx of the reduced system in every frame, and so does its Mises value.
TEST_F(CantileverModesTest, ResultFieldsReadBackTheStaticDeflectionInEveryFrame)
{
    const FeBeam& beam = Clamped();
    const double p = 1.0;
    double w = 0, slope = 0, stress = 0;
    for (int c = 0; c < kModes; ++c) {
        const double q = beam.w(kElements, c) * -p / (beam.omega(c) * beam.omega(c));
        w += beam.w(kElements, c) * q;
        slope += beam.psi(kElements, c) * q;
        stress += beam.ModalStress(c, 0) * q;
    }
    const double pl3 = p * std::pow(kLength, 3) / kEI;
    EXPECT_NEAR(w / (-pl3 / 3), 1.0, 0.002);
    EXPECT_NEAR(slope / (-p * kLength * kLength / (2 * kEI)), 1.0, 0.01);
    // A slope turns the tip's axes about y by −ψ.
    const double turn = -slope;
    const double rootZ = -kLength * std::sin(turn) - w * std::cos(turn);
    const double rootX = kLength * (1 - std::cos(turn)) + w * std::sin(turn);
    EXPECT_NEAR(rootZ / (-pl3 / 6), 1.0, 0.02);
    const std::string lines = std::string(kWelded) +
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor load = 1 [N];\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    fb::FlexResultFields& r = body->ResultFields();
    ASSERT_EQ(r.ResultFrameCount(), 4) << "atom, global, root, tip";
    fb::Field* z = r.FieldOf(fb::kDisplacementZ);
    fb::Field* norm = r.FieldOf(fb::kDisplacementNorm);
    fb::Field* xx = r.FieldOf(fb::kStressXX);
    fb::Field* mises = r.FieldOf(fb::kStressMises);
    ASSERT_TRUE(z && norm && xx && mises);
    // The modal forces are within the force goal of 1e-4: each q_k within 1e-4 / ω_k².
    const double tolerance = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
    double stressTolerance = 0;
    for (int k = 0; k < kModes; ++k)
        stressTolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0));
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        r.UpdateDeformation();
        z->Compute();
        norm->Compute();
        ASSERT_EQ(z->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(z->values[kElements], w, tolerance);
        EXPECT_NEAR(norm->values[kElements], std::abs(w), tolerance);
        EXPECT_NEAR(norm->values[0], 0.0, 1e-12);
        xx->Compute();
        mises->Compute();
        EXPECT_NEAR(xx->values[0], stress, stressTolerance);
        EXPECT_NEAR(mises->values[0], std::abs(stress), stressTolerance);
    }
    r.resultFrameIndex = 3;
    r.UpdateDeformation();
    const std::vector<Vector3> fromTip = r.Displacements();
    ASSERT_EQ(fromTip.size(), static_cast<std::size_t>(kElements + 1));
    EXPECT_NEAR(fromTip[kElements].x, 0.0, 1e-12);
    EXPECT_NEAR(fromTip[kElements].z, 0.0, 1e-12);
    EXPECT_NEAR(fromTip[0].z, rootZ, 2 * tolerance);
    EXPECT_NEAR(fromTip[0].x, rootX, 2 * tolerance);
    EXPECT_NEAR(fromTip[0].y, 0.0, 1e-12);
    store->ReleaseModel();
}

// Every mode damped at ζ = 0.05, the beam pushed and let go: the first modal coordinate decays by
// e^(−2πζ/√(1−ζ²)) per period (the modes of the welded beam do not couple), and the energy Ek + Eu lost
// over the swing is the integral of the dissipated power Wd.
TEST_F(CantileverModesTest, ADampedSwingDecaysByTheLogarithmicDecrement)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.05;
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command run = constRK4(0.8 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
    auto* wd = dynamic_cast<dmsSensor*>(body->FindChild("Wd"));
    ASSERT_TRUE(ek && eu && wd);
    std::vector<double> q1, energy, power;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        q1.push_back(body->ModeCount() > 0 ? body->q[0] : 0.0);
        double k = 0, u = 0, p = 0;
        const bool a = ek->Value(k), b = eu->Value(u), c = wd->Value(p);
        energy.push_back(a && b ? k + u : -1.0);
        power.push_back(c ? p : -1.0);
        return 0.0;
    }));
    ASSERT_EQ(q1.size(), frames.times.size());
    // The peaks of q1 after the push, each refined by a parabola through its three samples.
    std::vector<double> peaks;
    for (std::size_t i = 1; i + 1 < q1.size(); ++i)
        if (frames.times[i] > 0.1 && q1[i] > q1[i - 1] && q1[i] >= q1[i + 1]) {
            const double a = q1[i - 1], b = q1[i], c = q1[i + 1];
            peaks.push_back(b - (a - c) * (a - c) / (8 * (a - 2 * b + c)));
        }
    ASSERT_GE(peaks.size(), 4u);
    const double decrement = 2 * std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta);
    for (std::size_t i = 1; i < peaks.size(); ++i)
        EXPECT_NEAR(std::log(peaks[i - 1] / peaks[i]) / decrement, 1.0, 0.01) << i;
    // Energy balance after the push: E(t1) − E(t2) = ∫ Wd dt (trapezoids).
    std::size_t start = 0;
    while (start < frames.times.size() && frames.times[start] < 0.1)
        ++start;
    ASSERT_LT(start + 10, frames.times.size());
    double dissipated = 0;
    for (std::size_t i = start + 1; i < frames.times.size(); ++i) {
        ASSERT_GE(power[i], 0.0) << frames.times[i];
        dissipated += 0.5 * (power[i] + power[i - 1]) * (frames.times[i] - frames.times[i - 1]);
    }
    const double lost = energy[start] - energy.back();
    ASSERT_GT(lost, 0.0);
    EXPECT_NEAR(dissipated / lost, 1.0, 1e-3);
}

// Rayleigh damping in the file, c_k = α ω_k² + β, gives every mode its own ratio ζ_k = (α ω_k² + β) / (2 ω_k):
// 0.020 for the first mode, 0.0096 for the second. The file selects the second mode before the first, so the
// modal coordinates q = (q_2, q_1) must take the damping of their own modes. The vibration analysis gives
// each mode its ratio, and after a push at the tip each modal coordinate decays by its own logarithmic
// decrement 2πζ_k/√(1 − ζ_k²) per period (the modes of the welded beam do not couple).
TEST_F(CantileverModesTest, EachModeDecaysAtItsOwnDampingRatio)
{
    const FeBeam& beam = Clamped();
    const double alpha = 4e-5, beta = 2.0;  // s and 1/s
    AtomFlexData d = beam.Record(0);
    d.damping.model = 2;
    d.damping.ksiOrAlpha = alpha;
    d.damping.beta = beta;
    double zeta[kModes];
    for (int c = 0; c < kModes; ++c) {
        const double w = beam.omega(c);
        zeta[c] = (alpha * w * w + beta) / (2 * w);
        d.damping.coefficients.push_back(alpha * w * w + beta);
        d.damping.ratios.push_back(zeta[c]);
    }
    d.blocks[fb::mfbBlockNames.at(12)].present = true;
    d.selectedModes = {1, 0};
    d.selectedModeCount = 2;
    EXPECT_NEAR(zeta[0], 0.0201, 1e-4);
    EXPECT_NEAR(zeta[1], 0.0096, 1e-4);
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command modes = normalModes(freqDamping = yesDamping:);\n"
                              "command run = constRK4(0.8 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(modes && store->FixModel() && modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(modes->relativeDamping.size(), 2u);
    ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(modes->undampedFrequencies[static_cast<std::size_t>(c)] / (beam.omega(c) / (2 * std::numbers::pi)),
                    1.0, 1e-6)
            << c;
        EXPECT_NEAR(modes->relativeDamping[static_cast<std::size_t>(c)], zeta[c], 1e-6) << c;
    }
    std::vector<double> q[2];
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (int k = 0; k < 2; ++k)
            q[k].push_back(body->ModeCount() == 2 ? body->q[k] : 0.0);
        return 0.0;
    }));
    // Coordinate k carries mode 1 − k.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::vector<double>& v = q[k];
        ASSERT_EQ(v.size(), frames.times.size());
        // The peaks after the push, each refined by a parabola through its three samples.
        std::vector<double> peaks;
        for (std::size_t i = 1; i + 1 < v.size(); ++i)
            if (frames.times[i] > 0.1 && v[i] > v[i - 1] && v[i] >= v[i + 1]) {
                const double a = v[i - 1], b = v[i], c = v[i + 1];
                peaks.push_back(b - (a - c) * (a - c) / (8 * (a - 2 * b + c)));
            }
        ASSERT_GE(peaks.size(), 4u);
        const double z = zeta[1 - k];
        const double decrement = 2 * std::numbers::pi * z / std::sqrt(1 - z * z);
        const double mean = std::log(peaks.front() / peaks.back()) / static_cast<double>(peaks.size() - 1);
        EXPECT_NEAR(mean / decrement, 1.0, 0.01);
    }
}

// Frozen at 0.2 s and set free again at 0.3 s, the body holds its modal coordinates while frozen and swings
// on from them at its first frequency, under the explicit method and each implicit one (the run goes on from
// each change of the body's state with the method's start-up steps).
TEST_F(CantileverModesTest, UnfrozenTheBodySwingsOnFromWhereItWasHeld)
{
    const FeBeam& beam = Clamped();
    for (const char* run :
         {"constRK4(1 [s], 0.0001 [s])", "constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)",
          "autoPARK(1 [s], 0.0002 [s], 4, 0.000001 [s], 0.001 [s], 0.000001, 0.000001)",
          "implicitEULER(1 [s], 0.0002 [s])"}) {
        SCOPED_TRACE(run);
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "reform hold = flexBodiesFreeze(list(B));\n"
                                  "reform free = flexBodiesUnFreeze(list(B));\n"
                                  "event at = reformsBySensor(list(hold), time, 0.2 [s]);\n"
                                  "event later = reformsBySensor(list(free), time, 0.3 [s]);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        std::vector<double> q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, FirstModalCoordinateInto(q1)));
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        double held = std::nan("");
        std::vector<double> crossings;
        for (std::size_t i = 1; i < q1.size(); ++i) {
            const double t = frames.times[i];
            if (t > 0.21 && t < 0.29) {
                if (std::isnan(held))
                    held = q1[i];
                EXPECT_EQ(q1[i], held) << t;
            }
            if (frames.times[i - 1] > 0.31 && (q1[i - 1] < 0) != (q1[i] < 0))
                crossings.push_back(frames.times[i - 1] +
                                    (frames.times[i] - frames.times[i - 1]) * q1[i - 1] / (q1[i - 1] - q1[i]));
        }
        ASSERT_FALSE(std::isnan(held));
        EXPECT_NE(held, 0.0);
        ASSERT_GE(crossings.size(), 6u);
        const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(f / (beam.omega(0) / (2 * std::numbers::pi)), 1.0, 0.01);
        NextCase();
    }
}

// The clamped beam as a modal neutral file in the units given (kilograms and metres per file unit), with
// its nodal masses and, when asked, all eight inertia invariants besides, each formed from the nodal data
// in SI and given in the file's units: S = Σ m x, a_k = Σ m φ_k, b_k = Σ m x × φ_k, J about the origin,
// D_k = Σ m x̃ φ̃_k, e_kl = Σ m φ_k × φ_l, F_kl = Σ m φ̃_k φ̃_l (x̃ the cross-product matrix).
flexfixture::MnfFile BeamInUnits(const FeBeam& beam, const char* massName, double massUnit, const char* lengthName,
                                 double lengthUnit, bool invariants)
{
    const int n = kElements;
    const double sm = std::sqrt(massUnit), l = lengthUnit;
    flexfixture::MnfFile f;
    f.title = "cantilever";
    f.units[0] = massName;
    f.units[1] = lengthName;
    std::vector<Vector3> x;
    std::vector<std::vector<Vector3>> phi(kModes);
    for (int i = 0; i <= n; ++i) {
        x.push_back({kLength * i / n, 0, 0});
        f.nodes.push_back({i + 1, x.back().x / l, 0, 0});
    }
    const double mass = kRhoA * kLength;
    f.mass = mass / massUnit;
    f.com[0] = kLength / 2 / l;
    double j[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i <= n; ++i) {
        const double m = beam.masses[static_cast<std::size_t>(i)];
        j[0] += m * kRho * kRho;
        j[4] += m * (kRho * kRho + x[static_cast<std::size_t>(i)].x * x[static_cast<std::size_t>(i)].x);
        j[8] += m * (kRho * kRho + x[static_cast<std::size_t>(i)].x * x[static_cast<std::size_t>(i)].x);
    }
    for (int k = 0; k < 9; ++k)
        f.inertia[k] = j[k] / (massUnit * l * l);
    for (int c = 0; c < kModes; ++c) {
        f.frequencies.push_back(beam.omega(c) / (2 * std::numbers::pi));
        std::vector<double> shape;
        for (int i = 0; i <= n; ++i) {
            phi[static_cast<std::size_t>(c)].push_back({0, 0, beam.w(i, c)});
            const double node[6] = {0, 0, beam.w(i, c) * sm, 0, -beam.psi(i, c) * sm * l, 0};
            shape.insert(shape.end(), std::begin(node), std::end(node));
        }
        f.shapes.push_back(shape);
    }
    for (int i = 0; i <= n; ++i) {
        const double m = beam.masses[static_cast<std::size_t>(i)];
        f.masses.push_back(m / massUnit);
        f.inertiaRecords.push_back({i + 1, m * kRho * kRho / (massUnit * l * l)});
    }
    f.interfaceNodes = {0, n};
    if (!invariants)
        return f;
    auto skew = [](const Vector3& v) {
        Eigen::Matrix3d s;
        s << 0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0;
        return s;
    };
    auto eig = [](const Vector3& v) { return Eigen::Vector3d(v.x, v.y, v.z); };
    Eigen::Vector3d s0 = Eigen::Vector3d::Zero();
    std::vector<Eigen::Vector3d> a(kModes, Eigen::Vector3d::Zero()), b(kModes, Eigen::Vector3d::Zero()),
        e(kModes * kModes, Eigen::Vector3d::Zero());
    std::vector<Eigen::Matrix3d> d(kModes, Eigen::Matrix3d::Zero()), ff(kModes * kModes, Eigen::Matrix3d::Zero());
    for (int i = 0; i <= n; ++i) {
        const double m = beam.masses[static_cast<std::size_t>(i)];
        const Vector3& xi = x[static_cast<std::size_t>(i)];
        s0 += m * eig(xi);
        for (int k = 0; k < kModes; ++k) {
            const Vector3& pk = phi[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
            a[static_cast<std::size_t>(k)] += m * eig(pk);
            b[static_cast<std::size_t>(k)] += m * eig(xi).cross(eig(pk));
            d[static_cast<std::size_t>(k)] += m * skew(xi) * skew(pk);
            for (int q = 0; q < kModes; ++q) {
                const Vector3& pq = phi[static_cast<std::size_t>(q)][static_cast<std::size_t>(i)];
                e[static_cast<std::size_t>(k * kModes + q)] += m * eig(pk).cross(eig(pq));
                ff[static_cast<std::size_t>(k * kModes + q)] += m * skew(pk) * skew(pq);
            }
        }
    }
    // Vectors per mode as component rows (every x, every y, every z), matrices row-major.
    auto rows = [](const std::vector<Eigen::Vector3d>& v, std::size_t from, std::size_t count, double factor,
                   std::vector<double>& out) {
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(v[from + i](c) / factor);
    };
    auto matrices = [](const std::vector<Eigen::Matrix3d>& v, double factor, std::vector<double>& out) {
        for (const Eigen::Matrix3d& m : v)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    out.push_back(m(r, c) / factor);
    };
    f.invariants[18] = {mass / massUnit};
    f.invariants[19] = {s0(0) / (massUnit * l), s0(1) / (massUnit * l), s0(2) / (massUnit * l)};
    rows(a, 0, kModes, sm, f.invariants[20]);
    rows(b, 0, kModes, sm * l, f.invariants[21]);
    for (std::size_t k = 0; k < kModes; ++k)
        rows(e, k * kModes, kModes, 1.0, f.invariants[22]);
    f.invariants[23].assign(std::begin(f.inertia), std::end(f.inertia));
    matrices(d, sm * l, f.invariants[24]);
    matrices(ff, 1.0, f.invariants[25]);
    return f;
}

// A version-12 MFB file of the record, laid out as that version stores it: no terminator after VERSION,
// the stress and strain flags before the four invariant flags and no header texts, 21 content flags (ids
// 1, 2, 3, 5 … 22), one mass, the inertia and invariant 7 by rows of the upper triangle, and damping
// coefficients without ratios. The other blocks are as in version 13; each ends with the terminator.
std::string Version12File(const AtomFlexData& d, bool doubles)
{
    flexfixture::Bytes b(false, doubles);
    const auto present = [&](int id) {
        const auto found = d.blocks.find(fb::mfbBlockNames.at(id));
        return found != d.blocks.end() && found->second.present;
    };
    const auto vector3 = [&](const Vector3& v) { b.Reals({v.x, v.y, v.z}); };
    const auto table = [&](const Vector6Table& t) {
        for (std::uint64_t i = 0; i < t.size(); ++i)
            for (double x : t[i].v)
                b.Real(x);
    };
    b.Int(doubles ? 1 : 0).Int(12);
    b.Int(d.hasModalStress).Int(d.hasModalStrain);
    b.Int(d.invariantsStored).Int(d.hasInvariants3And4).Int(d.hasInvariants5And8).Int(d.hasInvariant9).Int(-1);
    for (int id = 1; id <= 22; ++id)
        if (id != 4)
            b.Int(id <= 2 || present(id) ? 1 : 0);
    b.Int(-1).PadTo(1024);
    const int m = d.modeCount;
    for (int id = 3; id <= 22; ++id) {
        if (id == 4 || !present(id))
            continue;
        switch (id) {
        case 3:
            b.Int(d.nodeCount);
            for (int j = 0; j < d.nodeCount; ++j) {
                b.Int(d.nodeIds[static_cast<std::size_t>(j)]);
                vector3(d.nodeCoordinates[static_cast<std::size_t>(j)]);
            }
            break;
        case 5:
            b.Real(d.mass);
            vector3(d.centerOfMass);
            b.Reals({d.inertia.xx, d.inertia.xy, d.inertia.xz, d.inertia.yy, d.inertia.yz, d.inertia.zz});
            break;
        case 6:
            b.Int(m);
            for (double f : d.frequencies)
                b.Real(f);
            b.Int(d.selectedModeCount);
            for (std::int32_t k : d.selectedModes)
                b.Int(k);
            break;
        case 7:
            b.Int(m).Int(d.nodeCount);
            table(d.modeShapes);
            break;
        case 8:
        case 9:
            b.Int(d.nodeCount);
            for (double x : id == 8 ? d.nodalMasses : d.nodalInertiaRadii)
                b.Real(x);
            break;
        case 10:
            b.Int(d.faceCount).Int(static_cast<std::int32_t>(d.faceNodes.size()));
            for (const auto* list : {&d.faceNodes, &d.faceOffsets, &d.faceSizes})
                for (std::int32_t x : *list)
                    b.Int(x);
            break;
        case 11:
            b.Int(static_cast<std::int32_t>(d.interfaceNodeIndices.size()));
            for (std::int32_t x : d.interfaceNodeIndices)
                b.Int(x);
            break;
        case 12:
            b.Int(d.damping.model).Real(d.damping.ksiOrAlpha).Real(d.damping.beta);
            for (double c : d.damping.coefficients)
                b.Real(c);
            break;
        case 13:
            b.Real(d.axesSize);
            for (double x : d.modeForceScales)
                b.Real(x);
            for (double x : d.modeMomentScales)
                b.Real(x);
            break;
        case 14:
            b.Int(m).Int(static_cast<std::int32_t>(d.stressNodeIds.size()));
            for (std::int32_t x : d.stressNodeIds)
                b.Int(x);
            table(d.modalStress);
            break;
        case 15:
            for (double x : d.invariant2.m)
                b.Real(x);
            break;
        case 16:
        case 17:
            for (const Vector3& v : id == 16 ? d.invariant3 : d.invariant4)
                vector3(v);
            break;
        case 18:
            for (const Vector3& v : d.invariant5)
                vector3(v);
            break;
        case 19: {
            const SymMatrix3& j = d.invariant7;
            b.Reals({j.xx, j.xy, j.xz, j.yy, j.yz, j.zz});
            break;
        }
        case 20:
        case 21:
            for (const Matrix3& a : id == 20 ? d.invariant8 : d.invariant9)
                for (double x : a.m)
                    b.Real(x);
            break;
        default: ADD_FAILURE() << "no version-12 layout for block " << id; break;
        }
        b.Int(-1);
    }
    return b.text;
}

// In SI and in tonnes and millimetres, with nodal masses only or with the invariants as well, the beam
// read from its modal neutral file has the frequencies of its modes, and its tip settles under 1 N at
// the reduced system's Σ_k φ_k,tip² F / ω_k².
TEST_F(CantileverModesTest, TheModalNeutralFileGivesTheSameBeamInAnyUnits)
{
    const FeBeam& beam = Clamped();
    double reduced = 0;
    for (int c = 0; c < kModes; ++c)
        reduced += beam.w(kElements, c) * beam.w(kElements, c) * -1.0 / (beam.omega(c) * beam.omega(c));
    struct Case {
        const char* mass;
        double massUnit;
        const char* length;
        double lengthUnit;
        bool invariants;
    } cases[] = {
        {"KILOGRAM", 1, "METER", 1, false},
        {"KILOGRAM", 1, "METER", 1, true},
        {"MEGAGRAM", 1000, "MILLIMETER", 0.001, false},
        {"MEGAGRAM", 1000, "MILLIMETER", 0.001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << (c.invariants ? " with invariants" : ""));
        mekvora::test::writeFile(dir / "beam.mnf",
                                 BeamInUnits(beam, c.mass, c.massUnit, c.length, c.lengthUnit, c.invariants).Write());
        AtomFlexData d;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
        EXPECT_EQ(d.invariantsStored, c.invariants);
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\ncommand modes = normalModes();\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor load = 1 [N];\nforce F = force(B.ID_21, tip, down, load, list());\n";
        ASSERT_TRUE(ReadBeam(d, "0 [rad]", lines)) << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
        for (int k = 0; k < kModes; ++k)
            EXPECT_NEAR(f[static_cast<std::size_t>(k)] / (beam.omega(k) / (2 * std::numbers::pi)), 1.0, 1e-6) << k;
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double omega1 = beam.omega(0);
        EXPECT_NEAR(tip->globalFrame().origin.z, reduced, kModes * 1e-4 / (omega1 * omega1));
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-6);
        NextCase();
    }
}

// The beam as a user brings it: a modal neutral file in tonnes and millimetres, with stored invariants,
// saved as an MFB file of either version (13 as written, 12 as older files hold it) and precision, and
// run from that file. Welded at its root, it has the frequencies of its modes; under a tip load of 1 N its
// tip settles at F L³ / (3 E I), less what the four modes leave out (a cantilever's first four modes hold
// over 99.9 % of its static tip flexibility), and at the reduced system's Σ_k φ_k,tip² F / ω_k².
TEST_F(CantileverModesTest, EveryMfbVersionAndPrecisionCarriesTheImportedBeam)
{
    const FeBeam& beam = Clamped();
    double reduced = 0;
    for (int c = 0; c < kModes; ++c)
        reduced += beam.w(kElements, c) * beam.w(kElements, c) * -1.0 / (beam.omega(c) * beam.omega(c));
    const double closedForm = -1.0 * kLength * kLength * kLength / (3 * kEI);
    mekvora::test::writeFile(dir / "beam.mnf", BeamInUnits(beam, "MEGAGRAM", 1000, "MILLIMETER", 0.001, true).Write());
    AtomFlexData imported;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(imported, dir / "beam.mnf", 1)) << reader.error;
    struct Case {
        int version;
        int precision;
        double frequencyTolerance;  // relative
    } cases[] = {{13, 1, 1e-6}, {13, 0, 1e-6}, {12, 1, 1e-6}, {12, 0, 1e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << ", precision " << c.precision);
        const std::filesystem::path file =
            dir / ("beam" + std::to_string(c.version) + std::to_string(c.precision) + ".mfb");
        if (c.version == 13)
            ASSERT_TRUE(fb::WriteMFBFile(imported, file, c.precision));
        else
            mekvora::test::writeFile(file, Version12File(imported, c.precision == 1));
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\ncommand modes = normalModes();\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor load = 1 [N];\nforce F = force(B.ID_21, tip, down, load, list());\n";
        ASSERT_TRUE(ReadBeamFile(file, "0 [rad]", lines)) << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
        for (int k = 0; k < kModes; ++k)
            EXPECT_NEAR(f[static_cast<std::size_t>(k)] / (beam.omega(k) / (2 * std::numbers::pi)), 1.0,
                        c.frequencyTolerance)
                << k;
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double omega1 = beam.omega(0);
        EXPECT_NEAR(tip->globalFrame().origin.z, reduced, kModes * 1e-4 / (omega1 * omega1) + 1e-6 * std::abs(reduced));
        EXPECT_NEAR(tip->globalFrame().origin.z / closedForm, 1.0, 1e-3);
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-6);
        NextCase();
    }
}

// Free in space under gravity, the beam falls as one body: every particle takes g, so the body does not
// bend, although its clamped-root modes are not orthogonal to its rigid translation (Σ m φ ≠ 0): the
// modal force of the weight and the modal inertia of the fall cancel. The tip node falls by g t²/2, its
// mesh sensor moves at g t with the acceleration g, and the kinetic energy is ½ m (g t)².
TEST_F(CantileverModesTest, FallingFreelyTheBeamDoesNotBend)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const std::string lines = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                              "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                              "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* velZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("velZ"));
    auto* accZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("accZ"));
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    ASSERT_TRUE(velZ && accZ && ek);
    double kinetic = 0, acceleration = 0;
    double largestQ = 0;
    std::vector<double> speeds;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (int k = 0; k < body->ModeCount(); ++k)
            largestQ = std::max(largestQ, std::abs(body->q[k]));
        double v = 0;
        speeds.push_back(velZ->Value(v) ? v : std::nan(""));
        kinetic = ek->Value(v) ? v : std::nan("");
        acceleration = accZ->Value(v) ? v : std::nan("");
        return body->FindChild("ID_21")
                   ? dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"))->globalFrame().origin.z
                   : std::nan("");
    }));
    const double t = frames.times.back();
    ASSERT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(frames.probes.back(), -g * t * t / 2, 1e-9);
    EXPECT_NEAR(speeds.back(), -g * t, 1e-9);
    EXPECT_NEAR(acceleration, -g, 1e-6);
    // Ek = ½ m (g t)², m = ρA L.
    EXPECT_NEAR(kinetic / (0.5 * kRhoA * kLength * g * g * t * t), 1.0, 1e-9);
    // A tip deflection of 1 µm needs q ≈ 1e-6 / φ_tip.
    EXPECT_LT(largestQ, 1e-9 / std::abs(beam.w(kElements, 0)));
}

// The same fall under the implicit methods: the Newton matrix takes the coupling of the modes with the rigid
// motion (the mass matrix's off-diagonal rows), so the modes stay at rest and the tip falls by g t²/2, which
// Gear and Park meet exactly (a motion of constant acceleration; their implicit Euler start-up steps leave
// below 1e-6 of it at h = 1e-3 s, automatic Park's a few 1e-6) and implicit Euler with its lag of h·t/2 on the
// t²/2 (at t = 0.5 s, 4e-3 of it at h = 2e-3 s).
TEST_F(CantileverModesTest, FallingFreelyUnderTheImplicitMethodsTheBeamDoesNotBend)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const struct {
        const char* run;
        double tolerance;  // relative, on the fall
    } cases[] = {
        {"constGear(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"constPARK(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"autoPARK(0.5 [s], 0.002 [s], 4, 0.000001 [s], 0.01 [s], 0.000001, 0.000001)", 1e-5},
        {"implicitEULER(0.5 [s], 0.002 [s])", 4.5e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const std::string lines = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                  "command run = " +
                                  std::string(c.run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        double largestQ = 0;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            for (int k = 0; k < body->ModeCount(); ++k)
                largestQ = std::max(largestQ, std::abs(body->q[k]));
            return tip->globalFrame().origin.z;
        }));
        ASSERT_EQ(body->ModeCount(), kModes);
        const double t = frames.times.back();
        ASSERT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() / (-g * t * t / 2), 1.0, c.tolerance);
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-9);
        // A tip deflection of 1 nm needs q ≈ 1e-9 / φ_tip.
        EXPECT_LT(largestQ, 1e-9 / std::abs(beam.w(kElements, 0)));
        NextCase();
    }
}

// Free in space and undamped, the beam is struck down at the tip by a short smooth pulse F(t): afterwards
// Ek + Eu stays constant, and equals the work ∫ F·v_tip dt done on it. With its free-free modes, and with
// its clamped-root modes (which couple with its rigid motion) when the mass matrix follows the
// deformation linearly.
TEST_F(CantileverModesTest, StruckFreeTheBeamKeepsTheWorkDoneOnIt)
{
    for (bool clamped : {true, false}) {
        SCOPED_TRACE(clamped ? "clamped-root modes" : "free-free modes");
        const FeBeam& beam = clamped ? Clamped() : Free();
        const std::string keys = clamped ? ", massModel = linearMass:" : "";
        const std::string lines = "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                                  "command run = constRK4(0.3 [s], 0.00002 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, keys)) << Last();
        auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
        auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        auto* load = dynamic_cast<dmsSensor*>(store->FindByName("load"));
        auto* velZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("velZ"));
        ASSERT_TRUE(ek && eu && load && velZ);
        std::vector<double> energy, power;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            double k = 0, u = 0, f = 0, v = 0;
            const bool a = ek->Value(k), b = eu->Value(u), c = load->Value(f), d = velZ->Value(v);
            energy.push_back(a && b ? k + u : std::nan(""));
            power.push_back(c && d ? -f * v : std::nan(""));
            return 0.0;
        }));
        double work = 0, low = 1e300, high = -1e300;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            work += 0.5 * (power[i] + power[i - 1]) * (frames.times[i] - frames.times[i - 1]);
            if (frames.times[i] > 0.1) {
                low = std::min(low, energy[i]);
                high = std::max(high, energy[i]);
            }
        }
        ASSERT_GT(work, 0.0);
        EXPECT_LT((high - low) / high, 1e-6);
        EXPECT_NEAR(energy.back() / work, 1.0, 1e-6);
        NextCase();
    }
}

// Free in space with its clamped-root modes, spun about z by a push across it at the tip and then struck
// along z: no force has a moment about the beam's own axis x (they act on it, along y and z), and the roll
// row of the mass matrix holds J_xx = Σ m ρ² alone (the first moment lies along x, the modes' couplings
// Σ m x × φ + Σ m ρ² θ along y). The Coriolis forces 2 m ω × u̇ of the bending nodes, on the axis, have the
// moment Σ m x × (2 ω × u̇) = −2 Σ q̇_k (Σ m x̃ φ̃_k) ω, with no roll part for ω across the axis. What rolls
// the beam is the nodes' own rotary inertia m ρ², tilted by the bending at θ̇ = Σ q̇_k θ_k beside the spin:
// J_xx ω̇_x = ω_z Σ q̇_k B_k with B_k = Σ m ρ² θ_k,y, so ω_x = ω_z Σ q_k B_k / J_xx, the spin times the
// nodes' mean tilt. With the shapes' rotations left out the roll stays 0. A moment ω × Σ q̇_k (Σ m x × φ_k)
// in place of the rotary one rolled the light beam at rad/s.
TEST_F(CantileverModesTest, SpunAndStruckFreeTheBeamRollsOnlyWithItsNodesTilt)
{
    const FeBeam& beam = Clamped();
    double inertia = 0, roll = 0;
    std::vector<double> tilt(kModes, 0.0);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements - kLength / 2, m = beam.masses[static_cast<std::size_t>(j)];
        inertia += m * (x * x + kRho * kRho);
        roll += m * kRho * kRho;
        for (int k = 0; k < kModes; ++k)
            tilt[static_cast<std::size_t>(k)] += m * kRho * kRho * -beam.psi(j, k);
    }
    const double impulse = 10 * 0.005 * std::sqrt(std::numbers::pi);
    for (bool rotations : {false, true}) {
        SCOPED_TRACE(rotations ? "shapes with rotations" : "shapes without rotations");
        AtomFlexData d = beam.Record(0);
        if (!rotations) {
            for (Vector6& e : d.modeShapeStorage)
                e[4] = 0;
            d.UseOwnedModeShapes();
        }
        const std::string lines =
            "point tip = point(1 [m], 0 [m], 0 [m]);\n"
            "vector across = vector(0, 1, 0);\nvector down = vector(0, 0, -1);\n"
            "sensor s1 = (time - 0.02 [s]) / 0.005 [s];\nsensor push = 10 [N] * exp(0 - s1 * s1);\n"
            "force S = force(B.ID_21, tip, across, push, list());\n"
            "sensor s2 = (time - 0.2 [s]) / 0.005 [s];\nsensor hit = 1 [N] * exp(0 - s2 * s2);\n"
            "force F = force(B.ID_21, tip, down, hit, list());\n"
            "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
        std::vector<Vector3> spin;
        std::vector<double> expected, q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            const Vector3 w = body->orientation.transposed() * body->angularVelocity;
            spin.push_back(w);
            double sum = 0;
            for (int k = 0; k < body->ModeCount() && rotations; ++k)
                sum += body->q[k] * tilt[static_cast<std::size_t>(k)];
            expected.push_back(w.z * sum / roll);
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : std::nan(""));
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.6, 1e-9);
        // Before the strike the push has turned the beam about its centre at I (L/2) / J, I = F τ √π, J the
        // lumped masses' Σ m ((x − L/2)² + ρ²); the strike sets the modes swinging.
        double turn = 0, swing = 0, largest = 0, error = 0;
        for (std::size_t i = 0; i < spin.size(); ++i) {
            if (frames.times[i] < 0.15)
                turn = spin[i].z;
            if (frames.times[i] > 0.25)
                swing = std::max(swing, std::abs(q1[i]));
            largest = std::max(largest, std::abs(expected[i]));
            error = std::max(error, std::abs(spin[i].x - expected[i]));
        }
        EXPECT_NEAR(turn / (impulse * kLength / 2 / inertia), 1.0, 1e-3);
        EXPECT_GT(swing, 1e-4);
        // The roll follows the tilt to the second order of the swing; without rotations it is rounding.
        if (rotations) {
            EXPECT_GT(largest, 1e-4);
            EXPECT_LT(error, 1e-4 * largest);
        } else {
            EXPECT_LT(error, 1e-9);
        }
        NextCase();
    }
}

}  // namespace

// A free finite-element model has rigid-body modes of zero frequency; kept among the selected modes (the
// import wizard can keep them), each repeats a motion of the body's frame, and the mass matrix of the frame and
// the modes is singular. The normal modes then gave two spurious frequencies near 0 beside the free beam's as a
// success, and a run stopped with inadmissible accelerations. The template refuses such a file, naming the
// mode, whether one mode is rigid (the beam's heave 1/√m, its pitch (x − L/2, slope 1)/√J) or only two
// together are (the heave mixed half and half with the first elastic mode, and its difference).
TEST_F(CantileverModesTest, ModesThatMoveTheBodyRigidlyAreRefused)
{
    const FeBeam& beam = Free();
    double mass = 0, inertia = 0;
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements - kLength / 2, m = beam.masses[static_cast<std::size_t>(j)];
        mass += m;
        inertia += m * (x * x + kRho * kRho);
    }
    // Deflection and slope of the heave (0) and the pitch (1) at node i.
    auto rigid = [&](int r, int i, double& w, double& psi) {
        const double x = kLength * i / kElements - kLength / 2;
        w = r == 0 ? 1 / std::sqrt(mass) : x / std::sqrt(inertia);
        psi = r == 0 ? 0 : 1 / std::sqrt(inertia);
    };
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "two modes rigid together" : "rigid modes");
        AtomFlexData d = beam.Record(0);
        for (int r = 0; r < 2; ++r) {
            d.frequencies.push_back(mixed ? d.frequencies[0] : 0.0);
            d.selectedModes.push_back(kModes + r);
            for (int i = 0; i <= kElements; ++i) {
                double w = 0, psi = 0;
                rigid(mixed ? 0 : r, i, w, psi);
                if (mixed) {
                    const double sign = r == 0 ? 1 : -1;
                    w = (w + sign * beam.w(i, 0)) / std::sqrt(2.0);
                    psi = (psi + sign * beam.psi(i, 0)) / std::sqrt(2.0);
                }
                d.modeShapeStorage.push_back(Vector6{{0, 0, w, 0, -psi, 0}});
                d.modalStressStorage.push_back(Vector6{});
            }
        }
        if (mixed)
            d.selectedModes.erase(d.selectedModes.begin());  // the first elastic mode itself is left out
        d.modeCount = kModes + 2;
        d.selectedModeCount = static_cast<std::int32_t>(d.selectedModes.size());
        d.UseOwnedModeShapes();
        d.UseOwnedModalStress();
        EXPECT_FALSE(ReadBeam(std::move(d), "0 [rad]", "command modes = normalModes();\n"));
        EXPECT_EQ(LastCode(), std::make_pair(17, 24)) << Last();
        EXPECT_NE(Last().find("<T>"), std::string::npos) << Last();
        // Alone the heave is named; of the two mixed modes, either.
        const bool named =
            Last().find("моды 5 =") != std::string::npos || (mixed && Last().find("моды 6 =") != std::string::npos);
        EXPECT_TRUE(named) << Last();
        NextCase();
    }
}

// A wind of 2 m/s blowing down on the tip of the beam welded at its root, through an aerodynamic element on
// the tip node (drag along the flow, cx 1 on 0.1 m²): at rest the tip carries ½ρV²S·cx = 0.245 N and sinks
// by that force times the reduced compliance Σ_k w_k,tip² / ω_k² (PL³/3EI within the four modes' 0.1 %).
TEST_F(CantileverModesTest, AWindOnTheTipBendsTheBeamByItsDrag)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "function wind(t[s]) = 2 [m/s] + 0 [m/s2] * #t;\n"
                              "medium air = mediumV(1.225 [kg/m3], 340 [m/s], down, wind);\n"
                              "scalar cx = 1;\nlist none = list( time );\n"
                              "force drag = aerodynamics9(air, B.ID_21, tip, 0.1 [m2], cx, none);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    double compliance = 0;
    for (int c = 0; c < kModes; ++c)
        compliance += beam.w(kElements, c) * beam.w(kElements, c) / (beam.omega(c) * beam.omega(c));
    EXPECT_NEAR(compliance * 3 * kEI / (kLength * kLength * kLength), 1.0, 1e-3);
    const double drag = 0.5 * 1.225 * 2 * 2 * 0.1;
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->globalFrame().origin.z, -drag * compliance, 1e-6 * drag * compliance);
    store->ReleaseModel();
}

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The frequencies, Hz, of the symmetric generalised eigenproblem K x = ω² M x, ascending.
std::vector<double> ReducedFrequencies(const Eigen::MatrixXd& k, const Eigen::MatrixXd& m)
{
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(k, m);
    std::vector<double> f;
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        f.push_back(std::sqrt(std::max(0.0, solver.eigenvalues()(i))) / kTwoPi);
    return f;
}

// The welded beam's modal stiffness Ω² and the tip's deflection in each mode.
Eigen::MatrixXd ModalStiffness(const FeBeam& beam)
{
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a)
        k(a, a) = beam.omega(a) * beam.omega(a);
    return k;
}

Eigen::VectorXd TipDeflections(const FeBeam& beam)
{
    Eigen::VectorXd w(kModes);
    for (int a = 0; a < kModes; ++a)
        w(a) = beam.w(kElements, a);
    return w;
}

// The times at which the samples cross `level`, by linear interpolation, after `from`.
std::vector<double> Crossings(const std::vector<double>& t, const std::vector<double>& v, double from, double level = 0)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (t[i - 1] > from && (v[i - 1] < level) != (v[i] < level))
            out.push_back(t[i - 1] + (t[i] - t[i - 1]) * (v[i - 1] - level) / (v[i - 1] - v[i]));
    return out;
}

double CrossingFrequency(const std::vector<double>& crossings)
{
    return 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// The beam hinged about y at its root as the reduced system in the swing θ and the modes q: node j moves
// along z by Σ w_j q − x_j θ and turns about y by θ − Σ ψ_j q, so M = Σ m (dz dzᵀ + ρ² ds dsᵀ) and
// K = diag(0, Ω²); gravity g along the beam (+x) adds, from the potential −g Σ m (x cos θ + u sin θ),
// K_θθ = g Σ m x and K_θq = −g Σ m w.
void HingedSystem(const FeBeam& beam, double g, Eigen::MatrixXd& m, Eigen::MatrixXd& k)
{
    const int n = kModes + 1;
    m = Eigen::MatrixXd::Zero(n, n);
    k = Eigen::MatrixXd::Zero(n, n);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        dz(0) = -x;
        ds(0) = 1;
        for (int a = 0; a < kModes; ++a) {
            dz(a + 1) = beam.w(j, a);
            ds(a + 1) = -beam.psi(j, a);
            k(0, a + 1) -= g * mj * beam.w(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
        k(0, 0) += g * mj * x;
    }
    for (int a = 0; a < kModes; ++a) {
        k(a + 1, a + 1) = beam.omega(a) * beam.omega(a);
        k(a + 1, 0) = k(0, a + 1);
    }
}
}  // namespace

// Hinged at its root about y (a pinned-free beam swinging as a pendulum). Without gravity the swing is a
// rigid mode, which the command leaves out, and the elastic frequencies are those of the reduced system in
// the swing angle θ and the modes q: node j moves along z by Σ w_j q − x_j θ and turns about y by θ − Σ ψ_j q,
// so M = Σ m (dz dzᵀ + ρ² ds dsᵀ), K = diag(0, Ω²); they meet the pinned-free beam's β L = 3.9266 and 7.0686
// within the four clamped modes' truncation. Hanging under gravity along the beam (+x), with the mass
// matrix following the deformation, the potential −g Σ m (x cos θ + u sin θ) adds K_θθ = g Σ m x and
// K_θq = −g Σ m w: the swing comes back near √(g Σ m x / J) of the compound pendulum.
TEST_F(CantileverModesTest, HingedAtTheRootTheBeamSwingsAndBendsAsThePinnedBeam)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const int n = kModes + 1;
    Eigen::MatrixXd m, k, mg, kg;
    HingedSystem(beam, 0, m, k);
    HingedSystem(beam, g, mg, kg);
    const std::vector<double> free = ReducedFrequencies(k, m), hanging = ReducedFrequencies(kg, mg);
    const std::string hinge = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "command modes = normalModes();\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", hinge)) << Last();
    std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < kModes; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / free[static_cast<std::size_t>(i + 1)], 1.0, 1e-6) << i;
    EXPECT_NEAR(f[0] / ClosedFormFrequency(3.9266023120479), 1.0, 0.005);
    EXPECT_NEAR(f[1] / ClosedFormFrequency(7.0685827456), 1.0, 0.008);

    SetUp();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         hinge + "vector along = vector(1, 0, 0);\ngravity earth = parallel(along);\n",
                         ", massModel = linearMass:"))
        << Last();
    f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(n)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / hanging[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    EXPECT_NEAR(f[0] / (std::sqrt(kg(0, 0) / m(0, 0)) / kTwoPi), 1.0, 1e-3);
}

// A spring of 500 N/m from the tip node to the ground along z: the modes are those of Ω² + k w wᵀ (w the
// tip's deflection per mode), and a 1 N tip load deflects the tip by P / (3EI/L³ + k) within the modes'
// truncation, exactly by the reduced system's wᵀ (Ω² + k w wᵀ)⁻¹ w P.
TEST_F(CantileverModesTest, ASpringFromTheTipToTheGroundStiffensTheBeam)
{
    const FeBeam& beam = Clamped();
    const double spring = 500;
    const Eigen::VectorXd w = TipDeflections(beam);
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * w * w.transpose();
    const std::vector<double> expected = ReducedFrequencies(k, Eigen::MatrixXd::Identity(kModes, kModes));
    const double deflection = -w.dot(k.ldlt().solve(w));
    EXPECT_NEAR(deflection / (-1.0 / (3 * kEI / (kLength * kLength * kLength) + spring)), 1.0, 1e-3);
    const std::string lines = kWelded + "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                        "vector ez = vector(0, 0, 1);\nsensor load = 1 [N];\n"
                                        "force F = force(B.ID_21, tip, down, load, list());\n"
                                        "force K = springTrans(G, tip, ez, B.ID_21, tip, 500 [N/m]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < kModes; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / expected[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    // The modal forces are within the force goal of 1e-4.
    EXPECT_NEAR(tip->globalFrame().origin.z, deflection, kModes * 1e-4 / k(0, 0));
    store->ReleaseModel();
}

// Every mode damped at ζ = 0.02 and a 1 N harmonic force at the tip: near the first resonance (r = 0.9, 1,
// 1.1) the tip's amplitude is the reduced system's |Σ_k w_k² / (ω_k² − ω² + 2iζω_kω)|, close to the first
// mode's P / (k √((1 − r²)² + (2ζr)²)) with k = ω_1² / w_1² (at resonance within 1e-4, beside it within the
// other modes' static part), and the tip's velocity amplitude is ω times it.
TEST_F(CantileverModesTest, AHarmonicTipForceNearResonanceGivesTheDampedAmplitude)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02, f1 = beam.omega(0) / kTwoPi;
    const double ratios[] = {0.9, 1.0, 1.1};
    std::string lines = kWelded + "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "vector ez = vector(0, 0, 1);\nsensor load = 1 [N];\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n"
                                  "sensor v = transVelocity(G, ez, B.ID_21, tip);\n";
    for (int i = 0; i < 3; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "scalar f%d = %.17g [Hz];\n", i, ratios[i] * f1);
        lines += line;
    }
    lines += "command vib = vibrationResponse(list(x, v), list(f0, f1, f2), freqDamping = yesDamping:);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
    auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
    ASSERT_NE(vib, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(vib->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(vib->response.size(), 3u);
    const double k1 = beam.omega(0) * beam.omega(0) / (beam.w(kElements, 0) * beam.w(kElements, 0));
    for (int i = 0; i < 3; ++i) {
        const double r = ratios[i], omega = r * beam.omega(0);
        std::complex<double> reduced = 0;
        for (int c = 0; c < kModes; ++c) {
            const double wc = beam.omega(c);
            reduced += beam.w(kElements, c) * beam.w(kElements, c) /
                       std::complex<double>(wc * wc - omega * omega, 2 * zeta * wc * omega);
        }
        const double oneMode = 1 / (k1 * std::sqrt((1 - r * r) * (1 - r * r) + 4 * zeta * zeta * r * r));
        const std::vector<double>& response = vib->response[static_cast<std::size_t>(i)];
        ASSERT_EQ(response.size(), 2u);
        EXPECT_NEAR(response[0] / std::abs(reduced), 1.0, 1e-6) << r;
        EXPECT_NEAR(response[0] / oneMode, 1.0, r == 1.0 ? 1e-4 : 0.01) << r;
        EXPECT_NEAR(response[1] / (omega * std::abs(reduced)), 1.0, 1e-6) << r;
    }
}

// Every mode damped at ζ = 0.01, the tip struck by a smooth pulse F0 exp(−((t − t0)/τ)²): the first modal
// coordinate then swings at ω_d = ω_1 √(1 − ζ²) within the envelope
// |w_1| F0 τ √π e^(−ω_1²(1 − 2ζ²)τ²/4) e^(−ζω_1(t − t0)) / ω_d, its peaks √(1 − ζ²) of it. Under every
// method the period and the first peak after 0.95 s meet that, and the displacement and velocity sensors
// on the tip node read the node's motion.
TEST_F(CantileverModesTest, EveryMethodKeepsTheTipsPeriodAndDecayAfterOneSecond)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.01, tau = 0.005, t0 = 0.02;
    const double w1 = beam.omega(0), wd = w1 * std::sqrt(1 - zeta * zeta);
    const double a0 = std::abs(beam.w(kElements, 0)) * tau * std::sqrt(std::numbers::pi) *
                      std::exp(-w1 * w1 * (1 - 2 * zeta * zeta) * tau * tau / 4) / wd;
    for (const char* run :
         {"constRK4(1.05 [s], 0.0001 [s])", "autoRKF5(1.05 [s], 0.0005 [s], 1e-7 [s], 0.001 [s], 1e-8, 1e-8)",
          "constGear(1.05 [s], 0.0002 [s], 2)", "constPARK(1.05 [s], 0.0002 [s], 2)",
          "autoPARK(1.05 [s], 0.0002 [s], 4, 0.000001 [s], 0.001 [s], 0.000001, 0.000001)"}) {
        SCOPED_TRACE(run);
        const std::string lines = kWelded +
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "vector ez = vector(0, 0, 1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n"
                                  "sensor v = transVelocity(G, ez, B.ID_21, tip);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
        auto* x = dynamic_cast<dmsSensor*>(store->FindByName("x"));
        auto* v = dynamic_cast<dmsSensor*>(store->FindByName("v"));
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_TRUE(x && v && tip);
        std::vector<double> q1;
        double sensorError = 0;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            q1.push_back(body->q.count() > 0 ? body->q[0] : std::nan(""));
            double xv = std::nan(""), vv = std::nan("");
            x->Invalidate();
            v->Invalidate();
            if (!x->Value(xv) || !v->Value(vv))
                sensorError = std::nan("");
            sensorError =
                std::max({sensorError, std::abs(xv - tip->globalFrame().origin.z), std::abs(vv - tip->velocity().z)});
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 1.05, 1e-9);
        EXPECT_LT(sensorError, 1e-12);
        const std::vector<double> crossings = Crossings(frames.times, q1, 0.05);
        ASSERT_GE(crossings.size(), 10u);
        EXPECT_NEAR(CrossingFrequency(crossings) / (wd / kTwoPi), 1.0, 1e-4);
        double peak = 0, at = 0;
        for (std::size_t i = 1; i + 1 < q1.size() && at == 0; ++i)
            if (frames.times[i] > 0.95 && std::abs(q1[i]) >= std::abs(q1[i - 1]) &&
                std::abs(q1[i]) >= std::abs(q1[i + 1])) {
                peak = std::abs(q1[i]);
                at = frames.times[i];
            }
        ASSERT_GT(at, 0.0);
        EXPECT_NEAR(peak / (a0 * std::exp(-zeta * w1 * (at - t0)) * std::sqrt(1 - zeta * zeta)), 1.0, 3e-4) << at;
        NextCase();
    }
}

// A second beam welded by its root to the tip of the first (a 2 m cantilever of two bodies with four
// clamped modes each): the frequencies are those of the Ritz system in (q1, q2), the second body riding on
// the first's tip (node j of it at z = W + Θ x_j + w_j q2 with the tip's W = w_tip q1, Θ = ψ_tip q1),
// M = I ⊕ 0 + Σ m (dz dzᵀ + ρ² ds dsᵀ), K = diag(Ω², Ω²); the first three meet the 2 m cantilever's closed
// form as far as the Ritz basis goes (its clamped-free tip modes carry no tip shear: 1.5 %, 6 %, 0.5 %).
TEST_F(CantileverModesTest, TwoBeamsWeldedEndToEndBendAsOneLongBeam)
{
    const FeBeam& beam = Clamped();
    const int n = 2 * kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        for (int a = 0; a < kModes; ++a) {
            dz(a) = beam.w(kElements, a) + x * beam.psi(kElements, a);
            ds(a) = beam.psi(kElements, a);
            dz(kModes + a) = beam.w(j, a);
            ds(kModes + a) = beam.psi(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
    }
    for (int a = 0; a < kModes; ++a) {
        m(a, a) += 1;
        k(a, a) = k(kModes + a, kModes + a) = beam.omega(a) * beam.omega(a);
    }
    const std::vector<double> ritz = ReducedFrequencies(k, m);
    const std::string lines = kWelded + "point P1 = point(1 [m], 0 [m], 0 [m]);\n"
                                        "node N1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                                        "flexBody B2 = flexBody(T, N1);\n"
                                        "joint W = rigid(list(B.ID_21, B2.ID_1));\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(n)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / ritz[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    const double tolerance[3] = {0.015, 0.06, 0.005};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / (ClosedFormFrequency(kClampedBetaL[i]) / 4), 1.0, tolerance[i])
            << i;
}

// Free in space with its clamped-root modes, every mode damped at ζ = 0.02: the damping acts on the modal
// rates only, while the free modes mix the rigid motion with the modes, so the damped modes are those of the
// reduced system in the rigid heave Z, pitch θ and the modes q (node j at z = Z − x_j θ + w_j q, turned by
// θ − ψ_j q; C = diag(0, 0, 2ζΩ)), from the eigenvalues λ of its first-order form: undamped frequency
// |λ|/2π, damped Im λ/2π and ratio −Re λ/|λ|, none of them 0.02 (the damping is not proportional).
TEST_F(CantileverModesTest, FreeWithClampedModesTheDampedModesAreTheCoupledSystems)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02;
    const int n = 2 + kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n), c = k;
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        dz(0) = 1;
        dz(1) = -x;
        ds(1) = 1;
        for (int a = 0; a < kModes; ++a) {
            dz(2 + a) = beam.w(j, a);
            ds(2 + a) = -beam.psi(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
    }
    for (int a = 0; a < kModes; ++a) {
        k(2 + a, 2 + a) = beam.omega(a) * beam.omega(a);
        c(2 + a, 2 + a) = 2 * zeta * beam.omega(a);
    }
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    a.topRightCorner(n, n).setIdentity();
    a.bottomLeftCorner(n, n) = -m.inverse() * k;
    a.bottomRightCorner(n, n) = -m.inverse() * c;
    Eigen::EigenSolver<Eigen::MatrixXd> solver(a);
    std::vector<std::complex<double>> lambda;
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        if (solver.eigenvalues()(i).imag() > 1e-6)
            lambda.push_back(solver.eigenvalues()(i));
    std::sort(lambda.begin(), lambda.end(), [](auto l, auto r) { return l.imag() < r.imag(); });
    ASSERT_EQ(lambda.size(), static_cast<std::size_t>(kModes));

    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", "command modes = normalModes(freqDamping = yesDamping:);\n"))
        << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(modes->dampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->undampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->relativeDamping.size(), lambda.size());
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        EXPECT_NEAR(modes->dampedFrequencies[i] / (lambda[i].imag() / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->undampedFrequencies[i] / (std::abs(lambda[i]) / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->relativeDamping[i] / (-lambda[i].real() / std::abs(lambda[i])), 1.0, 1e-6) << i;
        EXPECT_GT(std::abs(modes->relativeDamping[i] - zeta), 0.01) << i;
    }
}

// Welded to a hub that spins up to Ω = 30 rad/s, about y (the bending in z lies in the plane of the turn)
// or about z (the bending is across it). A real beam stiffens: Southwell's ω² = ω_1² + 0.193 Ω² in the
// plane (+3 %), ω_1² + 1.193 Ω² across it (+18 %); a first-order code that keeps the centrifugal load of the
// deflection but not the stiffening of the stretched beam softens in the plane, ω² = ω_1² − Ω² (−18 %).
// This body's modal equations carry neither: their quadratic velocity terms are the Coriolis coupling
// 2 q̇ (Σ m φ_i × φ_j)·ω and the deflection-free load ωᵀK_iω, both zero for bending in z about a hub on the
// beam's axis. So in either plane the beam, set swinging by the spin-up or by a pulse across the plane,
// swings at its first frequency ω_1 as it spins.
TEST_F(CantileverModesTest, ASpinningBeamKeepsItsFrequencyWithoutCentrifugalStiffening)
{
    const FeBeam& beam = Clamped();
    for (const char* axis : {"vector(0, 1, 0)", "vector(0, 0, 1)"}) {
        SCOPED_TRACE(axis);
        const std::string lines = std::string("vector ax = ") + axis +
                                  ";\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                                  "function turn(t[s]) = 30 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                                  "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.3 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "command run = constRK4(1 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        std::vector<double> q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, FirstModalCoordinateInto(q1)));
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        EXPECT_NEAR(length(frames.angularVelocities.back()), 30.0, 1e-6);
        const std::vector<double> crossings = Crossings(frames.times, q1, 0.4);
        ASSERT_GE(crossings.size(), 8u);
        EXPECT_NEAR(CrossingFrequency(crossings) / (beam.omega(0) / kTwoPi), 1.0, 1e-4);
        NextCase();
    }
}

// The beam with its four modes in z and the same four in y, spun up about its own axis (x) to Ω = 20 rad/s
// and struck across it. The modes' Coriolis coupling 2 q̇_j ω·Σ m φ_j × φ_i turns the first z- and y-modes
// into whirls of √(ω_1² + Ω²) ± Ω in the spinning frame (no centrifugal term of the deflection takes Ω² off
// ω_1², see above), so that in the ground's frame the pair swings in one fixed plane at √(ω_1² + Ω²): the
// first modes' deflection (q_y, q_z) turned by the spin angle keeps its direction. A coupling of the wrong
// sign or of transposed modes would turn that plane at 2Ω.
TEST_F(CantileverModesTest, ASpinningBeamStruckAcrossSwingsInAPlaneFixedInSpace)
{
    const FeBeam& beam = Clamped();
    AtomFlexData d = beam.Record(0);
    for (int c = 0; c < kModes; ++c) {
        d.frequencies.push_back(d.frequencies[static_cast<std::size_t>(c)]);
        d.selectedModes.push_back(kModes + c);
        for (int i = 0; i <= kElements; ++i) {
            // Bending in y: a slope turns the axis from x towards y, a rotation about z.
            d.modeShapeStorage.push_back(Vector6{{0, beam.w(i, c), 0, 0, 0, beam.psi(i, c)}});
            d.modalStressStorage.push_back(Vector6{});
        }
    }
    d.modeCount = d.selectedModeCount = 2 * kModes;
    d.UseOwnedModeShapes();
    d.UseOwnedModalStress();
    const double spin = 20;
    const std::string lines = "vector ax = vector(1, 0, 0);\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                              "function turn(t[s]) = 20 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.4 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command run = constRK4(1.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
    std::vector<double> y, z;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        const double turned = std::atan2(body->orientation.element(2, 1), body->orientation.element(1, 1));
        const double qy = body->q.count() == 2 * kModes ? body->q[kModes] : std::nan("");
        const double qz = body->q.count() == 2 * kModes ? body->q[0] : std::nan("");
        y.push_back(qy * std::cos(turned) - qz * std::sin(turned));
        z.push_back(qy * std::sin(turned) + qz * std::cos(turned));
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
    EXPECT_NEAR(length(frames.angularVelocities.back()), spin, 1e-6);
    // The plane of the swing after the strike (its largest deflection), then the deflection along it and
    // across it.
    std::size_t first = 0, largest = 0;
    while (first < y.size() && frames.times[first] < 0.45)
        ++first;
    ASSERT_LT(first + 10, y.size());
    for (std::size_t i = first; i < y.size(); ++i)
        if (std::hypot(y[i], z[i]) > std::hypot(y[largest], z[largest]))
            largest = i;
    const double amplitude = std::hypot(y[largest], z[largest]);
    ASSERT_GT(amplitude, 1e-5);
    const double uy = y[largest] / amplitude, uz = z[largest] / amplitude;
    std::vector<double> along;
    double across = 0;
    for (std::size_t i = first; i < y.size(); ++i) {
        along.push_back(uy * y[i] + uz * z[i]);
        across = std::max(across, std::abs(uz * y[i] - uy * z[i]));
    }
    EXPECT_LT(across, 0.03 * amplitude);
    const std::vector<double> times(frames.times.begin() + static_cast<std::ptrdiff_t>(first), frames.times.end());
    const std::vector<double> crossings = Crossings(times, along, 0.0);
    ASSERT_GE(crossings.size(), 10u);
    EXPECT_NEAR(CrossingFrequency(crossings) / (std::sqrt(beam.omega(0) * beam.omega(0) + spin * spin) / kTwoPi), 1.0,
                1e-4);
}

// Welded at its root and bent by its own weight alone: the tip rests at the reduced system's
// Σ_k w_k (−g Σ_j m_j w_jk) / ω_k², within the four modes' truncation the uniform load's q L⁴ / (8EI).
TEST_F(CantileverModesTest, ItsOwnWeightSagsTheTipByTheUniformLoadsDeflection)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    double reduced = 0;
    for (int c = 0; c < kModes; ++c) {
        double weight = 0;
        for (int j = 0; j <= kElements; ++j)
            weight += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
        reduced += beam.w(kElements, c) * (-g * weight) / (beam.omega(c) * beam.omega(c));
    }
    EXPECT_NEAR(reduced / (-kRhoA * g * std::pow(kLength, 4) / (8 * kEI)), 1.0, 0.002);
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         kWelded + "vector down = vector(0, 0, -1);\n"
                                   "gravity earth = parallel(down);\n"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    // The modal forces are within the force goal of 1e-4.
    EXPECT_NEAR(tip->globalFrame().origin.z, reduced, kModes * 1e-4 / (beam.omega(0) * beam.omega(0)));
    store->ReleaseModel();
}

// Hinged about y at its root, held at its tip by a vertical spring of 1000 N/m and bent by its own weight
// W = ρA L g: a statically determinate beam, so the hinge and the spring each carry W/2 whatever the beam's
// stiffness, as the force sensors on the hinge and the spring read at the tip and root nodes, and the tip
// sinks by W/2k. The middle node sinks by half of that and the simply supported beam's 5 q L⁴ / (384 EI)
// within the four modes' truncation, exactly by the reduced system in the swing θ and the modes q
// (node j at z = −x_j θ + w_j q; K = diag(0, Ω²) + k dz_tip dz_tipᵀ, f = −g Σ m_j dz_j).
TEST_F(CantileverModesTest, HingedAndHeldByATipSpringTheBeamCarriesHalfItsWeightAtEachEnd)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, spring = 1000, weight = kRhoA * kLength * g;
    const int n = kModes + 1, mid = kElements / 2;
    const auto dz = [&](int j) {
        Eigen::VectorXd v(n);
        v(0) = -kLength * j / kElements;
        for (int a = 0; a < kModes; ++a)
            v(a + 1) = beam.w(j, a);
        return v;
    };
    Eigen::MatrixXd k = spring * dz(kElements) * dz(kElements).transpose();
    Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
    for (int a = 0; a < kModes; ++a)
        k(a + 1, a + 1) += beam.omega(a) * beam.omega(a);
    for (int j = 0; j <= kElements; ++j)
        f -= g * beam.masses[static_cast<std::size_t>(j)] * dz(j);
    const Eigen::VectorXd rest = k.fullPivLu().solve(f);
    const double midSag = dz(mid).dot(rest);
    EXPECT_NEAR(midSag / (-weight / (4 * spring) - 5 * weight * std::pow(kLength, 3) / (384 * kEI)), 1.0, 0.003);
    const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, tip, ez, B.ID_21, tip, 1000 [N/m]);\n"
                              "sensor root = projectionF(H, B.ID_1, ez);\nsensor ground = projectionF(H, G, ez);\n"
                              "sensor held = projectionF(K, B.ID_21, ez);\n"
                              "sensor_array middle = sensorFLEX(B, 11);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto read = [&](const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double v = std::nan("");
        if (!sensor)
            return v;
        sensor->Invalidate();
        return sensor->Value(v) ? v : std::nan("");
    };
    // The static equilibrium's force goal is 1e-4.
    EXPECT_NEAR(read("root"), weight / 2, 1e-4);
    EXPECT_NEAR(read("ground"), -weight / 2, 1e-4);
    EXPECT_NEAR(read("held"), weight / 2, 1e-4);
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->globalFrame().origin.z, -weight / (2 * spring), 1e-4 / spring);
    EXPECT_NEAR(Output("middle", "posZ"), midSag, 1e-4 / spring + kModes * 1e-4 / k(1, 1));
    store->ReleaseModel();
}

// A velocity condition on a node of the elastic beam, solved as the program solves initial conditions
// before a run: the condition model holds the flexible body frozen (no modal motion), so the tip's
// velocity of −0.1 m/s along z is met by the rigid motion alone, q̇ = 0: hinged at the root about y the
// beam turns at ω_y = v/L = 0.1 rad/s, free in space it moves so that the tip point has that velocity.
// The body is elastic again afterwards, and the hinged beam, hanging under gravity along it with the mass
// matrix following the deformation, swings from there with the amplitude ω_y/Ω of its swing at the
// reduced system's Ω (0.6100 Hz, HingedSystem).
TEST_F(CantileverModesTest, AVelocityConditionOnANodeIsMetWithTheBodyFrozen)
{
    const FeBeam& beam = Clamped();
    const std::string hinge = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector along = vector(1, 0, 0);\ngravity earth = parallel(along);\n";
    for (const bool hinged : {true, false}) {
        SCOPED_TRACE(hinged ? "hinged" : "free");
        const std::string lines = (hinged ? hinge : std::string()) +
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                                  "condition v = transVelocity(G, ez, B.ID_21, tip, -0.1 [m/s]);\n"
                                  "sensor vz = transVelocity(G, ez, B.ID_21, tip);\n"
                                  "command run = constRK4(3.4 [s], 0.0002 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, ", massModel = linearMass:")) << Last();
        auto* vz = dynamic_cast<dmsSensor*>(store->FindByName("vz"));
        ASSERT_NE(vz, nullptr);
        BodyFrames frames;
        frames.body = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        SetRunServices(&frames);
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << ::testing::PrintToString(Logged());
        EXPECT_EQ(body->ModeCount(), kModes);
        double v = std::nan("");
        vz->Invalidate();
        ASSERT_TRUE(vz->Value(v));
        EXPECT_NEAR(v, -0.1, 1e-9);
        for (int i = 0; i < kModes; ++i)
            EXPECT_EQ(body->qDot[i], 0.0) << i;
        if (hinged) {
            EXPECT_NEAR(body->angularVelocity.y, 0.1, 1e-9);
            ASSERT_TRUE(Dynamics()->Execute()) << ::testing::PrintToString(Logged());
        }
        store->ReleaseModel();
        if (hinged) {
            // The swing angle, from the recorded angular velocity by trapezoids.
            double angle = 0, largest = 0;
            for (std::size_t i = 1; i < frames.times.size(); ++i) {
                angle += 0.5 * (frames.angularVelocities[i].y + frames.angularVelocities[i - 1].y) *
                         (frames.times[i] - frames.times[i - 1]);
                largest = std::max(largest, std::abs(angle));
            }
            ASSERT_NEAR(frames.times.back(), 3.4, 1e-9);
            EXPECT_NEAR(frames.angularVelocities.front().y, 0.1, 1e-9);
            Eigen::MatrixXd m, k;
            HingedSystem(beam, 9.80665, m, k);
            EXPECT_NEAR(largest / (0.1 / (kTwoPi * ReducedFrequencies(k, m)[0])), 1.0, 1e-3);
        }
        NextCase();
    }
}

// Load files in global axes bend the welded beam to its static tip deflection: a tip force (PL³/3EI), a
// tip moment (ML²/2EI) given about y and, on the beam turned by 90° about z, about −x, and a uniform load
// lumped on the nodes (qL⁴/8EI). Exactly, the reduced system q_k = Φ_kᵀ F / ω_k² gives the tip
// w_tip = Σ_k w_k(tip) q_k; the closed forms hold within the four modes' truncation.
TEST_F(CantileverModesTest, LoadFilesBendTheBeamByTheirStaticDeflections)
{
    const FeBeam& beam = Clamped();
    const double p = 2.0, moment = 3.0, q = 40.0, h = kLength / kElements;
    struct Case {
        const char* name;
        const char* turn;
        std::string file;
        // The load in body axes: z force and y moment per node.
        std::vector<double> fz, my;
        double closedForm, truncation;
    };
    std::vector<Case> cases;
    const std::size_t nodes = kElements + 1;
    {
        Case c{"tip force",
               "0 [rad]",
               "21 0 0 -2\n",
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -p * std::pow(kLength, 3) / (3 * kEI),
               0.005};
        c.fz[kElements] = -p;
        cases.push_back(c);
    }
    for (const char* turn : {"0 [rad]", "90 [deg]"}) {
        // Body y is global y unturned, global −x turned by 90° about z.
        Case c{"tip moment",
               turn,
               std::string(turn[0] == '0' ? "21 0 0 0 0 3 0\n" : "21 0 0 0 -3 0 0\n"),
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -moment * kLength * kLength / (2 * kEI),
               0.03};
        c.my[kElements] = moment;
        cases.push_back(c);
    }
    {
        Case c{"uniform load",
               "0 [rad]",
               "",
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -q * std::pow(kLength, 4) / (8 * kEI),
               0.005};
        for (int i = 1; i <= kElements; ++i) {
            const double f = -q * h * (i == kElements ? 0.5 : 1.0);
            c.fz[static_cast<std::size_t>(i)] = f;
            c.file += std::to_string(i + 1) + " 0 0 " + std::to_string(f) + "\n";
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.turn);
        // The tip and the centre of mass, Σ_j m_j w_j / m, of the reduced system.
        double reduced = 0, centre = 0;
        for (int k = 0; k < kModes; ++k) {
            double force = 0, moment = 0;
            for (int j = 0; j <= kElements; ++j) {
                force += beam.w(j, k) * c.fz[static_cast<std::size_t>(j)] -
                         beam.psi(j, k) * c.my[static_cast<std::size_t>(j)];
                moment += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, k);
            }
            reduced += beam.w(kElements, k) * force / (beam.omega(k) * beam.omega(k));
            centre += moment / (kRhoA * kLength) * force / (beam.omega(k) * beam.omega(k));
        }
        EXPECT_NEAR(reduced / c.closedForm, 1.0, c.truncation);
        mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n" + c.file + "</LoadFB>\n");
        ASSERT_TRUE(ReadBeam(beam.Record(0), c.turn,
                             kWelded + "load L = loadFB2(B, \"" + (dir / "load.txt").string() +
                                 "\");\n"
                                 "sensor_array tipMesh = sensorFLEX(B, 21);\n"))
            << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double goal = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
        EXPECT_NEAR(tip->globalFrame().origin.z, reduced, goal);
        EXPECT_NEAR(Output("tipMesh", "posZ"), reduced, goal);
        // CS0 follows the body's centre of mass as the beam bends.
        auto* cs0 = body->CS0();
        ASSERT_NE(cs0, nullptr);
        cs0->BringUpToDate();
        EXPECT_NEAR(cs0->get_LSK_in_SKP().origin.z, centre, goal);
        NextCase();
    }
}

// Welded at its root and held at its tip by a ball joint, a beam loaded at its middle by a load file is
// the propped cantilever, a closed loop through the ground: the middle sinks by 7PL³/768EI within the
// modes' truncation, and exactly by the reduced system on the null space of the tip's deflection,
// q = N (Nᵀ Ω² N)⁻¹ Nᵀ Q. The hinge at the tip carries 5P/16.
TEST_F(CantileverModesTest, ProppedByABallJointTheBeamCarriesAMiddleLoadAsTheProppedCantilever)
{
    const FeBeam& beam = Clamped();
    const double p = 10.0;
    const int middle = kElements / 2;
    Eigen::VectorXd tip(kModes), load(kModes), mid(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        mid(a) = beam.w(middle, a);
        load(a) = -p * beam.w(middle, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd n = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    const Eigen::VectorXd q = n * (n.transpose() * k * n).ldlt().solve(n.transpose() * load);
    const double reduced = mid.dot(q);
    EXPECT_NEAR(reduced / (-7 * p * std::pow(kLength, 3) / (768 * kEI)), 1.0, 0.03);
    mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n11 0 0 -10\n</LoadFB>\n");
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         kWelded +
                             "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                             "joint P = spherical(G, B.ID_21, tip);\n"
                             "load L = loadFB2(B, \"" +
                             (dir / "load.txt").string() +
                             "\");\n"
                             "sensor_array middle = sensorFLEX(B, 11);\n"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    EXPECT_NEAR(Output("middle", "posZ"), reduced, kModes * 1e-4 / (beam.omega(0) * beam.omega(0)));
    const auto* tipNode = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tipNode, nullptr);
    EXPECT_NEAR(tipNode->globalFrame().origin.z, 0.0, 1e-9);
    store->ReleaseModel();
}

// Spun up about the vertical through its root to Ω = 30 rad/s, the beam, whose modes bend it in z, stays
// straight: its mesh nodes at x run round at Ωx, and their acceleration is the centripetal −Ω²x along the
// beam, as a point of a rigid body. The accelerations are averaged over the last three steps (T = 3 h): the
// mean of −Ω² p over them is −Ω² p(t − T/2) shortened by sin(ΩT/2)/(ΩT/2).
TEST_F(CantileverModesTest, TheMeshNodesOfASpinningBeamMoveAsPointsOfARigidBody)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "vector ax = vector(0, 0, 1);\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                              "function turn(t[s]) = 30 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n"
                              "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                              "sensor_array middleMesh = sensorFLEX(B, 11);\n"
                              "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    BodyFrames frames;
    struct Node {
        const char* array;
        double x;
        double p[2], v[2], a[2];
    } nodes[] = {{"tipMesh", 1.0, {}, {}, {}}, {"middleMesh", 0.5, {}, {}, {}}};
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (Node& n : nodes)
            for (int k = 0; k < 2; ++k) {
                n.p[k] = Output(n.array, k == 0 ? "posX" : "posY");
                n.v[k] = Output(n.array, k == 0 ? "velX" : "velY");
                n.a[k] = Output(n.array, k == 0 ? "accX" : "accY");
            }
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 0.5, 1e-9);
    const double spin = 30 * (1 - std::exp(-10.0)), half = spin * 1.5e-4;
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.array);
        const double px = n.p[0], py = n.p[1];
        EXPECT_NEAR(std::hypot(px, py), n.x, 1e-6);
        // Velocity Ω ez × p.
        EXPECT_NEAR(n.v[0], -spin * py, 1e-4 * spin * n.x);
        EXPECT_NEAR(n.v[1], spin * px, 1e-4 * spin * n.x);
        const double shorten = std::sin(half) / half, c = std::cos(half), s = std::sin(half);
        EXPECT_NEAR(n.a[0], -spin * spin * shorten * (c * px + s * py), 1e-4 * spin * spin * n.x);
        EXPECT_NEAR(n.a[1], -spin * spin * shorten * (c * py - s * px), 1e-4 * spin * spin * n.x);
    }
}

// The propped cantilever of above in a run: a smooth push at its middle through a load file scaled by a
// sensor, then free swinging under an explicit and an implicit method. The middle swings at the first
// frequency of the reduced system on the null space of the tip's deflection (the push is too slow to stir
// the second), and the ball joint holds the tip on the ground.
TEST_F(CantileverModesTest, ProppedByABallJointTheBeamSwingsAtTheProppedFrequency)
{
    const FeBeam& beam = Clamped();
    Eigen::VectorXd tip(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd n = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> held(n.transpose() * k * n, n.transpose() * n);
    const double expected = std::sqrt(held.eigenvalues()(0)) / kTwoPi;
    EXPECT_NEAR(expected / ClosedFormFrequency(3.9266023120479), 1.0, 0.003);
    mekvora::test::writeFile(dir / "push.txt", "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n");
    for (const char* run : {"constRK4(0.8 [s], 0.0001 [s])", "constPARK(0.8 [s], 0.0002 [s], 2)"}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             kWelded +
                                 "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                                 "joint P = spherical(G, B.ID_21, tip);\n"
                                 "sensor s = (time - 0.08 [s]) / 0.02 [s];\nsensor push = exp(0 - s * s);\n"
                                 "load L = loadFB2(B, \"" +
                                 (dir / "push.txt").string() +
                                 "\", scaleLoad = push);\n"
                                 "sensor_array middle = sensorFLEX(B, 11);\n"
                                 "command run = " +
                                 run + ";\n"))
            << Last();
        std::vector<double> z;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            z.push_back(Output("middle", "posZ"));
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.8, 1e-9);
        double tipDrift = 0, largest = 0;
        for (std::size_t i = 0; i < frames.positions.size(); ++i) {
            tipDrift = std::max(tipDrift, std::abs(frames.positions[i].z));
            largest = std::max(largest, std::abs(z[i]));
        }
        EXPECT_GT(largest, 1e-5);
        EXPECT_LT(tipDrift, 1e-6 * largest);
        const std::vector<double> crossings = Crossings(frames.times, z, 0.2);
        ASSERT_GE(crossings.size(), 10u);
        EXPECT_NEAR(CrossingFrequency(crossings) / expected, 1.0, 1e-3);
        NextCase();
    }
}

// The beam's modal neutral file with its invariants stored, hinged about y at its root, its modes selected
// in another order than the file's or only some of them. The modal coordinates follow the selection, so the
// frequencies are those of the modes selected whatever their order: those of the reduced system in the swing
// θ and the selected modes q, M = [[J_yy, bᵀ], [b, I]] with b_k = −Σ m x w_k (the stored invariant Σ m x × φ_k
// about y: the file's invariants carry no rotary part), K = diag(0, Ω²).
TEST_F(CantileverModesTest, StoredInvariantsFollowTheOrderOfTheSelectedModes)
{
    const FeBeam& beam = Clamped();
    mekvora::test::writeFile(dir / "beam.mnf", BeamInUnits(beam, "KILOGRAM", 1, "METER", 1, true).Write());
    const std::vector<std::int32_t> selections[] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 2, 3}, {2, 0}};
    for (const std::vector<std::int32_t>& selection : selections) {
        SCOPED_TRACE(::testing::PrintToString(selection));
        const int n = static_cast<int>(selection.size());
        Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n + 1, n + 1), k = Eigen::MatrixXd::Zero(n + 1, n + 1);
        m(0, 0) = 0;
        for (int j = 0; j <= kElements; ++j) {
            const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
            m(0, 0) += mj * (kRho * kRho + x * x);
            for (int a = 0; a < n; ++a)
                m(0, a + 1) -= mj * x * beam.w(j, selection[static_cast<std::size_t>(a)]);
        }
        for (int a = 0; a < n; ++a) {
            m(a + 1, 0) = m(0, a + 1);
            const double omega = beam.omega(selection[static_cast<std::size_t>(a)]);
            k(a + 1, a + 1) = omega * omega;
        }
        const std::vector<double> expected = ReducedFrequencies(k, m);
        AtomFlexData d;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
        ASSERT_TRUE(d.invariantsStored && d.hasInvariants5And8 && d.hasInvariant9);
        d.selectedModes = selection;
        d.selectedModeCount = n;
        // The damping of the modes selected, as the import wizard gives it.
        std::vector<double> frequencies;
        for (const std::int32_t s : selection)
            frequencies.push_back(d.frequencies[static_cast<std::size_t>(s)]);
        d.damping.Recompute(frequencies);
        ASSERT_TRUE(ReadBeam(d, "0 [rad]",
                             "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                             "command modes = normalModes();\n"))
            << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(n)) << ::testing::PrintToString(Logged());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(f[static_cast<std::size_t>(i)] / expected[static_cast<std::size_t>(i + 1)], 1.0, 1e-6) << i;
        NextCase();
    }
}

// Hinged about y at its root and held at its tip by `hold` (a joint R to the ground), the beam is the
// pinned-pinned beam in a closed loop through the ground. Its frequencies are those of the reduced system in
// the swing θ and the modes q (the hinged system above) on the null space of the tip's deflection
// −L θ + w_tip·q, and meet the pinned-pinned beam's n²π² within the modes' truncation; with `statics`, a
// middle load P sinks the middle by the same reduced system's static answer, within the truncation PL³/48EI.
void CantileverModesTest::ExpectPinnedPinned(const std::string& hold, bool statics)
{
    const FeBeam& beam = Clamped();
    const double p = 10.0;
    const int n = kModes + 1, middle = kElements / 2;
    Eigen::MatrixXd m, k;
    HingedSystem(beam, 0, m, k);
    Eigen::RowVectorXd tip(n);
    Eigen::VectorXd mid(n);
    tip(0) = -kLength;
    mid(0) = -kLength * middle / kElements;
    for (int a = 0; a < kModes; ++a) {
        tip(a + 1) = beam.w(kElements, a);
        mid(a + 1) = beam.w(middle, a);
    }
    const Eigen::MatrixXd null = Eigen::FullPivLU<Eigen::MatrixXd>(tip).kernel();
    const std::vector<double> held = ReducedFrequencies(null.transpose() * k * null, null.transpose() * m * null);
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kModes));
    EXPECT_NEAR(held[0] / ClosedFormFrequency(std::numbers::pi), 1.0, 0.003);
    EXPECT_NEAR(held[1] / ClosedFormFrequency(2 * std::numbers::pi), 1.0, 0.02);
    const Eigen::VectorXd q = null * (null.transpose() * k * null).ldlt().solve(null.transpose() * (-p * mid));
    const double reduced = mid.dot(q);
    EXPECT_NEAR(reduced / (-p * std::pow(kLength, 3) / (48 * kEI)), 1.0, 0.01);
    mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n11 0 0 -10\n</LoadFB>\n");
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                         "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                         "point far = point(1 [m], 0 [m], -100 [m]);\n" +
                             hold + "load L = loadFB2(B, \"" + (dir / "load.txt").string() +
                             "\");\n"
                             "sensor_array middle = sensorFLEX(B, 11);\n"
                             "command modes = normalModes();\n"))
        << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < kModes; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / held[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    if (!statics)
        return;
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    EXPECT_NEAR(Output("middle", "posZ"), reduced, kModes * 1e-4 / (beam.omega(0) * beam.omega(0)));
    store->ReleaseModel();
}

TEST_F(CantileverModesTest, HingedAndHeldByARodTheBeamIsThePinnedPinnedBeam)
{
    // A long rod to a ground point far below (a sphericalSpherical joint, one row: the tip's height).
    ExpectPinnedPinned("joint R = sphericalSpherical(G, far, B.ID_21, tip);\n", true);
}

// A ball at the tip: its rows along x and y repeat the hinge's, two of the eight rows are redundant, and the
// rows kept must leave the beam its swing about the hinge (the normal modes are taken at the straight pose,
// where the rows repeat each other exactly; off it the ball's x row is no longer redundant, by the square of
// the swing). No static case: the modes bend the beam without drawing its tip in, so the tip, at (L, 0, w) in
// the body's axes, keeps the ball's distance L from the hinge only with w = 0 and the hinge unturned. Loaded,
// the beam has no rest on which the rows could carry the load (there the ball's x row is parallel to the
// hinge's and holds no moment about the hinge), and the equilibrium iteration gives up after its 65 steps.
TEST_F(CantileverModesTest, HingedAndHeldByABallTheBeamIsThePinnedPinnedBeam)
{
    ExpectPinnedPinned("joint R = spherical(G, B.ID_21, tip);\n", false);
}

// A rigid body of 0.5 kg (inertia 1e-3 kg·m²) welded to the tip node with its centre e = 0.1 m beyond the
// tip, held there by a spring of 500 N/m and a damper of 2 N·s/m from the ground along z. The node turns by
// −ψ about y, so the centre moves along z by a·q with a_k = w_k,tip + e ψ_k,tip and the body turns by
// −ψ_tip·q: M = I + m a aᵀ + J ψ ψᵀ, K = Ω² + k a aᵀ, C = c a aᵀ (not proportional). The damped modes are the
// eigenvalues λ of the first-order form (undamped |λ|/2π, damped Im λ/2π, ratio −Re λ/|λ|); under gravity
// along −z the body's and the beam's weight rest on K q = −g (m a + Σ_j m_j w_j), the body's centre at a·q; and
// a run swings and decays as the first damped mode.
TEST_F(CantileverModesTest, AnOffsetTipBodyOnASpringAndDamperHasTheReducedSystemsModes)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-3, e = 0.1, spring = 500, damper = 2, g = 9.80665;
    Eigen::VectorXd a(kModes), psi(kModes), weight = Eigen::VectorXd::Zero(kModes);
    for (int c = 0; c < kModes; ++c) {
        a(c) = beam.w(kElements, c) + e * beam.psi(kElements, c);
        psi(c) = beam.psi(kElements, c);
        for (int j = 0; j <= kElements; ++j)
            weight(c) += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
    }
    const Eigen::MatrixXd m =
        Eigen::MatrixXd::Identity(kModes, kModes) + tipMass * a * a.transpose() + tipInertia * psi * psi.transpose();
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * a * a.transpose();
    const Eigen::MatrixXd c = damper * a * a.transpose();
    Eigen::MatrixXd first = Eigen::MatrixXd::Zero(2 * kModes, 2 * kModes);
    first.topRightCorner(kModes, kModes).setIdentity();
    first.bottomLeftCorner(kModes, kModes) = -m.inverse() * k;
    first.bottomRightCorner(kModes, kModes) = -m.inverse() * c;
    Eigen::EigenSolver<Eigen::MatrixXd> solver(first);
    std::vector<std::complex<double>> lambda;
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        if (solver.eigenvalues()(i).imag() > 1e-6)
            lambda.push_back(solver.eigenvalues()(i));
    std::sort(lambda.begin(), lambda.end(), [](auto l, auto r) { return l.imag() < r.imag(); });
    ASSERT_EQ(lambda.size(), static_cast<std::size_t>(kModes));

    const std::string lines = std::string(kWelded) +
                              "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                              "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                              "body tipBody = body();\n"
                              "body tipBody < (cm, tipCm, tipMass);\n"
                              "joint W = rigid(list(B.ID_21, tipBody));\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, cm, ez, tipBody, cm, 500 [N/m]);\n"
                              "force D = damperTrans(G, cm, ez, tipBody, cm, 2 [N s/m]);\n"
                              "command damped = normalModes(freqDamping = yesDamping:);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("damped"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(modes->dampedFrequencies.size(), lambda.size());
    ASSERT_EQ(modes->relativeDamping.size(), lambda.size());
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        EXPECT_NEAR(modes->dampedFrequencies[i] / (lambda[i].imag() / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->undampedFrequencies[i] / (std::abs(lambda[i]) / kTwoPi), 1.0, 1e-6) << i;
        EXPECT_NEAR(modes->relativeDamping[i] / (-lambda[i].real() / std::abs(lambda[i])), 1.0, 1e-6) << i;
    }

    NextCase();
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         lines + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"))
        << Last();
    const Eigen::VectorXd rest = k.ldlt().solve(-g * (tipMass * a + weight));
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tipBody = dynamic_cast<const dmsBody*>(store->FindByName("tipBody"));
    ASSERT_NE(tipBody, nullptr);
    // The force goal of 1e-4 on each modal force.
    // The body's frame lies at the global origin, its centre at 1.1 m along its x axis.
    const CoordinateFrame& f = tipBody->globalFrame();
    EXPECT_NEAR((f.origin + f.axes * Vector3{1.1, 0, 0}).z, a.dot(rest), kModes * 1e-4 * a.norm() / k(0, 0));
    for (int c = 0; c < kModes; ++c)
        EXPECT_NEAR(body->q[c], rest(c), 1e-4 / k(0, 0) * 4) << c;
    store->ReleaseModel();
    NextCase();

    // Pushed down at the body's centre by a pulse slow beside the second mode (e^(−(ω τ)²/4) = 6e-5 of it at
    // 33 Hz, 0.7 at the first mode's 5.9 Hz) and let go, the body swings on the first damped mode: it crosses
    // its rest every half damped period π / Im λ₁ and its peaks fall as e^(Re λ₁ t).
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         lines + "vector down = vector(0, 0, -1);\n"
                                 "sensor s = (time - 0.1 [s]) / 0.03 [s];\nsensor push = 1 [N] * exp(0 - s * s);\n"
                                 "force P = force(tipBody, cm, down, push, list());\n"
                                 "command run = constRK4(1.2 [s], 0.00025 [s]);\n"))
        << Last();
    const auto* moving = dynamic_cast<const dmsBody*>(store->FindByName("tipBody"));
    ASSERT_NE(moving, nullptr);
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [moving] {
        const CoordinateFrame& g = moving->globalFrame();
        return (g.origin + g.axes * Vector3{1.1, 0, 0}).z;
    }));
    ASSERT_NEAR(frames.times.back(), 1.2, 1e-9);
    std::vector<double> peakTimes, peaks;
    const std::vector<double>& z = frames.probes;
    for (std::size_t i = 1; i + 1 < z.size(); ++i)
        if (frames.times[i] > 0.25 && std::abs(z[i]) > std::abs(z[i - 1]) && std::abs(z[i]) >= std::abs(z[i + 1])) {
            peakTimes.push_back(frames.times[i]);
            peaks.push_back(std::abs(z[i]));
        }
    ASSERT_GE(peaks.size(), 6u);
    const std::vector<double> crossings = Crossings(frames.times, z, 0.25);
    ASSERT_GE(crossings.size(), 6u);
    EXPECT_NEAR(CrossingFrequency(crossings) / (lambda[0].imag() / kTwoPi), 1.0, 5e-4);
    const double decay = std::log(peaks.back() / peaks.front()) / (peakTimes.back() - peakTimes.front());
    EXPECT_NEAR(decay / lambda[0].real(), 1.0, 3e-3);
}

// Hinged about y at its root and let go 60° from hanging (gravity turned by α = 60° from the beam in the x-z
// plane), every mode damped at ζ = 0.05: the beam swings as the compound pendulum of its nodes,
// J = Σ m (x² + ρ²) and S = Σ m x, with the large swing's period 4 √(J/gS) K(sin(α/2)). In the frame turning
// with it, at a turn of the swing (θ̇ = 0, θ̈ = −g S sin φ / J, φ from hanging) each node carries g sin φ of
// its weight across the beam and the Euler force −θ̈ x, its rotary inertia −m ρ² θ̈ on the mode's turn
// −ψ: the modes rest at Ω² q_k = g sin φ (Σ m w_k − S/J Σ m (x w_k + ρ² ψ_k)), the tip at Σ w_tip q
// (the swing is slow beside the first mode: the modes' own inertia adds (f_swing/f_1)² cos φ ≈ 0.2 %).
// Under the explicit method and the second-order implicit ones; the explicit step is below the stability
// limit of the hinged body's stiffest coupled mode (near 670 Hz, overdamped at ζ = 0.05), which a step of
// 5e-4 s is not.
TEST_F(CantileverModesTest, ASwingingBeamBendsInItsTurningFrameAsTheEulerForceAndWeightSay)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, alpha = std::numbers::pi / 3;
    double j = 0, s = 0;
    Eigen::VectorXd weight = Eigen::VectorXd::Zero(kModes), euler = Eigen::VectorXd::Zero(kModes);
    for (int n = 0; n <= kElements; ++n) {
        const double x = kLength * n / kElements, mn = beam.masses[static_cast<std::size_t>(n)];
        j += mn * (x * x + kRho * kRho);
        s += mn * x;
        for (int c = 0; c < kModes; ++c) {
            weight(c) += mn * beam.w(n, c);
            euler(c) += mn * (x * beam.w(n, c) + kRho * kRho * beam.psi(n, c));
        }
    }
    const double period = 4 * std::sqrt(j / (g * s)) * std::comp_ellint_1(std::sin(alpha / 2));
    for (const char* run :
         {"constRK4(4 [s], 0.00025 [s])", "constGear(4 [s], 0.002 [s], 2)", "constPARK(4 [s], 0.002 [s], 2)"}) {
        SCOPED_TRACE(run);
        const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                                  "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                                  "gravity earth = parallel(hanging);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0.05), "0 [rad]", lines)) << Last();
        const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
        ASSERT_NE(root, nullptr);
        std::vector<double> tipDeflection;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            double u = 0;
            for (int c = 0; c < kModes && c < body->q.count(); ++c)
                u += beam.w(kElements, c) * body->q[c];
            tipDeflection.push_back(u);
            const Matrix3& r = root->globalFrame().axes;
            return std::atan2(-r.element(2, 0), r.element(0, 0)) - alpha;
        }));
        ASSERT_NEAR(frames.times.back(), 4.0, 1e-9);
        const std::vector<double> crossings = Crossings(frames.times, frames.probes, 0.0);
        ASSERT_GE(crossings.size(), 4u);
        EXPECT_NEAR(2 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / period,
                    1.0, 5e-4);
        // The turns after 1.5 s, where the modes' start at the release has died away (e^(−ζ ω_1 t) < 2e-2).
        int turns = 0;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i) {
            const double w = frames.angularVelocities[i].y, next = frames.angularVelocities[i + 1].y;
            if (frames.times[i] < 1.5 || (w < 0) == (next < 0))
                continue;
            const double phi = frames.probes[i];
            EXPECT_NEAR(std::abs(phi), alpha, 2e-3) << frames.times[i];
            double expected = 0;
            for (int c = 0; c < kModes; ++c)
                expected += beam.w(kElements, c) * g * std::sin(phi) * (weight(c) - s / j * euler(c)) /
                            (beam.omega(c) * beam.omega(c));
            EXPECT_NEAR(tipDeflection[i] / expected, 1.0, 0.005) << frames.times[i];
            ++turns;
        }
        EXPECT_GE(turns, 2);
        NextCase();
    }
}

// The beam with its modal strain ε_xx = σ_xx / E besides its stress, written to an MFB file and read back, at
// rest under a 1 N tip load: at the root's top fibre the strain field reads the reduced system's
// Σ_k q_k ε_k,root, within the four modes' truncation M c / (E I) = P L c / (E I) (the stress's 10 %); the
// strain of a uniaxial state is its only component, so the equivalent strain, with the shears taken as
// engineering strains, is (2/3)|ε|. The strain fields follow the stress fields in the list.
TEST_F(CantileverModesTest, RootStrainUnderATipLoadIsMcOverEI)
{
    const FeBeam& beam = Clamped();
    const double p = 1.0, youngs = kEI / kI;
    AtomFlexData d = beam.Record(0);
    d.hasModalStrain = true;
    d.strainNodeIds = d.nodeIds;
    d.strainNodeCount = kElements + 1;
    for (int c = 0; c < kModes; ++c)
        for (int i = 0; i <= kElements; ++i)
            d.modalStrainStorage.push_back(Vector6{{beam.ModalStress(c, i) / youngs, 0, 0, 0, 0, 0}});
    d.UseOwnedModalStrain();
    d.blocks[fb::mfbBlockNames.at(22)].present = true;
    double strain = 0;
    for (int c = 0; c < kModes; ++c)
        strain += beam.ModalStress(c, 0) / youngs * beam.w(kElements, c) * -p / (beam.omega(c) * beam.omega(c));
    EXPECT_NEAR(strain / (p * kLength * kC / kEI), 1.0, 0.1);
    const std::string lines = std::string(kWelded) +
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor load = 1 [N];\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n";
    ASSERT_TRUE(ReadBeam(d, "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    fb::FlexResultFields& r = body->ResultFields();
    fb::Field* xx = r.FieldOf(fb::kStrainXX);
    fb::Field* mises = r.FieldOf(fb::kStrainMises);
    fb::Field* stress = r.FieldOf(fb::kStressXX);
    ASSERT_TRUE(xx && mises && stress);
    double tolerance = 0;
    for (int k = 0; k < kModes; ++k)
        tolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0)) / youngs;
    for (int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        xx->Compute();
        mises->Compute();
        stress->Compute();
        ASSERT_EQ(xx->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(xx->values[0], strain, tolerance);
        EXPECT_NEAR(mises->values[0], 2 * std::abs(strain) / 3, tolerance);
        EXPECT_NEAR(stress->values[0], youngs * strain, youngs * tolerance);
    }
    store->ReleaseModel();
}

// The mode shapes of the beam with the offset tip body on its spring (the test above, undamped): the
// beam's modal coordinates in mode i are the eigenvector x_i of K x = ω² M x of the reduced system, and
// the tip body, welded to the tip node, moves with it: its centre along z by a·x_i and its axes about y by
// −ψ_tip·x_i, the rigid motion of the body that the display shows.
TEST_F(CantileverModesTest, ModeShapesOfTheBeamAndItsTipBodyAreTheReducedSystemsEigenvectors)
{
    const FeBeam& beam = Clamped();
    const double tipMass = 0.5, tipInertia = 1e-3, e = 0.1, spring = 500;
    Eigen::VectorXd a(kModes), psi(kModes);
    for (int c = 0; c < kModes; ++c) {
        a(c) = beam.w(kElements, c) + e * beam.psi(kElements, c);
        psi(c) = beam.psi(kElements, c);
    }
    const Eigen::MatrixXd m =
        Eigen::MatrixXd::Identity(kModes, kModes) + tipMass * a * a.transpose() + tipInertia * psi * psi.transpose();
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * a * a.transpose();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> reduced(k, m);
    const std::string lines = std::string(kWelded) +
                              "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                              "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                              "body tipBody = body();\n"
                              "body tipBody < (cm, tipCm, tipMass);\n"
                              "joint W = rigid(list(B.ID_21, tipBody));\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, cm, ez, tipBody, cm, 500 [N/m]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    ASSERT_EQ(modes->undampedFrequencies.size(), static_cast<std::size_t>(kModes));
    const std::size_t records = modes->realShapes.size() / kModes;
    ASSERT_EQ(records * kModes, modes->realShapes.size());
    ASSERT_EQ(modes->imaginaryShapes.size(), modes->realShapes.size());
    for (std::size_t i = 0; i < static_cast<std::size_t>(kModes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(modes->undampedFrequencies[i] /
                        (std::sqrt(reduced.eigenvalues()(static_cast<Eigen::Index>(i))) / kTwoPi),
                    1.0, 1e-6);
        const ModeShapeRecord* flex = nullptr;
        const ModeShapeRecord* rigid = nullptr;
        for (std::size_t r = 0; r < records; ++r) {
            const ModeShapeRecord& shape = modes->realShapes[i * records + r];
            (shape.modes.count() > 0 ? flex : rigid) = &shape;
        }
        ASSERT_TRUE(flex && rigid);
        ASSERT_EQ(flex->modes.count(), kModes);
        Eigen::VectorXd v(kModes);
        for (int c = 0; c < kModes; ++c)
            v(c) = flex->modes[c];
        const Eigen::VectorXd x = reduced.eigenvectors().col(static_cast<Eigen::Index>(i));
        EXPECT_NEAR(std::abs(v.dot(x)) / (v.norm() * x.norm()), 1.0, 1e-9);
        EXPECT_NEAR(rigid->translation[2], a.dot(v), 1e-6 * std::abs(a.dot(v)) + 1e-12);
        EXPECT_NEAR(rigid->rotation[1], -psi.dot(v), 1e-6 * std::abs(psi.dot(v)) + 1e-12);
        EXPECT_NEAR(rigid->translation[0], 0.0, 1e-9);
        EXPECT_NEAR(rigid->translation[1], 0.0, 1e-9);
    }
}

// The beam of 5, 10, 20 and 40 elements, welded at its root or free in space with its free-free modes (the
// six rigid motions are left out as modes of zero frequency): its first three natural frequencies are those
// of its modes, and they close on the Euler-Bernoulli beam's (β_n L)² √(EI/ρA) / (2π L²), β_n L = 1.8751,
// 4.6941, 7.8548 clamped and 4.7300, 7.8532, 10.9956 free, as the lumped masses' O(h²) error: at least
// 2.8 times closer at each halving of the element (4 in the limit, less where the nodes' own rotary
// inertia takes its ½ (β_n ρ)², 5e-4 for the third clamped mode), within 1 % at 40 elements. The
// closed forms are met as well as the discrete beam allows: what the modes carry, the body keeps.
TEST_F(CantileverModesTest, TheFirstThreeFrequenciesCloseOnTheBeamsAsTheElementsShrink)
{
    for (const bool clamped : {true, false}) {
        std::vector<double> previous;
        for (const int elements : {5, 10, 20, 40}) {
            SCOPED_TRACE(std::string(clamped ? "clamped, " : "free, ") + std::to_string(elements));
            const FeBeam beam(clamped, elements);
            ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", clamped ? kWelded : "command modes = normalModes();\n"))
                << Last();
            const std::vector<double> f = NormalModes();
            ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
            std::vector<double> errors;
            for (int c = 0; c < 3; ++c) {
                const auto at = static_cast<std::size_t>(c);
                EXPECT_NEAR(f[at] / (beam.omega(c) / kTwoPi), 1.0, 1e-6) << c;
                const double exact = ClosedFormFrequency((clamped ? kClampedBetaL : kFreeBetaL)[c]);
                errors.push_back(std::abs(f[at] / exact - 1));
                if (!previous.empty()) {
                    EXPECT_LT(errors[at], previous[at] / 2.8) << c;
                }
                if (elements == 40) {
                    EXPECT_LT(errors[at], 0.01) << c;
                }
            }
            previous = errors;
            NextCase();
        }
    }
}

// Loads at the tip node through a lever and a rotary spring, at rest: a 1 N force down at a point e = 0.1 m
// beyond the tip, on the tip node, bends the beam as the force and its moment e F about y at the node,
// the modal force −F (w_k + e ψ_k) (the node turns by −ψ about y); a rotary spring of 20 N·m/rad about y from
// the ground to the tip node adds κ ψ ψᵀ to the modal stiffness. The tip then rests at the reduced
// system's Σ w_k q_k with (Ω² + κ ψ ψᵀ) q = −F (w + e ψ).
TEST_F(CantileverModesTest, ALeverAndARotarySpringAtTheTipLoadItsTurn)
{
    const FeBeam& beam = Clamped();
    const double e = 0.1, p = 1.0, kappa = 20;
    const Eigen::VectorXd w = TipDeflections(beam);
    Eigen::VectorXd psi(kModes);
    for (int c = 0; c < kModes; ++c)
        psi(c) = beam.psi(kElements, c);
    for (const bool spring : {false, true}) {
        SCOPED_TRACE(spring);
        const Eigen::MatrixXd k = ModalStiffness(beam) + (spring ? kappa : 0.0) * psi * psi.transpose();
        const Eigen::VectorXd rest = k.ldlt().solve(-p * (w + e * psi));
        std::string lines = std::string(kWelded) +
                            "point lever = point(1.1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                            "sensor load = 1 [N];\n"
                            "force F = force(B.ID_21, lever, down, load, list());\n";
        if (spring)
            lines += "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n"
                     "force R = springRotary(G, tip, ey, B.ID_21, tip, 20 [N m/rad]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        // The force goal of 1e-4 on each modal force.
        EXPECT_NEAR(tip->globalFrame().origin.z, w.dot(rest), kModes * 1e-4 / k(0, 0));
        for (int c = 0; c < kModes; ++c)
            EXPECT_NEAR(body->q[c], rest(c), 1e-4 / k(c, c) * kModes) << c;
        store->ReleaseModel();
        NextCase();
    }
}

// Undamped, hinged at its root and let go 60° from hanging with the mass matrix following the deformation,
// the beam keeps its energy: the kinetic energy Ek and strain energy Eu of its sensors and the potential
// −m g·c of its weight at its centre of mass c, which CS0 follows as the beam swings and bends, sum to the
// energy at the release (−m g·c₀, Ek and Eu zero) while Ek rises to m g of the fall (1.9 J).
TEST_F(CantileverModesTest, ASwingingBeamKeepsItsEnergyWithItsCentreOfMassInCs0)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                              "gravity earth = parallel(hanging);\n"
                              "command run = constRK4(1.2 [s], 0.00025 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, ", massModel = linearMass:")) << Last();
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
    dmsNodeFlexCS0* cs0 = body->CS0();
    ASSERT_TRUE(ek && eu && cs0);
    const double g = 9.80665, m = kRhoA * kLength;
    const Vector3 gv{0.5 * g, 0, -0.86602540378443865 * g};
    std::vector<double> energy, kinetic;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        double k = std::nan(""), u = std::nan("");
        ek->Value(k);
        eu->Value(u);
        cs0->BringUpToDate();
        energy.push_back(k + u - m * dot(gv, cs0->get_LSK_in_SKP().origin));
        kinetic.push_back(k);
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 1.2, 1e-9);
    // The centre of mass starts at L/2 along the beam: the weight's potential −m g (L/2) cos 60°.
    const double start = -m * g * kLength / 2 * 0.5;
    EXPECT_NEAR(energy.front(), start, 1e-9);
    EXPECT_NEAR(*std::max_element(kinetic.begin(), kinetic.end()) / (m * g * kLength / 2 * 0.5), 1.0, 2e-3);
    for (std::size_t i = 0; i < energy.size(); ++i)
        ASSERT_NEAR(energy[i], start, 1e-7) << frames.times[i];
}

// The beam placed away from the global origin, at o = (1, 2, 3) m and turned 90° about z, so that it runs
// along y from o. Free and rigid, pushed down by 1 N from a load file at its middle node, through its centre
// of mass: it falls as one mass, z = 3 − F t²/2m, without turning (the load's moment is taken about the
// body's origin, where the lever from o is zero). Welded at its root and elastic, a load file's 1 N at the
// tip: the tip node, its mesh sensor and the result fields in the body's, the global and the root's frames
// read the reduced system's Σ w_k q_k, q_k = −w_k F / ω_k², from the tip's design place (1, 3, 3), and the
// drawing at ten times the deformation puts the tip ten times as far below it in every frame.
TEST_F(CantileverModesTest, ABeamAwayFromTheOriginTakesItsLoadFilesAtItsNodes)
{
    const FeBeam& beam = Clamped();
    const std::string origin = "1 [m], 2 [m], 3 [m]";
    mekvora::test::writeFile((dir / "middle.txt").string(), "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n");
    mekvora::test::writeFile((dir / "tip.txt").string(), "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    const double m = kRhoA * kLength;
    {
        const std::string lines = "load L = loadFB2(B, \"" + (dir / "middle.txt").string() +
                                  "\");\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
        AtomFlexData d = beam.Record(0);
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
        const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() + "\");\npoint P0 = point(" +
                                 origin +
                                 ");\nnode N0 = node(P0, 0 [rad], 0 [rad], 90 [deg]);\n"
                                 "flexBody B = flexBody(T, N0, flexibility = rigid:);\n"
                                 "body G = body();\nset ground = G;\n" +
                                 lines;
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        ASSERT_NE(body, nullptr);
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [tip] { return tip->globalFrame().origin.z; }));
        const double t = frames.times.back();
        ASSERT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() - 3, -t * t / (2 * m), 1e-6 * t * t / (2 * m));
        EXPECT_NEAR(tip->globalFrame().origin.x, 1.0, 1e-9);
        EXPECT_NEAR(tip->globalFrame().origin.y, 3.0, 1e-9);
        EXPECT_NEAR(length(frames.angularVelocities.back()), 0.0, 1e-9);
        NextCase();
    }
    double w = 0;
    for (int c = 0; c < kModes; ++c)
        w += beam.w(kElements, c) * -beam.w(kElements, c) / (beam.omega(c) * beam.omega(c));
    const std::string lines = std::string(kWelded) + "load L = loadFB2(B, \"" + (dir / "tip.txt").string() +
                              "\");\nsensor_array tipMesh = sensorFLEX(B, 21);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "90 [deg]", lines, "", origin)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    const double goal = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
    EXPECT_NEAR(tip->globalFrame().origin.z, 3 + w, goal);
    EXPECT_NEAR(tip->globalFrame().origin.x, 1.0, 1e-9);
    EXPECT_NEAR(tip->globalFrame().origin.y, 3.0, 1e-6);
    EXPECT_NEAR(Output("tipMesh", "posX"), 1.0, 1e-9);
    EXPECT_NEAR(Output("tipMesh", "posY"), 3.0, 1e-6);
    EXPECT_NEAR(Output("tipMesh", "posZ"), 3 + w, goal);
    fb::FlexResultFields& r = body->ResultFields();
    fb::Field* z = r.FieldOf(fb::kDisplacementZ);
    fb::Field* norm = r.FieldOf(fb::kDisplacementNorm);
    ASSERT_TRUE(z && norm);
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        r.UpdateDeformation();
        z->Compute();
        norm->Compute();
        ASSERT_EQ(z->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(z->values[kElements], w, goal);
        EXPECT_NEAR(norm->values[kElements], std::abs(w), goal);
        EXPECT_NEAR(norm->values[0], 0.0, 1e-12);
        // Drawn ten times deformed: the tip at its design place (1, 3, 3) and ten times its sag below it.
        r.deformationScale = 10;
        r.UpdateDeformation();
        const std::vector<Vector3>& drawn = r.DisplayedPositions();
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(length(drawn[kElements] - Vector3{1, 3, 3 + 10 * w}), 0.0, 10 * goal);
        EXPECT_NEAR(length(drawn[0] - Vector3{1, 2, 3}), 0.0, 1e-9);
        r.deformationScale = 1;
    }
    store->ReleaseModel();
    NextCase();

    // Free and elastic, struck at the tip by a smooth pulse from a load file scaled by a sensor: the same
    // motion as the beam placed at the origin, shifted by o.
    mekvora::test::writeFile((dir / "tipUp.txt").string(), "<LoadFB Nodal>\n21 0.3 0 1\n</LoadFB>\n");
    const std::string struck = "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor pulse = exp(0 - s * s);\n"
                               "load L = loadFB2(B, \"" +
                               (dir / "tipUp.txt").string() +
                               "\", scaleLoad = pulse);\ncommand run = constRK4(0.1 [s], 0.0001 [s]);\n";
    std::vector<Vector3> paths[2];
    std::vector<double> modes[2];
    const char* origins[2] = {"0 [m], 0 [m], 0 [m]", "1 [m], 2 [m], 3 [m]"};
    for (int placed = 0; placed < 2; ++placed) {
        ASSERT_TRUE(ReadBeam(beam.Record(0), "90 [deg]", struck, "", origins[placed])) << Last();
        const auto* moved = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(moved, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            paths[placed].push_back(moved->globalFrame().origin);
            modes[placed].push_back(body->q[0]);
            return 0.0;
        }));
        NextCase();
    }
    ASSERT_EQ(paths[0].size(), paths[1].size());
    ASSERT_GT(paths[0].size(), 100u);
    EXPECT_GT(std::abs(modes[0].back()), 1e-6);
    for (std::size_t i = 0; i < paths[0].size(); ++i) {
        const Vector3 d = paths[1][i] - paths[0][i] - Vector3{1, 2, 3};
        ASSERT_LT(length(d), 1e-9) << i;
        ASSERT_NEAR(modes[1][i], modes[0][i], 1e-9 * std::abs(modes[0].back()) + 1e-12) << i;
    }
}

// The swinging beam of the test above with a rigid body of 0.5 kg (inertia 1e-3 kg·m²) welded to its tip
// node, its centre e = 0.1 m beyond the tip: the compound pendulum now has J = Σ m (x² + ρ²) + m_t x_t² + J_t
// and S = Σ m x + m_t x_t (x_t = L + e), and at the turns the body adds its weight and Euler force on its
// centre, which moves by a_k = w_k + e ψ_k per mode, and its rotary inertia on its turn −ψ:
// Ω² q_k = g sin φ (Σ m w_k + m_t a_k − S/J (Σ m (x w_k + ρ² ψ_k) + m_t x_t a_k + J_t ψ_k)) of the reduced
// system (the modes' inertia adds up to (f_swing/f_1)² cos φ ≈ 0.8 %, the swing at 0.48 Hz and the first
// mode with the body near 4 Hz; 0.4 % is seen). Under Gear and Park at 2 ms.
TEST_F(CantileverModesTest, ASwingingBeamWithATipBodyBendsAsTheReducedSystemSays)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, alpha = std::numbers::pi / 3, tipMass = 0.5, tipInertia = 1e-3, e = 0.1;
    const double xt = kLength + e;
    double j = tipMass * xt * xt + tipInertia, s = tipMass * xt;
    Eigen::VectorXd weight = Eigen::VectorXd::Zero(kModes), euler = Eigen::VectorXd::Zero(kModes), a(kModes),
                    psi(kModes);
    for (int c = 0; c < kModes; ++c) {
        psi(c) = beam.psi(kElements, c);
        a(c) = beam.w(kElements, c) + e * psi(c);
        weight(c) = tipMass * a(c);
        euler(c) = tipMass * xt * a(c) + tipInertia * psi(c);
    }
    for (int n = 0; n <= kElements; ++n) {
        const double x = kLength * n / kElements, mn = beam.masses[static_cast<std::size_t>(n)];
        j += mn * (x * x + kRho * kRho);
        s += mn * x;
        for (int c = 0; c < kModes; ++c) {
            weight(c) += mn * beam.w(n, c);
            euler(c) += mn * (x * beam.w(n, c) + kRho * kRho * beam.psi(n, c));
        }
    }
    // The quasi-static rest of the modes is Ω⁻² f, f the loads above.
    const Eigen::MatrixXd k = ModalStiffness(beam);
    const double period = 4 * std::sqrt(j / (g * s)) * std::comp_ellint_1(std::sin(alpha / 2));
    for (const char* run : {"constGear(4 [s], 0.002 [s], 2)", "constPARK(4 [s], 0.002 [s], 2)"}) {
        SCOPED_TRACE(run);
        const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                                  "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                                  "gravity earth = parallel(hanging);\n"
                                  "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                                  "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                  "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                                  "body tipBody = body();\n"
                                  "body tipBody < (cm, tipCm, tipMass);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0.05), "0 [rad]", lines)) << Last();
        const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
        ASSERT_NE(root, nullptr);
        std::vector<Eigen::VectorXd> q;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            Eigen::VectorXd now = Eigen::VectorXd::Zero(kModes);
            for (int c = 0; c < kModes && c < body->q.count(); ++c)
                now(c) = body->q[c];
            q.push_back(now);
            const Matrix3& r = root->globalFrame().axes;
            return std::atan2(-r.element(2, 0), r.element(0, 0)) - alpha;
        }));
        ASSERT_NEAR(frames.times.back(), 4.0, 1e-9);
        const std::vector<double> crossings = Crossings(frames.times, frames.probes, 0.0);
        ASSERT_GE(crossings.size(), 4u);
        EXPECT_NEAR(2 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / period,
                    1.0, 5e-4);
        int turns = 0;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i) {
            const double w = frames.angularVelocities[i].y, next = frames.angularVelocities[i + 1].y;
            if (frames.times[i] < 2.0 || (w < 0) == (next < 0))
                continue;
            const double phi = frames.probes[i];
            EXPECT_NEAR(std::abs(phi), alpha, 2e-3) << frames.times[i];
            const Eigen::VectorXd rest = k.ldlt().solve(g * std::sin(phi) * (weight - s / j * euler));
            EXPECT_NEAR(a.dot(q[i]) / a.dot(rest), 1.0, 0.01) << frames.times[i];
            ++turns;
        }
        EXPECT_GE(turns, 2);
        NextCase();
    }
}

// Free in space with its clamped-root modes, the beam's modes couple with its heave Z and pitch θ through
// its invariants: node j at z = Z − x_j θ + w_j q, turned by θ − ψ_j q, so M = Σ m (dz dzᵀ + ρ² ds dsᵀ) and
// K = diag(0, 0, Ω²) give its frequencies. Read from its modal neutral file in SI and in tonnes and
// millimetres, with the invariants formed from the nodal data, the body has those frequencies. With the
// invariants stored in the file, the pitch's coupling with mode k is the file's Σ m x × φ_k alone (the
// nodes' own Σ m ρ² θ_k is not part of a stored invariant and is not added): the frequencies are those of
// M with that coupling, 0.14 % to 16 % below for these modes. Either way the file's units turn into the
// frame's couplings as they do into the modes.
TEST_F(CantileverModesTest, FreeFromItsModalNeutralFileInAnyUnitsTheBeamCouplesAsItsInvariantsSay)
{
    const FeBeam& beam = Clamped();
    const int n = 2 + kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(n), ds = Eigen::VectorXd::Zero(n);
        dz(0) = 1;
        dz(1) = -x;
        ds(1) = 1;
        for (int a = 0; a < kModes; ++a) {
            dz(2 + a) = beam.w(j, a);
            ds(2 + a) = -beam.psi(j, a);
        }
        m += mj * (dz * dz.transpose() + kRho * kRho * ds * ds.transpose());
    }
    for (int a = 0; a < kModes; ++a)
        k(2 + a, 2 + a) = beam.omega(a) * beam.omega(a);
    // The stored invariants' coupling: without the rotary part ρ² ds(θ) ds(q) = −ρ² ψ.
    Eigen::MatrixXd stored = m;
    for (int j = 0; j <= kElements; ++j)
        for (int a = 0; a < kModes; ++a) {
            const double rotary = beam.masses[static_cast<std::size_t>(j)] * kRho * kRho * -beam.psi(j, a);
            stored(1, 2 + a) -= rotary;
            stored(2 + a, 1) -= rotary;
        }
    const std::vector<double> fromNodes = ReducedFrequencies(k, m), fromFile = ReducedFrequencies(k, stored);
    EXPECT_NEAR(fromFile[2] / fromNodes[2], 1.0, 2e-3);
    struct Case {
        const char* mass;
        double massUnit;
        const char* length;
        double lengthUnit;
        bool invariants;
    } cases[] = {
        {"KILOGRAM", 1, "METER", 1, false},
        {"MEGAGRAM", 1000, "MILLIMETER", 0.001, false},
        {"KILOGRAM", 1, "METER", 1, true},
        {"MEGAGRAM", 1000, "MILLIMETER", 0.001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << (c.invariants ? " with invariants" : ""));
        mekvora::test::writeFile(dir / "beam.mnf",
                                 BeamInUnits(beam, c.mass, c.massUnit, c.length, c.lengthUnit, c.invariants).Write());
        AtomFlexData d;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
        ASSERT_TRUE(ReadBeam(d, "0 [rad]", "command modes = normalModes();\n")) << Last();
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
        const std::vector<double>& expected = c.invariants ? fromFile : fromNodes;
        for (int a = 0; a < kModes; ++a) {
            const auto at = static_cast<std::size_t>(a);
            EXPECT_NEAR(f[at] / expected[at + 2], 1.0, 1e-6) << a;
        }
        NextCase();
    }
}
