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
        {1, 42, true, 85, 115},   {84, 112, true, 84, 112}, {82, 9, true, 82, 5},           {83, 1, true, 83, 118},
        {1038, 6, true, 1038, 6}, {1038, 7, true, 1038, 7}, {1038, 113, true, 1038, 113},   {1038, 5, false, 0, 0},
        {1022, 6, true, 1022, 5}, {1022, 7, true, 1022, 7}, {1022, 4511, true, 1022, 4511}, {1002, 5, true, 1002, 5},
        {1002, 6, true, 1002, 6}, {1002, 7, false, 0, 0},   {2002, 9, true, 2002, 5},       {1803, 5, false, 0, 0},
        {1803, 6, true, 1803, 6}, {1808, 6, true, 1808, 6}, {81, 5, false, 0, 0},           {1045, 9, false, 0, 0},
        {1045, 10, false, 0, 0},  {1045, 116, false, 0, 0}, {1021, 115, true, 1021, 115},   {1015, 7, true, 1015, 7},
        {1020, 5, true, 1020, 5}, {1041, 5, true, 1041, 5}, {160, 3, true, 160, 0},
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
