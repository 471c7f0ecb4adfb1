// The marks the tree puts over an object's picture for a remark, a frozen joint and a switched-off object.
#include <fstream>
#include <string>

#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

class StateMarks : public TreeFixture {};

void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST_F(StateMarks, RemarkFrozenAndSwitchedOffObjectsCarryTheirMarks)
{
    MakeFrame();
    const std::string path = ExampleCopy("fourbar.mlr");
    std::string text;
    {
        std::ifstream in(toUtf8(path));
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    replaceOnce(text, "joint rockerPin = cylindrical(base, rocker, D, axis);",
                "joint rockerPin = cylindrical(base, rocker, D, axis, freeze = freeze:);");
    replaceOnce(text, "joint couplerPin = rotational(crank, coupler, B, axis);",
                "joint couplerPin = rotational(crank, coupler, B, axis, work = off:);");
    std::ofstream(toUtf8(path), std::ios::trunc) << text;
    OpenThroughMenu(path);
    store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr) << OutputText();
    ASSERT_NE(Object("rockerPin"), nullptr) << OutputText();

    using vdtree::ObjectStateFlags;
    const int marks = vdtree::kStateFrozen | vdtree::kStateOff | vdtree::kStateRemark;
    EXPECT_EQ(ObjectStateFlags(Object("rockerPin")) & marks, vdtree::kStateFrozen);
    EXPECT_EQ(ObjectStateFlags(Object("couplerPin")) & marks, vdtree::kStateOff);
    EXPECT_EQ(ObjectStateFlags(Object("crankPin")) & marks, 0);
    // The model's remark (the four-bar's opening comment) marks the root; without one it has no mark.
    EXPECT_EQ(ObjectStateFlags(Root()) & marks, store->Root()->remark.empty() ? 0 : vdtree::kStateRemark);
    store->Root()->remark.clear();
    EXPECT_EQ(ObjectStateFlags(Root()) & marks, 0);
    store->Root()->remark = "примечание";
    EXPECT_EQ(ObjectStateFlags(Root()) & marks, vdtree::kStateRemark);

    // Each mark gives a picture of its own, made once.
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    images.Create();
    const int plain = images.ObjectImageIndex(Object("crankPin"));
    const int frozen = images.ObjectImageIndex(Object("rockerPin"));
    const int off = images.ObjectImageIndex(Object("couplerPin"));
    EXPECT_NE(frozen, plain);
    EXPECT_NE(off, plain);
    EXPECT_NE(off, frozen);
    const int made = images.ComposedCount();
    EXPECT_EQ(images.ObjectImageIndex(Object("rockerPin")), frozen);
    EXPECT_EQ(images.ComposedCount(), made);
}

}  // namespace
