// The boundary-problem, Hooke-Jeeves and complex optimisation commands read from model text with their
// keys, checked, run, and written back as they were read.
#include <string>

#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

// Model text that the tests append to kSpringModel. Its commands all seek the stiffness at which
// the slider hangs at z = -0.01 m, so k = m g / 0.01 = 980.665 N/m. The boundary problem gets
// there by matching z to zt, the two optimisations by minimising dev = |z + 0.01|. The start k0 =
// 800 gives z of about -0.0123 m, and the bounds 500 and 2000 enclose the answer. The tests load
// this text, check or run the commands, then write the model out and read it back.
const char* const kCommands =
    "scalar k0 = 800 [N/m];\nscalar sc = 1;\nscalar klo = 500 [N/m];\nscalar khi = 2000 [N/m];\n"
    "variable dk = designVariable(k, k0, sc, lowerBound = klo, upperBound = khi);\n"
    "list dvs = list(dk);\nlist outs = list(z);\nscalar zt = -0.01 [m];\nlist goals = list(zt);\n"
    "scalar tz = 1e-7 [m];\nlist tols = list(tz);\nscalar rel = 1e-6;\nscalar iters = 50;\nscalar nr = 3;\n"
    "scalar zmax = 0 [m];\nconstraint up = constraint(z, upperBound = zmax);\nlist cons = list(up);\n"
    "sensor dev = abs(z + 0.01 [m]);\nscalar w = 1;\nlist weights = list(w);\nlist devs = list(dev);\n"
    "scalar calcs = 300;\n"
    "command Bp = boundaryProblem(dvs, outs, goals, tols, rel, iters, comStaticEquilibrium, nRandPoints = nr, "
    "constraint = cons);\n"
    "command Hj = optimizeHookeJeeves(dvs, dev, minimum:, rel, iters, comStaticEquilibrium);\n"
    "command Opt = optimizeComplex(NelderMead:, dvs, devs, weights, list(minimum:), rel, iters, "
    "comStaticEquilibrium, maxNumCalcs = calcs, constraint = cons);\n";

using VectorCommandText = VectorCommandTest;

// Covers the path from text to run: the keys must arrive in the fields of the command classes, and
// the boundary problem must then reach the known stiffness.
TEST_F(VectorCommandText, CommandsReadWithTheirKeysAndRun)
{
    ASSERT_TRUE(Load(kCommands));
    // The cast gives null both for a name that was not found and for an object of another class,
    // so the assertion on all three has to come before the first dereference.
    auto* bp = dynamic_cast<dmsComBoundaryProblem*>(store->FindByName("Bp"));
    auto* hj = dynamic_cast<dmsComOptimizeHookeJeeves*>(store->FindByName("Hj"));
    auto* opt = dynamic_cast<dmsComOptimizeComplex*>(store->FindByName("Opt"));
    ASSERT_TRUE(bp && hj && opt);
    ASSERT_TRUE(bp->Verify()) << Last();
    // The optional key nRandPoints = nr must both switch random starts on and carry the value of
    // the scalar nr, 3.
    EXPECT_TRUE(bp->randomStarts);
    EXPECT_EQ(bp->randomStartCount, 3u);
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_EQ(hj->iterationLimit, 50u);
    ASSERT_TRUE(opt->Verify()) << Last();
    // NelderMead: is a key, not an object name; it is expected to arrive as kind 10.
    EXPECT_EQ(opt->optimizerKind, 10);
    EXPECT_EQ(opt->evaluationLimit, 300u);

    ASSERT_TRUE(bp->Execute()) << Last();
    // The last stored point holds the result, and its only coordinate is k. The allowed error is
    // 0.1 percent, about 0.98 N/m around 980.665.
    EXPECT_NEAR(bp->points.back()[0], kGravity / 0.01, 1e-3 * kGravity / 0.01);
    EXPECT_TRUE(bp->constraints.size() == 1);
    opt->CollectInputs();
    // cons holds one constraint with only an upper bound, which has to count as one inequality and
    // no equality. Only the inputs are collected here; this optimisation is not run.
    EXPECT_EQ(opt->inequalityCount, 1u);
    EXPECT_EQ(opt->equalityCount, 0u);
}

// Round trip: load, write, clear the model, read the written text and verify the commands again.
TEST_F(VectorCommandText, WrittenTextReadsAgain)
{
    ASSERT_TRUE(Load(kCommands));
    modeltext::InstallModelTextWriter();
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    // Converted copy for searching and for failure messages; the unconverted text is what gets
    // read back.
    const std::string utf8 = toUtf8(text);
    for (const char* statement :
         {"boundaryProblem(dvs, outs, goals, tols, rel, iters, comStaticEquilibrium, nRandPoints = nr, "
          "constraint = cons)",
          "optimizeHookeJeeves(dvs, dev, minimum:, rel, iters, comStaticEquilibrium)", "maxNumCalcs = calcs"}) {
        // The fragments hold named parameters and the minimum: key, so an argument written by
        // position or a dropped key shows up here even if the text could still be read.
        EXPECT_NE(utf8.find(statement), std::string::npos) << statement << "\n" << utf8;
    }
    // Drops the first model, so that the objects found below can come only from the written text.
    Fresh();
    // Read is called directly because the written text already contains the spring model; Load
    // would put kSpringModel in front of it a second time.
    ASSERT_EQ(Read(text), 0) << Last() << "\n" << utf8;
    for (const char* name : {"Bp", "Hj", "Opt"}) {
        auto* command = dynamic_cast<dmsCommand*>(store->FindByName(name));
        ASSERT_NE(command, nullptr) << name;
        EXPECT_TRUE(command->Verify()) << name << " " << Last();
    }
}

// With setOptimalValues on, the optimum each command keeps is the value the model text is written with, so
// that the project saved after the run reopens at the optimum.
TEST_F(VectorCommandText, AKeptOptimumIsWrittenWithTheModel)
{
    modeltext::InstallModelTextWriter();
    for (const char* name : {"Bp", "Hj"}) {
        // Each command starts from a new model with k = 1000, so the optimum kept by Bp cannot
        // serve as the result of Hj.
        Fresh();
        ASSERT_TRUE(Load(kCommands));
        auto* command = dynamic_cast<dmsCommand*>(store->FindByName(name));
        ASSERT_NE(command, nullptr) << name;
        ASSERT_TRUE(command->Verify()) << name << " " << Last();
        // Has to follow Fresh, whose SetUp and TearDown both put this flag back to false.
        calcSettings().setOptimalValues = true;
        ASSERT_TRUE(command->Execute()) << name << " " << Last();
        const double kept = ScalarValue("k");
        // The tolerance is about 1.96 N/m, while the k = 1000 of the model text is about 19.3 away
        // from the optimum, so a scalar left unchanged by the run fails here.
        EXPECT_NEAR(kept, kGravity / 0.01, 2e-3 * kGravity / 0.01) << name;
        std::string text;
        ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
        Fresh();
        ASSERT_EQ(Read(text), 0) << Last();
        // A relative 1e-9 is about 1e-6 N/m, so the writer must keep nearly all digits of the
        // optimum; rounding to three decimals could already be off by 5e-4.
        EXPECT_NEAR(ScalarValue("k"), kept, 1e-9 * kept) << name << "\n" << ScalarText("k");
    }
}

// A tolerance above zero but not above 1e-8 is told it is below the smallest accepted value, not that it
// must be positive; zero still is. A named scalar is shown with its value.
// An iteration or evaluation limit beyond the range of 64-bit counts (1e20) is a whole number: it is taken, not
// refused as a fraction.
TEST_F(VectorCommandText, AHugeIterationLimitIsAWholeNumber)
{
    // Shared by all four commands: dk serves the optimisations and the boundary problem, ik and iz
    // the identification. 1e20 lies above 2^64, about 1.8e19, yet is a whole number as a double.
    const char* const designs = "scalar k0 = 800 [N/m];\nscalar sc = 1000;\nvariable dk = designVariable(k, k0, sc);\n"
                                "ident_variable ik = identificationVariable(k, k0, sc);\n"
                                "sensor dev = abs(z + 0.01 [m]);\nscalar zt = -0.01 [m];\nscalar tz = 1e-7 [m];\n"
                                "ident_val iz = identificationValue(zt, z, 1 [mm]);\nscalar huge = 1e20;\n";
    for (const char* command :
         {"optimizeHookeJeeves(list(dk), dev, minimum:, 1e-6, huge, comStaticEquilibrium)",
          "optimizeComplex(NelderMead:, list(dk), list(dev), list(1), list(minimum:), 1e-6, huge, "
          "comStaticEquilibrium)",
          "boundaryProblem(list(dk), list(z), list(zt), list(tz), 1e-6, huge, comStaticEquilibrium)",
          "identification(NelderMead:, list(ik), list(), list(iz), 1e-6, huge, comStaticEquilibrium, "
          "maxNumCalcs = huge)"}) {
        Fresh();
        // The limit has to pass twice, once while the text is read and once in Verify below.
        // Nothing is executed, so the huge limit never drives a run.
        ASSERT_EQ(Read(std::string(kSpringModel) + designs + "command C = " + command + ";\n"), 0) << command << "\n"
                                                                                                   << Last();
        auto* c = dynamic_cast<dmsCommand*>(store->FindByName("C"));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->Verify()) << command << "\n" << Last();
    }
}

// A tolerance of exactly 1e-8 is refused too (it must exceed the bound): it is told so, not that 1e-08 is below 1e-08.
TEST_F(VectorCommandText, AToleranceOnTheBoundIsToldItMustExceedIt)
{
    const char* const designs = "scalar k0 = 800 [N/m];\nscalar sc = 1;\nvariable dk = designVariable(k, k0, sc);\n"
                                "sensor dev = abs(z + 0.01 [m]);\nscalar zt = -0.01 [m];\nscalar tz = 1e-7 [m];\n";
    // One case gives the tolerance as a literal, the other through the scalar tol. The literal is
    // quoted as typed, 1e-8, while values printed from numbers appear as 1e-08.
    const struct {
        const char* command;
        const char* expected;
    } cases[] = {
        {"boundaryProblem(list(dk), list(z), list(zt), list(tz), 1e-8, 10, comStaticEquilibrium)",
         "E: В команде < C > значение < 1e-8 > должно быть больше 1e-08"},
        {"optimizeHookeJeeves(list(dk), dev, minimum:, tol, 10, comStaticEquilibrium)",
         "E: В команде < C > значение скаляра < tol > = 1e-08 должно быть больше 1e-08"},
    };
    for (const auto& c : cases) {
        Fresh();
        // Taken after Fresh and used as an index into entries(), so that only messages logged by
        // the Read below are searched.
        const std::size_t mark = MessageLog::instance().messageCount();
        // The refusal is expected from reading itself, without a call of Verify.
        EXPECT_NE(Read(std::string(kSpringModel) + designs + "scalar tol = 1e-8;\ncommand C = " + c.command + ";\n"), 0)
            << c.command;
        bool told = false;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            told = told || toUtf8(entries[i].text) == c.expected;
        EXPECT_TRUE(told) << c.command << "\n" << Last();
    }
}

// Every command is read twice, with a tolerance between zero and 1e-8 and with zero, because the
// two must be refused with different messages.
TEST_F(VectorCommandText, ATinyToleranceIsToldItIsTooSmall)
{
    const char* const designs = "scalar k0 = 800 [N/m];\nscalar sc = 1;\nvariable dk = designVariable(k, k0, sc);\n"
                                "ident_variable ik = identificationVariable(k, k0, sc);\n"
                                "sensor dev = abs(z + 0.01 [m]);\nscalar zt = -0.01 [m];\nscalar tz = 1e-7 [m];\n"
                                "ident_val iz = identificationValue(zt, z, 1 [mm]);\n";
    // The @ marks where the tolerance is put in. The last case has none: it names the scalar tol,
    // whose value is chosen in the loop.
    const struct {
        const char* command;
        const char* tolerance;
    } cases[] = {
        {"optimizeHookeJeeves(list(dk), dev, minimum:, @, 10, comStaticEquilibrium)", "1e-9"},
        {"optimizeComplex(NelderMead:, list(dk), list(dev), list(1), list(minimum:), @, 10, comStaticEquilibrium)",
         "5e-9"},
        {"boundaryProblem(list(dk), list(z), list(zt), list(tz), @, 10, comStaticEquilibrium)", "1e-10"},
        {"identification(NelderMead:, list(ik), list(), list(iz), @, 10, comStaticEquilibrium)", "1e-9"},
        {"optimizeHookeJeeves(list(dk), dev, minimum:, tol, 10, comStaticEquilibrium)", "tol"},
    };
    for (const auto& c : cases) {
        for (const std::string& tolerance : {std::string(c.tolerance), std::string("0")}) {
            Fresh();
            const bool named = tolerance == "tol";
            // For "tol" the scalar is 5e-9. For "0" it is declared as 0, which is how zero reaches
            // the case without an @. Other literals need no scalar.
            const std::string scalar = named ? "scalar tol = 5e-9;\n" : (tolerance == "0" ? "scalar tol = 0;\n" : "");
            std::string command = c.command;
            if (command.find('@') != std::string::npos)
                command.replace(command.find('@'), 1, tolerance);
            const std::size_t mark = MessageLog::instance().messageCount();
            EXPECT_NE(Read(std::string(kSpringModel) + designs + scalar + "command C = " + command + ";\n"), 0)
                << command;
            const bool tiny = tolerance != "0";
            // A named scalar is reported by name and value, 5e-09, a literal exactly as typed, for
            // example 5e-9. For zero this text is built but not compared.
            const std::string expected = named ? "E: В команде < C > значение скаляра < tol > = 5e-09 меньше "
                                                 "наименьшего допустимого значения 1e-08"
                                               : "E: В команде < C > значение < " + tolerance +
                                                     " > меньше наименьшего допустимого значения 1e-08";
            bool told = false;
            const auto& entries = MessageLog::instance().entries();
            for (std::size_t i = mark; i < entries.size(); ++i) {
                const LogMessage& entry = entries[i];
                if (tiny && toUtf8(entry.text) == expected)
                    told = true;
                // (37,115) is the answer to zero only. Its second argument is the literal 0 or the
                // name tol; for a tiny tolerance its mere appearance fails the test.
                if (entry.group == 37 && entry.code == 115) {
                    EXPECT_FALSE(tiny) << command;
                    told = !tiny && entry.args.size() == 2 && (entry.args[1] == "0" || entry.args[1] == "tol");
                }
            }
            EXPECT_TRUE(told) << command << "\n" << Last();
        }
    }
}

// Two design variables (or identified parameters) of one scalar: the runs would take its last value only
// while the table showed both coordinates; the boundary problem, both optimisations and the identification
// refuse them with (37,155).
TEST_F(VectorCommandText, TwoDesignVariablesOfOneScalarAreRefused)
{
    // d1 and d2 start at 900 and 700 but both vary k; i1 and i2 do the same for the
    // identification.
    const char* const designs = "sensor dev = abs(z + 0.01 [m]);\nscalar zt = -0.01 [m];\nscalar tz = 1e-7 [m];\n"
                                "variable d1 = designVariable(k, 900 [N/m], 1);\n"
                                "variable d2 = designVariable(k, 700 [N/m], 1);\n"
                                "ident_variable i1 = identificationVariable(k, 900 [N/m], 1);\n"
                                "ident_variable i2 = identificationVariable(k, 700 [N/m], 1);\n"
                                "ident_val iz = identificationValue(zt, z, 1 [mm]);\n";
    // The boundary problem repeats z, zt and tz so that its lists are as long as the list of two
    // design variables.
    const char* const commands[] = {
        "optimizeHookeJeeves(list(d1, d2), dev, minimum:, 1e-6, 10, comStaticEquilibrium)",
        "optimizeComplex(NelderMead:, list(d1, d2), list(dev), list(1), list(minimum:), 1e-6, 10, "
        "comStaticEquilibrium)",
        "boundaryProblem(list(d1, d2), list(z, z), list(zt, zt), list(tz, tz), 1e-6, 10, comStaticEquilibrium)",
        "identification(NelderMead:, list(i1, i2), list(), list(iz), 1e-6, 10, comStaticEquilibrium)",
    };
    for (const char* command : commands) {
        Fresh();
        const std::size_t mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(std::string(kSpringModel) + designs + "command C = " + command + ";\n"), 0) << command;
        bool refused = false;
        const auto& entries = MessageLog::instance().entries();
        // The code alone is not enough: the message must also name the command C and the shared
        // scalar k.
        for (std::size_t i = mark; i < entries.size(); ++i)
            refused = refused || (entries[i].group == 37 && entries[i].code == 155 && entries[i].args.size() == 2 &&
                                  entries[i].args[0] == "C" && entries[i].args[1] == "k");
        EXPECT_TRUE(refused) << command << "\n" << Last();
    }
}

}  // namespace
