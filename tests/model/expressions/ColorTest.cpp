/*
 * Reads colour definitions from model text and checks the packed value they give, the message
 * logged for each refused one, and the failed check of a colour built by hand.
 */
#include "ExpressionFixture.h"
#include "model/values/dmsColor.h"

namespace {

using Colours = ExpressionTest;

TEST_F(Colours, IntensitiesPackIntoOneColour)
{
    ASSERT_EQ(Read("scalar r = 255;\ncolor c = RGB(r, 128, 0);\ncolor f = RGB(255.9, 0, 0);\ncolor d = index(12);"), 0)
        << error.code;
    auto* c = dynamic_cast<dmsColorRGB*>(Find("c"));
    ASSERT_NE(c, nullptr);
    // Red is the low byte: 255 + 128·256 + 0·65536 = 0x80FF.
    EXPECT_EQ(c->Colour(), 0x000080FFu);
    // The fraction is dropped, not rounded: 255.9 gives 255 and stays in range.
    EXPECT_EQ(dynamic_cast<dmsColorRGB*>(Find("f"))->Colour(), 0x000000FFu);
    auto* d = dynamic_cast<dmsColorIndex*>(Find("d"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Colour(), PaletteColor("", 12));
}

TEST_F(Colours, BadIntensitiesAreReported)
{
    // -1, 256 and 100 lie just outside their ranges; 1 [m] is in range but has a unit.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"color c = RGB(-1, 0, 0);", "E: Некорректно задан индекс, определяющий цвет из таблицы цветов (0 ... 255)"},
        {"color c = RGB(0, 256, 0);", "E: Некорректно задан индекс, определяющий цвет из таблицы цветов (0 ... 255)"},
        {"color c = RGB(0, 0, 1 [m]);", "E: Скаляр, определяющий цвет, должен быть безразмерным"},
        {"color c = index(100);", "E: Некорректно задан индекс, определяющий цвет из таблицы цветов (0 ... 99)"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Limits the search to messages logged by this case.
        const std::uint64_t mark = messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << c.text << "\n" << MessagesSince(mark);
    }
}

// A colour with an intensity missing has no colour and fails its check.
TEST_F(Colours, AnEmptySlotFailsTheCheck)
{
    ASSERT_EQ(Read("scalar r = 10; scalar g = 20;"), 0);
    auto* colour = new dmsColorRGB();
    root->AddChild(colour, true, true);
    ASSERT_TRUE(colour->SetParam(0, Find("r")));
    ASSERT_TRUE(colour->SetParam(1, Find("g")));
    // Slots 0 and 1 hold valid intensities, so only the empty slot 2 can fail.
    EXPECT_FALSE(colour->Verify());
}

}  // namespace
