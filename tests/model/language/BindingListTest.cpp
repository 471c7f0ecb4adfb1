/*
 * Binds a list declared in a sub-model file to a list written in the assembly call, then checks
 * that the elements, their order and their type arrive through the sub-model's own list object.
 */
#include "ReaderFixture.h"

#include <string>

#include "tests/support/TempDir.h"
#include "model/core/TypeCodes.h"

namespace {

using BindingLists = ReaderTest;

// An object list handed to a sub-model takes its element type from "objType" among its elements.
TEST_F(BindingLists, ObjectTypeInsideTheListMakesAnObjectList)
{
    mekvora::test::TempDir dir;
    const std::string file = (dir / "sub.mlt").generic_string();
    mekvora::test::writeFile(dir / "sub.mlt", "scalar q = 1;\nlist xs = list( q );\n");
    const int rc = Read("scalar a = 1, b = 2;\nstring st = \"" + file +
                        "\";\nassembly a2 = assembly2( st, #xs = ( a, b, objType = scalar: ) );");
    ASSERT_EQ(rc, 0) << error.code << " col " << error.column << " " << toUtf8(lastMessageText(true));
    auto* a2 = dynamic_cast<assembly*>(Find("a2"));
    ASSERT_NE(a2, nullptr);
    dmsPassport* xs = a2->FindChild("xs");
    ASSERT_NE(xs, nullptr);
    auto* objects = dynamic_cast<dmsObjList*>(xs->GetTarget());
    ASSERT_NE(objects, nullptr) << "the sub-model's list is bound to the object list made in the binding";
    ASSERT_NE(objects, xs);
    // Three entries were written, but objType = scalar: gives the type and does not count as an
    // element, which leaves a and b, numbered from 1 by TargetElement.
    ASSERT_EQ(objects->ElementCount(), 2);
    EXPECT_EQ(objects->TargetElement(1), Find("a"));
    EXPECT_EQ(objects->TargetElement(2), Find("b"));
    EXPECT_EQ(objects->ElementType(), typecode::SCALAR);
    EXPECT_TRUE(a2->savedBindings.empty());
}

}  // namespace
