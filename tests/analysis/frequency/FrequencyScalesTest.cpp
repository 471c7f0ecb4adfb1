// Frequency scales read from model text: the "linear", "array" and "table" kinds made by the reader,
// the table file read by the table text reader, and a table file the reader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/frequency/OmegaSpectrum.h"
#include "model/writer/ModelTextWriter.h"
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
    // The reader's positioned message names the file, once.
    int named = 0;
    for (const std::string& line : Logged())
        named += line.find("bad.tbl") != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1) << Last();
}

// A table file that is not there: the reader's message names it, and no message of a reading error without a file
// and position follows.
TEST_F(FrequencyScalesFromText, AMissingTableFileIsNamedOnce)
{
    const auto file = dir / "none.tbl";
    EXPECT_NE(Read("spectralScale t = table(\"" + file.string() + "\");\n"), 0);
    int named = 0;
    for (const std::string& line : Logged()) {
        named += line.find("none.tbl") != std::string::npos ? 1 : 0;
        EXPECT_EQ(line.find("(строка - 0, колонка - 0)"), std::string::npos) << line;
    }
    EXPECT_EQ(named, 1) << Last();
}

// Every kind of scale, with its unit text and its keys, is written back as it was read: read again, it gives the
// same edges.
TEST_F(FrequencyScalesFromText, ScalesWrittenBackGiveTheSameEdges)
{
    const auto file = dir / "edges.tbl";
    mekvora::test::writeFile(file, "1 f [Hz]\n8\n2\n4\n");
    const std::string text = "spectralScale l = linear(simpleMean:, 10, spectrUpperBound = 20, bandsN = 3, "
                             "frequencyUnit = \"[ rad/s ]\");\n"
                             "spectralScale s = linear(bounds:, 0, spectrUpperBound = 10, frequencyStep = 3);\n"
                             "spectralScale g = logarithmic(bounds:, 1, spectrUpperBoundRel = 8, octaveParameter = 1, "
                             "frequencyUnit = \"[ kHz ]\");\n"
                             "spectralScale a = array(list(3, 1, 2), frequencyUnit = \"[ 1/min ]\");\n"
                             "spectralScale t = table(\"" +
                             file.string() + "\");\n";
    ASSERT_EQ(Read(text), 0) << Last();
    std::vector<std::vector<double>> first;
    for (const char* name : {"l", "s", "g", "a", "t"})
        first.push_back(Edges(name));
    std::string written;
    ASSERT_TRUE(modeltext::WriteModelText(written, *root, false)) << Last();
    TearDown();
    SetUp();
    ASSERT_EQ(Read(written), 0) << Last() << "\n" << written;
    int i = 0;
    for (const char* name : {"l", "s", "g", "a", "t"}) {
        const std::vector<double> again = Edges(name);
        ASSERT_EQ(again.size(), first[i].size()) << name << "\n" << written;
        for (std::size_t k = 0; k < again.size(); ++k)
            EXPECT_NEAR(again[k], first[i][k], 1e-12 * std::abs(first[i][k])) << name << " " << k << "\n" << written;
        ++i;
    }
}

// Bounds that coincide leave bands of no width (edges all alike, or an octave over no range): the scale is refused
// with the message of equal values instead of giving such bands (whose densities divide by their width) or
// failing without a word. One band of a given width about a single centre is a scale.
TEST_F(FrequencyScalesFromText, CoincidingBoundsAreRefusedWithTheMessageOfEqualValues)
{
    const char* const refused[] = {
        "spectralScale s = linear(bounds:, 1, spectrUpperBound = 1, bandsN = 4);\n",
        "spectralScale s = linear(simpleMean:, 5, spectrUpperBound = 5, bandsN = 3);\n",
        "spectralScale s = linear(bounds:, 2, spectrUpperBound = 2, frequencyStep = 1);\n",
        "spectralScale s = linear(bounds:, 2, spectrUpperBoundRel = 1, bandsN = 2);\n",
        "spectralScale s = logarithmic(bounds:, 1, spectrUpperBound = 1, bandsN = 3);\n",
        "spectralScale s = logarithmic(simpleMean:, 4, spectrUpperBound = 4, bandsN = 3);\n",
    };
    for (const char* text : refused) {
        SetUp();
        EXPECT_NE(Read(text), 0) << text;
        bool said = false;
        for (const std::string& line : Logged())
            said = said || line.find("E: В описании спектра < s > заданы одинаковые значения") != std::string::npos;
        EXPECT_TRUE(said) << text << Last();
        TearDown();
    }
    SetUp();
    ASSERT_EQ(Read("spectralScale s = linear(simpleMean:, 5, spectrUpperBound = 5, frequencyStep = 1);\n"), 0)
        << Last();
    EXPECT_EQ(Edges("s"), (std::vector<double>{4.5, 5.5}));
}

}  // namespace
