// The header of OpenCRG files: sections, keys, channel definitions and references, merged over the files a
// file references; and the small text and key helpers the payload reader shares.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opencrg/CrgReader.h"

namespace Mekvora::OpenCrg {

// Grid counts beyond this are refused before anything is allocated.
inline constexpr double kMaxCount = 1e9;

// Throws ReadError "file: where: what".
[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& what);
// "line n" and "byte n", the places of a failure.
std::string lineAt(std::size_t line);
std::string byteAt(std::size_t offset);
std::string_view trim(std::string_view s);
// A whole token as a number; "nan" is a number here, infinities and overflow are not.
bool parseNumber(std::string_view token, double& value);
// The text of a token for a message, quoted and cut short.
std::string shown(std::string_view token);

// A key of $ROAD_CRG, $ROAD_CRG_OPTS or $ROAD_CRG_MODS with the place it was given.
struct Entry {
    double value = 0;
    std::string file;
    std::size_t line = 0;
};
using Keys = std::map<std::string, Entry>;

struct ChannelDefinition {
    char type = 'D';  // D: a column of the payload, U: an independent channel given by start and increment
    std::string name;
    std::vector<double> numbers;  // what follows the unit
    std::size_t line = 0;
};

// What a file and the files it references define: the referencing file's $ROAD_CRG keys first, its options
// and modifiers sections in place of those of the file it references.
struct Header {
    std::string file;
    std::size_t lines = 0;
    Keys road, opts, mods;
    // Whether the file (or, once merged, the file that gave them) has an options or modifiers section: a
    // referencing file's section, even an empty one, replaces the whole section of the file it references.
    bool hasOpts = false, hasMods = false;
    bool hasData = false;
    // The data definition and where the payload lies, in the one file that has them: the payload is read from
    // that file by blocks, from payloadOffset to the file's size (dataSize) as the header found it.
    std::string dataFile;
    std::size_t dataSize = 0;
    std::size_t payloadOffset = 0, payloadLine = 0, kdLine = 0;
    std::string kind = "KRBI";  // the kind of a data definition that names none
    std::size_t kindLine = 0;   // the "#:" line that names the kind; 0 when the definition names none
    std::vector<ChannelDefinition> channels;
};

const Entry* findKey(const Keys& keys, const char* key);
double keyOr(const Keys& keys, const char* key, double fallback);
// Throws ReadError at the place the key was given.
[[noreturn]] void failKey(const Entry& e, const std::string& what);
// An integer key in [0, top].
int modeKey(const Keys& keys, const char* key, int fallback, int top);
double positiveKey(const Keys& keys, const char* key, double fallback);
// Count of nodes from start to end by an increment, refused when not a whole number of steps.
std::size_t declaredCount(const Entry& end, double start, double increment, const char* what);

// The most of a file that is read at once: a header is read by such blocks up to its "$$" line, a payload block
// after block.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;

// Reads the header of a file and of the files it references; throws ReadError.
Header readHeader(const std::string& path);

}  // namespace Mekvora::OpenCrg
