// Colour references: the colour of the object at the end of the chain, read from model text; an empty
// slot, a slot holding no colour and a chain that comes back to itself fail the check and give no colour.
#include "ExpressionFixture.h"
#include "model/values/ColorReference.h"

namespace {

using ColourReferences = ExpressionTest;

TEST_F(ColourReferences, FollowTheChainToTheColour)
{
    ASSERT_EQ(Read("color c = RGB(10, 20, 30);\ncolor r = c;\ncolor rr = r;\ncolor i = index(12);\ncolor ri = i;"), 0)
        << error.code << " at " << error.line << ":" << error.column;
    // 0x00BBGGRR: 10 + 20·256 + 30·65536.
    const std::uint32_t packed = 10u + 20u * 256u + 30u * 65536u;
    const struct {
        const char* name;
        std::uint32_t colour;
    } cases[] = {{"r", packed}, {"rr", packed}, {"ri", PaletteColor("", 12)}};
    for (const auto& c : cases) {
        auto* reference = dynamic_cast<dmsColorRef*>(Find(c.name));
        ASSERT_NE(reference, nullptr) << c.name;
        EXPECT_TRUE(reference->Verify()) << c.name;
        EXPECT_EQ(reference->Colour(), c.colour) << c.name;
    }
    EXPECT_EQ(Find("rr")->GetTarget(), Find("c"));
}

TEST_F(ColourReferences, AnEmptySlotAStrangerOrACycleFailsTheCheck)
{
    ASSERT_EQ(Read("scalar s = 1;"), 0);
    auto make = [this]() {
        auto* reference = new dmsColorRef();
        root->AddChild(reference, true, true);
        return reference;
    };
    dmsColorRef* empty = make();
    dmsColorRef* stranger = make();
    stranger->SetParam(0, Find("s"));
    dmsColorRef* a = make();
    dmsColorRef* b = make();
    a->SetParam(0, b);
    b->SetParam(0, a);
    dmsColorRef* self = make();
    self->SetParam(0, self);
    for (dmsColorRef* reference : {empty, stranger, a, b, self}) {
        EXPECT_FALSE(reference->Verify());
        EXPECT_EQ(reference->Colour(), 0u);
        EXPECT_EQ(reference->GetTarget(), reference);
    }
}

}  // namespace
