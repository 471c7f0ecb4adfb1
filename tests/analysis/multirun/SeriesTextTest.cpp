// The Monte Carlo and both sensitivity commands read from model text, with their keys, checked and
// run on the hanging mass (z = -m g / k).
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "model/core/EditingServices.h"
#include "model/lists/dmsEnumList.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

class SeriesText : public SeriesTest {};

// PCG32 (XSH-RR) as the series seeds its first random value, and the 53-bit unit value of two outputs.
double SecondUnitOfTheFirstStream()
{
    const std::uint64_t m = 0x5851f42d4c957f2dULL;
    const std::uint64_t inc = 0x14057b7ef767814fULL;
    std::uint64_t state = (10011999ULL + inc) * m + inc;
    auto next = [&] {
        const std::uint64_t old = state;
        state = old * m + inc;
        const auto x = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto r = static_cast<std::uint32_t>(old >> 59U);
        return (x >> r) | (x << ((-r) & 31U));
    };
    double unit = 0;
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t first = next();
        const std::uint64_t second = next();
        unit = std::ldexp(static_cast<double>((second << 21U) | (first >> 11U)), -53);
    }
    return unit;
}

TEST_F(SeriesText, MonteCarloWithItsKeys)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
                     "scalar runs = 3;\nscalar two = 2;\nstring name = \"series.mcr\";\n"
                     "command MC1 = MonteCarlo(runs, list(rk), list(z), name, comStaticEquilibrium, "
                     "calculations = list(two), seed = fixedSeed:);\n"
                     "command MC2 = MonteCarlo(runs, list(rk), list(z), name, comStaticEquilibrium, "
                     "seed = randSeed:);\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC1"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    EXPECT_FALSE(mc->randomSeed);
    ASSERT_EQ(mc->fileName.value_or(""), "series.mcr");
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->inputRows.size(), 1u);
    const double k = 500 + SecondUnitOfTheFirstStream() * 1000;
    EXPECT_DOUBLE_EQ(mc->inputRows[0][0], k);
    ASSERT_EQ(mc->outputRows.size(), 1u);
    ASSERT_EQ(mc->outputRows[0].size(), 1u);
    EXPECT_NEAR(mc->outputRows[0][0], -kG / k, 1e-9);
    const std::string file = Written("series.mcr");
    EXPECT_EQ(CountOf(file, "\r\n"), 2) << file;
    EXPECT_EQ(file.rfind("1;okay;", std::string::npos), file.find("\r\n") + 2) << file;

    auto* random = dynamic_cast<dmsComMonteCarlo*>(Find("MC2"));
    ASSERT_NE(random, nullptr);
    ASSERT_TRUE(random->Verify()) << Last();
    EXPECT_TRUE(random->randomSeed);
}

TEST_F(SeriesText, SensitivityCommandsRunFromText)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar n = 2;\n"
                     "command S1 = sensitivity(list(k), list(kLo), list(kHi), list(z), n, comStaticEquilibrium);\n"
                     "command H1 = sensitivityHC(list(k), list(kLo), list(kHi), list(n), list(z), "
                     "comStaticEquilibrium);\n"));
    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 4);
    ASSERT_EQ(s->muStar.size(), 1u);
    EXPECT_GT(s->muStar[0][0], 0);

    auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H1"));
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->Verify()) << Last();
    ASSERT_TRUE(h->Execute()) << Last();
    ASSERT_EQ(h->results.size(), 1u);
    ASSERT_TRUE(h->results[0].has_value());
    EXPECT_NEAR((*h->results[0])[0], kG / 500 - kG / 1500, 1e-9);
}

// Numbers typed in place of the first values, increments, point counts and bounds (as the commands'
// dialogs write them, or as lists in the model text hold them) depend on nothing: the series take them.
TEST_F(SeriesText, NumbersWrittenInPlaceAreTakenAsIndependent)
{
    ASSERT_TRUE(Load("command Sw = parametricSweep(list(k), list(500 [N/m]), list(1000 [N/m]), list(3), list(z), "
                     "comStaticEquilibrium);\n"
                     "command S1 = sensitivity(list(k), list(500 [N/m]), list(1500 [N/m]), list(z), 2, "
                     "comStaticEquilibrium);\n"
                     "command H1 = sensitivityHC(list(k), list(500 [N/m]), list(1500 [N/m]), list(2), list(z), "
                     "comStaticEquilibrium);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 3u);
    const double k[] = {500, 1000, 1500};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(sweep->grid[i].size(), 1u);
        EXPECT_DOUBLE_EQ(sweep->grid[i][0], k[i]);
        EXPECT_NEAR(sweep->finalOutputs[i][0], -kG / k[i], 1e-9) << i;
    }

    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();

    auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H1"));
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->Verify()) << Last();
    ASSERT_TRUE(h->Execute()) << Last();
    ASSERT_EQ(h->results.size(), 1u);
    ASSERT_TRUE(h->results[0].has_value());
    EXPECT_NEAR((*h->results[0])[0], kG / 500 - kG / 1500, 1e-9);
}

// The series commands with numbers written in place in units other than SI, run, written back and read
// again: the model text keeps the varied scalars' entered texts and the numbers' units, and the commands
// read from it give the same results.
TEST_F(SeriesText, CommandsWithNumbersInOtherUnitsAreWrittenBackAndRunTheSame)
{
    const std::string commands =
        "scalar kLo = 0.5 [kN/m];\nscalar kHi = 1.5 [kN/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
        "scalar runs = 3;\nstring name = \"series.mcr\";\n"
        "command MC1 = MonteCarlo(runs, list(rk), list(z), name, comStaticEquilibrium, seed = fixedSeed:);\n"
        "command Sw = parametricSweep(list(k, mass), list(0.5 [kN/m], 1000 [g]), list(1 [kN/m], 2000 [g]), "
        "list(3, 2), list(z), comStaticEquilibrium);\n"
        "command S1 = sensitivity(list(mass), list(1000 [g]), list(3000 [g]), list(z), 2, comStaticEquilibrium);\n"
        "command H1 = sensitivityHC(list(k), list(0.5 [kN/m]), list(1.5 [kN/m]), list(3), list(z), "
        "comStaticEquilibrium);\n";
    ASSERT_TRUE(Load(commands));
    struct Results {
        std::vector<std::vector<double>> mc, sweep;
        std::vector<std::vector<double>> mu;
        std::vector<double> spread;
    };
    auto run = [&](Results& r) {
        auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC1"));
        auto* sw = dynamic_cast<dmsComParametricSweep*>(Find("Sw"));
        auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
        auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H1"));
        ASSERT_TRUE(mc && sw && s && h);
        for (dmsCommand* c : std::initializer_list<dmsCommand*>{mc, sw, s, h}) {
            ASSERT_TRUE(c->Verify()) << Last();
            ASSERT_TRUE(c->Execute()) << Last();
        }
        r.mc = mc->outputRows;
        r.sweep = sw->finalOutputs;
        r.mu = s->muStar;
        ASSERT_EQ(h->results.size(), 1u);
        ASSERT_TRUE(h->results[0].has_value());
        r.spread = *h->results[0];
    };
    Results first;
    run(first);
    ASSERT_EQ(first.sweep.size(), 6u);
    EXPECT_NEAR(first.sweep[0][0], -kG / 500, 1e-9);
    EXPECT_NEAR(first.sweep[5][0], -3 * kG / 1500, 1e-9);
    EXPECT_NEAR(first.spread[0], kG / 500 - kG / 1500, 1e-9);

    modeltext::InstallModelTextWriter();
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    const std::string utf8 = toUtf8(text);
    EXPECT_NE(utf8.find("scalar k = 1000 [N/m];"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("scalar mass = 1 [kg];"), std::string::npos) << utf8;
    Fresh();
    ASSERT_EQ(Read(text), 0) << Last() << "\n" << utf8;
    Results again;
    run(again);
    EXPECT_EQ(again.mc, first.mc);
    EXPECT_EQ(again.sweep, first.sweep);
    EXPECT_EQ(again.mu, first.mu);
    EXPECT_EQ(again.spread, first.spread);
}

// A refused number written in place (as the commands' dialogs write typed values) has no name: the
// message shows it as it was written.
TEST_F(SeriesText, ARefusedNumberWrittenInPlaceIsShownAsWritten)
{
    const struct {
        const char* command;
        int code;
        const char* shown;
    } cases[] = {
        {"MonteCarlo(2.5, list(rk), list(z), \"\", comStaticEquilibrium)", 110, "2.5"},
        {"MonteCarlo(0.5, list(rk), list(z), \"\", comStaticEquilibrium)", 38, "0.5"},
        {"MonteCarlo(3, list(rk), list(z), \"\", comStaticEquilibrium, calculations = list(1.5))", 110, "1.5"},
        {"sensitivity(list(k), list(500 [N/m]), list(900 [N/m]), list(z), 0.5, comStaticEquilibrium)", 115, "0.5"},
        {"sensitivityHC(list(k), list(500 [N/m]), list(900 [N/m]), list(1), list(z), comStaticEquilibrium)", 115, "1"},
        {"parametricSweep(list(k), list(400 [N/m]), list(2 [kg]), list(3), list(z), comStaticEquilibrium)", 27,
         "2 [kg]"},
        {"parametricSweep(list(k), list(4 [m]), list(100 [N/m]), list(3), list(z), comStaticEquilibrium)", 130,
         "4 [m]"},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(Load("com_mcarlo rk = uniform(k, 500 [N/m], 900 [N/m]);\n"));
        EXPECT_NE(Read(std::string("command C = ") + c.command + ";\n"), 0) << c.command;
        const LogMessage* refusal = nullptr;
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == 37 && entry.code == c.code)
                refusal = &entry;
        ASSERT_NE(refusal, nullptr) << c.command;
        ASSERT_EQ(refusal->args.size(), 2u) << c.command;
        EXPECT_EQ(refusal->args[0], "C");
        EXPECT_EQ(refusal->args[1], c.shown) << c.command;
    }
}

// A scalar listed twice among the varied ones would run at its last value only while the table showed
// both: the sweep and both sensitivity commands refuse it, as the Monte Carlo command does.
TEST_F(SeriesText, AScalarVariedTwiceIsRefused)
{
    const char* const commands[] = {
        "parametricSweep(list(k, mass, k), list(400 [N/m], 1 [kg], 800 [N/m]), list(400 [N/m], 1 [kg], 400 [N/m]), "
        "list(2, 2, 2), list(z), comStaticEquilibrium)",
        "sensitivity(list(k, k), list(400 [N/m], 800 [N/m]), list(900 [N/m], 900 [N/m]), list(z), 2, "
        "comStaticEquilibrium)",
        "sensitivityHC(list(k, k), list(400 [N/m], 800 [N/m]), list(900 [N/m], 900 [N/m]), list(2, 2), list(z), "
        "comStaticEquilibrium)",
    };
    for (const char* command : commands) {
        Fresh();
        ASSERT_TRUE(Load(""));
        const std::size_t mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(std::string("command C = ") + command + ";\n"), 0) << command;
        bool refused = false;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            refused = refused || (entries[i].group == 37 && entries[i].code == 155 && entries[i].args.size() == 2 &&
                                  entries[i].args[1] == "k");
        EXPECT_TRUE(refused) << command << "\n" << Last();
    }
}

// The last message of the group and code logged since the given count of entries; null when none.
const LogMessage* LoggedSince(std::size_t before, int group, int code)
{
    const auto& entries = MessageLog::instance().entries();
    const LogMessage* found = nullptr;
    for (std::size_t i = before; i < entries.size(); ++i)
        if (entries[i].group == group && entries[i].code == code)
            found = &entries[i];
    return found;
}

class SeriesCells : public SeriesText {
protected:
    // A list as the command dialogs build it from typed cells: each text read as a scalar in the root model,
    // the items themselves the elements (which the list names by their places, "[1]", "[2]", ...).
    dmsEnumList* CellList(std::initializer_list<const char*> texts)
    {
        auto* list = Add(new dmsEnumList(1021));
        list->SetDirectElements();
        auto* items = Add(new dmsList(5, 1021));
        list->SetParam(0, items);
        int i = 0;
        for (const char* text : texts) {
            int line = 0, column = 0;
            dmsPassport* object = ParseInModel(1021, -1, text, line, column, nullptr, -1);
            EXPECT_NE(object, nullptr) << text;
            if (object && !(object->IsListed() && !object->IsUnnamed())) {
                store->objectList.Append(object);
                root->AddChild(object, false, false);
            }
            items->SetElement(i++, object);
        }
        EXPECT_TRUE(list->Update()) << Last();
        return list;
    }
};

// A number or an expression typed into a cell of a sweep's table has no name of the user's (the dialog's list
// names it "[1]" by its place): the refusal shows it as it was typed.
TEST_F(SeriesCells, ARefusedCellOfTheSweepIsShownAsTyped)
{
    const struct {
        int slot;
        const char* typed;
        int code;
    } cases[] = {
        {2, "2 [kg]", 27},
        {1, "4 [m]", 130},
        {1, "mass * 3", 40},
        {2, "2 [kg] * 3", 40},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(Load("command C = parametricSweep(list(k), list(400 [N/m]), list(100 [N/m]), list(3), list(z), "
                         "comStaticEquilibrium);\n"));
        auto* command = dynamic_cast<dmsComParametricSweep*>(Find("C"));
        ASSERT_NE(command, nullptr);
        command->SetParam(c.slot, CellList({c.typed}));
        const std::size_t before = MessageLog::instance().entries().size();
        EXPECT_FALSE(command->Verify()) << c.typed;
        const LogMessage* refusal = LoggedSince(before, 37, c.code);
        ASSERT_NE(refusal, nullptr) << c.typed << ": " << Last();
        ASSERT_EQ(refusal->args.size(), 2u);
        EXPECT_EQ(refusal->args[0], "C");
        EXPECT_EQ(refusal->args[1], c.typed);
    }
}

// The checks of the optimisation elements name an expression or a number written in their parameters as it is
// written, not as the unnamed object's "[*]".
TEST_F(SeriesText, ARefusedParameterOfAnOptimisationElementIsShownAsWritten)
{
    const struct {
        const char* text;
        int code;
        std::vector<std::string> shown;
    } cases[] = {
        {"variable dv = designVariable(k, k0 * 2, 1);\n", 116, {"k0 * 2"}},
        {"variable dv = designVariable(k, k0, 1, lowerBound = k0 / 2);\n", 116, {"k0 / 2"}},
        {"constraint c = constraint(z, lowerBound = 2 [kg]);\n", 124, {"z", "2 [kg]"}},
        {"constraint c = constraint(z, upperBound = z0 * 2);\n", 116, {"z0 * 2"}},
    };
    for (const auto& c : cases) {
        Fresh();
        const std::size_t before = MessageLog::instance().entries().size();
        EXPECT_NE(Read(std::string(kHangingMass) + "scalar k0 = 400 [N/m];\nscalar z0 = 1 [m];\n" + c.text), 0)
            << c.text;
        const LogMessage* refusal = LoggedSince(before, 37, c.code);
        ASSERT_NE(refusal, nullptr) << c.text << ": " << Last();
        EXPECT_EQ(refusal->args, c.shown) << c.text;
    }
}
}  // namespace
