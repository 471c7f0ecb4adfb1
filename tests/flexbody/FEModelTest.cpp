// The finite-element model template: invariants against hand sums, their compaction to the selected
// modes, the run tables the flexible atom reads (checked against the inertia of the displaced nodes),
// and the template read from model text with its checks and messages.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>

#include "base/CalcSettings.h"
#include "base/TextCodec.h"
#include "flexbody/ModalInvariants.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "solver/atoms/FlexInertia.h"
#include "tests/flexbody/ThreePointMasses.h"
#include "tests/flexbody/FlexReaderFixture.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;

Matrix3 SkewOf(const Vector3& v) { return Matrix3{{0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0}}; }

// Three point masses (no rotary inertia) and two modes, both selected.
AtomFlexData ThreeNodes()
{
    AtomFlexData d = ThreePointMasses({1, 2, 3});
    d.interfaceNodeCount = 1;
    d.interfaceNodeIndices = {2};
    return d;
}

// The inertia tensor (xx, yy, zz, xy, xz, yz, products as −Σ m x y) and first moment of point masses.
struct PointInertia {
    double j[6] = {0, 0, 0, 0, 0, 0};
    Vector3 s;
};

PointInertia Sum(const std::vector<Vector3>& x, const std::vector<double>& m)
{
    PointInertia out;
    for (std::size_t i = 0; i < x.size(); ++i) {
        out.s += m[i] * x[i];
        out.j[0] += m[i] * (x[i].y * x[i].y + x[i].z * x[i].z);
        out.j[1] += m[i] * (x[i].x * x[i].x + x[i].z * x[i].z);
        out.j[2] += m[i] * (x[i].x * x[i].x + x[i].y * x[i].y);
        out.j[3] -= m[i] * x[i].x * x[i].y;
        out.j[4] -= m[i] * x[i].x * x[i].z;
        out.j[5] -= m[i] * x[i].y * x[i].z;
    }
    return out;
}

}  // namespace

TEST(FEModelInvariants, OneNodeOffTheOrigin)
{
    AtomFlexData d;
    d.nodeCount = 1;
    d.nodeCoordinates = {{1, 0, 0}};
    d.nodalMasses = {2};
    d.nodalInertiaRadii = {0};
    fb::ComputeModalInvariants(d);
    EXPECT_EQ(d.invariant2, SkewOf({2, 0, 0}));
    EXPECT_EQ(d.invariant7.xx, 0.0);
    EXPECT_EQ(d.invariant7.yy, 2.0);
    EXPECT_EQ(d.invariant7.zz, 2.0);
    EXPECT_EQ(d.invariant7.xy, 0.0);
}

TEST(FEModelInvariants, PerModeAndPairSums)
{
    AtomFlexData d = ThreeNodes();
    fb::ComputeModalInvariants(d);
    const std::vector<double> m = d.nodalMasses;
    for (int k = 0; k < 2; ++k) {
        Vector3 a, b;
        for (int j = 0; j < 3; ++j) {
            const Vector3 phi = d.modeShapeStorage[static_cast<std::size_t>(3 * k + j)].translation();
            a += m[static_cast<std::size_t>(j)] * phi;
            b += m[static_cast<std::size_t>(j)] * cross(d.nodeCoordinates[static_cast<std::size_t>(j)], phi);
        }
        EXPECT_EQ(d.invariant3[static_cast<std::size_t>(k)], a);
        EXPECT_EQ(d.invariant4[static_cast<std::size_t>(k)], b);
        EXPECT_EQ(d.invariant3Skew[static_cast<std::size_t>(k)], SkewOf(a));
        // A vector crossed with itself: e_kk = 0.
        EXPECT_EQ(d.invariant5[static_cast<std::size_t>(3 * k)], (Vector3{0, 0, 0}));
    }
    // e_kl = −e_lk.
    EXPECT_EQ(d.invariant5[1], -d.invariant5[2]);
}

// Each mode's sums stay in one thread: one and four threads give the same invariants, bit for bit, for a body of
// 40 nodes and 9 modes (more modes than threads, not a multiple of them).
TEST(FEModelInvariants, OneAndFourThreadsAgree)
{
    AtomFlexData d;
    const int nodes = 40, modes = 9;
    d.nodeCount = nodes;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    };
    for (int j = 0; j < nodes; ++j) {
        d.nodeCoordinates.push_back({next(), next(), next()});
        d.nodalMasses.push_back(1 + next());
        d.nodalInertiaRadii.push_back(0.1 + 0.1 * next());
    }
    d.modeCount = modes;
    for (int k = 0; k < modes; ++k) {
        d.frequencies.push_back(k + 1.0);
        d.selectedModes.push_back(k);
        for (int j = 0; j < nodes; ++j)
            d.modeShapeStorage.push_back(Vector6{{next(), next(), next(), next(), next(), next()}});
    }
    d.selectedModeCount = modes;
    d.UseOwnedModeShapes();
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    AtomFlexData one = d;
    fb::ComputeModalInvariants(one);
    omp_set_num_threads(4);
    AtomFlexData four = d;
    fb::ComputeModalInvariants(four);
    omp_set_num_threads(threads);
    EXPECT_EQ(one.invariant3, four.invariant3);
    EXPECT_EQ(one.invariant4, four.invariant4);
    EXPECT_EQ(one.invariant4Rotary, four.invariant4Rotary);
    EXPECT_EQ(one.invariant5, four.invariant5);
    EXPECT_EQ(one.invariant8, four.invariant8);
    ASSERT_EQ(one.invariant9.size(), static_cast<std::size_t>(modes * modes));
    EXPECT_EQ(one.invariant9, four.invariant9);
}

TEST(FEModelInvariants, AtomTablesReproduceTheInertiaOfTheDisplacedNodes)
{
    AtomFlexData d = ThreeNodes();
    fb::ComputeModalInvariants(d);
    d.selectedFrequencies = {1, 3};
    fb::PrepareModalData(d, 2, 1.0, 1.0);
    EXPECT_EQ(d.n, 2u);
    EXPECT_DOUBLE_EQ(d.modalStiffness[0], 39.47841760435743);
    EXPECT_DOUBLE_EQ(d.modalStiffness[1], 9 * 39.47841760435743);

    const double q[2] = {0.3, -0.7};
    FlexInertia inertia(&d);
    inertia.InitFromData();
    ASSERT_TRUE(inertia.UpdateFromModes(q));
    std::vector<Vector3> displaced = d.nodeCoordinates;
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t k = 0; k < 2; ++k)
            displaced[j] += q[k] * d.modeShapeStorage[3 * k + j].translation();
    const PointInertia exact = Sum(displaced, d.nodalMasses);
    // S = −[Σ m x]×, J of the displaced point masses (exact: J is quadratic in q).
    const Matrix3 s = SkewOf(exact.s);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inertia.S.m[i], -s.m[i], 1e-14) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(inertia.J[i], exact.j[i], 1e-14) << i;
    // Q_k = Σ m (x(q) × φ_k): the coupling of mode k with rotation at the displaced shape.
    for (std::size_t k = 0; k < 2; ++k) {
        Vector3 expected;
        for (std::size_t j = 0; j < 3; ++j)
            expected += d.nodalMasses[j] * cross(displaced[j], d.modeShapeStorage[3 * k + j].translation());
        EXPECT_NEAR(inertia.Q[k].x, expected.x, 1e-14);
        EXPECT_NEAR(inertia.Q[k].y, expected.y, 1e-14);
        EXPECT_NEAR(inertia.Q[k].z, expected.z, 1e-14);
    }
}

// The quadratic velocity terms of the body frame's equations at the undeformed shape are the nodes' own:
// node j at x_j, moving at u̇_j = Σ q̇_k φ_k,j beside the frame, has the acceleration ω × (ω × x) + 2 ω × u̇
// on top of the frame's, so the force is Σ m (ω × (ω × x) + 2 ω × u̇) and the moment about the origin
// Σ m x × (ω × (ω × x) + 2 ω × u̇), plus the gyroscopic moment ω × m ρ² θ̇ of each node's rotary inertia turning at
// θ̇_j = Σ q̇_k θ_k,j. The moment took ω × Σ q̇_k (Σ m x × φ_k) where the rotary part belongs.
TEST(FEModelInvariants, QuadraticVelocityTermsAreThoseOfTheNodes)
{
    AtomFlexData d = ThreeNodes();
    d.nodalInertiaRadii = {0.3, 0.2, 0.4};
    d.modeShapeStorage[1] = Vector6{{0, 0.2, 0.3, 0.5, -0.2, 0.1}};
    d.modeShapeStorage[5] = Vector6{{-0.1, 0.1, 0.6, 0.1, 0.4, -0.3}};
    d.UseOwnedModeShapes();
    fb::ComputeModalInvariants(d);
    d.selectedFrequencies = {1, 3};
    fb::PrepareModalData(d, 0, 1.0, 1.0);
    FlexInertia inertia(&d);
    inertia.InitFromData();
    const Vector3 w{0.7, -1.3, 2.1};
    const double qdot[2] = {0.8, -1.7};
    double out[6];
    inertia.QuadraticVelocityWrench(false, w, qdot, out);
    Vector3 force, moment;
    for (std::size_t j = 0; j < 3; ++j) {
        Vector3 u, theta;
        for (std::size_t k = 0; k < 2; ++k) {
            u += qdot[k] * d.modeShapeStorage[3 * k + j].translation();
            const Vector6& e = d.modeShapeStorage[3 * k + j];
            theta += qdot[k] * Vector3{e[3], e[4], e[5]};
        }
        const Vector3& x = d.nodeCoordinates[j];
        const double m = d.nodalMasses[j], rho = d.nodalInertiaRadii[j];
        const Vector3 a = cross(w, cross(w, x)) + 2.0 * cross(w, u);
        force += m * a;
        moment += m * cross(x, a) + m * rho * rho * cross(w, theta);
    }
    EXPECT_NEAR(out[0], force.x, 1e-13);
    EXPECT_NEAR(out[1], force.y, 1e-13);
    EXPECT_NEAR(out[2], force.z, 1e-13);
    EXPECT_NEAR(out[3], moment.x, 1e-13);
    EXPECT_NEAR(out[4], moment.y, 1e-13);
    EXPECT_NEAR(out[5], moment.z, 1e-13);
}

TEST(FEModelInvariants, StoredInvariantsAreCompactedToTheSelectedModes)
{
    AtomFlexData d;
    d.modeCount = 10;
    d.selectedModes = {2, 7};
    d.invariantsStored = d.hasInvariants3And4 = d.hasInvariants5And8 = d.hasInvariant9 = true;
    for (int i = 0; i < 10; ++i) {
        d.invariant3.push_back({double(i), 0, 0});
        d.invariant4.push_back({0, double(i), 0});
        d.invariant8.push_back(Matrix3{{double(i), 0, 0, 0, 0, 0, 0, 0, 0}});
    }
    for (int i = 0; i < 10; ++i)
        for (int l = 0; l < 10; ++l) {
            d.invariant5.push_back({double(i), double(l), 0});
            d.invariant9.push_back(Matrix3{{double(i), double(l), 0, 0, 0, 0, 0, 0, 0}});
        }
    fb::MFBPostReader<13>()(d);
    ASSERT_EQ(d.invariant3.size(), 2u);
    EXPECT_EQ(d.invariant3[1].x, 7.0);
    EXPECT_EQ(d.invariant4[0].y, 2.0);
    EXPECT_EQ(d.invariant8[1].m[0], 7.0);
    ASSERT_EQ(d.invariant5.size(), 4u);
    EXPECT_EQ(d.invariant5[1], (Vector3{2, 7, 0}));
    EXPECT_EQ(d.invariant9[2].m[0], 7.0);
    EXPECT_EQ(d.invariant9[2].m[1], 2.0);
    EXPECT_EQ(d.invariant4Rotary, (std::vector<Vector3>(2)));
    EXPECT_EQ(d.invariant3Skew[1], SkewOf({7, 0, 0}));
}

namespace {

class FEModelTest : public FlexReaderTest {
protected:
    void WriteBody(const std::filesystem::path& path)
    {
        AtomFlexData d = ThreeNodes();
        for (int id : {3, 5, 6, 7, 8, 9, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        ASSERT_TRUE(fb::WriteMFBFile(d, path, 1));
    }

    // Reads "template T<n> = FEModel(<args>);" and answers the template (null when refused) and the
    // (group, code) pairs logged meanwhile.
    std::pair<dmsFEMModel*, std::vector<std::pair<int, int>>> Template(const std::string& args)
    {
        const std::string name = "F" + std::to_string(++count_);
        const auto mark = Mark();
        Read("template " + name + " = FEModel(" + args + ");\n");
        std::vector<std::pair<int, int>> codes;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].group != 0)
                codes.emplace_back(entries[i].group, entries[i].code);
        return {dynamic_cast<dmsFEMModel*>(Find(name)), codes};
    }

    int count_ = 0;
};

bool Has(const std::vector<std::pair<int, int>>& codes, int group, int code)
{
    return std::find(codes.begin(), codes.end(), std::make_pair(group, code)) != codes.end();
}

}  // namespace

TEST_F(FEModelTest, ReadsItsFileAndPreparesTheRun)
{
    WriteBody(dir / "beam.mfb");
    auto [t, codes] = Template("\"" + (dir / "beam.mfb").string() + "\", massModel = linearMass:, relStiff = 2");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(codes.empty());
    ASSERT_NE(t->Data(), nullptr);
    EXPECT_EQ(t->Data()->nodeCount, 3);
    EXPECT_EQ(t->MassDependence(), 1);
    EXPECT_EQ(t->RelativeStiffness(), 2.0);
    EXPECT_EQ(t->RelativeDamping(), 1.0);
    EXPECT_EQ(t->Data()->invariant3.size(), 2u);
    const AtomFlexData* before = t->Data();
    EXPECT_TRUE(t->Verify());
    EXPECT_EQ(t->Data(), before) << "an unchanged path is not read again";
    ASSERT_TRUE(t->Fixation());
    EXPECT_DOUBLE_EQ(t->Data()->modalStiffness[0], 2 * 39.47841760435743);
    EXPECT_EQ(t->Data()->updateMode, 1);
    std::vector<std::string> names;
    t->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{(dir / "beam.mfb").string()}));
}

TEST_F(FEModelTest, CoefficientChecks)
{
    WriteBody(dir / "beam.mfb");
    const std::string file = "\"" + (dir / "beam.mfb").string() + "\"";
    struct Case {
        std::string keys;
        std::pair<int, int> code;
    };
    const Case cases[] = {
        {"relStiff = -1e-9", {0, 0}},
        {"relStiff = 0", {17, 20}},
        {"relStiff = -0.5", {17, 7}},
        {"relDamp = 2 [s]", {17, 6}},
    };
    for (const Case& c : cases) {
        auto [t, codes] = Template(file + ", " + c.keys);
        if (c.code.first == 0)
            EXPECT_TRUE(codes.empty()) << c.keys;
        else
            EXPECT_TRUE(Has(codes, c.code.first, c.code.second)) << c.keys;
    }
}

TEST_F(FEModelTest, MissingAndDamagedFilesNameThePath)
{
    auto [missing, codes] = Template("\"" + (dir / "none.mfb").string() + "\"");
    EXPECT_TRUE(Has(codes, 40, 6));
    const auto& entries = MessageLog::instance().entries();
    bool named = false;
    for (const auto& e : entries)
        if (e.group == 40 && e.code == 6 && !e.args.empty() && e.args[0].find("none.mfb") != std::string::npos)
            named = true;
    EXPECT_TRUE(named);

    WriteBody(dir / "beam.mfb");
    std::string bytes = mekvora::test::readFile(dir / "beam.mfb");
    bytes.resize(bytes.size() - 10);
    mekvora::test::writeFile(dir / "cut.mfb", bytes);
    auto [damaged, more] = Template("\"" + (dir / "cut.mfb").string() + "\"");
    EXPECT_TRUE(Has(more, 40, 6));
    EXPECT_NE(MessageLog::instance().lastMessageText(false).find("INTERFACE_NODES"), std::string::npos)
        << MessageLog::instance().lastMessageText(false);
}

// A template whose file text is empty names itself in its refusal; given a file later, it reads it.
TEST_F(FEModelTest, ATemplateWithoutAFileSaysSo)
{
    const auto mark = Mark();
    Template("\"\"");
    const auto& entries = MessageLog::instance().entries();
    bool said = false;
    for (std::size_t i = mark; i < entries.size(); ++i)
        said = said || toUtf8(entries[i].text).find("F1 > не задан файл расчетной модели") != std::string::npos;
    EXPECT_TRUE(said) << MessageLog::instance().lastMessageText(false);

    WriteBody(dir / "beam.mfb");
    auto [t, more] = Template("\"" + (dir / "beam.mfb").string() + "\"");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(more.empty());

    // A record adopted by a template that names no file (the import wizard's) passes the check.
    dmsFEMModel adopted;
    adopted.AdoptData(std::make_unique<AtomFlexData>(ThreeNodes()));
    EXPECT_TRUE(adopted.Verify()) << MessageLog::instance().lastMessageText(false);
}

namespace {

// The manager of a project opened from its packed file.
class PackedProjectManager : public ModelManager {
public:
    bool IsArchiveMode() const override { return true; }
};

}  // namespace

// In a project opened from its packed file the template reads its file from the packed file, under the name
// the model gives, whether or not the file is still on disk; a name the packed file does not hold is looked
// for on disk, and missing there too it is (40,6).
TEST_F(FEModelTest, APackedProjectReadsTheFileFromItsArchive)
{
    WriteBody(dir / "beam.mfb");
    const std::string bytes = mekvora::test::readFile(dir / "beam.mfb");
    std::filesystem::remove(dir / "beam.mfb");
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services = saved;
    services.packedFile = [bytes](const std::string& name) -> std::optional<std::string> {
        if (name == "flex/beam.mfb")
            return bytes;
        return std::nullopt;
    };
    SetModelSourceServices(services);
    PackedProjectManager manager;
    SetCurrentManager(&manager);
    auto [t, codes] = Template("\"flex/beam.mfb\"");
    auto [none, more] = Template("\"flex/none.mfb\"");
    SetCurrentManager(nullptr);
    SetModelSourceServices(saved);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(codes.empty());
    ASSERT_NE(t->Data(), nullptr);
    const AtomFlexData expected = ThreeNodes();
    EXPECT_EQ(t->Data()->nodeCount, 3);
    EXPECT_EQ(t->Data()->nodeCoordinates, expected.nodeCoordinates);
    ASSERT_EQ(t->Data()->modeShapes.size(), expected.modeShapes.size());
    for (std::uint64_t i = 0; i < expected.modeShapes.size(); ++i)
        EXPECT_EQ(t->Data()->modeShapes[i], expected.modeShapes[i]) << i;
    EXPECT_TRUE(Has(more, 40, 6));
}

// Data a run cannot use is refused when the template is checked, naming the template, the quantity and the
// value, instead of failing the run later without a name. A zero frequency (a rigid-body mode) is data a run
// can use.
// Marks the record's invariants as stored and lists the given invariant blocks, each filled with one entry per
// mode (or pair of modes) of the two; invariant 7 with a positive diagonal.
void StoredInvariants(AtomFlexData& d, std::initializer_list<int> ids)
{
    d.invariantsStored = d.hasInvariants3And4 = true;
    d.invariant3 = {{1, 0, 0}, {0, 1, 0}};
    d.invariant4 = {{0, 0, 1}, {1, 1, 0}};
    d.invariant7 = {2, 3, 4, 0, 0, 0};
    for (int id : ids)
        d.blocks[fb::mfbBlockNames.at(id)].present = true;
    if (!d.blocks[fb::mfbBlockNames.at(16)].present)
        d.invariant3.clear();
    if (!d.blocks[fb::mfbBlockNames.at(17)].present)
        d.invariant4.clear();
    if (d.blocks[fb::mfbBlockNames.at(18)].present) {
        d.hasInvariants5And8 = true;
        d.invariant5.assign(4, Vector3{});
    }
    if (d.blocks[fb::mfbBlockNames.at(20)].present) {
        d.hasInvariants5And8 = true;
        d.invariant8.assign(2, Matrix3::identity());
    }
}

TEST_F(FEModelTest, DataARunCannotUseIsRefusedAtTheCheck)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(AtomFlexData&)> spoil;
        const char* quantity;  // empty: accepted
        std::string value;
    };
    const Case cases[] = {
        {[](AtomFlexData& d) { d.nodalMasses[1] = -2; }, "массы узла 2", "-2"},
        {[nan](AtomFlexData& d) { d.nodalMasses[0] = nan; }, "массы узла 1", "nan"},
        {[](AtomFlexData& d) {
             d.nodalMasses = {0, 0, 0};
         },
         "суммы масс узлов", "0"},
        {[](AtomFlexData& d) { d.mass = -3.5; }, "массы тела", "-3.5"},
        {[nan](AtomFlexData& d) { d.modeShapeStorage[4].v[2] = nan; }, "формы моды 2 в узле 2", "nan"},
        {[inf](AtomFlexData& d) { d.nodeCoordinates[2].y = inf; }, "координаты y узла 3", "inf"},
        {[nan](AtomFlexData& d) { d.frequencies[0] = nan; }, "частоты моды 1", "nan"},
        {[](AtomFlexData& d) { d.frequencies[1] = -40; }, "частоты моды 2", "-40"},
        {[](AtomFlexData& d) { d.frequencies[0] = 0; }, "", ""},
        // The header says the invariants are stored, but the file holds only invariants 2 and 7.
        {[](AtomFlexData& d) {
             StoredInvariants(d, {15, 19});
         },
         "числа записей инварианта 3", "0"},
        {[](AtomFlexData& d) {
             StoredInvariants(d, {15, 16, 19});
             d.hasInvariants3And4 = false;
         },
         "числа записей инварианта 4", "0"},
        // Invariants 3, 4 and 7 alone: the run takes the defaults of the others.
        {[](AtomFlexData& d) {
             StoredInvariants(d, {15, 16, 17, 19});
         },
         "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        AtomFlexData d = ThreeNodes();
        d.nodeIds = {1, 2, 3};
        c.spoil(d);
        for (int id : {3, 5, 6, 7, 8, 9, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        const std::string file = "spoilt" + std::to_string(++n) + ".mfb";
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / file, 1));
        const auto mark = Mark();
        auto [t, codes] = Template("\"" + (dir / file).string() + "\"");
        if (!*c.quantity) {
            EXPECT_TRUE(codes.empty()) << n;
            ASSERT_NE(t, nullptr);
            EXPECT_NE(t->Data(), nullptr);
            continue;
        }
        ASSERT_TRUE(Has(codes, 17, 24)) << n;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].group == 17 && entries[i].code == 24) {
                ASSERT_EQ(entries[i].args.size(), 4u);
                EXPECT_EQ(entries[i].args[0], "F" + std::to_string(count_)) << n;
                EXPECT_EQ(toUtf8(entries[i].args[1]), c.quantity) << n;
                EXPECT_EQ(entries[i].args[2], c.value) << n;
            }
        if (t) {
            EXPECT_EQ(t->Data(), nullptr) << "the record is not taken";
        }
    }
}

// A file that leaves out the mode shapes while it selects modes is refused when it is loaded, naming what is
// missing, rather than computing the invariants from shapes it does not hold.
TEST_F(FEModelTest, SelectedModesWithoutTheirShapesAreRefused)
{
    struct Case {
        std::initializer_list<int> listed;
        std::function<void(AtomFlexData&)> change;
        const char* quantity;  // empty: accepted
        const char* value;
    };
    const Case cases[] = {
        {{3, 5, 6, 8, 9, 11}, [](AtomFlexData&) {}, "числа записей форм мод", "0"},
        // With no mode selected the body is rigid and needs no shapes.
        {{3, 5, 6, 8, 9, 11},
         [](AtomFlexData& d) {
             d.selectedModes.clear();
             d.selectedModeCount = 0;
         },
         "",
         ""},
        {{3, 5, 6, 7, 8, 9, 11}, [](AtomFlexData&) {}, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        AtomFlexData d = ThreeNodes();
        d.nodeIds = {1, 2, 3};
        c.change(d);
        for (int id : c.listed)
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        const std::string file = "shapes" + std::to_string(++n) + ".mfb";
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / file, 1));
        const auto mark = Mark();
        auto [t, codes] = Template("\"" + (dir / file).string() + "\"");
        if (!*c.quantity) {
            EXPECT_TRUE(codes.empty()) << n;
            ASSERT_NE(t, nullptr);
            EXPECT_NE(t->Data(), nullptr) << n;
            continue;
        }
        ASSERT_TRUE(Has(codes, 17, 24)) << n;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].group == 17 && entries[i].code == 24) {
                ASSERT_EQ(entries[i].args.size(), 4u);
                EXPECT_EQ(toUtf8(entries[i].args[1]), c.quantity) << n;
                EXPECT_EQ(entries[i].args[2], c.value) << n;
            }
        if (t) {
            EXPECT_EQ(t->Data(), nullptr) << "the record is not taken";
        }
    }
}

// The tables of pairs of selected modes grow with their square: their size is checked against the memory limit
// before they are made, and the refusal names the template.
TEST_F(FEModelTest, TablesOfModePairsBeyondTheMemoryLimitAreRefused)
{
    WriteBody(dir / "beam.mfb");
    const double saved = calcSettings().table_memory_limit_MB;
    // Two modes: 2 · 2² · (24 + 72) = 768 bytes, above a limit of 100 bytes.
    calcSettings().table_memory_limit_MB = 1e-4;
    dmsFEMModel* t = Template("\"" + (dir / "beam.mfb").string() + "\"").first;
    calcSettings().table_memory_limit_MB = saved;
    const std::string text = toUtf8(MessageLog::instance().lastMessageText(true));
    EXPECT_NE(text.find("Таблицы инвариантов шаблона КЭ-модели упругого тела < F" + std::to_string(count_) +
                        " > (мод: 2) заняли бы 0 МБ"),
              std::string::npos)
        << text;
    EXPECT_TRUE(t == nullptr || t->Data() == nullptr);
    dmsFEMModel* fits = Template("\"" + (dir / "beam.mfb").string() + "\"").first;
    ASSERT_NE(fits, nullptr);
    EXPECT_NE(fits->Data(), nullptr);
}
