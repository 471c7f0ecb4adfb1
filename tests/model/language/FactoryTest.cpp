/*
 * Checks what CreateModelObject returns for a pair of type and method codes, and how
 * RegisterObjectCreator adds a maker for a further type. The first test walks a table of pairs,
 * then looks at the placeholder and a string object on their own for properties the table does not
 * hold. The second registers a maker and asks it for one method it makes and one it declines.
 * Objects of the first test are deleted through the store, while the one made in the second is
 * held by a unique_ptr.
 */
#include "ReaderFixture.h"

#include "model/core/dmsShell.h"
#include "model/language/ObjectFactory.h"
#include "model/core/TypeCodes.h"

#include <memory>

namespace {

using Factory = ReaderTest;

TEST_F(Factory, PairsGiveTheirClassesOrNone)
{
    // The stored codes are what the object reports afterwards and may differ from those asked for:
    // ANY with 42 comes back as EXPRESSION with SCALAR_EXPRSN, and LIST with TYPE1 comes back with
    // DEFINE. Rows with made false carry zeros that are not compared.
    const struct {
        int type, method;
        bool made;
        int storedType, storedMethod;
    } cases[] = {
        {typecode::ANY, 42, true, typecode::EXPRESSION, methodcode::SCALAR_EXPRSN},
        {typecode::VALUE, methodcode::VALUE_DEF, true, typecode::VALUE, methodcode::VALUE_DEF},
        {typecode::LIST, methodcode::TYPE1, true, typecode::LIST, methodcode::DEFINE},
        {typecode::REF_TO_ELEM, methodcode::ANY, true, typecode::REF_TO_ELEM, methodcode::REF_TO_LIST_ELEM},
        {typecode::FLAG, methodcode::VOIDdms, true, typecode::FLAG, methodcode::VOIDdms},
        {typecode::FLAG, methodcode::REFERENCE, true, typecode::FLAG, methodcode::REFERENCE},
        {typecode::FLAG, methodcode::FLAG_DEF, true, typecode::FLAG, methodcode::FLAG_DEF},
        {typecode::FLAG, methodcode::DEFINE, false, 0, 0},
        {typecode::STRING, methodcode::VOIDdms, true, typecode::STRING, methodcode::DEFINE},
        {typecode::STRING, methodcode::REFERENCE, true, typecode::STRING, methodcode::REFERENCE},
        {typecode::STRING, methodcode::STRING_CLASS_NAME, true, typecode::STRING, methodcode::STRING_CLASS_NAME},
        {typecode::ASSEMBLY, methodcode::DEFINE, true, typecode::ASSEMBLY, methodcode::DEFINE},
        {typecode::ASSEMBLY, methodcode::VOIDdms, true, typecode::ASSEMBLY, methodcode::VOIDdms},
        {typecode::ASSEMBLY, methodcode::REFERENCE, false, 0, 0},
        {typecode::INLINE_OPERATOR, methodcode::TYPE1, true, typecode::INLINE_OPERATOR, methodcode::DEFINE},
        {typecode::DESIGN_VARIABLE, methodcode::DEFINE, false, 0, 0},
        {typecode::DESIGN_VARIABLE, methodcode::VOIDdms, true, typecode::DESIGN_VARIABLE, methodcode::VOIDdms},
        {typecode::IDENTIFICATION_VALUE, methodcode::VOIDdms, true, typecode::IDENTIFICATION_VALUE,
         methodcode::VOIDdms},
        {typecode::COMMENT, methodcode::DEFINE, false, 0, 0},
        {typecode::dmsTRACE, methodcode::TYPE1, false, 0, 0},
        {typecode::dmsTRACE, methodcode::TYPE2, false, 0, 0},
        {typecode::dmsTRACE, methodcode::MOVING_POINT, false, 0, 0},
        {typecode::SCALAR, methodcode::SCALAR_EXPRSN, true, typecode::SCALAR, methodcode::SCALAR_EXPRSN},
        {typecode::SENSOR, methodcode::REFERENCE, true, typecode::SENSOR, methodcode::REFERENCE},
        {typecode::FUNCTION, methodcode::DEFINE, true, typecode::FUNCTION, methodcode::DEFINE},
        {typecode::OBJ_LIST, methodcode::DEFINE, true, typecode::OBJ_LIST, methodcode::DEFINE},
        {typecode::dmsSHELL, 3, true, typecode::dmsSHELL, 0},
    };
    for (const auto& c : cases) {
        dmsPassport* object = CreateModelObject(c.type, c.method);
        EXPECT_EQ(object != nullptr, c.made) << c.type << "," << c.method;
        // EXPECT_EQ does not stop the test, so a null object, expected or not, has to leave the
        // pass here before it is dereferenced.
        if (!object)
            continue;
        EXPECT_EQ(object->TypeCode(), c.storedType) << c.type << "," << c.method;
        // The shell's method code is left unchecked, so the 0 in its row has no effect.
        if (c.type != typecode::dmsSHELL) {
            EXPECT_EQ(object->MethodCode(), c.storedMethod) << c.type << "," << c.method;
        }
        // A new object has no name, no place in the list and no owner, so the loop deletes it
        // itself.
        EXPECT_FALSE(object->RawName().has_value());
        EXPECT_FALSE(object->IsListed());
        EXPECT_EQ(object->GetOwner(), nullptr);
        store->DeleteObject(object);
    }
    // The placeholder alone is placed in the model as soon as it is made.
    dmsPassport* placeholder = CreateModelObject(typecode::UNDEFINED_OBJECT, methodcode::TYPE1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->MethodCode(), 2);
    EXPECT_EQ(placeholder->GetOwner(), root);
    EXPECT_TRUE(placeholder->IsListed());
    store->DeleteObject(placeholder);

    // The table has this pair stored with DEFINE; what is added here is that the object starts
    // with no slots.
    auto* stringFile = CreateModelObject(typecode::STRING, methodcode::VOIDdms);
    EXPECT_EQ(stringFile->SlotCount(), 0);
    store->DeleteObject(stringFile);
}

}  // namespace

namespace {

// A family that makes one method of a type code no built-in class uses.
constexpr int kFamilyType = 987654;

// Returning null is how a maker declines a method: 7 gives an object, 8 gives null, and
// CreateModelObject then returns null too.
dmsPassport* MakeFamilyObject(int type, int method)
{
    return method == 7 ? new dmsPassport(type, method, 0, std::nullopt, nullptr) : nullptr;
}

TEST_F(Factory, RegisteredMakersAloneMakeTheirType)
{
    RegisterObjectCreator(kFamilyType, MakeFamilyObject);
    RegisterObjectCreator(kFamilyType, MakeFamilyObject);  // a repeat changes nothing

    std::unique_ptr<dmsPassport> made(CreateModelObject(kFamilyType, 7));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeCode(), kFamilyType);
    EXPECT_EQ(made->MethodCode(), 7);
    // another method of the family's type has no object, whatever the dictionary says
    EXPECT_EQ(CreateModelObject(kFamilyType, 8), nullptr);
}

}  // namespace
