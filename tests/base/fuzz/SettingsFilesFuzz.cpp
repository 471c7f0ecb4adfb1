// Fuzz entry point of the three settings files: any bytes are read as CalcSettings.json, PathSettings.json
// and VisualSettings.json. Whatever was read is written, read back and written again: the two written files
// must be the same bytes and valid JSON objects, so a value that cannot round-trip (a non-finite real, say)
// is a finding, not only a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/json/parse.hpp>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "tests/support/FuzzScratch.h"

namespace {

void requireValidJsonObject(const std::filesystem::path& file)
{
    std::error_code ec;
    const boost::json::value root = boost::json::parse(mekvora::test::fuzzReadFile(file), ec);
    if (ec || !root.is_object())
        std::abort();
}

// Reads the input with load, then writes, reads and writes again with save; aborts when the two writings differ.
template <class Record, class Load, class Save>
void roundTrip(const std::filesystem::path& input, Load load, Save save)
{
    const auto folder = mekvora::test::fuzzScratchFolder();
    Record first;
    load(input, first);
    if (!save(folder / "first.json", first))
        return;
    requireValidJsonObject(folder / "first.json");
    Record second;
    load(folder / "first.json", second);
    if (!save(folder / "second.json", second))
        return;
    if (mekvora::test::fuzzReadFile(folder / "first.json") != mekvora::test::fuzzReadFile(folder / "second.json"))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = mekvora::test::fuzzScratchFolder() / "input.json";
    mekvora::test::fuzzWriteFile(input, data, size);
    const auto before = messageCount();  // a refused file logs a warning
    roundTrip<CalcSettings>(
        input, [](const auto& file, CalcSettings& s) { loadCalcSettings(file, s); },
        [](const auto& file, const CalcSettings& s) { return saveCalcSettings(file, s); });
    roundTrip<PathSettings>(
        input, [](const auto& file, PathSettings& s) { s.loadFrom(file); },
        [](const auto& file, const PathSettings& s) { return s.saveTo(file); });
    roundTrip<VisualSettings>(
        input, [](const auto& file, VisualSettings& s) { s.loadFrom(file); },
        [](const auto& file, const VisualSettings& s) { return s.saveTo(file); });
    truncateMessages(before);
    return 0;
}
