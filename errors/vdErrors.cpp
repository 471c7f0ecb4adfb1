// The message table of vdErrors: built once while the library loads, read-only afterwards, so lookups need no lock.

#include "errors/vdErrors.h"

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace vd {
namespace {

struct ErrorTextRow {
    std::int32_t group;
    std::int32_t code;
    const char* text;
    std::uint64_t length;
};

// The texts stay in the library's constant data; the table only points into them.
constexpr ErrorTextRow kErrorTextRows[] = {
#include "errors/ErrorTextRows.inc"
};

using ErrorKey = std::pair<std::int32_t, std::int32_t>;
using ErrorTable = boost::unordered_flat_map<ErrorKey, std::string_view, boost::hash<ErrorKey>>;

ErrorTable buildErrorTable()
{
    ErrorTable table;
    table.reserve(std::size(kErrorTextRows));
    // try_emplace keeps the first row of a key, should the data ever repeat one.
    for (const ErrorTextRow& row : kErrorTextRows)
        table.try_emplace(ErrorKey{row.group, row.code}, std::string_view(row.text, row.length));
    return table;
}

// Static initialisation runs while the library is loaded, before the host can call in.
const ErrorTable errorTable = buildErrorTable();

std::string findErrorText(int group, int code)
{
    auto it = errorTable.find(ErrorKey{group, code});
    if (it == errorTable.end())
        return {};
    return std::string(it->second);
}

}  // namespace

std::string errorText(int group, int code) { return findErrorText(group, code); }

}  // namespace vd
