// The node objects: their checks and messages, frames from their inputs, update levels, fixation on a
// body, copies and references, the node system of an assembly and the Nodes() services.
#include "geometry/construction/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/NodeFamily.h"
#include "geometry/construction/NodeInputs.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "model/core/CalcStamps.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Part.h"

namespace {

// Expected frames are built from unit axes and quarter turns, whose rounding (cos(pi/2) is about
// 6e-17 in double) stays far below this absolute bound.
constexpr double kTol = 1e-12;

// Compares component by component with non-fatal checks, so one failure still shows the other two
// values.
void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The columns of the matrix are the axes of the frame: column 0 is X, column 1 is Y, column 2 is
// Z.
void ExpectAxes(const Matrix3& m, const Vector3& x, const Vector3& y, const Vector3& z)
{
    ExpectNear(m.column(0), x);
    ExpectNear(m.column(1), y);
    ExpectNear(m.column(2), z);
}

// A point of a fixed position, counting its computations; and a stand-in for the vector family.
class TestPoint : public BaseFixablePoint {
public:
    // The position is stored once here and ComputePosition leaves it alone, so a test moves the
    // point simply by writing to position.
    explicit TestPoint(Vector3 p) : BaseFixablePoint(dmsMethod::DEFINE, 0) { position = p; }
    int recomputes = 0;
    bool fail = false;

protected:
    // The counter is how the tests see whether a node brought its point up to date or left the
    // construction alone.
    bool ComputePosition() override
    {
        ++recomputes;
        return !fail;
    }
};

// A vector of a fixed direction (made unit).
class TestVector : public dmsVector {
public:
    // Any non-zero length will do, as the direction is scaled to one: (2,0,0) becomes (1,0,0). A
    // zero vector must not be passed, since the length is a divisor.
    explicit TestVector(Vector3 d) : dmsVector(dmsMethod::DEFINE, 0) { direction = d * (1.0 / length(d)); }
    void Set(Vector3 d) { direction = d * (1.0 / length(d)); }

protected:
    // There is nothing to compute, so a direction given through Set stays in force until the next
    // Set.
    bool Compute() override { return true; }
};

// A body: a drawable object with a global frame.
class BodyStandIn : public dmsImage, public Part {
public:
    // The two bases are separate subobjects: the model tree takes the object as a dmsImage, while
    // the dependency sets are asked for it as a Part.
    BodyStandIn() : dmsImage(typecode::BODY, dmsMethod::DEFINE, 0, std::nullopt, nullptr) {}
};

class NodeTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, because the registrations and the dictionary are shared by
    // the process and not tied to one store.
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        RegisterNodeFamily();
        BuildDictionary(true);
        InstallModelReader();
        // Another suite in the same process may have built the unit systems already, so they are
        // built only when the list is empty.
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    // Each test gets its own store and root model. The store is made current before the root is
    // created and handed to it.
    void SetUp() override
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        // The message log outlives a single test, so the test remembers where its own messages
        // begin.
        start = messageCount();
    }

    // The tests keep raw pointers to objects in the store, so none of them may be used after this.
    void TearDown() override { store.reset(); }

    // Places an object in the root model under a name, listed in the store.
    template <class T>
    T* Add(T* object, const char* name)
    {
        // The object joins the root model first, then gets its name, then enters the store's list.
        // A null name leaves it unnamed.
        root->AddChild(object, true, true);
        if (name)
            object->SetName(name);
        // Being a child of the model and being listed are separate things. The fixation test adds
        // a body as a child only and skips this step on purpose.
        store->objectList.Append(object);
        return object;
    }
    TestPoint* Point(Vector3 p, const char* name = "P") { return Add(new TestPoint(p), name); }
    TestVector* Vec(Vector3 d, const char* name = "V") { return Add(new TestVector(d), name); }
    // The unit is parsed from its text, so the helper can also make a value that is not an angle,
    // as the test with metres does.
    dmsValue* Angle(double radians, const char* unit = "rad", const char* name = "a")
    {
        auto* value = new dmsValue();
        value->SetWithUnit(radians, parseUnitExpression(unit).unit, true, false);
        return Add(value, name);
    }
    // Fills the slots from 0 in the order of the list; slots beyond it stay as the factory left
    // them, and a null entry sets its slot to null. The parameters are in place before the node
    // joins the model.
    dmsNode* Node(int method, std::initializer_list<dmsPassport*> params, const char* name = "N")
    {
        auto* node = dynamic_cast<dmsNode*>(CreateModelObject(typecode::BASE_NODE, method));
        // A fatal ASSERT is not possible here, because it returns without a value and this
        // function returns a pointer.
        EXPECT_NE(node, nullptr);
        int i = 0;
        for (dmsPassport* p : params)
            node->SetParam(i++, p);
        return Add(node, name);
    }
    // The texts (UTF-8) of the messages logged since the test began, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        // A test can move start forward to look at the messages of a single step only.
        for (auto i = start; i < messageCount(); ++i)
            out.push_back(toUtf8(messageText(i, true)));
        return out;
    }
    // Searches for a part of the text, so a caller need not repeat the severity prefix or the
    // whole sentence.
    bool Logged(const char* fragment) const
    {
        for (const std::string& m : Messages())
            if (m.find(fragment) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<dmsObjectStore> store;
    assembly* root = nullptr;
    std::uint64_t start = 0;
};

// An object made from an alias reports the plain method: NODE_PXY gives a node whose MethodCode is
// NODE_XY. Code that works with the made object therefore never meets the alias.
TEST_F(NodeTest, FactoryMakesEveryKeywordAndTheAliasesUnderTheirPlainMethod)
{
    struct Case {
        int method, made, slots;
    };
    using namespace dmsMethod;
    // The slot counts include the optional parameters. The seven of NODE_PV are three declared
    // ones, the additional axis and its vector, the colour and the visibility.
    const Case cases[] = {{DEFINE, DEFINE, 4},
                          {REFERENCE, REFERENCE, 1},
                          {COPY, COPY, 3},
                          {NODE_XY, NODE_XY, 5},
                          {NODE_PXY, NODE_XY, 5},
                          {NODE_PXZ, NODE_XZ, 5},
                          {NODE_PYZ, NODE_YZ, 5},
                          {NODE_PYX, NODE_YX, 5},
                          {NODE_PZX, NODE_ZX, 5},
                          {NODE_PZY, NODE_ZY, 5},
                          {NODE_EULER, NODE_EULER, 6},
                          {NODE_P, NODE_P, 3},
                          {NODE_P_N_EULER, NODE_P_N_EULER, 7},
                          {NODE_PV, NODE_PV, 7}};
    for (const auto& c : cases) {
        // These objects never enter a model or a store, so the test owns them and deletes them
        // after each case.
        std::unique_ptr<dmsPassport> object(CreateModelObject(typecode::BASE_NODE, c.method));
        ASSERT_NE(object, nullptr) << c.method;
        EXPECT_EQ(object->MethodCode(), c.made) << c.method;
        EXPECT_EQ(object->GetParamCount(), c.slots) << c.method;
        EXPECT_TRUE(Nodes().IsNode(object.get()));
    }
    // For a method it cannot make the factory returns null, both for a named constant such as
    // NODE_P_VX and for an arbitrary number.
    EXPECT_EQ(CreateModelObject(typecode::BASE_NODE, NODE_P_VX), nullptr);
    EXPECT_EQ(CreateModelObject(typecode::BASE_NODE, 12345), nullptr);
}

TEST_F(NodeTest, DescriptorsInRegistrationOrder)
{
    dmsClassInfoList list;
    RegisterNodeClasses(list);
    const char* keywords[] = {"node",    "nodePN",  "nodePoint", "nodePV",  "nodeXY",   "nodeXZ",
                              "nodeYX",  "nodeYZ",  "nodeZX",    "nodeZY",  "nodePNFi", "copy",
                              "nodePXY", "nodePXZ", "nodePYX",   "nodePYZ", "nodePZX",  "nodePZY"};
    // The sizes must agree before the loop starts, because the loop runs over the list and uses
    // the same index in the array of keywords.
    ASSERT_EQ(list.size(), std::size(keywords));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->keyword, keywords[i]);
        EXPECT_EQ(list[i]->typeCode, typecode::BASE_NODE);
        // The first twelve keywords, up to copy, appear in the class menu. The six aliases from
        // index 12 on are registered but kept out of it.
        EXPECT_EQ(list[i]->inClassMenu, i < 12) << keywords[i];
    }
    const dmsClassInfo& pv = *list[3];
    // Slots 0 to 2 are declared by position, so the parameters given by key start at slot 3.
    EXPECT_EQ(pv.declaredParamCount, 3);
    EXPECT_EQ(pv.paramKeys.at(3), dmsKey::keyAddVectorF);
    EXPECT_EQ(pv.paramKeys.at(4), dmsKey::keyAddVector);
    EXPECT_EQ(pv.paramKeys.at(5), dmsKey::keyCOLOR);
    EXPECT_EQ(pv.paramKeys.at(6), dmsKey::keyVISIBLE);
    // Each declared parameter has one field closed by a semicolon. The first field is empty
    // because a point carries no unit, and the three angles follow; nodePNFi has two empty fields,
    // for its point and its base node.
    EXPECT_EQ(list[0]->paramUnits, ";[rad];[rad];[rad];");
    EXPECT_EQ(list[10]->paramUnits, ";;[rad];[rad];[rad];");
    // The descriptor of an alias keeps its own method code, although the object the factory makes
    // for it carries the plain one.
    EXPECT_EQ(list[12]->methodCode, dmsMethod::NODE_PXY);
    EXPECT_EQ(list[12]->captionId, 10143);
    EXPECT_EQ(list[15]->methodCode, dmsMethod::NODE_PYZ);
    // The first vector of nodePYZ sets the Y axis, so the description of slot 1 names Y and not X.
    EXPECT_EQ(list[15]->paramDescriptions.at(1), "Вектор Y узла");
}

// The first vector fixes its axis exactly and the second only fixes the side of the plane. For XY,
// X is (1,0,0), Y is the part of (1,1,0) normal to it, (0,1,0), and Z is X x Y.
TEST_F(NodeTest, TwoVectorNodesFromTheirInputs)
{
    auto* p = Point({1, 2, 3});
    auto* u = Vec({2, 0, 0}, "U");
    auto* w = Vec({1, 1, 0}, "W");
    dmsNode* xy = Node(dmsMethod::NODE_XY, {p, u, w}, "XY");
    ASSERT_TRUE(xy->Rebuild());
    ExpectAxes(xy->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    ExpectNear(xy->m_LSK_in_SKP.origin, {1, 2, 3});
    dmsNode* yx = Node(dmsMethod::NODE_PYX, {p, u, w}, "YX");
    ASSERT_TRUE(yx->Rebuild());
    // Here the first vector becomes Y and the second gives X, so X is (0,1,0), Y is (1,0,0) and X
    // x Y points to -Z. The frame stays right-handed.
    ExpectAxes(yx->m_LSK_in_SKP.axes, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    EXPECT_TRUE(Messages().empty());
}

// The first Rebuild succeeds, so there is a good frame that the failing check has to leave in
// place.
TEST_F(NodeTest, ParallelVectorsAreReportedAndKeepTheFrame)
{
    auto* p = Point({0, 0, 0});
    auto* u = Vec({1, 0, 0}, "U");
    auto* w = Vec({1, 1, 0}, "W");
    dmsNode* node = Node(dmsMethod::NODE_XY, {p, u, w}, "N");
    ASSERT_TRUE(node->Rebuild());
    const CoordinateFrame before = node->m_LSK_in_SKP;
    // The new direction is opposite to U, which counts as parallel too, since the two vectors span
    // no plane.
    w->Set({-3, 0, 0});
    EXPECT_FALSE(node->Verify());
    const auto messages = Messages();
    // Two messages are expected in this order: the cause found by the node, then the general one
    // for the object. The size is checked first because both are read by index.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "E: В узле < N > используются параллельные вектора");
    EXPECT_EQ(messages[1], "E: Невозможно выполнить расчёт геометрии для объекта <N>");
    // Compared without a tolerance: after a failure the frame has to be the very same numbers, not
    // a recomputed one.
    EXPECT_EQ(node->m_LSK_in_SKP.axes, before.axes);
    EXPECT_EQ(node->m_LSK_in_SKP.origin, before.origin);
}

// BringUpToDate is called without a new Rebuild, so the node itself must notice that a slot
// differs from what its last check resolved.
TEST_F(NodeTest, ASlotChangedSinceTheCheckIsNotReadThroughTheOldLink)
{
    auto* p = Point({0, 0, 0});
    auto* u = Vec({1, 0, 0}, "U");
    auto* w = Vec({1, 1, 0}, "W");
    auto* z = Vec({0, 0, 1}, "Z");
    dmsNode* node = Node(dmsMethod::NODE_XY, {p, u, w}, "N");
    ASSERT_TRUE(node->Rebuild());
    // The second vector is replaced and the old one deleted before the node is checked again.
    node->SetParam(2, z);
    // From here on w points to a deleted object. A node still using the vector it found at its
    // first check would read freed memory.
    ASSERT_TRUE(store->DeleteObject(w));
    ASSERT_TRUE(node->BringUpToDate());
    // X stays (1,0,0), Y now comes from Z's direction (0,0,1), and X x Y is (0,-1,0).
    ExpectAxes(node->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    // A slot emptied in the same way fails with the check's message.
    node->SetParam(1, nullptr);
    start = messageCount();
    EXPECT_FALSE(node->BringUpToDate());
    EXPECT_TRUE(Logged("Ошибка при проверке параметров объекта < N >"));
}

TEST_F(NodeTest, EmptyOrWrongKindParametersFailTheCheckWithAMessage)
{
    auto* p = Point({0, 0, 0});
    auto* v = Vec({1, 0, 0});
    auto* a = Angle(0.0);
    struct Case {
        int method;
        std::vector<dmsPassport*> params;
    };
    using namespace dmsMethod;
    // A list shorter than the method needs leaves the remaining slots empty, so the cases cover
    // missing parameters as well as those of a wrong kind.
    const Case cases[] = {
        {NODE_XY, {}},
        {NODE_XY, {p, v}},
        {NODE_XY, {p, v, p}},  // a point where a vector is required
        {NODE_XY, {v, v, v}},  // a vector where a point is required
        {NODE_EULER, {p, a, a}},
        {NODE_EULER, {p, a, a, v}},
        {NODE_P, {}},
        {DEFINE, {p, p}},  // a point where a node is required
        {NODE_P_N_EULER, {p, nullptr, a, a, a}},
        {NODE_PV, {p, v, v}},  // a vector where the axis flag is required
        {NODE_PV, {p, nullptr, v}},
        {COPY, {}},
        {REFERENCE, {p}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto* node = dynamic_cast<dmsNode*>(CreateModelObject(typecode::BASE_NODE, c.method));
        ASSERT_NE(node, nullptr);
        // The parameters come from a vector, which the Node helper does not accept, so the node is
        // made and filled by hand.
        for (std::size_t i = 0; i < c.params.size(); ++i)
            node->SetParam(static_cast<int>(i), c.params[i]);
        Add(node, "Bad");
        // Set after the node is built, so only what Rebuild logs can satisfy the check below.
        start = messageCount();
        EXPECT_FALSE(node->Rebuild());
        EXPECT_TRUE(Logged("Ошибка при проверке параметров объекта < Bad >"));
        // Every case uses the same name, so the node is removed before the next one is added.
        store->DeleteObject(node);
    }
}

// A length in an angle slot is refused with a message that names both the parameter and the node;
// the test expects it as the first message.
TEST_F(NodeTest, EulerAnglesMustBeAngles)
{
    auto* p = Point({0, 0, 0});
    auto* zero = Angle(0.0, "rad", "A0");
    auto* metres = Angle(1.0, "m", "L");
    dmsNode* node = Node(dmsMethod::NODE_EULER, {p, zero, metres, zero}, "E");
    EXPECT_FALSE(node->Rebuild());
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Параметр < L >, используемый при задании < E >"), std::string::npos) << messages[0];
    // Degrees are angles too.
    auto* degrees = Angle(kPi / 2, "deg", "D");
    node->SetParam(2, zero);
    node->SetParam(3, degrees);
    EXPECT_TRUE(node->Rebuild());
    // The unit does not rescale the number passed in: pi/2 with the unit deg is still a quarter
    // turn. The third angle turns about Z, so X goes to (0,1,0).
    ExpectNear(node->m_LSK_in_SKP.axes.column(0), {0, 1, 0});
}

TEST_F(NodeTest, EulerInABaseNodeAndCopiesAndReferences)
{
    auto* p = Point({1, 0, 0});
    auto* zero = Angle(0.0, "rad", "Z0");
    auto* quarter = Angle(kPi / 2, "rad", "Q");
    dmsNode* base = Node(dmsMethod::NODE_EULER, {p, zero, zero, quarter}, "B");
    ASSERT_TRUE(base->Rebuild());
    dmsNode* inBase = Node(dmsMethod::NODE_P_N_EULER, {p, base, zero, zero, quarter}, "C");
    ASSERT_TRUE(inBase->Rebuild());
    // Two quarter turns about Z: X becomes -X.
    ExpectAxes(inBase->m_LSK_in_SKP.axes, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1});

    dmsNode* copy = Node(dmsMethod::COPY, {base}, "K");
    dmsNode* ref = Node(dmsMethod::REFERENCE, {base}, "R");
    ASSERT_TRUE(copy->Rebuild());
    ASSERT_TRUE(ref->Rebuild());
    // A copy stays on level 0, as it does not follow its source after taking its frame.
    EXPECT_EQ(copy->UpdateLevel(), 0);
    // The source moves: the reference follows, the copy keeps what it took at its check.
    p->position = {5, 5, 5};
    // Bringing the reference up to date is enough to carry the moved point through its source,
    // which nobody updates separately.
    ASSERT_TRUE(ref->BringUpToDate());
    ASSERT_TRUE(copy->BringUpToDate());
    ExpectNear(ref->Position(), {5, 5, 5});
    ExpectNear(copy->Position(), {1, 0, 0});
    ExpectNear(copy->m_LSK_in_SKP.axes.column(0), {0, 1, 0});
    // Verify makes the copy take its frame again, so only now does it reach (5,5,5).
    ASSERT_TRUE(copy->Verify());
    ExpectNear(copy->Position(), {5, 5, 5});
    // Neither lists what it stands for among its dependencies.
    EXPECT_TRUE(copy->CollectDependencies().Empty());
    EXPECT_TRUE(ref->CollectDependencies().Empty());
}

TEST_F(NodeTest, AxisNodeMessagesAndWarning)
{
    auto* p = Point({0, 0, 0});
    auto* z = Vec({0, 0, 1}, "VZ");
    auto* x = Vec({1, 0, 0}, "VX");
    // The axis names are passed as flag objects in the model, because a slot holds a pointer to an
    // object and not a number.
    auto* axisZ = Add(new dmsFLAG(dmsFlag::flagAxisZ), "fZ");
    auto* axisY = Add(new dmsFLAG(dmsFlag::flagAxisY), "fY");
    dmsNode* node = Node(dmsMethod::NODE_PV, {p, axisZ, z}, "PV");
    ASSERT_TRUE(node->Rebuild());
    // With only the main axis given the node has to choose the other two itself; for Z along
    // (0,0,1) the result is the identity.
    ExpectAxes(node->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

    // axisAdd without vectorAdd: one warning, written out at once; the frame as without it.
    node->SetParam(3, axisY);
    // Messages earlier tests of this process left would be written out with the warning.
    truncateMessages(0);
    std::vector<std::string> shown;
    // The listener holds a reference to shown, so it has to be removed again before that vector
    // goes out of scope.
    setMessageListener([&shown](std::string_view text, std::string_view) { shown.push_back(toUtf8(text)); });
    ASSERT_TRUE(node->Verify());
    setMessageListener(nullptr);
    // The log was emptied just before, so a count of zero shows that the warning was written out
    // and did not stay behind in it.
    EXPECT_EQ(messageCount(), 0u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "W: В узле < PV > по точке и вектору задание дополнительной оси будет проигнорированно, "
                        "т.к. не задан её вектор");
    ExpectAxes(node->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

    // The same axis twice.
    node->SetParam(3, axisZ);
    node->SetParam(4, x);
    // The log was cut to zero above, so the mark taken in SetUp no longer fits and must be set
    // again before messages are searched.
    start = messageCount();
    EXPECT_FALSE(node->Verify());
    EXPECT_TRUE(Logged("совпадают названия основной и дополнительной осей"));
    // A parallel additional vector.
    node->SetParam(3, axisY);
    // The additional vector is now the main one itself, which leaves no part normal to Z to build
    // Y from.
    node->SetParam(4, z);
    start = messageCount();
    EXPECT_FALSE(node->Verify());
    EXPECT_TRUE(Logged("E: В узле < PV > используются параллельные вектора"));
    // Additional Y along (0, 1, 1): Y is its part normal to Z.
    x->Set({0, 1, 1});
    node->SetParam(4, x);
    ASSERT_TRUE(node->Verify());
    // The unit vector is about (0, 0.707, 0.707). Without its Z part (0, 0.707, 0) remains, so Y
    // is (0,1,0) and X is Y x Z, (1,0,0).
    ExpectAxes(node->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Its dependencies name the additional vector's sets too (none here) and nothing breaks.
    EXPECT_TRUE(node->CollectDependencies().Empty());
}

TEST_F(NodeTest, NodesInASubModelTakeItsAxes)
{
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    store->objectList.Append(sub);
    CoordinateFrame placed;
    // A quarter turn about Z: the X axis of the sub-model is (0,1,0) and its Y axis is (-1,0,0).
    rotationVectorToMatrix({0, 0, kPi / 2}, placed.axes);
    placed.origin = {10, 0, 0};
    sub->SetPlacement(placed);
    auto* p = Point({1, 1, 1});
    auto* node = dynamic_cast<dmsNode*>(CreateModelObject(typecode::BASE_NODE, dmsMethod::NODE_P));
    node->SetParam(0, p);
    sub->AddChild(node, true, true);
    store->objectList.Append(node);
    ASSERT_TRUE(node->Rebuild());
    // A node made from a point alone has no input for its orientation, so it takes the axes of the
    // model that holds it.
    ExpectAxes(node->m_LSK_in_SKP.axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // Applying the placement to the point would give (-1,1,1) + (10,0,0) = (9,1,1).
    ExpectNear(node->Position(), {1, 1, 1});  // the point's position, not moved again
}

TEST_F(NodeTest, UpdateLevelsAndFixationOnABody)
{
    auto* p = Point({1, 0, 0});
    auto* zero = Angle(0.0, "rad", "Z0");
    dmsNode* node = Node(dmsMethod::NODE_EULER, {p, zero, zero, zero}, "N");
    ASSERT_TRUE(node->Rebuild());
    EXPECT_EQ(node->UpdateLevel(), 0);
    // In the design state every call computes the node (and brings its point up to date).
    const int designCalls = p->recomputes;
    ASSERT_TRUE(node->BringUpToDate());
    ASSERT_TRUE(node->BringUpToDate());
    // Each of the two calls reached the point exactly once, even though nothing had changed in
    // between.
    EXPECT_EQ(p->recomputes, designCalls + 2);

    // A child of the model, not listed: the store's fixation does not take it for a body to prepare.
    auto* body = new BodyStandIn();
    root->AddChild(body, true, true);
    body->SetName("Body");
    node->body = body;
    // The field is written directly, so the node is told about the body here; after that its level
    // is 2 and no longer 0.
    node->OnFixationChanged();
    EXPECT_EQ(node->UpdateLevel(), 2);
    const DependencySets sets = node->CollectDependencies();
    // The body is the only dependency: it is found under its Part pointer and the two other sets
    // stay empty.
    EXPECT_EQ(sets.bodies.size(), 1u);
    EXPECT_EQ(sets.bodies.count(static_cast<Part*>(body)), 1u);
    EXPECT_TRUE(sets.first.empty() && sets.second.empty());

    // When the model is fixed the body stands at the identity, so the node's place on it equals
    // its design frame: origin (1,0,0) with identity axes.
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(store->IsFixed());
    // The body, at the identity when fixed, moves by (R, o): the node sits at R p + o with axes R.
    rotationVectorToMatrix({0, 0, kPi / 2}, body->Motion().globalFrame.axes);
    body->Motion().globalFrame.origin = {0, 0, 2};
    CalcStamps* stamps = CurrentCalcStamps();
    ASSERT_NE(stamps, nullptr);
    const int before = p->recomputes;
    // The mark is for level 2, the level of the node. Without it the node would not look at the
    // body's new frame, as the next step shows.
    stamps->MarkLevelChanged(2);
    ASSERT_TRUE(node->BringUpToDate());
    // R turns (1,0,0) into (0,1,0), and adding o = (0,0,2) gives (0,1,2).
    ExpectNear(node->Position(), {0, 1, 2});
    ExpectNear(node->m_LSK_in_SKP.axes.column(0), {0, 1, 0});
    EXPECT_EQ(p->recomputes, before);  // the construction itself was not computed
    // Unchanged counter: no recompute.
    body->Motion().globalFrame.origin = {7, 7, 7};
    ASSERT_TRUE(node->BringUpToDate());
    ExpectNear(node->Position(), {0, 1, 2});
    // Releasing the model brings back the design frame without an extra call on the node.
    ASSERT_TRUE(store->ReleaseModel());
    ExpectNear(node->Position(), {1, 0, 0});
    ExpectAxes(node->m_LSK_in_SKP.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Detaches the node from the body before TearDown removes the store.
    node->body = nullptr;
    node->OnFixationChanged();
}

TEST_F(NodeTest, NodeSystemOfAnAssembly)
{
    // MakeNodeSystem is a callable member that can be empty, so it is checked before it is called.
    ASSERT_NE(Nodes().MakeNodeSystem, nullptr);
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    store->objectList.Append(sub);
    // Appended after the sub-model, so that there is an object the node system has to be inserted
    // in front of: sub, after becomes sub, system, after.
    auto* after = Point({0, 0, 0}, "After");
    CoordinateFrame placed;
    rotationVectorToMatrix({kPi / 2, 0, 0}, placed.axes);
    placed.origin = {0, 3, 0};
    sub->SetPlacement(placed);
    dmsPassport* made = Nodes().MakeNodeSystem(sub);
    auto* system = dynamic_cast<dmsNodeSystem*>(made);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetOwner(), sub);
    EXPECT_TRUE(system->IsUnnamed());
    EXPECT_FALSE(system->cachedVisible);
    // The optional holds false, which is not the same as being empty: the system is explicitly
    // hidden from the start.
    EXPECT_EQ(system->VisibilityParameter(), std::optional<bool>(false));
    EXPECT_TRUE(system->ColorParameter().has_value());
    // Listed right after its model, before the object that followed it.
    const auto objects = store->objectList.ToVector();
    const auto at = std::find(objects.begin(), objects.end(), made);
    ASSERT_NE(at, objects.end());
    ASSERT_NE(at + 1, objects.end());
    EXPECT_EQ(*(at - 1), sub);
    EXPECT_EQ(*(at + 1), after);
    CoordinateFrame frame;
    // The system is brought up to date before its frame is read. The sub-model hangs directly
    // under the root, so the frame is simply its placement.
    ASSERT_TRUE(Nodes().BringUpToDate(made));
    ASSERT_TRUE(Nodes().GlobalFrame(made, frame));
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(frame, placed, kTol));
    // Showing it stores the flag in the object; no parameter object is made.
    system->SetVisible(true);
    EXPECT_EQ(system->VisibilityParameter(), std::optional<bool>(true));
    EXPECT_EQ(system->GetParamCount(), 0);
    // A point is an object of the same model but must not pass for a node.
    EXPECT_FALSE(Nodes().IsNode(after));
}

}  // namespace
