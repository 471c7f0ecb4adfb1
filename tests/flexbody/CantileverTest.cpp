// A steel cantilever as a flexible body, end to end: a 20-element beam (Euler-Bernoulli stiffness, lumped
// masses) reduced to its four fixed-root modes by Eigen's generalised eigen-solver, written as an MFB
// file, read by a template, welded to the ground at its root node and run. Expected values are the
// closed forms of a clamped-free beam: f_n = (β_n L)²/(2π L²)·√(EI/ρA) and the tip deflection PL³/3EI.
//
// The same modes written as a modal neutral file are read and finished, and go on to an MFB file. The
// finishing drops nodes whose shapes are null, but not an interface node: the clamped root, null in every
// mode, stays when it is listed as one, and the beam runs welded by it.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <algorithm>
#include <fstream>
#include <numbers>

#include "analysis/commands/dmsComNormalModes.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/FlexBodyParts.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/flexbody/files/FlexFileFixture.h"

namespace {

namespace fb = Mekvora::FlexBody;

constexpr double kLength = 1.0;
constexpr double kEI = 175.0;    // N·m²
constexpr double kRhoA = 0.785;  // kg/m
constexpr int kElements = 20;
constexpr int kModes = 4;
constexpr double kBetaL[3] = {1.8751040687119611, 4.6940911329741745, 7.8547574382376126};

double ClosedFormFrequency(int n)
{
    return kBetaL[n] * kBetaL[n] / (2 * std::numbers::pi * kLength * kLength) * std::sqrt(kEI / kRhoA);
}

// The beam along x, bending in the x-z plane, clamped at x = 0: node deflections w_i (z) and slopes
// ψ_i; the slopes carry no mass and are condensed out. Modes normalised to unit modal mass.
struct Beam {
    Eigen::VectorXd frequencies;  // Hz
    Eigen::MatrixXd w, psi;       // node i = 1..N (rows), mode (columns)
    std::vector<double> masses;   // all N + 1 nodes

    Beam()
    {
        const int n = kElements;
        const double h = kLength / n;
        Eigen::MatrixXd k = Eigen::MatrixXd::Zero(2 * (n + 1), 2 * (n + 1));
        Eigen::Matrix4d ke;
        ke << 12, 6 * h, -12, 6 * h, 6 * h, 4 * h * h, -6 * h, 2 * h * h, -12, -6 * h, 12, -6 * h, 6 * h, 2 * h * h,
            -6 * h, 4 * h * h;
        ke *= kEI / (h * h * h);
        for (int e = 0; e < n; ++e)
            k.block<4, 4>(2 * e, 2 * e) += ke;
        masses.assign(static_cast<std::size_t>(n + 1), kRhoA * h);
        masses.front() = masses.back() = kRhoA * h / 2;
        // Free dofs: w_1..w_N (even) and ψ_1..ψ_N (odd), the root's two removed.
        Eigen::MatrixXd kww(n, n), kwp(n, n), kpp(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                kww(i, j) = k(2 * (i + 1), 2 * (j + 1));
                kwp(i, j) = k(2 * (i + 1), 2 * (j + 1) + 1);
                kpp(i, j) = k(2 * (i + 1) + 1, 2 * (j + 1) + 1);
            }
        const Eigen::MatrixXd condense = kpp.ldlt().solve(kwp.transpose());
        const Eigen::MatrixXd kc = kww - kwp * condense;
        Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i < n; ++i)
            m(i, i) = masses[static_cast<std::size_t>(i + 1)];
        Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(kc, m);
        frequencies = solver.eigenvalues().head(kModes).cwiseSqrt() / (2 * std::numbers::pi);
        w = solver.eigenvectors().leftCols(kModes);
        psi = -condense * w;
    }

    // The reduced body: nodes 1 … N + 1 along x, interface nodes 1 (root) and N + 1 (tip). Damping ratio
    // ζ for every mode when given.
    AtomFlexData Record(double zeta) const
    {
        const int n = kElements;
        AtomFlexData d;
        d.nodeCount = n + 1;
        for (int i = 0; i <= n; ++i) {
            d.nodeIds.push_back(i + 1);
            d.nodeCoordinates.push_back({kLength * i / n, 0, 0});
        }
        d.nodalMasses = masses;
        // A round steel rod (ρA = 0.785 kg/m, r = 5.64 mm): each node's radius of gyration about its
        // axis, so that the body has inertia about x; the bending modes shift by less than 0.1 % with it.
        d.nodalInertiaRadii.assign(static_cast<std::size_t>(n + 1), 0.00564 / std::sqrt(2.0));
        d.modeCount = kModes;
        d.selectedModeCount = kModes;
        for (int k = 0; k < kModes; ++k) {
            d.frequencies.push_back(frequencies(k));
            d.selectedModes.push_back(k);
            d.modeShapeStorage.push_back(Vector6{});
            for (int i = 0; i < n; ++i)
                // A slope ψ turns the beam's axis from x towards z: a rotation of −ψ about y.
                d.modeShapeStorage.push_back(Vector6{{0, 0, w(i, k), 0, -psi(i, k), 0}});
        }
        d.UseOwnedModeShapes();
        d.mass = d.sourceMass = kRhoA * kLength;
        d.centerOfMass = {kLength / 2, 0, 0};
        d.interfaceNodeCount = 2;
        d.interfaceNodeIndices = {0, n};
        for (int id : {3, 5, 6, 7, 8, 9, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        if (zeta > 0) {
            d.damping.model = 1;
            d.damping.ksiOrAlpha = zeta;
            d.damping.Recompute(d.frequencies);
            d.blocks[fb::mfbBlockNames.at(12)].present = true;
        }
        return d;
    }
};

const Beam& TheBeam()
{
    static const Beam beam;
    return beam;
}

// The beam as a modal neutral file in SI units: nodes 1 … N + 1, the root's shapes exactly zero, nodal
// inertia m·r² (read back as the radius r), the given interface node positions.
flexfixture::MnfFile BeamMnf(bool doubles, std::vector<std::int32_t> interfaceNodes)
{
    const Beam& beam = TheBeam();
    const int n = kElements;
    const double radius = 0.00564 / std::sqrt(2.0);
    flexfixture::MnfFile f;
    f.doubles = doubles;
    f.title = "cantilever";
    for (int i = 0; i <= n; ++i)
        f.nodes.push_back({i + 1, kLength * i / n, 0, 0});
    f.mass = kRhoA * kLength;
    f.com[0] = kLength / 2;
    f.inertia[0] = f.mass * radius * radius;
    f.inertia[4] = f.inertia[8] = f.mass * kLength * kLength / 12;
    for (int k = 0; k < kModes; ++k) {
        f.frequencies.push_back(beam.frequencies(k));
        std::vector<double> shape(6, 0.0);
        for (int i = 0; i < n; ++i) {
            const std::vector<double> node = {0, 0, beam.w(i, k), 0, -beam.psi(i, k), 0};
            shape.insert(shape.end(), node.begin(), node.end());
        }
        f.shapes.push_back(shape);
    }
    f.masses = beam.masses;
    for (int i = 0; i <= n; ++i)
        f.inertiaRecords.push_back({i + 1, beam.masses[static_cast<std::size_t>(i)] * radius * radius});
    f.interfaceNodes = std::move(interfaceNodes);
    return f;
}

class CantileverTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        InstallFlexibleBodyTemplates();
        InstallFlexMeshSensors();
        RunFixture::SetUpTestSuite();
    }

    // The beam welded to the ground G at its root node, a force `force` (a sensor "load") down at the tip
    // (none without forceElement), and a constant-step RK4 run.
    // The record is the beam's own unless one is given (the modal neutral file's).
    bool ReadModel(double zeta, const std::string& force, const std::string& run, bool forceElement = true,
                   const AtomFlexData* record = nullptr)
    {
        AtomFlexData d = record ? *record : TheBeam().Record(zeta);
        if (!fb::WriteMFBFile(d, dir / "beam.mfb", 1))
            return false;
        const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() +
                                 "\");\n"
                                 "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "flexBody B = flexBody(T, N0);\n"
                                 "body G = body();\nset ground = G;\n"
                                 "joint J = rigid(list(G, B.ID_1));\n"
                                 "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n" +
                                 force + (forceElement ? "force F = force(B.ID_21, tip, down, load, list());\n" : "") +
                                 "sensor_array tipMesh = sensorFLEX(B, 21);\n" + run;
        // The model time of an earlier run must not shift this one's push.
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        return body != nullptr;
    }

    // The tip node's global frame during the run.
    const dmsBodyNode* Tip() const
    {
        return body ? dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21")) : nullptr;
    }

    mekvora::test::TempDir dir;
    dmsFlexBody* body = nullptr;
};

}  // namespace

// The discrete beam itself against the closed form, before any of our code sees it.
TEST(CantileverBeam, ModesMatchTheClosedForm)
{
    const Beam& beam = TheBeam();
    const double tolerance[3] = {0.005, 0.01, 0.01};
    for (int n = 0; n < 3; ++n)
        EXPECT_NEAR(beam.frequencies(n) / ClosedFormFrequency(n), 1.0, tolerance[n]) << n;
    EXPECT_NEAR(ClosedFormFrequency(0), 8.355, 0.001);
}

// The modal neutral file of the beam, root and tip as interface nodes: the root, null in every mode, stays
// as the interface node it is, the rest is read as written, the frequencies meet the closed form, and the
// record goes on to an MFB file.
TEST(CantileverBeam, ModalNeutralFileKeepsTheClampedRootAsInterfaceNode)
{
    const Beam& beam = TheBeam();
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "beam.mnf", BeamMnf(true, {0, kElements}).Write());
    AtomFlexData d;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
    const int nodes = kElements + 1;
    ASSERT_EQ(d.nodeCount, nodes);
    ASSERT_EQ(d.nodeIds.size(), static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        EXPECT_EQ(d.nodeIds[static_cast<std::size_t>(i)], i + 1);
        EXPECT_DOUBLE_EQ(d.nodeCoordinates[static_cast<std::size_t>(i)].x, kLength * i / kElements);
        EXPECT_EQ(d.nodalMasses[static_cast<std::size_t>(i)], beam.masses[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(d.nodalInertiaRadii[static_cast<std::size_t>(i)], 0.00564 / std::sqrt(2.0), 1e-15);
    }
    EXPECT_EQ(d.interfaceNodeIds, (std::vector<std::int32_t>{1, kElements + 1}));
    EXPECT_EQ(d.interfaceNodeIndices, (std::vector<std::int32_t>{0, kElements}));
    ASSERT_EQ(d.modeCount, kModes);
    ASSERT_EQ(d.modeShapes.size(), static_cast<std::uint64_t>(kModes * nodes));
    for (int k = 0; k < kModes; ++k) {
        EXPECT_EQ(d.frequencies[static_cast<std::size_t>(k)], beam.frequencies(k));
        EXPECT_EQ(d.modeShapes[static_cast<std::uint64_t>(k * nodes)], Vector6{}) << "the root, mode " << k;
        for (int i = 0; i < kElements; ++i) {
            const Vector6 e = d.modeShapes[static_cast<std::uint64_t>(k * nodes + i + 1)];
            EXPECT_EQ(e[2], beam.w(i, k));
            EXPECT_EQ(e[4], -beam.psi(i, k));
            EXPECT_EQ(e[0], 0.0);
        }
    }
    const double tolerance[3] = {0.005, 0.01, 0.01};
    for (int n = 0; n < 3; ++n)
        EXPECT_NEAR(d.frequencies[static_cast<std::size_t>(n)] / ClosedFormFrequency(n), 1.0, tolerance[n]) << n;

    std::string failure;
    EXPECT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1, &failure)) << failure;
}

// The beam's modal neutral file (tip as interface node) in both real widths: read, finished, written as an
// MFB file and read again, the record is the one the modal neutral file gave; the single-width file holds
// the Eigen values to float precision.
TEST(CantileverBeam, ModalNeutralFileRoundTripsThroughAnMfbFile)
{
    const Beam& beam = TheBeam();
    for (bool doubles : {true, false}) {
        SCOPED_TRACE(doubles ? "double" : "single");
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "beam.mnf", BeamMnf(doubles, {kElements}).Write());
        AtomFlexData a;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(a, dir / "beam.mnf", 1)) << reader.error;
        ASSERT_EQ(a.nodeCount, kElements);
        EXPECT_EQ(a.interfaceNodeIds, (std::vector<std::int32_t>{kElements + 1}));
        for (int k = 0; k < kModes; ++k) {
            EXPECT_NEAR(a.frequencies[static_cast<std::size_t>(k)] / beam.frequencies(k), 1.0, doubles ? 0 : 1e-7);
            const Vector6 tip = a.modeShapes[static_cast<std::uint64_t>(k * kElements + kElements - 1)];
            EXPECT_NEAR(tip[2], beam.w(kElements - 1, k), doubles ? 0 : 1e-6 * std::abs(beam.w(kElements - 1, k)));
        }

        std::string failure;
        ASSERT_TRUE(fb::WriteMFBFile(a, dir / "beam.mfb", 1, &failure)) << failure;
        AtomFlexData back;
        FlexFileReader mfb;
        ASSERT_TRUE(mfb.Read(back, dir / "beam.mfb", 2)) << mfb.error;
        EXPECT_EQ(back.nodeCount, a.nodeCount);
        EXPECT_EQ(back.nodeIds, a.nodeIds);
        EXPECT_EQ(back.nodeCoordinates, a.nodeCoordinates);
        EXPECT_EQ(back.nodalMasses, a.nodalMasses);
        EXPECT_EQ(back.nodalInertiaRadii, a.nodalInertiaRadii);
        EXPECT_EQ(back.frequencies, a.frequencies);
        EXPECT_EQ(back.selectedModes, a.selectedModes);
        EXPECT_EQ(back.interfaceNodeIds, a.interfaceNodeIds);
        EXPECT_EQ(back.interfaceNodeIndices, a.interfaceNodeIndices);
        EXPECT_EQ(back.mass, a.mass);
        EXPECT_EQ(back.centerOfMass, a.centerOfMass);
        EXPECT_EQ(back.inertia.yy, a.inertia.yy);
        EXPECT_EQ(back.damping.ratios, a.damping.ratios);
        EXPECT_EQ(back.damping.coefficients, a.damping.coefficients);
        EXPECT_EQ(back.axesSize, a.axesSize);
        EXPECT_EQ(back.modeForceScales, a.modeForceScales);
        EXPECT_EQ(back.modeMomentScales, a.modeMomentScales);
        EXPECT_EQ(back.headerTexts, a.headerTexts);
        ASSERT_EQ(back.modeShapes.size(), a.modeShapes.size());
        for (std::uint64_t i = 0; i < a.modeShapes.size(); ++i)
            EXPECT_EQ(back.modeShapes[i], a.modeShapes[i]) << i;
    }
}

// A mesh node's position outputs are lengths ("[m]", the unit system's length unit), its velocities and
// accelerations composed units; the positions were composed, written " [m]".
TEST_F(CantileverTest, TheMeshNodesPositionsAreLengths)
{
    ASSERT_TRUE(ReadModel(0, "sensor load = 0 [N];\n", "command run = constRK4(0.01 [s], 0.001 [s]);\n")) << Last();
    dmsPassport* mesh = store->FindByName("tipMesh");
    ASSERT_NE(mesh, nullptr);
    const struct {
        const char* name;
        int quantity;
        const char* text;
    } outputs[] = {{"posX", kQuantityLength, "[m]"},
                   {"posZ", kQuantityLength, "[m]"},
                   {"velY", 0, " [m/s]"},
                   {"accZ", 0, " [m/s2]"}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        auto* sensor = dynamic_cast<dmsBaseVariable*>(mesh->FindChild(o.name));
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->VariableUnit().quantityCode, o.quantity);
        std::string text;
        formatUnit(sensor->VariableUnit(), text);
        EXPECT_EQ(text, o.text);
    }
}

TEST_F(CantileverTest, ModalStiffnessGivesTheNormalModes)
{
    ASSERT_TRUE(ReadModel(0, "sensor load = 0 [N];\n", "command run = constRK4(0.01 [s], 0.001 [s]);\n")) << Last();
    ASSERT_TRUE(store->FixModel());
    const AtomFlexData* d = body->modalData;
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(body->ModeCount(), kModes);
    const double tolerance[3] = {0.005, 0.01, 0.01};
    for (int n = 0; n < 3; ++n) {
        const double f = std::sqrt(d->modalStiffness[n]) / (2 * std::numbers::pi);
        EXPECT_NEAR(f / ClosedFormFrequency(n), 1.0, tolerance[n]) << n;
    }
    store->ReleaseModel();
}

// The modes imported from the beam's modal neutral file, through an MFB file and a template, give the
// normal modes; the body has the tip as interface node and no longer the dropped root.
TEST_F(CantileverTest, ModesImportedFromTheModalNeutralFileGiveTheNormalModes)
{
    mekvora::test::writeFile(dir / "beam.mnf", BeamMnf(true, {kElements}).Write());
    AtomFlexData d;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
    std::string failure;
    ASSERT_TRUE(fb::WriteMFBFile(d, dir / "imported.mfb", 1, &failure)) << failure;
    const std::string text = "template T = FEModel(\"" + (dir / "imported.mfb").string() +
                             "\");\n"
                             "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "flexBody B = flexBody(T, N0);\n"
                             "body G = body();\nset ground = G;\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
    ASSERT_NE(body, nullptr);
    EXPECT_NE(Tip(), nullptr);
    EXPECT_EQ(body->FindChild("ID_1"), nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_EQ(body->ModeCount(), kModes);
    const double tolerance[3] = {0.005, 0.01, 0.01};
    for (int n = 0; n < 3; ++n) {
        const double f =
            std::sqrt(body->modalData->modalStiffness[static_cast<std::size_t>(n)]) / (2 * std::numbers::pi);
        EXPECT_NEAR(f / ClosedFormFrequency(n), 1.0, tolerance[n]) << n;
    }
    store->ReleaseModel();
}

// A 1 N tip load, every mode critically damped: the tip settles at PL³/3EI (four modes hold 99.9 % of it).
TEST_F(CantileverTest, TipLoadDeflectsByTheStaticFormula)
{
    ASSERT_TRUE(ReadModel(1.0, "sensor load = 1 [N];\n", "command run = constRK4(1 [s], 0.0002 [s]);\n")) << Last();
    const dmsBodyNode* tip = Tip();
    ASSERT_NE(tip, nullptr);
    BodyFrames frames;
    frames.body = tip;
    frames.probe = [tip] { return tip->globalFrame().origin.z; };
    // The mesh sensor of the tip node follows it.
    auto* meshZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("posZ"));
    ASSERT_NE(meshZ, nullptr);
    std::vector<double> meshProbes;
    frames.probe = [&] {
        double z = 0;
        meshProbes.push_back(meshZ->Value(z) ? z : 1.0);
        return tip->globalFrame().origin.z;
    };
    ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
    ASSERT_FALSE(frames.probes.empty());
    EXPECT_NEAR(meshProbes.back(), frames.probes.back(), 1e-12);
    const double expected = -1.0 * kLength * kLength * kLength / (3 * kEI);
    EXPECT_NEAR(expected, -1.905e-3, 1e-6);
    EXPECT_NEAR(frames.probes.back() / expected, 1.0, 0.005);
    // The root stays where the ground holds it.
    EXPECT_NEAR(frames.positions.back().z, 0.0, 1e-9);
}

// The beam imported from its modal neutral file (root and tip as interface nodes), welded by its root node:
// critically damped, a 1 N tip load deflects the tip by PL³/3EI, and the root stays where the ground holds it.
TEST_F(CantileverTest, TheModalNeutralFileRunsWeldedByItsRoot)
{
    mekvora::test::writeFile(dir / "beam.mnf", BeamMnf(true, {0, kElements}).Write());
    AtomFlexData d;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
    d.damping.model = 1;
    d.damping.ksiOrAlpha = 1.0;
    d.damping.Recompute(d.frequencies);
    ASSERT_TRUE(ReadModel(1.0, "sensor load = 1 [N];\n", "command run = constRK4(1 [s], 0.0002 [s]);\n", true, &d))
        << Last();
    const dmsBodyNode* tip = Tip();
    ASSERT_NE(tip, nullptr);
    const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
    ASSERT_NE(root, nullptr);
    BodyFrames frames;
    frames.body = root;
    frames.probe = [tip] { return tip->globalFrame().origin.z; };
    ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
    ASSERT_FALSE(frames.probes.empty());
    EXPECT_NEAR(frames.probes.back() / (-1.0 * kLength * kLength * kLength / (3 * kEI)), 1.0, 0.005);
    EXPECT_NEAR(frames.positions.back().x, 0.0, 1e-9);
    EXPECT_NEAR(frames.positions.back().z, 0.0, 1e-9);
}

// The static equilibrium under a 1 N tip load, undamped: the tip rests at PL³/3EI, whether the load comes
// from a load file or from a force element whose magnitude is a sensor (it has no derivatives of its own).
TEST_F(CantileverTest, StaticEquilibriumUnderTheTipForce)
{
    std::ofstream(dir / "tip.txt") << "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n";
    for (const bool forceElement : {false, true}) {
        SCOPED_TRACE(forceElement);
        const std::string load =
            forceElement ? "sensor load = 1 [N];\n" : "load L = loadFB2(B, \"" + (dir / "tip.txt").string() + "\");\n";
        ASSERT_TRUE(ReadModel(0, load, "", forceElement)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        ASSERT_TRUE(statics->Execute()) << ::testing::PrintToString(Logged());
        const dmsBodyNode* tip = Tip();
        ASSERT_NE(tip, nullptr);
        EXPECT_NEAR(tip->globalFrame().origin.z / (-1.0 / (3 * kEI)), 1.0, 0.005);
        store->ReleaseModel();
        TearDown();
        SetUp();
    }
}

// Model lines: gravity along −z and a rigid body of the given mass, its centre at the tip node and welded
// to it.
std::string TipBody(double mass)
{
    return "gravity earth = parallel(down);\n"
           "node tipCm = node(tip, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tipInertia = mainTensor(1e-7 [kg m2], 1e-7 [kg m2], 1e-7 [kg m2]);\n"
           "MIP tipMass = massNode(tipCm, " +
           std::to_string(mass) +
           " [kg], tipInertia);\n"
           "body tipBody = body();\n"
           "body tipBody < (tip, tipCm, tipMass);\n"
           "joint W = rigid(list(B.ID_21, tipBody));\n";
}

// The beam's static equilibrium under gravity with the tip body is its reduced system K q = f, K the modal
// stiffness (2π f_i)² of the unit-mass modes, f the weight of the nodes and of the tip body on each mode,
// f_i = −g (Σ_j m_j w_ji + m_tip w_tip,i). The tip body's centre is at the node, so its weight acts there
// whatever the node's slope.
TEST_F(CantileverTest, TipBodyUnderGravityRestsOnTheReducedSystem)
{
    const double g = 9.80665;
    const Beam& beam = TheBeam();
    for (const double tipMass : {0.002, 0.5}) {
        SCOPED_TRACE(tipMass);
        double expected = 0;
        for (int k = 0; k < kModes; ++k) {
            double weight = tipMass * beam.w(kElements - 1, k);
            for (int i = 0; i < kElements; ++i)
                weight += beam.masses[static_cast<std::size_t>(i + 1)] * beam.w(i, k);
            const double omega = 2 * std::numbers::pi * beam.frequencies(k);
            expected += beam.w(kElements - 1, k) * (-g * weight) / (omega * omega);
        }
        ASSERT_TRUE(ReadModel(0, TipBody(tipMass), "", false)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        ASSERT_TRUE(statics->Execute()) << ::testing::PrintToString(Logged());
        const dmsBodyNode* node = Tip();
        ASSERT_NE(node, nullptr);
        // The modal forces are within the force goal of 1e-4: the tip within 1e-4 / K_1 per mode.
        const double omega1 = 2 * std::numbers::pi * beam.frequencies(0);
        EXPECT_NEAR(node->globalFrame().origin.z, expected, kModes * 1e-4 / (omega1 * omega1));
        store->ReleaseModel();
        TearDown();
        SetUp();
    }
}

// Released under gravity, the beam's modal forces load the welds: the accelerations of the state still
// keep the root node at rest and the tip body moving with the tip node.
TEST_F(CantileverTest, WeldsHoldTheAccelerationsOfAFlexibleBody)
{
    ASSERT_TRUE(ReadModel(0, TipBody(0.5), "", false)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comForceAndAccelerate"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Execute()) << ::testing::PrintToString(Logged());
    const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
    const dmsBodyNode* tip = Tip();
    const auto* tipBody = dynamic_cast<const Part*>(store->FindByName("tipBody"));
    ASSERT_TRUE(root && tip && tipBody);
    // The tip falls at an acceleration of the order of g.
    EXPECT_GT(std::abs(tip->acceleration().z), 1.0);
    EXPECT_LT(length(root->acceleration()), 1e-6);
    EXPECT_LT(length(root->angularAcceleration()), 1e-6);
    EXPECT_LT(length(tipBody->angularAcceleration() - tip->angularAcceleration()), 1e-6);
    // The tip body's frame is at the origin, 1 m from its centre at the tip: a = a_O + α × r.
    const Vector3 r = tip->globalFrame().origin - tipBody->globalFrame().origin;
    EXPECT_LT(length(tipBody->acceleration() + cross(tipBody->angularAcceleration(), r) - tip->acceleration()), 1e-6);
    store->ReleaseModel();
}

// The same 1 N from a nodal load file at the tip node, in place of the force element.
TEST_F(CantileverTest, LoadFileDeflectsTheTipAlike)
{
    std::ofstream(dir / "tip.txt") << "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n";
    const std::string load = "sensor load = 0 [N];\nload L = loadFB2(B, \"" + (dir / "tip.txt").string() + "\");\n";
    ASSERT_TRUE(ReadModel(1.0, load, "command run = constRK4(1 [s], 0.0002 [s]);\n")) << Last();
    const dmsBodyNode* tip = Tip();
    ASSERT_NE(tip, nullptr);
    BodyFrames frames;
    frames.body = tip;
    frames.probe = [tip] { return tip->globalFrame().origin.z; };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_FALSE(frames.probes.empty());
    EXPECT_NEAR(frames.probes.back() / (-1.0 / (3 * kEI)), 1.0, 0.005);
}

// A short smooth push, then free swinging: the first modal coordinate swings at f1 and Ek + Eu stays
// constant once the push is over.
TEST_F(CantileverTest, ReleasedTipSwingsAtTheFirstFrequencyWithConstantEnergy)
{
    const std::string push = "sensor s = (time - 0.04 [s]) / 0.01 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n";
    ASSERT_TRUE(ReadModel(0, push, "command run = constRK4(1.2 [s], 0.0001 [s]);\n")) << Last();
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
    ASSERT_TRUE(ek && eu);
    std::vector<double> q1, energy;
    BodyFrames frames;
    frames.body = Tip();
    frames.probe = [&] {
        q1.push_back(body->ModeCount() > 0 ? body->q[0] : 0.0);
        double k = 0, u = 0;
        const bool a = ek->Value(k);
        const bool b = eu->Value(u);
        if (!a || !b)
            k = u = -1;
        energy.push_back(k + u);
        return 0.0;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_EQ(q1.size(), frames.times.size());
    // Zero crossings of q1 after the push, interpolated.
    std::vector<double> crossings;
    for (std::size_t i = 1; i < q1.size(); ++i)
        if (frames.times[i - 1] > 0.2 && (q1[i - 1] < 0) != (q1[i] < 0))
            crossings.push_back(frames.times[i - 1] +
                                (frames.times[i] - frames.times[i - 1]) * q1[i - 1] / (q1[i - 1] - q1[i]));
    ASSERT_GE(crossings.size(), 10u);
    const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
    EXPECT_NEAR(f / ClosedFormFrequency(0), 1.0, 0.005);
    double low = 1e300, high = -1e300;
    for (std::size_t i = 0; i < energy.size(); ++i)
        if (frames.times[i] > 0.2) {
            low = std::min(low, energy[i]);
            high = std::max(high, energy[i]);
        }
    ASSERT_GT(low, 0.0);
    EXPECT_LT((high - low) / high, 1e-6);
}

// Frozen by a reform in the middle of a swing, the body keeps its modal coordinates from then on and the
// run goes on.
TEST_F(CantileverTest, FreezingHoldsTheModalCoordinates)
{
    const std::string push = "sensor s = (time - 0.04 [s]) / 0.01 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                             "reform hold = flexBodiesFreeze(list(B));\n"
                             "event at = reformsBySensor(list(hold), time, 0.2 [s]);\n";
    ASSERT_TRUE(ReadModel(0, push, "command run = constRK4(0.4 [s], 0.0001 [s]);\n")) << Last();
    std::vector<double> q1;
    BodyFrames frames;
    frames.body = Tip();
    frames.probe = [&] {
        q1.push_back(body->q.count() > 0 ? body->q[0] : 0.0);
        return 0.0;
    };
    ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 0.4, 1e-9);
    double held = 0;
    bool seen = false;
    for (std::size_t i = 0; i < q1.size(); ++i)
        if (frames.times[i] > 0.21) {
            if (!seen)
                held = q1[i];
            seen = true;
            EXPECT_EQ(q1[i], held) << frames.times[i];
        }
    ASSERT_TRUE(seen);
    EXPECT_NE(held, 0.0);
}

// The beam free in space and rigid from the start (no modal coordinates), pushed by a 1 N load file at its
// middle node, through its centre of mass: it moves as one rigid mass, z = −F·t²/2m, m = ρA·L, under every
// method. Gear and Park are exact for a motion of constant acceleration (automatic Park's implicit Euler
// start-up steps leave a few 1e-6 of it), implicit Euler lags by h·t/2 of a t²/2 (at t = 0.5 s, 2e-3 of it at
// h = 1e-3). The implicit methods left the body where it stood.
TEST_F(CantileverTest, RigidBodyTakesItsLoadFileForce)
{
    const struct {
        const char* run;
        double tolerance;
    } cases[] = {
        {"constRK4(0.5 [s], 0.001 [s])", 1e-6},
        {"constGear(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"constPARK(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"autoPARK(0.5 [s], 0.01 [s], 4, 0.000001 [s], 0.01 [s], 0.0001, 0.0001)", 1e-5},
        {"implicitEULER(0.5 [s], 0.001 [s])", 2.5e-3},
    };
    AtomFlexData d = TheBeam().Record(0);
    ASSERT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
    std::ofstream(dir / "middle.txt") << "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        TearDown();
        SetUp();
        const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() +
                                 "\");\n"
                                 "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "flexBody B = flexBody(T, N0, flexibility = rigid:);\n"
                                 "body G = body();\nset ground = G;\n"
                                 "load L = loadFB2(B, \"" +
                                 (dir / "middle.txt").string() + "\");\ncommand run = " + c.run + ";\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        ASSERT_NE(body, nullptr);
        const dmsBodyNode* tip = Tip();
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        frames.body = tip;
        frames.probe = [tip] { return tip->globalFrame().origin.z; };
        ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
        ASSERT_FALSE(frames.probes.empty());
        const double t = frames.times.back();
        EXPECT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() / (-t * t / (2 * kRhoA * kLength)), 1.0, c.tolerance);
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-9);
    }
}

// The implicit methods run the elastic beam as the explicit ones do. Welded at its root, the beam's unit-mass
// modes are its reduced system q̈_k + 2ζ_k ω_k q̇_k + ω_k² q_k = w_k F, ω_k = 2π f_k of the modal data and w_k
// the mode's tip deflection (the nodes' own inertia shifts them by below 1e-4).
namespace {

double ModalOmega(int k) { return 2 * std::numbers::pi * TheBeam().frequencies(k); }
double TipShape(int k) { return TheBeam().w(kElements - 1, k); }

// The runs of every implicit method (and the explicit one beside them) at step h over [0, end].
std::string ImplicitRun(const std::string& method, double end, double h)
{
    const std::string e = std::to_string(end) + " [s]", s = std::to_string(h) + " [s]";
    if (method == "autoPARK")
        return "autoPARK(" + e + ", " + s + ", 4, 0.000001 [s], " + s + ", 0.000001, 0.000001)";
    if (method == "implicitEULER" || method == "constRK4")
        return method + "(" + e + ", " + s + ")";
    return method + "(" + e + ", " + s + ", 2)";
}

}  // namespace

// Pushed by a short smooth pulse and then free, the first modal coordinate swings at the first frequency of
// the modal data under every implicit method. They refused the elastic body, and before that stopped after a
// few steps: the corrector took no modal coordinates.
TEST_F(CantileverTest, ImplicitMethodsSwingTheTipAtTheFirstModalFrequency)
{
    const std::string push = "sensor s = (time - 0.04 [s]) / 0.01 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n";
    for (const char* method : {"constGear", "constPARK", "autoPARK", "implicitEULER"}) {
        SCOPED_TRACE(method);
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadModel(0, push, "command run = " + ImplicitRun(method, 0.8, 0.0002) + ";\n")) << Last();
        std::vector<double> q1;
        BodyFrames frames;
        frames.body = Tip();
        frames.probe = [&] {
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : 0.0);
            return 0.0;
        };
        ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.8, 1e-9);
        std::vector<double> crossings;
        for (std::size_t i = 1; i < q1.size(); ++i)
            if (frames.times[i - 1] > 0.1 && (q1[i - 1] < 0) != (q1[i] < 0))
                crossings.push_back(frames.times[i - 1] +
                                    (frames.times[i] - frames.times[i - 1]) * q1[i - 1] / (q1[i - 1] - q1[i]));
        ASSERT_GE(crossings.size(), 10u);
        const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(f / TheBeam().frequencies(0), 1.0, 2e-4);
    }
}

// A 1 N tip load, every mode critically damped: each method leaves the tip at rest at the reduced system's
// static deflection, −Σ w_k² F / ω_k² (its modes' share of PL³/3EI).
TEST_F(CantileverTest, DampedBeamSettlesAtTheReducedStaticDeflectionUnderEveryMethod)
{
    double expected = 0;
    for (int k = 0; k < kModes; ++k)
        expected -= TipShape(k) * TipShape(k) / (ModalOmega(k) * ModalOmega(k));
    EXPECT_NEAR(expected / (-kLength * kLength * kLength / (3 * kEI)), 1.0, 0.005);
    const struct {
        const char* method;
        double h;
    } cases[] = {{"constRK4", 0.0002},
                 {"constGear", 0.001},
                 {"constPARK", 0.001},
                 {"autoPARK", 0.001},
                 {"implicitEULER", 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        TearDown();
        SetUp();
        ASSERT_TRUE(
            ReadModel(1.0, "sensor load = 1 [N];\n", "command run = " + ImplicitRun(c.method, 0.6, c.h) + ";\n"))
            << Last();
        const dmsBodyNode* tip = Tip();
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        frames.body = tip;
        frames.probe = [tip] { return tip->globalFrame().origin.z; };
        ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
        ASSERT_FALSE(frames.probes.empty());
        EXPECT_NEAR(frames.times.back(), 0.6, 1e-9);
        EXPECT_NEAR(frames.probes.back() / expected, 1.0, 2e-5);
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-4);
        // The root stays where the ground holds it.
        EXPECT_NEAR(frames.positions.back().z, 0.0, 1e-9);
    }
}

// The undamped beam under a 1 N tip load from rest: the first mode's response is q_1 = (w_1 F/ω_1²)(1 − cos ω_1 t).
// Each method follows it at a fine step, and its largest error over 0.2 s falls with the step at the method's
// order: Gear and Park second, implicit Euler first (the explicit run beside them far below both).
TEST_F(CantileverTest, StepLoadResponseConvergesAtEachMethodsOrder)
{
    const double omega = ModalOmega(0);
    const double amplitude = -TipShape(0) / (omega * omega);
    const auto largestError = [&](const std::string& method, double h, double& error) {
        TearDown();
        SetUp();
        if (!ReadModel(0, "sensor load = 1 [N];\n", "command run = " + ImplicitRun(method, 0.2, h) + ";\n"))
            return false;
        std::vector<double> q1;
        BodyFrames frames;
        frames.body = Tip();
        frames.probe = [&] {
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : 0.0);
            return 0.0;
        };
        if (!RunRecorded(frames) || frames.times.empty() || std::abs(frames.times.back() - 0.2) > 1e-9)
            return false;
        error = 0;
        for (std::size_t i = 0; i < q1.size(); ++i)
            error = std::max(error, std::abs(q1[i] - amplitude * (1 - std::cos(omega * frames.times[i]))) /
                                        std::abs(amplitude));
        return true;
    };
    const struct {
        const char* method;
        double h;
        double order;
        double fine;  // the largest relative error allowed at h / 2
    } cases[] = {{"constGear", 0.002, 2, 0.012},
                 {"constPARK", 0.002, 2, 0.006},
                 {"implicitEULER", 0.0002, 1, 0.035},
                 {"constRK4", 0.0005, 4, 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        double coarse = 0, fine = 0;
        ASSERT_TRUE(largestError(c.method, c.h, coarse)) << ::testing::PrintToString(Logged());
        ASSERT_TRUE(largestError(c.method, c.h / 2, fine)) << ::testing::PrintToString(Logged());
        EXPECT_LT(fine, c.fine) << coarse;
        if (c.order < 4) {
            EXPECT_NEAR(std::log2(coarse / fine), c.order, 0.25) << coarse << " " << fine;
        }
    }
}

// Frozen and hung on a hinge about y at its root, with gravity along the beam (+x), the beam is a compound
// pendulum of its lumped masses m_i at x_i: f = √(g·Σm_i x_i / Σm_i x_i²)/2π (0.61004 Hz; the nodes' own
// inertia adds 5e-5 of it). Its one mode was lost: the modes' displacements did not move a flexible atom.
TEST_F(CantileverTest, AFrozenBodyOnAHingeSwingsAtItsPendulumFrequency)
{
    AtomFlexData d = TheBeam().Record(0);
    ASSERT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
    const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() +
                             "\");\n"
                             "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "flexBody B = flexBody(T, N0, flexibility = rigid:);\n"
                             "body G = body();\nset ground = G;\nvector ey = vector(0, 1, 0);\n"
                             "joint H = rotational(G, B.ID_1, P0, ey);\n"
                             "vector along = vector(1, 0, 0);\ngravity g = parallel(along);\n"
                             "command modes = normalModes();\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
    store->ReleaseModel();
    double first = 0, second = 0;
    for (int i = 0; i <= kElements; ++i) {
        const double x = kLength * i / kElements;
        first += TheBeam().masses[static_cast<std::size_t>(i)] * x;
        second += TheBeam().masses[static_cast<std::size_t>(i)] * x * x;
    }
    const double expected = std::sqrt(9.80665 * first / second) / (2 * std::numbers::pi);
    EXPECT_NEAR(expected, 0.61004, 1e-5);
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0] / expected, 1.0, 2e-4);
}

// A 0.5 kg tip body welded to the damped beam and released under gravity: at a step of 4 ms each implicit
// method leaves the tip at rest on the reduced system K q = f of the static test above. The Newton step keeps
// the weld on the tip node's modal coordinates as well: without them the step between the two atoms was the
// free one, and Gear and Park stopped at their second step.
TEST_F(CantileverTest, TipBodyOnTheDampedBeamSettlesUnderEveryImplicitMethod)
{
    const double g = 9.80665, tipMass = 0.5;
    const Beam& beam = TheBeam();
    double expected = 0;
    for (int k = 0; k < kModes; ++k) {
        double weight = tipMass * TipShape(k);
        for (int i = 0; i < kElements; ++i)
            weight += beam.masses[static_cast<std::size_t>(i + 1)] * beam.w(i, k);
        expected += TipShape(k) * (-g * weight) / (ModalOmega(k) * ModalOmega(k));
    }
    for (const char* method : {"constGear", "constPARK", "autoPARK", "implicitEULER"}) {
        SCOPED_TRACE(method);
        TearDown();
        SetUp();
        ASSERT_TRUE(ReadModel(1.0, TipBody(tipMass), "command run = " + ImplicitRun(method, 1.5, 0.004) + ";\n", false))
            << Last();
        const dmsBodyNode* tip = Tip();
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        frames.body = tip;
        frames.probe = [tip] { return tip->globalFrame().origin.z; };
        ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
        ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() / expected, 1.0, 1e-5);
    }
}
