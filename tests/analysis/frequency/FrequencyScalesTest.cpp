// Frequency scales read from model text: the "linear", "array" and "table" kinds made by the reader,
// the table file read by the table text reader, and a table file the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/frequency/OmegaSpectrum.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

class FrequencyScalesFromText : public CommandTest {
protected:
    std::vector<double> Edges(const char* name)
    {
        auto* scale = dynamic_cast<OmegaSpectrum*>(store->FindByName(name));
        EXPECT_NE(scale, nullptr) << name;
        std::vector<double> edges;
        if (scale) {
            EXPECT_TRUE(scale->GetBandEdges(edges));
        }
        return edges;
    }
    mekvora::test::TempDir dir;
};

TEST_F(FrequencyScalesFromText, ArrayAndTableScalesGiveTheirSortedEdges)
{
    // An argument column is left out; the edges are the value column's numbers in its unit.
    const auto file = dir / "edges.tbl";
    mekvora::test::writeFile(file, "1 f [Hz]\n8\n2\n4\n");
    ASSERT_EQ(Read("spectralScale l = linear(bounds:, 1, spectrUpperBound = 5, bandsN = 4);\n"
                   "spectralScale a = array(list(3, 1, 2));\n"
                   "spectralScale t = table(\"" +
                   file.string() + "\");\n"),
              0)
        << Last();
    const std::vector<double> linear = Edges("l");
    ASSERT_EQ(linear.size(), 5u);
    for (std::size_t i = 0; i < linear.size(); ++i)
        EXPECT_NEAR(linear[i], 1.0 + static_cast<double>(i), 1e-12) << i;
    EXPECT_EQ(Edges("a"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Edges("t"), (std::vector<double>{2, 4, 8}));
    auto* t = dynamic_cast<OmegaSpectrum*>(store->FindByName("t"));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->FrequencyUnit(), nullptr);
    EXPECT_EQ(t->FrequencyUnit()->quantityCode, kQuantityFrequency);
}

TEST_F(FrequencyScalesFromText, ATableFileTheReaderRefusesFailsTheScale)
{
    const auto file = dir / "bad.tbl";
    mekvora::test::writeFile(file, "1 f [Hz]\n8\nx\n");
    EXPECT_NE(Read("spectralScale t = table(\"" + file.string() + "\");\n"), 0);
    // The reader's positioned message names the file.
    bool named = false;
    for (const std::string& line : Logged())
        named = named || line.find("bad.tbl") != std::string::npos;
    EXPECT_TRUE(named) << Last();
}

}  // namespace
