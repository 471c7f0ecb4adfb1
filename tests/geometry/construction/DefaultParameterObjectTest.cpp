// Default key-parameter objects: the value, unit and text of scalar keys, flags, colours, sensors and lists,
// their place in the model, and what the maker returns when the object holds the parameter already.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/DefaultParameterKeys.h"
#include "geometry/construction/DefaultParameterObject.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/PointCoordinates.h"
#include "geometry/construction/Vector.h"
#include "model/values/dmsColor.h"
#include "model/values/dmsSensorConst.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A class whose key parameters are a colour, a mass and the visibility, under the codes of the template
// class whose mass default is marked verified.
constexpr int kTemplateType = typecode::BASE_TEMPLATE;
constexpr int kTemplateMethod = 1506;

// Handed to RegisterClassFamily as a callback that appends to the given list. The class declares
// no ordinary parameters, so its slots belong to the key parameters alone.
void AddTestClasses(dmsClassInfoList& list)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = "defaultsTestClass";
    c->typeCode = kTemplateType;
    c->methodCode = kTemplateMethod;
    c->declaredParamCount = 0;
    // Maps slot to key: colour in 0, mass in 1, visibility in 2. The test of a held colour relies
    // on this when it sets slot 0; a change of order here must be followed there.
    c->paramKeys = {{0, dmsKey::keyCOLOR}, {1, dmsKey::keyMASS}, {2, dmsKey::keyVISIBLE}};
    c->paramDescriptions = {{0, ""}, {1, ""}, {2, ""}};
    list.push_back(std::move(c));
}

class DefaultParameters : public ModelStoreTest {
protected:
    // Hides the static method of the base fixture, which would then not run by itself and is
    // called at the end. The class families are registered ahead of it.
    static void SetUpTestSuite()
    {
        RegisterClassFamily(dmsClassFamily::Misc, &AddTestClasses);
        RegisterValueClasses();
        InstallConstructionFamilies();
        ModelStoreTest::SetUpTestSuite();
    }

    // A listed object of the root model that needs key parameters.
    dmsPassport* Needing(int type, int method, std::optional<std::string> name)
    {
        // The slot count comes from the dictionary, so an object of the test class gets the slots
        // its registration gives it and SetParam(0, ...) has a place to go.
        const int slots = dmsDictionary::Instance()->GetParamCount(type, method);
        auto* object = new dmsPassport(type, method, slots, std::move(name), nullptr);
        root->AddChild(object, false, true);
        // The object goes to the end of the list. A default made for it later is expected in front
        // of it, which is what Before checks.
        store->objectList.Append(object);
        return object;
    }

    // Each call makes another object under the same name "s". It serves where a test needs some
    // object to ask for a default and its class plays no part.
    dmsPassport* Plain() { return Needing(typecode::STRING, methodcode::DEFINE, "s"); }

    // The objects listed just before the object, nearest last.
    std::vector<dmsPassport*> Before(dmsPassport* object) const
    {
        std::vector<dmsPassport*> out;
        for (dmsPassport* o : store->objectList.Objects()) {
            if (o == object)
                return out;
            out.push_back(o);
        }
        // An object that is not in the list gives an empty result, not the whole list. Callers
        // that index from the end check the size first.
        return {};
    }

    // The marks every default must carry: internal, without a name, in the object list, and owned
    // by the owner of the object that needed it, which is the root model in most tests.
    static void ExpectMadeByProgram(dmsPassport* made, dmsPassport* owner)
    {
        EXPECT_TRUE(made->IsInternal());
        EXPECT_TRUE(made->IsUnnamed());
        EXPECT_EQ(made->GetOwner(), owner);
        EXPECT_TRUE(made->IsListed());
    }
};

// The exponents hold length at index 1, time at 2 and angle at 3, as the units [m], [s] and [rad]
// of the cases show. The quantity codes that go with them are 1, 3 and 4, and 0 for a plain
// number.
struct ScalarCase {
    const char* label;
    int key;
    double value;
    std::array<int, 6> exponents;
    int quantityCode;
    const char* text;
};

TEST_F(DefaultParameters, ScalarKeysTakeTheProgramsValueUnitAndText)
{
    const double fullTurn = 2.0 * M_PI;
    // The text is not always the number: 1e10 for the road and DBL_MAX for the distance both read
    // INF, while Value still returns the number itself. Other values are written with the digits
    // needed to read them back, such as 1.3333333333333333 for 4/3. The last case has no row in
    // the table and falls back to 0 without a unit.
    const ScalarCase cases[] = {
        {"full turn", dmsKey::keyLINEANGLE, fullTurn, {0, 0, 0, 1, 0, 0}, 4, "6.283185307179586 [rad]"},
        {"spin", dmsKey::keySPINFIs, fullTurn, {0, 0, 0, 1, 0, 0}, 4, "6.283185307179586 [rad]"},
        {"count", dmsKey::keyN1, 2.0, {0, 0, 0, 0, 0, 0}, 0, "2"},
        {"step", dmsKey::keySTEP2, 1.0, {0, 1, 0, 0, 0, 0}, 1, "1 [m]"},
        {"ratio", dmsKey::keyCamera_frameA, 4.0 / 3.0, {0, 0, 0, 0, 0, 0}, 0, "1.3333333333333333"},
        {"tolerance", dmsKey::keyREL_ERR_S, 1e-6, {0, 0, 0, 0, 0, 0}, 0, "1e-06"},
        {"unbounded road", dmsKey::keyRoadSmax, 1e10, {0, 1, 0, 0, 0, 0}, 1, "INF [m]"},
        {"unbounded distance", dmsKey::keyD0, DBL_MAX, {0, 1, 0, 0, 0, 0}, 1, "INF [m]"},
        {"unbounded angle", dmsKey::keyG0, DBL_MAX, {0, 0, 0, 1, 0, 0}, 4, "INF [rad]"},
        {"seconds", dmsKey::keyIntgr_dTimeOut, 0.0, {0, 0, 1, 0, 0, 0}, 3, "0 [s]"},
        {"not listed", dmsKey::keyAbsAmax, 0.0, {0, 0, 0, 0, 0, 0}, 0, "0"},
    };
    dmsPassport* object = Plain();
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto* value = dynamic_cast<dmsValue*>(CreateDefaultParameterObject(store.get(), object, c.key, false));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Value(), c.value);
        EXPECT_EQ(value->GetUnitOfValue().exponents, c.exponents);
        EXPECT_EQ(value->GetUnitOfValue().quantityCode, c.quantityCode);
        EXPECT_EQ(value->Text(), c.text);
        ExpectMadeByProgram(value, root);
        // Each default goes directly in front of the object, behind those made for it earlier, so
        // the newest is the nearest.
        EXPECT_EQ(Before(object).back(), value);
    }
}

TEST_F(DefaultParameters, TheTableIsFoundByKey)
{
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GT(DefaultKeyRows().size(), 100u);
    // Compares addresses, not contents: the search must return this very row. Two rows with the
    // same key would fail here, since one search can find only one of them, so the keys are
    // unique.
    for (const DefaultKeyRow& row : DefaultKeyRows())
        EXPECT_EQ(FindDefaultKeyRow(row.key), &row) << row.key;
    EXPECT_EQ(FindDefaultKeyRow(dmsKey::keyAbsAmax), nullptr);
}

TEST_F(DefaultParameters, KeysThatTheVocabularyTypesAsFunctionsGiveNone)
{
    // The table lists friction and medium keys, but the vocabulary gives them function values: no default.
    dmsPassport* object = Plain();
    // The size is compared as well as the result, because a null return alone would not show an
    // object that was made, listed and then given up.
    const std::size_t count = store->objectList.Size();
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, dmsKey::keyFRICT_FUNCTION, false), nullptr);
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, dmsKey::keyMediumTemperature, false), nullptr);
    EXPECT_EQ(store->objectList.Size(), count);
}

TEST_F(DefaultParameters, VerifiedMarkFollowsTheTable)
{
    dmsPassport* plain = Plain();
    dmsPassport* limit = CreateDefaultParameterObject(store.get(), plain, dmsKey::keyLimitX1, false);
    EXPECT_TRUE(limit->IsVerified());
    // The same key gives an unverified mass for a string object and a verified one for the
    // template class below, so the mark depends on the class of the asking object as well as on
    // the key.
    EXPECT_FALSE(CreateDefaultParameterObject(store.get(), plain, dmsKey::keyMASS, false)->IsVerified());
    dmsPassport* templateObject = Needing(kTemplateType, kTemplateMethod, "t");
    EXPECT_TRUE(CreateDefaultParameterObject(store.get(), templateObject, dmsKey::keyMASS, false)->IsVerified());
}

TEST_F(DefaultParameters, VisibilityHidesOnlyInternalUnnamedObjects)
{
    dmsPassport* named = Plain();
    auto* shown = dynamic_cast<dmsFLAG*>(CreateDefaultParameterObject(store.get(), named, dmsKey::keyVISIBLE, false));
    ASSERT_NE(shown, nullptr);
    // The flag value 8 means shown and 9 hidden.
    EXPECT_EQ(shown->FlagValue(), 8);
    ExpectMadeByProgram(shown, root);

    dmsPassport* internal = Needing(typecode::STRING, methodcode::DEFINE, std::nullopt);
    // This call is the only difference from the unnamed object further down, and it turns the flag
    // from 8 into 9. A missing name alone does not hide an object.
    internal->ClearName(true);
    auto* hidden =
        dynamic_cast<dmsFLAG*>(CreateDefaultParameterObject(store.get(), internal, dmsKey::keyVISIBLE, false));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->FlagValue(), 9);

    // Internal but named, or unnamed but given in the text: shown.
    dmsPassport* unnamed = Needing(typecode::STRING, methodcode::DEFINE, std::nullopt);
    EXPECT_EQ(dynamic_cast<dmsFLAG*>(CreateDefaultParameterObject(store.get(), unnamed, dmsKey::keyVISIBLE, false))
                  ->FlagValue(),
              8);
}

TEST_F(DefaultParameters, ObjectTypeOfAListNamesItsElementType)
{
    auto* list = new dmsObjList(methodcode::DEFINE, 2);
    root->AddChild(list, false, true);
    store->objectList.Append(list);
    // Must be set before the default is asked for, as the flag is derived from it: the type code
    // BODY becomes the flag code flagBODY.
    list->SetElementType(typecode::BODY);
    auto* flag = dynamic_cast<dmsFLAG*>(CreateDefaultParameterObject(store.get(), list, dmsKey::keyObjectType, false));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->FlagValue(), dmsFlag::flagBODY);
}

TEST_F(DefaultParameters, AHeldParameterIsReturnedAndNothingIsMade)
{
    auto* list = new dmsObjList(methodcode::DEFINE, 2);
    root->AddChild(list, false, true);
    store->objectList.Append(list);
    auto* held = new dmsFLAG(dmsFlag::flagBODY);
    root->AddChild(held, false, true);
    store->objectList.Append(held);
    // Slot 1 is where a list keeps its object type. The maker looks there first and, without
    // force, returns what it finds.
    ASSERT_TRUE(list->SetParam(1, held));
    const std::size_t count = store->objectList.Size();
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), list, dmsKey::keyObjectType, false), held);
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), list, dmsKey::keyObjectType, false), held);
    EXPECT_EQ(store->objectList.Size(), count);

    // The last argument forces a new object although the slot is filled. Exactly one joins the
    // list, and it is not the held one.
    dmsPassport* forced = CreateDefaultParameterObject(store.get(), list, dmsKey::keyObjectType, true);
    ASSERT_NE(forced, nullptr);
    EXPECT_NE(forced, held);
    EXPECT_EQ(store->objectList.Size(), count + 1);
}

TEST_F(DefaultParameters, AHeldColourIsReturnedAsAnyOtherParameter)
{
    dmsPassport* object = Needing(kTemplateType, kTemplateMethod, "t");
    auto* colour =
        dynamic_cast<dmsColorRGB*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyCOLOR, false));
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(object->SetParam(0, colour));
    // Counted after the colour and its intensities have joined, so any growth would come from the
    // repeated calls.
    const std::size_t count = store->objectList.Size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, dmsKey::keyCOLOR, false), colour);
    EXPECT_EQ(store->objectList.Size(), count);
}

TEST_F(DefaultParameters, AColourAskedAgainJoinsTheModelOnce)
{
    dmsPassport* object = Needing(kTemplateType, kTemplateMethod, "t");
    // Counted before the first request. In contrast to the held colour above, this one is never
    // put into slot 0, and the maker must still return the same object each time.
    const std::size_t count = store->objectList.Size();
    auto* colour =
        dynamic_cast<dmsColorRGB*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyCOLOR, false));
    ASSERT_NE(colour, nullptr);
    // Three intensities and the colour, in that order, just before the object.
    EXPECT_EQ(store->objectList.Size(), count + 4);
    const auto before = Before(object);
    ASSERT_GE(before.size(), 4u);
    EXPECT_EQ(before.back(), colour);
    for (int i = 0; i < 3; ++i) {
        // With 10 objects listed before the asking one, indices 6, 7 and 8 are the three
        // intensities and 9 is the colour. The parts stand ahead of the object that refers to
        // them.
        EXPECT_EQ(before[before.size() - 4 + i], colour->GetParamRaw(i));
        ExpectMadeByProgram(colour->GetParamRaw(i), root);
    }
    ExpectMadeByProgram(colour, root);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, dmsKey::keyCOLOR, false), colour);
    EXPECT_EQ(store->objectList.Size(), count + 4);
}

TEST_F(DefaultParameters, EdgesAreBlack)
{
    dmsPassport* object = Plain();
    auto* colour =
        dynamic_cast<dmsColorRGB*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyEdgesColor, false));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Colour(), 0u);
    // The intensities are checked one by one, since the colour is built from these three values
    // and they are objects of the model in their own right.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<dmsValue*>(colour->GetParamRaw(i))->Text(), "0");
}

TEST_F(DefaultParameters, SensorKeysGiveAConstantSensor)
{
    dmsPassport* object = Plain();
    struct {
        int key;
        double value;
    } const cases[] = {{dmsKey::keyScaleLoad, 1.0}, {dmsKey::keyBottomResistance, 0.0}};
    for (const auto& c : cases) {
        auto* sensor = dynamic_cast<dmsSensorConst*>(CreateDefaultParameterObject(store.get(), object, c.key, false));
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->MethodCode(), methodcode::PROGRAMM);
        // Starts at a value that no case expects. The second case expects 0, and a sensor that
        // returned true without writing a result would otherwise pass.
        double value = -1.0;
        ASSERT_TRUE(sensor->Value(value));
        EXPECT_EQ(value, c.value);
        ExpectMadeByProgram(sensor, root);
    }
}

TEST_F(DefaultParameters, ListsAndStringsAreEmpty)
{
    dmsPassport* object = Plain();
    auto* items =
        dynamic_cast<dmsList*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyFullFEMFiles, false));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Size(), 0);
    ExpectMadeByProgram(items, root);

    auto* text =
        dynamic_cast<dmsStringDef*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyInfoMessage, false));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "");
    ExpectMadeByProgram(text, root);

    auto* list = dynamic_cast<dmsObjList*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyCalcs, false));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ElementType(), typecode::SCALAR);
    // The object list keeps its items in a separate list in slot 0, so this one request makes two
    // objects; the inner list comes first and the list that refers to it second.
    auto* inner = dynamic_cast<dmsList*>(list->GetParamRaw(0));
    ASSERT_NE(inner, nullptr);
    const auto before = Before(object);
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before[before.size() - 2], inner);
    EXPECT_EQ(before.back(), list);
    ExpectMadeByProgram(inner, root);
}

TEST_F(DefaultParameters, TheOwnerOfTheNeedingObjectTakesTheDefault)
{
    dmsPassport* owner = Plain();
    auto* object = new dmsStringDef();
    // The asking object is a child of another object here, not of the root. The default becomes
    // its sibling: it belongs to the owner, neither to the asking object nor to the root.
    owner->AddChild(object, false, true);
    store->objectList.Append(object);
    dmsPassport* made = CreateDefaultParameterObject(store.get(), object, dmsKey::keyN2, false);
    ASSERT_NE(made, nullptr);
    ExpectMadeByProgram(made, owner);
}

TEST_F(DefaultParameters, KeysWithoutADefaultMakeNothing)
{
    dmsPassport* object = Plain();
    const std::size_t count = store->objectList.Size();
    // A body, and a key the vocabulary does not know (its value type is no type the maker has).
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, dmsKey::keyTireRing, false), nullptr);
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), object, 999999, false), nullptr);
    // A null object or a null store is answered with null, just like a key without a default.
    EXPECT_EQ(CreateDefaultParameterObject(store.get(), nullptr, dmsKey::keyN1, false), nullptr);
    EXPECT_EQ(CreateDefaultParameterObject(nullptr, object, dmsKey::keyN1, false), nullptr);
    // One check covers all four refusals: none of them may leave a half-made object in the list.
    EXPECT_EQ(store->objectList.Size(), count);
}

TEST_F(DefaultParameters, TheObjectCoreAsksTheMaker)
{
    // Connects the maker to the object core, so that GetKeyValue on an object without the
    // parameter reaches it. The other tests call the maker directly and do not need this.
    InstallDefaultParameterMaker();
    dmsPassport* object = Plain();
    auto* value = dynamic_cast<dmsValue*>(object->GetKeyValue(dmsKey::keyGRAVITY, false));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), 9.80665);
    // Length to the power 1 and time to the power -2, that is m/s², the unit of the standard
    // gravity 9.80665.
    EXPECT_EQ(value->GetUnitOfValue().exponents, (std::array<int, 6>{0, 1, -2, 0, 0, 0}));
}

TEST_F(DefaultParameters, TheDefaultNodeIsTheAssemblysFrameAtTheOrigin)
{
    dmsPassport* object = Plain();
    const std::size_t count = store->objectList.Size();
    auto* node =
        dynamic_cast<dmsNodeEuler*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyBaseNode, false));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->MethodCode(), methodcode::NODE_EULER);
    // The node and seven further objects: three coordinates, three angles and the point.
    EXPECT_EQ(store->objectList.Size(), count + 8);
    const auto before = Before(object);
    ASSERT_GE(before.size(), 8u);
    // The last eight objects in creation order: 0 to 2 are the coordinates, 3 to 5 the angles, 6
    // the point and 7 the node. The indices below depend on this order.
    const std::vector<dmsPassport*> made(before.end() - 8, before.end());
    for (dmsPassport* o : made)
        ExpectMadeByProgram(o, root);
    auto* point = dynamic_cast<dmsPointDef*>(made[6]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(made[7], node);
    EXPECT_EQ(node->GetParamRaw(0), point);
    // The point takes the coordinates in its slots 0 to 2. The node holds the point in slot 0, so
    // its angles are shifted by one: made[3] sits in slot 1 and made[5] in slot 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(point->GetParamRaw(i), made[i]);
        EXPECT_EQ(node->GetParamRaw(1 + i), made[3 + i]);
        auto* coordinate = dynamic_cast<dmsValue*>(made[i]);
        auto* angle = dynamic_cast<dmsValue*>(made[3 + i]);
        ASSERT_TRUE(coordinate && angle);
        EXPECT_EQ(coordinate->GetUnitOfValue().quantityCode, 1);
        EXPECT_EQ(angle->GetUnitOfValue().quantityCode, 4);
        EXPECT_EQ(coordinate->Text(), "0 [m]");
        EXPECT_EQ(angle->Text(), "0 [rad]");
    }
    ASSERT_TRUE(node->BringUpToDate());
    // The tolerance is 0 because zero angles and zero coordinates give the frame without rounding;
    // it must match a default-built frame exactly.
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(node->m_LSK_in_SKP, CoordinateFrame{}, 0.0));
}

TEST_F(DefaultParameters, TheDefaultVectorIsAUnitAlongX)
{
    dmsPassport* object = Plain();
    auto* vector =
        dynamic_cast<dmsVectorDef*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyAXIS_X, false));
    ASSERT_NE(vector, nullptr);
    ExpectMadeByProgram(vector, root);
    // The direction is a computed field and is valid only once the vector has been brought up to
    // date from its three component objects.
    ASSERT_TRUE(vector->BringUpToDate());
    EXPECT_EQ(vector->direction.x, 1.0);
    EXPECT_EQ(vector->direction.y, 0.0);
    EXPECT_EQ(vector->direction.z, 0.0);
    EXPECT_EQ(dynamic_cast<dmsValue*>(vector->GetParamRaw(0))->GetRefText(), "1 [m]");

    // The projection direction is a reference to such a vector, which is marked verified.
    dmsPassport* reference = CreateDefaultParameterObject(store.get(), object, dmsKey::keyPROJECTDIRECT, false);
    // This key gives an object of vector type whose method is REFERENCE. The vector itself sits in
    // its slot 0, and it is this target that carries the verified mark checked below.
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->TypeCode(), typecode::BASE_VECTOR);
    EXPECT_EQ(reference->MethodCode(), methodcode::REFERENCE);
    ExpectMadeByProgram(reference, root);
    auto* target = dynamic_cast<dmsVectorDef*>(reference->GetParamRaw(0));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsVerified());
    EXPECT_EQ(Before(object).back(), reference);
}

TEST_F(DefaultParameters, TheDefaultPointIsTheOrigin)
{
    dmsPassport* object = Plain();
    const std::size_t count = store->objectList.Size();
    auto* point =
        dynamic_cast<dmsPointDef*>(CreateDefaultParameterObject(store.get(), object, dmsKey::keyGeomCenter, false));
    ASSERT_NE(point, nullptr);
    // Three coordinates and the point that holds them.
    EXPECT_EQ(store->objectList.Size(), count + 4);
    ExpectMadeByProgram(point, root);
    ASSERT_TRUE(point->BringUpToDate());
    EXPECT_EQ(point->position.x, 0.0);
    EXPECT_EQ(point->position.y, 0.0);
    EXPECT_EQ(point->position.z, 0.0);
}

// A project whose default colours differ by type.
class ColouredProject : public ModelManager {
public:
    std::uint32_t DefaultColor(int typeCode) const override
    {
        // Points get a colour of their own, so a result tells whether the type of the asking
        // object reached the project. The bytes of the other colour all differ, which would show
        // intensities in the wrong order.
        return typeCode == typecode::BASE_POINT ? 0x0000FF00u : 0x00332211u;
    }
};

TEST_F(DefaultParameters, AColourDefaultsToTheObjectsOwnOrTheProjectsColour)
{
    ColouredProject project;
    // The project has to be current before the first colour is asked for, because the default is
    // read from it at that time.
    SetCurrentManager(&project);
    dmsPassport* plain = Plain();
    auto* colour =
        dynamic_cast<dmsColorRGB*>(CreateDefaultParameterObject(store.get(), plain, dmsKey::keyCOLOR, false));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Colour(), 0x00332211u);
    // The colour is split from its low byte upwards: 0x11 = 17 goes to slot 0, 0x22 = 34 to slot 1
    // and 0x33 = 51 to slot 2.
    const char* texts[] = {"17", "34", "51"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<dmsValue*>(colour->GetParamRaw(i))->Text(), texts[i]);

    // A drawable object gives its current colour.
    dmsPassport* point = CreateDefaultParameterObject(store.get(), plain, dmsKey::keyGeomCenter, false);
    ASSERT_NE(point, nullptr);
    // The default point made above now asks for a default itself. It gets the point colour, not
    // the one its neighbour, the string object, received for the same key.
    auto* pointColour =
        dynamic_cast<dmsColorRGB*>(CreateDefaultParameterObject(store.get(), point, dmsKey::keyCOLOR, false));
    ASSERT_NE(pointColour, nullptr);
    EXPECT_EQ(pointColour->Colour(), 0x0000FF00u);
    // The project is a local of this test, so the global pointer is reset before it goes out of
    // scope.
    SetCurrentManager(nullptr);
}

}  // namespace
