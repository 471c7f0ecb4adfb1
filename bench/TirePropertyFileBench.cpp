// Cost of reading ".tir" tire property files: microseconds per read of a 43-coefficient PAC89 file and of
// a full PAC94 file, throughput over 5 MB and 50 MB of comment lines (a read must stay linear in the size
// and make no allocation per comment line), and heap allocations per read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tire/propertyfile/PacejkaParser.h"
#include "tire/propertyfile/TirePropertyFormat.h"
#include "bench/BenchAllocations.h"

namespace {

using namespace Mekvora::Tire;

// Generates tire property files in memory and measures how fast the parsers read them, so no disk
// access enters the times. Small builders assemble the text from common sections, numbered
// coefficients or long runs of comment lines, and each text is finished before the timed loop
// starts. The readFile template runs one parser over that text with a fresh record each time and
// reports allocations and throughput; format detection has a loop of its own.
std::string classicSections(const char* format)
{
    return std::string("[MDI_HEADER]\nFILE_TYPE = 'tir'\nFILE_VERSION = 3.0\nFILE_FORMAT = 'ASCII'\n"
                       "$---------------------------------------------------------------units\n"
                       "[UNITS]\nLENGTH = 'mm'\nFORCE = 'newton'\nANGLE = 'degree'\nMASS = 'kg'\nTIME = 'second'\n"
                       "[MODEL]\nPROPERTY_FILE_FORMAT = '") +
           format +
           "'\nUSE_MODE = 2\nTYRESIDE = 'LEFT'\n"
           "[DIMENSION]\nUNLOADED_RADIUS = 326\nWIDTH = 225\nASPECT_RATIO = 0.55\n"
           "[PARAMETER]\nVERTICAL_STIFFNESS = 200\nVERTICAL_DAMPING = 0.5\nLATERAL_STIFFNESS = 150\n"
           "ROLLING_RESISTANCE = 0.01\n"
           "[DEFLECTION_LOAD_CURVE]\n{pen fz}\n0 0\n1 200\n2 500\n3 900\n"
           "[SHAPE]\n{radial width}\n1.0 0.0\n1.0 0.4\n1.0 0.9\n0.9 1.0\n";
}

// Writes count lines named by the letter and an index from 0. The values are -0.001234567 * (i +
// 1), which to_string rounds to six decimals: the first line for 'a' reads "a0 = -0.001235" and
// the second "a1 = -0.002469". The trailing remark makes the parser handle a comment behind a
// value too.
std::string coefficients(const char* header, char letter, int count)
{
    std::string s = std::string(header) + "\n";
    for (int i = 0; i < count; ++i)
        s += letter + std::to_string(i) + " = " + std::to_string(-1.234567e-3 * (i + 1)) + "   $ coefficient\n";
    return s;
}

std::string pac89File()
{
    // 14 + 11 + 18 = 43 coefficients: a0 to a13, b0 to b10 and c0 to c17.
    return classicSections("PAC89") + coefficients("[LATERAL_COEFFICIENTS]", 'a', 14) +
           coefficients("[LONGITUDINAL_COEFFICIENTS]", 'b', 11) + coefficients("[ALIGNING_COEFFICIENTS]", 'c', 18);
}

std::string pac94File()
{
    // 18 + 14 + 21 = 53 numbered coefficients, besides the four scaling ones.
    return classicSections("PAC94") + "[SCALING_COEFFICIENTS]\nDLAT = 1\nDLON = 1\nBCDLAT = 1\nBCDLON = 1\n" +
           coefficients("[LATERAL_COEFFICIENTS]", 'A', 18) + coefficients("[LONGITUDINAL_COEFFICIENTS]", 'B', 14) +
           coefficients("[ALIGNING_COEFFICIENTS]", 'C', 21);
}

// A PAC89 file whose [MDI_HEADER] and [DIMENSION] sections carry comment lines up to the given size.
std::string commentFile(std::size_t bytes)
{
    const std::string line = "$ a comment line of a tire property file, passed over by the skipper ------\n";
    std::string text = "[MDI_HEADER]\n";
    while (text.size() < bytes / 2)
        text += line;
    text += "[DIMENSION]\nWIDTH = 205\n";
    // Whole lines of 76 bytes are appended, so the text can end up to 75 bytes above the requested
    // size.
    while (text.size() < bytes)
        text += line;
    return text;
}

// The parser is a template argument, so its signature must match exactly and the record type
// follows from it.
template <class Record, bool (*Parse)(std::string_view, Record&, std::string*)>
void readFile(benchmark::State& state, const std::string& text)
{
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Record record;
        // Read after the record is constructed, so only the parser's own allocations are summed,
        // although constructing the record is still timed.
        const std::uint64_t before = ContactBenchHeapAllocations();
        const bool ok = Parse(text, record, nullptr);
        allocations += ContactBenchHeapAllocations() - before;
        if (!ok)
            state.SkipWithError("the file was refused");
        benchmark::DoNotOptimize(record);
    }
    // kAvgIterations divides the sum by the iteration count, which gives allocations for one read.
    state.counters["allocations/read"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_TirePac89Read(benchmark::State& state) { readFile<Pacejka89, PacejkaParser::parse89>(state, pac89File()); }
BENCHMARK(BM_TirePac89Read)->Unit(benchmark::kMicrosecond);

void BM_TirePac94Read(benchmark::State& state) { readFile<Pacejka94, PacejkaParser::parse94>(state, pac94File()); }
BENCHMARK(BM_TirePac94Read)->Unit(benchmark::kMicrosecond);

void BM_TireFormatDetection(benchmark::State& state)
{
    const std::string text = pac89File();
    for (auto _ : state) {
        std::string format;
        benchmark::DoNotOptimize(ParseTirePropertyFormat(text, format));
    }
    // The rate is based on the full text length, however far the detection has to read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TireFormatDetection)->Unit(benchmark::kMicrosecond);

// Argument: the file size in MB.
void BM_TireCommentLines(benchmark::State& state)
{
    // The shift turns MB into bytes: 5 becomes 5,242,880. Converting to size_t first keeps the
    // shift unsigned.
    readFile<Pacejka89, PacejkaParser::parse89>(state, commentFile(static_cast<std::size_t>(state.range(0)) << 20));
}
// With linear reading both sizes show about the same bytes per second, and the larger one takes
// about ten times as long.
BENCHMARK(BM_TireCommentLines)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
