#include "ReaderFixture.h"

#include "model/core/dmsShell.h"
#include "model/language/ObjectFactory.h"
#include "model/core/TypeCodes.h"

namespace {

using Factory = ReaderTest;

TEST_F(Factory, PairsGiveTheirClassesOrNone)
{
    const struct {
        int type, method;
        bool made;
        int storedType, storedMethod;
    } cases[] = {
        {typecode::ANY, 42, true, typecode::EXPRESSION, 115},
        {typecode::VALUE, 112, true, typecode::VALUE, 112},
        {typecode::LIST, 9, true, typecode::LIST, 5},
        {typecode::REF_TO_ELEM, 1, true, typecode::REF_TO_ELEM, 118},
        {typecode::FLAG, 6, true, typecode::FLAG, 6},
        {typecode::FLAG, 7, true, typecode::FLAG, 7},
        {typecode::FLAG, 113, true, typecode::FLAG, 113},
        {typecode::FLAG, 5, false, 0, 0},
        {typecode::STRING, 6, true, typecode::STRING, 5},
        {typecode::STRING, 7, true, typecode::STRING, 7},
        {typecode::STRING, 4511, true, typecode::STRING, 4511},
        {typecode::ASSEMBLY, 5, true, typecode::ASSEMBLY, 5},
        {typecode::ASSEMBLY, 6, true, typecode::ASSEMBLY, 6},
        {typecode::ASSEMBLY, 7, false, 0, 0},
        {typecode::INLINE_OPERATOR, 9, true, typecode::INLINE_OPERATOR, 5},
        {typecode::DESIGN_VARIABLE, 5, false, 0, 0},
        {typecode::DESIGN_VARIABLE, 6, true, typecode::DESIGN_VARIABLE, 6},
        {typecode::IDENTIFICATION_VALUE, 6, true, typecode::IDENTIFICATION_VALUE, 6},
        {typecode::COMMENT, 5, false, 0, 0},
        {typecode::dmsTRACE, 9, false, 0, 0},
        {typecode::dmsTRACE, 10, false, 0, 0},
        {typecode::dmsTRACE, 116, false, 0, 0},
        {typecode::SCALAR, 115, true, typecode::SCALAR, 115},
        {typecode::SENSOR, 7, true, typecode::SENSOR, 7},
        {typecode::FUNCTION, 5, true, typecode::FUNCTION, 5},
        {typecode::OBJ_LIST, 5, true, typecode::OBJ_LIST, 5},
        {typecode::dmsSHELL, 3, true, typecode::dmsSHELL, 0},
    };
    for (const auto& c : cases) {
        dmsPassport* object = CreateModelObject(c.type, c.method);
        EXPECT_EQ(object != nullptr, c.made) << c.type << "," << c.method;
        if (!object)
            continue;
        EXPECT_EQ(object->TypeCode(), c.storedType) << c.type << "," << c.method;
        if (c.type != typecode::dmsSHELL) {
            EXPECT_EQ(object->MethodCode(), c.storedMethod) << c.type << "," << c.method;
        }
        EXPECT_FALSE(object->RawName().has_value());
        EXPECT_FALSE(object->IsListed());
        EXPECT_EQ(object->GetOwner(), nullptr);
        store->DeleteObject(object);
    }
    // The placeholder alone is placed in the model as soon as it is made.
    dmsPassport* placeholder = CreateModelObject(3, methodcode::TYPE1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->MethodCode(), 2);
    EXPECT_EQ(placeholder->GetOwner(), root);
    EXPECT_TRUE(placeholder->IsListed());
    store->DeleteObject(placeholder);

    auto* stringFile = CreateModelObject(typecode::STRING, methodcode::VOIDdms);
    EXPECT_EQ(stringFile->SlotCount(), 0);
    store->DeleteObject(stringFile);
}

}  // namespace
