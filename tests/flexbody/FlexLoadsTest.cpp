// Loads read from files on a flexible body: the two layouts, their refusals, and the wrench and modal
// forces of nodal loads against hand sums over the fixture's nodes and mode shapes.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "flexbody/FlexLoads.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "solver/core/Wrench.h"
#include "tests/flexbody/ThreePointMasses.h"
#include "tests/flexbody/FlexReaderFixture.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;

TEST(LoadFiles, NodalAndModalLayouts)
{
    const struct {
        const char* text;
        bool nodal, modal;
        std::size_t entries;
    } cases[] = {
        {"<LoadFB Nodal>\n1001 0 0 -250\n1002 0 0 -250 0 15.5 0\n</LoadFB>\n", true, false, 2},
        {"<LoadFB Nodal>\n</LoadFB>\n", true, false, 0},
        {"<LoadFB Nodal>\n1001 0 0\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 0 0 -250 </LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 1 2 3 4 5 6 7\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 0 0 -250\n", false, false, 0},
        {"<LoadFB  Nodal> trailing words\n7 1 1 1\n</LoadFB>\n", true, false, 1},
        {"<LoadFB Nodal>\n+1001 +0 0 +2.5E+02 -1e-3\n</LoadFB>\n", true, false, 1},
        {"<LoadFB Nodal>\n1001 ++1 0 1\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 + 0 1\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Modal>\n1 2 3 4 5 6\n1 0.5\n3 -2\n</LoadFB>\n", false, true, 2},
        {"<LoadFB Modal>\n+1 2 3 4 5 +6\n+2 +0.5\n</LoadFB>\n", false, true, 1},
        {"<LoadFB Modal>\n1 2 3 4 5\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Modal>\n1 2 3 4 5 6\n1 0.5 7\n</LoadFB>\n", false, false, 0},
        // Numbers that are not finite, or that no double holds, are not numbers of a load.
        {"<LoadFB Nodal>\n1001 0 0 nan\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 inf 0 1\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 0 0 1 -infinity\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Nodal>\n1001 0 0 1e400\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Modal>\n1 2 3 NaN 5 6\n1 0.5\n</LoadFB>\n", false, false, 0},
        {"<LoadFB Modal>\n1 2 3 4 5 6\n1 inf\n</LoadFB>\n", false, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> ids;
        std::vector<NodalLoad> loads;
        int line = 0;
        std::istringstream nodal(c.text);
        EXPECT_EQ(ReadNodalLoadFile(nodal, ids, loads, line), c.nodal) << c.text;
        std::istringstream modal(c.text);
        std::vector<double> values;
        NodalLoad wrench{};
        EXPECT_EQ(ReadModalLoadFile(modal, ids, wrench, values, line), c.modal) << c.text;
        if (c.nodal) {
            std::istringstream again(c.text);
            ASSERT_TRUE(ReadNodalLoadFile(again, ids, loads, line));
            EXPECT_EQ(loads.size(), c.entries);
        }
        if (c.modal) {
            EXPECT_EQ(values.size(), c.entries);
            EXPECT_EQ(wrench[5], 6.0);
        }
    }
    std::vector<std::int32_t> ids;
    std::vector<NodalLoad> loads;
    int line = 0;
    std::istringstream second("<LoadFB Nodal>\n1001 0 0 -250\n1002 0 0 -250 0 15.5 0\n</LoadFB>\n");
    ASSERT_TRUE(ReadNodalLoadFile(second, ids, loads, line));
    EXPECT_EQ(ids[1], 1002);
    EXPECT_EQ(loads[1][4], 15.5);
    EXPECT_EQ(loads[0][3], 0.0);
    std::istringstream signs("<LoadFB Nodal>\n+1001 +0 0 +2.5E+02 -1e-3\n</LoadFB>\n");
    ASSERT_TRUE(ReadNodalLoadFile(signs, ids, loads, line));
    EXPECT_EQ(ids[0], 1001);
    EXPECT_EQ(loads[0][2], 250.0);
    EXPECT_EQ(loads[0][3], -1e-3);
    std::istringstream broken("<LoadFB Nodal>\n1 0 0 1\n2 x 0 1\n</LoadFB>\n");
    EXPECT_FALSE(ReadNodalLoadFile(broken, ids, loads, line));
    EXPECT_EQ(line, 3) << "the damaged line";
}

class FlexLoadsTest : public FlexReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        AtomFlexData d = ThreePointMasses({1203, -7, 5});
        d.sourceMass = 3.5;
        d.interfaceNodeCount = 1;
        d.interfaceNodeIndices = {0};
        for (int id : {3, 5, 6, 7, 8, 9, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
        // The body turned 90° about z at (1, 2, 3).
        ASSERT_EQ(Read("template T = FEModel(\"" + (dir / "beam.mfb").string() +
                       "\");\npoint P0 = point(1 [m], 2 [m], 3 [m]);\n"
                       "node N0 = node(P0, 0 [rad], 0 [rad], 90 [deg]);\nflexBody B = flexBody(T, N0);\n"
                       "sensor two = 2;\nsensor metres = 2 [m];\n"),
                  0);
    }

    // A load read from a file with the given text; null when refused.
    dmsFlexLoadFile* Load(const std::string& name, const std::string& text, const std::string& keys = "")
    {
        std::ofstream(dir / (name + ".txt")) << text;
        Read("load " + name + " = loadFB2(B, \"" + (dir / (name + ".txt")).string() + "\"" + keys + ");\n");
        auto* load = dynamic_cast<dmsFlexLoadFile*>(Find(name));
        if (load && load->Fixation())
            load->Evaluate();
        return load;
    }
};

}  // namespace

TEST_F(FlexLoadsTest, NodalLoadsInBodyAxes)
{
    // A global (1, 0, 0) at the reference point is (0, −1, 0) in the turned body's axes.
    dmsFlexLoadFile* a = Load("a", "<LoadFB Nodal>\n1203 1 0 0\n</LoadFB>\n");
    ASSERT_NE(a, nullptr);
    ExpectNear(a->force, {0, -1, 0});
    ExpectNear(a->moment, {0, 0, 0});
    // A global (0, 0, 2) at node −7 (body (1, 0, 0)): moment (1, 0, 0) × (0, 0, 2) = (0, −2, 0) in body
    // axes; Q_0 = (0, 0.2, 0.3)·(0, 0, 2), Q_1 = (0, 0.5, −0.2)·(0, 0, 2); plus a moment (0, 0, 1).
    dmsFlexLoadFile* b = Load("b", "<LoadFB Nodal>\n-7 0 0 2 0 0 1\n</LoadFB>\n");
    ASSERT_NE(b, nullptr);
    ExpectNear(b->force, {0, 0, 2});
    ExpectNear(b->moment, {0, -2, 1});
    ASSERT_EQ(b->modalForces.count(), 2);
    EXPECT_NEAR(b->modalForces[0], 0.6, 1e-12);
    EXPECT_NEAR(b->modalForces[1], -0.4, 1e-12);

    // Repeated and unsorted nodes add up like the sorted file.
    dmsFlexLoadFile* c = Load("c", "<LoadFB Nodal>\n-7 0 0 1 0 0 1\n1203 1 0 0\n-7 0 0 1\n</LoadFB>\n");
    ASSERT_NE(c, nullptr);
    ExpectNear(c->force, a->force + b->force);
    ExpectNear(c->moment, a->moment + b->moment);
    EXPECT_NEAR(c->modalForces[0], a->modalForces[0] + b->modalForces[0], 1e-12);
}

TEST_F(FlexLoadsTest, ScaleSensorChecksAndMissingNodes)
{
    // The scale multiplies the file's values at every evaluation, never the last result.
    dmsFlexLoadFile* scaled = Load("s", "<LoadFB Nodal>\n1203 1 0 0\n</LoadFB>\n", ", scaleLoad = two");
    ASSERT_NE(scaled, nullptr);
    scaled->Evaluate();
    ExpectNear(scaled->force, {0, -2, 0});

    auto mark = Mark();
    Load("u", "<LoadFB Nodal>\n1203 1 0 0\n</LoadFB>\n", ", scaleLoad = metres");
    EXPECT_TRUE(Logged(mark, 40, 21));
    mark = Mark();
    Load("n", "<LoadFB Nodal>\n99 1 0 0\n</LoadFB>\n");
    EXPECT_TRUE(Logged(mark, 40, 22));
    // A file of neither layout is named with the line where reading stopped, in the program's language.
    Load("b", "<LoadFB Nodal>\n1203 1 0 0\n1203 x 0 0\n</LoadFB>\n");
    const std::string said = toUtf8(MessageLog::instance().lastMessageText(false));
    EXPECT_NE(said.find("Файл нагрузки на упругое тело"), std::string::npos) << said;
    EXPECT_NE(said.find("b.txt, строка 3"), std::string::npos) << said;
    // So is a file with a load that is not a finite number, which let the run stop at its first step on
    // the body's inadmissible accelerations.
    Load("f", "<LoadFB Nodal>\n1203 1 0 0\n1203 0 nan 0\n</LoadFB>\n");
    const std::string refused = toUtf8(MessageLog::instance().lastMessageText(false));
    EXPECT_NE(refused.find("f.txt, строка 3"), std::string::npos) << refused;
    // A file named in Cyrillic keeps its name in the message (the model's texts are Windows-1251).
    const auto cyrillic = dir / "нагрузка.txt";
    std::ofstream(cyrillic) << "<LoadFB Nodal>\n1203 1 0 0\n1203 x 0 0\n</LoadFB>\n";
    Read("load c = loadFB2(B, \"" + fromUtf8(cyrillic.string()) + "\");\n");
    auto* named = dynamic_cast<dmsFlexLoadFile*>(Find("c"));
    ASSERT_NE(named, nullptr);
    if (named->Fixation())
        named->Evaluate();
    const std::string told = toUtf8(MessageLog::instance().lastMessageText(false));
    EXPECT_NE(told.find("нагрузка.txt, строка 3"), std::string::npos) << told;
}

namespace {

class PackedProjectManager : public ModelManager {
public:
    bool IsArchiveMode() const override { return true; }
};

}  // namespace

// In a project opened from its packed file a load file is read from the packed file under the name the
// model gives, though no such file is on disk.
TEST_F(FlexLoadsTest, APackedProjectReadsTheLoadFileFromItsArchive)
{
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services = saved;
    services.packedFile = [](const std::string& name) -> std::optional<std::string> {
        if (name == "loads/tip.txt")
            return std::string("<LoadFB Nodal>\n1203 1 0 0\n</LoadFB>\n");
        return std::nullopt;
    };
    SetModelSourceServices(services);
    PackedProjectManager manager;
    SetCurrentManager(&manager);
    Read("load p = loadFB2(B, \"loads/tip.txt\");\n");
    SetCurrentManager(nullptr);
    SetModelSourceServices(saved);
    auto* load = dynamic_cast<dmsFlexLoadFile*>(Find("p"));
    ASSERT_NE(load, nullptr) << toUtf8(MessageLog::instance().lastMessageText(false));
    ASSERT_TRUE(load->Fixation());
    load->Evaluate();
    ExpectNear(load->force, {0, -1, 0});
}

TEST_F(FlexLoadsTest, ModalFilesActAndFileNamesAreKeptAsWritten)
{
    dmsFlexLoadFile* m =
        Load("m", "<LoadFB Modal>\n1 2 3 4 5 6\n2 0.5\n1 -1\n2 0.25\n</LoadFB>\n", ", scaleLoad = two");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsModal());
    ExpectNear(m->force, {2, 4, 6});
    ExpectNear(m->moment, {8, 10, 12});
    EXPECT_EQ(m->modalForces[0], -2.0);
    EXPECT_EQ(m->modalForces[1], 1.5);
    std::vector<std::string> names;
    m->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{(dir / "m.txt").string()}));
}

// The body's request registry: what each object asked for, how often each (node, quantity) pair was asked, and
// the nodes the atom fills for each quantity.
TEST(DeformedMesh, RequestsImplyTheLowerQuantitiesAndAreCounted)
{
    using Mesh = fb::DeformedMesh;
    Mesh mesh;
    mesh.positions = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    mesh.velocities = {0, 0, 0, 7, 8, 9, 0, 0, 0};
    mesh.accelerations = {0, 0, 0, -1, -2, -3, 0, 0, 0};
    const int sensor = 0, other = 0, nobody = 0;
    mesh.Request(&sensor, Mesh::Key(1, 2));
    EXPECT_EQ(mesh.positionNodes, std::vector<unsigned>{1});
    EXPECT_EQ(mesh.velocityNodes, std::vector<unsigned>{1});
    EXPECT_EQ(mesh.accelerationNodes, std::vector<unsigned>{1});
    const Mesh::Motion motion = mesh.RequestedMotion(&sensor);
    ASSERT_EQ(motion.positions.size(), 1u);
    EXPECT_EQ(motion.positions[0], (Vector3{1, 2, 3}));
    EXPECT_EQ(motion.velocities[0], (Vector3{7, 8, 9}));
    EXPECT_EQ(motion.accelerations[0], (Vector3{-1, -2, -3}));

    // A velocity request of another node: position and velocity only; a quantity above 2 joins no list.
    mesh.Request(&other, Mesh::Key(2, 1));
    mesh.Request(&other, Mesh::Key(0, 3));
    EXPECT_EQ(mesh.positionNodes, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(mesh.velocityNodes, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(mesh.accelerationNodes, std::vector<unsigned>{1});
    EXPECT_EQ(mesh.registry.UseCount({0, 3}), 1);
    // In the set's order: node 0 (quantity 3), then node 2.
    EXPECT_EQ(mesh.RequestedPositions(&other), (std::vector<Vector3>{{0, 0, 0}, {4, 5, 6}}));

    EXPECT_TRUE(mesh.RequestedPositions(&nobody).empty());
    const Mesh::Motion none = mesh.RequestedMotion(&nobody);
    EXPECT_TRUE(none.positions.empty() && none.velocities.empty() && none.accelerations.empty());

    Vector3 p;
    EXPECT_TRUE(mesh.Position(2, p));
    EXPECT_EQ(p, (Vector3{4, 5, 6}));
    EXPECT_FALSE(mesh.Position(0, p)) << "no position asked for node 0";

    mesh.Clear();
    EXPECT_TRUE(mesh.registry.Empty() && mesh.positionNodes.empty());
}

// A nodal load file asks, at each fixation, for the positions of its nodes, once per node: its set is replaced
// and its pairs counted again. A modal file asks for none.
TEST_F(FlexLoadsTest, NodalFilesRequestTheirNodesPositions)
{
    dmsFlexLoadFile* c = Load("c", "<LoadFB Nodal>\n-7 0 0 1 0 0 1\n1203 1 0 0\n-7 0 0 1\n</LoadFB>\n");
    ASSERT_NE(c, nullptr);
    fb::DeformedMesh& mesh = dynamic_cast<dmsFlexBody*>(Find("B"))->Mesh();
    using Set = std::set<FlexNodeRegistry::NodeLevel>;
    ASSERT_NE(mesh.registry.FileSet(c), nullptr);
    EXPECT_EQ(*mesh.registry.FileSet(c), (Set{{0, 0}, {1, 0}})) << "nodes 1203 and -7 at positions 0 and 1";
    EXPECT_EQ(mesh.registry.UseCount({1, 0}), 1) << "-7 listed twice counts once";
    EXPECT_EQ(mesh.positionNodes, (std::vector<unsigned>{0, 1}));
    EXPECT_TRUE(mesh.velocityNodes.empty());
    EXPECT_TRUE(mesh.accelerationNodes.empty());

    ASSERT_TRUE(c->Fixation());
    EXPECT_EQ(*mesh.registry.FileSet(c), (Set{{0, 0}, {1, 0}}));
    EXPECT_EQ(mesh.registry.UseCount({0, 0}), 2);
    EXPECT_EQ(mesh.positionNodes, (std::vector<unsigned>{0, 1}));

    dmsFlexLoadFile* m = Load("m", "<LoadFB Modal>\n1 2 3 4 5 6\n2 0.5\n</LoadFB>\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mesh.registry.FileSet(m), nullptr) << "a modal file registers no node";
    EXPECT_EQ(mesh.positionNodes, (std::vector<unsigned>{0, 1}));
}

// A wrench in the axes of a frame turned 90° about z (global = R·local): global x is the frame's −y.
TEST(WrenchInFrameAxes, ForceAndMomentTurnByTheTransposedAxes)
{
    const Matrix3 r{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    const Wrench w{{1, 0, 0}, {0, 2, 3}};
    const Wrench local = w.ToLocal(r);
    EXPECT_EQ(local.force, (Vector3{0, -1, 0}));
    EXPECT_EQ(local.moment, (Vector3{2, 0, 3}));
    const Wrench same = w.ToLocal(Matrix3::identity());
    EXPECT_EQ(same.force, w.force);
    EXPECT_EQ(same.moment, w.moment);
}
