// Reading generated model texts of 10k, 100k and 1M statements into an empty root, the way a project's
// model file is read: named scalars with units, expressions over the objects read before, a model of
// points, bodies and joints on such scalars, many values the expression reader refuses softly (read as
// classes after), and one long sum. Run with --benchmark_filter=ModelLoading; compare the
// CPU column between sizes. Reported: the time of the read, the time of clearing the store afterwards, the heap the
// model holds once read (per statement) and the process's peak resident size, at the end of the read and
// over the whole run (the clearing included). On a shared machine the wall time follows
// the load: read_cpu_s (the process's CPU time of the read) and stmts_per_cpu_s are the figures to compare between
// sizes and between runs. The peak resident size is the process's own: run one size per process
// (--benchmark_filter=ModelLoadingStatements/100000/) to read the peak of that size alone.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "bench/BenchModels.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Statements of three kinds in turn: a named scalar with a unit, an expression over two scalars read
// before it, and a string; every object has a name of its own.
std::string StatementsText(int statements)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(statements) * 32);
    for (int i = 0; i < statements; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0: text += "scalar a" + n + " = " + n + ".5 [ m ];\n"; break;
        case 1:
            text +=
                "scalar b" + n + " = a" + std::to_string(i - 1) + " * 2 + a" + std::to_string(i / 2 / 3 * 3) + ";\n";
            break;
        default: text += "string s" + n + " = \"text " + n + "\";\n"; break;
        }
    }
    return text;
}

// A model of real objects, five statements a link: a scalar with a unit, an expression over it and a
// scalar read long before, a point on the two, a body, and a spherical joint of the body to the one
// before it (the first to a body of its own) at the point.
std::string MixedText(int statements)
{
    std::string text = "body B = body();\n";
    text.reserve(static_cast<std::size_t>(statements) * 40);
    for (int i = 0; i < statements; ++i) {
        const int link = i / 5;
        const std::string n = std::to_string(link);
        switch (i % 5) {
        case 0: text += "scalar a" + n + " = " + n + ".5 [ m ];\n"; break;
        case 1: text += "scalar b" + n + " = a" + n + " * 2 + a" + std::to_string(link / 2) + ";\n"; break;
        case 2: text += "point p" + n + " = point(a" + n + ", b" + n + ", 0 [m]);\n"; break;
        case 3: text += "body B" + n + " = body();\n"; break;
        default:
            text += "joint J" + n + " = spherical(" + (link == 0 ? std::string("B") : "B" + std::to_string(link - 1)) +
                    ", B" + n + ", p" + n + ");\n";
            break;
        }
    }
    return text;
}

// Lists and sums over them, two statements a pair: each sum starts with a class name, which the
// expression reader refuses softly before the value is read as a class (the reading of many such
// statements from a text in memory stays linear). Each sum has a list of its own: the users of one
// shared list would grow with the model.
std::string SoftRefusalText(int statements)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(statements) * 36);
    for (int i = 0; i < statements / 2; ++i) {
        const std::string n = std::to_string(i);
        text += "list L" + n + " = list( 1, 2, 3 );\nscalar s" + n + " = sumList( L" + n + ", 1, 2 );\n";
    }
    return text;
}

// A few scalars and one sum of many terms over them.
std::string SumText(int terms)
{
    std::string text = "scalar x0 = 1, x1 = 2, x2 = 3;\nscalar total = x0";
    text.reserve(static_cast<std::size_t>(terms) * 6);
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? " + x1" : " + x2";
    text += ";\n";
    return text;
}

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The text is handed to the reader as a file's bytes are (the last iteration takes it over: one copy of
// the text lives while it is read).
void ReadText(benchmark::State& state, std::string text, int statements)
{
    mekvora::bench::PrepareModelFamilies();
    double clearSeconds = 0;
    double heldBytes = 0;
    double readCpuSeconds = 0;
    double readPeakMegabytes = 0;
    benchmark::IterationCount done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        auto source = std::make_unique<saSFile>(++done == state.max_iterations ? std::move(text) : text);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        const double cpuStart = mekvora::bench::ProcessCpuSeconds();

        try {
            dmsTF reader;
            reader.ReadModel(*source, root);
        } catch (const dmsErrorTF& e) {
            state.SkipWithError(("the generated model was refused, code " + std::to_string(e.code) + " at line " +
                                 std::to_string(e.line))
                                    .c_str());
            return;
        }

        readCpuSeconds = mekvora::bench::ProcessCpuSeconds() - cpuStart;
        state.PauseTiming();
        heldBytes = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
        readPeakMegabytes = PeakResidentMegabytes();
        // The text goes with the read, as a file's bytes do.
        source.reset();
        truncateMessages(0);
        const auto start = std::chrono::steady_clock::now();
        store.reset();
        clearSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["statements"] = statements;
    state.counters["clear_s"] = clearSeconds;
    state.counters["read_cpu_s"] = readCpuSeconds;
    state.counters["stmts_per_cpu_s"] = readCpuSeconds > 0 ? statements / readCpuSeconds : 0;
    state.counters["held_B_per_stmt"] = heldBytes / statements;
    state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
    state.counters["read_peak_RSS_MB"] = readPeakMegabytes;
    state.SetItemsProcessed(state.iterations() * statements);
}

void BM_ModelLoadingStatements(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, StatementsText(statements), statements);
}

void BM_ModelLoadingMixed(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, MixedText(statements), statements);
}

void BM_ModelLoadingSoftRefusals(benchmark::State& state)
{
    const int statements = static_cast<int>(state.range(0));
    ReadText(state, SoftRefusalText(statements), statements);
}

void BM_ModelLoadingLongSum(benchmark::State& state)
{
    const int terms = static_cast<int>(state.range(0));
    ReadText(state, SumText(terms), terms);
}

BENCHMARK(BM_ModelLoadingStatements)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ModelLoadingMixed)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ModelLoadingSoftRefusals)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// The value of a sum is evaluated by recursion over its terms (one level per term), so the sum stays
// within what the default stack holds: about 30,000 terms overflow it.
BENCHMARK(BM_ModelLoadingLongSum)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
