// The steel cantilever of the flexible beam's tests and the fixture that reads it. The beam, 1 m long
// (EI = 175 N·m², ρA = 0.785 kg/m), lies along x and bends in the x-z plane: a 20-element Euler-Bernoulli model
// (Hermite cubics, lumped masses m_i on the deflections and m_i ρ² on the slopes) solved by Eigen's generalised
// eigen-solver, clamped at x = 0 or free, whose first four elastic modes go through an MFB file into a template
// T and the flexible body B, placed by the node N0 beside the ground G. With it: the closed forms the tests
// compare with (β_n L of the clamped-free and of the free-free beam), the reduced systems they solve here by
// Eigen (the welded beam's modal stiffness, the beam hinged at its root), the zero crossings that give a run's
// frequency, and the model text of the beam welded at its root.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/FlexBodyParts.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "project/ActiveProjectFile.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace cantilever_modes {

namespace fb = Mekvora::FlexBody;

inline constexpr double kLength = 1.0;
inline constexpr double kEI = 175.0;                  // N·m²
inline constexpr double kRhoA = 0.785;                // kg/m
inline constexpr double kRho = 0.004;                 // each node's radius of gyration, m
inline constexpr double kC = 0.005;                   // distance of the top fibre from the neutral axis, m
inline constexpr double kI = 4.9087385212340517e-10;  // π c⁴ / 4, m⁴
inline constexpr int kElements = 20;
inline constexpr int kModes = 4;

// β_n L of the clamped-free and of the free-free beam.
inline constexpr double kClampedBetaL[kModes] = {1.8751040687119611, 4.6940911329741745, 7.8547574382376126,
                                                 10.995540734875467};
inline constexpr double kFreeBetaL[kModes] = {4.7300407448627040, 7.8532046240958376, 10.995607838001671,
                                              14.137165491257464};

inline double ClosedFormFrequency(double betaL)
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

inline const FeBeam& Clamped()
{
    static const FeBeam beam(true);
    return beam;
}

inline const FeBeam& Free()
{
    static const FeBeam beam(false);
    return beam;
}

inline std::string& ProjectFile()
{
    static std::string path;
    return path;
}

// The beam's tests: the mechanics families, the flexible-body templates and the mesh sensors installed, a
// fresh store and an empty project file for each test (or each case of a table, NextCase), and the beam read,
// solved, run and read back.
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

    // The command "modes" run on the fixed model (released after it); none where it is missing or fails.
    dmsComNormalModesUser* RunModes()
    {
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (!modes || !store->FixModel())
            return nullptr;
        const bool ran = modes->Execute();
        store->ReleaseModel();
        return ran ? modes : nullptr;
    }

    // The natural frequencies of the fixed model, Hz; empty when the command fails.
    std::vector<double> NormalModes()
    {
        const dmsComNormalModesUser* modes = RunModes();
        return modes ? modes->undampedFrequencies : std::vector<double>{};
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

    // Runs "run" with the tip followed and checks the swing after 0.1 s: the first modal coordinate's peaks, each
    // refined by a parabola through its three samples, fall each period by the logarithmic decrement
    // 2πζ/√(1 − ζ²) of `ratio` (1 %), and the energy Ek + Eu lost is the integral of the dissipated power Wd
    // (trapezoids, 1e-3).
    void ExpectDecrementAndDissipation(double ratio)
    {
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
        std::vector<double> peaks;
        for (std::size_t i = 1; i + 1 < q1.size(); ++i)
            if (frames.times[i] > 0.1 && q1[i] > q1[i - 1] && q1[i] >= q1[i + 1]) {
                const double a = q1[i - 1], b = q1[i], c = q1[i + 1];
                peaks.push_back(b - (a - c) * (a - c) / (8 * (a - 2 * b + c)));
            }
        ASSERT_GE(peaks.size(), 4u);
        const double decrement = 2 * std::numbers::pi * ratio / std::sqrt(1 - ratio * ratio);
        for (std::size_t i = 1; i < peaks.size(); ++i)
            EXPECT_NEAR(std::log(peaks[i - 1] / peaks[i]) / decrement, 1.0, 0.01) << i;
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

    void ExpectPinnedPinned(const std::string& hold, bool statics);

    mekvora::test::TempDir dir;
    dmsFlexBody* body = nullptr;
};

// The beam welded to the ground at its root node, and its normal modes.
inline const std::string kWelded = "joint J = rigid(list(G, B.ID_1));\ncommand modes = normalModes();\n";

inline constexpr double kTwoPi = 2 * std::numbers::pi;

// The frequencies, Hz, of the symmetric generalised eigenproblem K x = ω² M x, ascending.
inline std::vector<double> ReducedFrequencies(const Eigen::MatrixXd& k, const Eigen::MatrixXd& m)
{
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(k, m);
    std::vector<double> f;
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        f.push_back(std::sqrt(std::max(0.0, solver.eigenvalues()(i))) / kTwoPi);
    return f;
}

// The oscillating eigenvalues λ of M q'' + C q' + K q = 0 (imaginary part above 1e-6), by their imaginary parts.
inline std::vector<std::complex<double>> DampedEigenvalues(const Eigen::MatrixXd& m, const Eigen::MatrixXd& k,
                                                           const Eigen::MatrixXd& c)
{
    const Eigen::Index n = k.rows();
    Eigen::MatrixXd first = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    const Eigen::MatrixXd minv = m.inverse();
    first.topRightCorner(n, n).setIdentity();
    first.bottomLeftCorner(n, n) = -minv * k;
    first.bottomRightCorner(n, n) = -minv * c;
    Eigen::EigenSolver<Eigen::MatrixXd> solver(first);
    std::vector<std::complex<double>> lambda;
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        if (solver.eigenvalues()(i).imag() > 1e-6)
            lambda.push_back(solver.eigenvalues()(i));
    std::sort(lambda.begin(), lambda.end(), [](auto l, auto r) { return l.imag() < r.imag(); });
    return lambda;
}

// The undamped frequency (Hz) and the damping ratio of each oscillating mode of M q'' + C q' + K q = 0, by ascending
// frequency.
inline std::vector<std::pair<double, double>> DampedModes(const Eigen::MatrixXd& m, const Eigen::MatrixXd& k,
                                                          const Eigen::MatrixXd& c)
{
    std::vector<std::pair<double, double>> out;
    for (const std::complex<double> l : DampedEigenvalues(m, k, c))
        out.emplace_back(std::abs(l) / kTwoPi, -l.real() / std::abs(l));
    std::sort(out.begin(), out.end());
    return out;
}

// The welded beam's modal stiffness Ω² and the tip's deflection in each mode.
inline Eigen::MatrixXd ModalStiffness(const FeBeam& beam)
{
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a)
        k(a, a) = beam.omega(a) * beam.omega(a);
    return k;
}

inline Eigen::VectorXd TipDeflections(const FeBeam& beam)
{
    Eigen::VectorXd w(kModes);
    for (int a = 0; a < kModes; ++a)
        w(a) = beam.w(kElements, a);
    return w;
}

// The times at which the samples cross `level`, by linear interpolation, after `from`.
inline std::vector<double> Crossings(const std::vector<double>& t, const std::vector<double>& v, double from,
                                     double level = 0)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (t[i - 1] > from && (v[i - 1] < level) != (v[i] < level))
            out.push_back(t[i - 1] + (t[i] - t[i - 1]) * (v[i - 1] - level) / (v[i - 1] - v[i]));
    return out;
}

inline double CrossingFrequency(const std::vector<double>& crossings)
{
    return 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// The beam hinged about y at its root as the reduced system in the swing θ and the modes q: node j moves
// along z by Σ w_j q − x_j θ and turns about y by θ − Σ ψ_j q, so M = Σ m (dz dzᵀ + ρ² ds dsᵀ) and
// K = diag(0, Ω²); gravity g along the beam (+x) adds, from the potential −g Σ m (x cos θ + u sin θ),
// K_θθ = g Σ m x and K_θq = −g Σ m w.
inline void HingedSystem(const FeBeam& beam, double g, Eigen::MatrixXd& m, Eigen::MatrixXd& k)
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

// Hinged about y at its root and held at its tip by `hold` (a joint R to the ground), the beam is the
// pinned-pinned beam in a closed loop through the ground. Its frequencies are those of the reduced system in
// the swing θ and the modes q (the hinged system above) on the null space of the tip's deflection
// −L θ + w_tip·q, and meet the pinned-pinned beam's n²π² within the modes' truncation; with `statics`, a
// middle load P sinks the middle by the same reduced system's static answer, within the truncation PL³/48EI.
inline void CantileverModesTest::ExpectPinnedPinned(const std::string& hold, bool statics)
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

}  // namespace cantilever_modes
