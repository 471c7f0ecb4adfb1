// The cantilever as a user brings it in files: a modal neutral file in SI or in tonnes and millimetres, with
// nodal masses only or with its inertia invariants, and the MFB files of both versions and precisions made from
// it, give the beam's frequencies and static deflection; the stored invariants follow the order of the selected
// modes, and free in space the beam couples with its rigid motion as its invariants say.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "flexbody/files/FlexFileReader.h"
#include "tests/flexbody/CantileverModesFixture.h"
#include "tests/flexbody/files/FlexFileFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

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

}  // namespace
