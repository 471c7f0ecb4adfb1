// The flexible-mesh arrays against a stand-in flexible body: a mesh of three nodes (identifiers 5, 12
// and 40) in a body frame shifted by 10 m along x, two modes, two stress nodes. A base node at (0, 1, 0)
// turned by 90° about z has the axes x' = y, y' = -x, z' = z, so a global vector (a, b, c) reads
// (b, -a, c) in it and a tensor's components swap accordingly; the Mises stress stays the same.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

#include "base/MessageLog.h"
#include "flexbody/FlexMeshSensors.h"
#include "flexbody/FlexibleMeshBody.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

// The turned node's axes come from an angle in degrees: they are exact to about 1e-13.
constexpr double kTolerance = 1e-9;

class StandInFlexBody : public dmsPassport, public FlexibleMeshBody {
public:
    StandInFlexBody() : dmsPassport(1039, 4101, 0, std::nullopt, nullptr)
    {
        mesh.nodeIds = {5, 12, 40};
        mesh.nodeCoordinates = {{0, 0, 0}, {1, 2, 3}, {4, 0, 0}};
        mesh.hasStress = true;
        mesh.stressNodeIds = {12, 40};
        // Stress mode 0 at node 12: (10, 0, 0, 1, 0, 0); stress mode 1 at node 12: (0, 20, 0, 0, 0, 3);
        // the entries of node 40 must not be read.
        mesh.modalStress = {10, 0, 0, 1, 0, 0, 99, 99, 99, 99, 99, 99, 0, 20, 0, 0, 0, 3, 99, 99, 99, 99, 99, 99};
        // The atom's mode 0 is stress mode 1 and its mode 1 stress mode 0.
        mesh.stressModeIndex = {1, 0};
        frame.origin = {10, 0, 0};
    }
    const FlexMeshData* MeshData() const override { return &mesh; }
    CoordinateFrame BaseFrame() const override { return frame; }
    CoordinateFrame CurrentFrame() const override { return current; }
    int ModeCount() const override { return 2; }
    const double* ModalCoordinates() const override { return q; }
    void AddOutputNode(const dmsPassport* sensor, int nodeIndex) override { registered = {sensor, nodeIndex}; }
    bool OutputFor(const dmsPassport* sensor, Vector3& p, Vector3& v, Vector3& a) const override
    {
        if (sensor != registered.first)
            return false;
        p = {11, 2, 3};
        v = {0, 5, 0};
        a = {7, 0, 0};
        return true;
    }

    FlexMeshData mesh;
    CoordinateFrame frame, current;
    double q[2] = {2, -1};
    std::pair<const dmsPassport*, int> registered{nullptr, -1};
};

class FlexMeshSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        InstallFlexMeshSensors();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        ASSERT_EQ(Read("scalar id = 12.7;\nscalar other = 13;\nscalar first = 5;\n"
                       "point B = point(0 [m], 1 [m], 0 [m]);\nnode turned = node(B, 0, 0, 90 [deg]);\n"),
                  0);
        body = new StandInFlexBody();
        root->AddChild(body, true, true);
    }

    template <class T>
    T* Array(const char* id, bool withBase)
    {
        auto* array = new T();
        root->AddChild(array, true, true);
        EXPECT_TRUE(array->SetParam(0, body));
        EXPECT_TRUE(array->SetParam(1, Find(id)));
        if (withBase) {
            EXPECT_TRUE(array->SetParam(2, Find("turned")));
        }
        return array;
    }

    // The outputs are refreshed at every output step of a run; here each read computes.
    static std::optional<double> Value(dmsSensor* sensor)
    {
        sensor->Invalidate();
        double v = 0;
        if (!sensor->CurrentValue(v))
            return std::nullopt;
        return v;
    }

    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }

    StandInFlexBody* body = nullptr;
};

// Identifier 12.7 selects node 12 at (1, 2, 3) of the body, globally (11, 2, 3). In the run the body
// gives p = (11, 2, 3), v = (0, 5, 0), a = (7, 0, 0); in the base node's axes p - B = (11, 1, 3).
TEST_F(FlexMeshSensors, AMeshNodeMovesInGlobalOrBaseAxes)
{
    struct Case {
        bool withBase;
        double design[3];
        double run[9];
    } cases[] = {
        {false, {11, 2, 3}, {11, 2, 3, 0, 5, 0, 7, 0, 0}},
        {true, {1, -11, 3}, {1, -11, 3, 5, 0, 0, 0, -7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withBase);
        auto* array = Array<dmsFlexMeshVar>("id", c.withBase);
        ASSERT_TRUE(array->Update()) << LastCode().first << "," << LastCode().second;
        EXPECT_EQ(array->NodeId(), 12);
        const auto& outputs = array->OutputSensors();
        ASSERT_EQ(outputs.size(), 9u);
        EXPECT_EQ(array->FindChild("accZ"), outputs[8]);
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            EXPECT_TRUE(outputs[static_cast<std::size_t>(i)]->Value(v)) << i;
            EXPECT_NEAR(v, c.design[i], kTolerance) << i;
        }
        ASSERT_TRUE(array->Fixation());
        EXPECT_EQ(body->registered, (std::pair<const dmsPassport*, int>{array, 1}));
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_NEAR(Value(outputs[i]).value_or(-999), c.run[i], kTolerance) << i;
        }
        body->registered = {nullptr, -1};
        EXPECT_FALSE(Value(outputs[0]).has_value());
    }
}

// s = 2·(0, 20, 0, 0, 0, 3) − (10, 0, 0, 1, 0, 0) = (−10, 40, 0, −1, 0, 6) in the body's axes: Mises
// √(½((−50)² + 40² + 10² + 6·(1 + 36))) = √2211. In the turned node's axes xx' = yy, yy' = xx, xy' = −xy,
// xz' = yz, yz' = −xz. A body turned by 90° about z has its x axis along global y: globally xx = s_yy,
// yy = s_xx, xy = −s_xy, xz = −s_yz, yz = s_xz; read in the node turned as the body, the body's own s.
TEST_F(FlexMeshSensors, TheStressAtAStressNodeSumsTheModalStresses)
{
    struct Case {
        bool withBase;
        bool bodyTurned;
        double expected[7];
    } cases[] = {
        {false, false, {std::sqrt(2211.0), -10, 40, 0, -1, 0, 6}},
        {true, false, {std::sqrt(2211.0), 40, -10, 0, 1, 6, 0}},
        {false, true, {std::sqrt(2211.0), 40, -10, 0, 1, -6, 0}},
        {true, true, {std::sqrt(2211.0), -10, 40, 0, -1, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.withBase << c.bodyTurned);
        body->current = CoordinateFrame{};
        if (c.bodyTurned) {
            // Global = A·body: the body's x along global y, its y along −x.
            const double a[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    body->current.axes.element(r, k) = a[r][k];
        }
        auto* array = Array<dmsFlexMeshStress>("id", c.withBase);
        ASSERT_TRUE(array->Update()) << LastCode().first << "," << LastCode().second;
        ASSERT_TRUE(array->Fixation());
        const auto& outputs = array->OutputSensors();
        ASSERT_EQ(outputs.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_NEAR(Value(outputs[i]).value_or(-999), c.expected[i], kTolerance) << i;
        }
    }
}

TEST_F(FlexMeshSensors, MissingNodesStressesAndBodiesAreRefused)
{
    struct Case {
        const char* what;
        bool stress;
        const char* id;
        bool hasStress;
        bool bodyInSlot;
        std::pair<int, int> code;
    } cases[] = {
        {"no mesh node 13", false, "other", true, true, {20, 45}},
        {"node 5 carries no stress", true, "first", true, true, {20, 45}},
        {"a body without stresses", true, "id", false, true, {20, 116}},
        {"a point where the body belongs", false, "id", true, false, {4, 12}},
        {"a point where the stress body belongs", true, "id", true, false, {4, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->mesh.hasStress = c.hasStress;
        dmsSensorArray* array = nullptr;
        if (c.stress)
            array = Array<dmsFlexMeshStress>(c.id, false);
        else
            array = Array<dmsFlexMeshVar>(c.id, false);
        if (!c.bodyInSlot) {
            array->SetParam(0, Find("B"));
        }
        EXPECT_FALSE(array->Update());
        EXPECT_EQ(LastCode(), c.code);
        EXPECT_FALSE(array->Fixation());
    }
}

}  // namespace
