/*
 * Reads the text header of an OpenCRG file into one Header and reports whatever it cannot accept
 * as a ReadError naming the file and line. The bytes are loaded only as far as the "$$" line, then
 * taken record by record, with the section opened last deciding how a record is read. A file named
 * in the header is read the same way, recursively, and merged after the naming file's own records,
 * so that the outer file's values win. The chain of files being read passes through this recursion
 * and stops cycles and excessive depth. The small parsing, lookup and error functions outside the
 * unnamed namespaces carry the shared rules for numbers, keys and messages.
 */
#include "platform/opencrg/CrgHeader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace Mekvora::OpenCrg {

namespace {

namespace fs = std::filesystem;

// Files referenced from files referenced ... at most this deep.
constexpr int kMaxReferenceDepth = 16;

// Changes ASCII letters only and ignores the locale, so bytes of other characters pass through as
// they are. Keys, section names and the payload kind go through it before they are compared.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Lower case with runs of blanks made one space.
std::string normalName(std::string_view s)
{
    std::string out;
    for (char c : trim(s)) {
        if (c == ' ' || c == '\t') {
            // A run of blanks adds one space, at its first blank. "Reference  Line<tab>Phi", with
            // a tab for the mark, becomes "reference line phi", the form the channel names are
            // compared in.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace

[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& what)
{
    throw ReadError(file + ": " + where + ": " + what);
}

std::string lineAt(std::size_t line) { return "line " + std::to_string(line); }

std::string byteAt(std::size_t offset) { return "byte " + std::to_string(offset); }

// Returns a view into the caller's characters, so the result lasts only as long as they do. Text
// of nothing but blanks gives an empty view. A line feed is not stripped; the records have been
// split at it before.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\f\v");
    return s.substr(first, last - first + 1);
}

// The whole token must be one number: "12 m" fails because characters are left over. NaN is let
// through, so callers that want a finite value test for it themselves. After a false return value
// may already have been overwritten.
bool parseNumber(std::string_view token, double& value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    // std::from_chars takes no leading plus, so it is stepped over here. The sign after it has to
    // be refused by hand, or "+-5" would be read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+'))
            return false;
    }
    if (first == last)
        return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A number too large for a double, such as 1e999, comes back with an error code; a spelled-out
    // "inf" parses without one and needs the isinf test.
    return ec == std::errc() && ptr == last && !std::isinf(value);
}

// Makes file text fit for a message: at most 24 bytes, with control and non-ASCII bytes as "?". A
// record that is really binary payload can then neither flood nor garble the error. A 30-byte
// token shows its first 24 bytes and "...".
std::string shown(std::string_view token)
{
    std::string out(token.substr(0, 24));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return "\"" + out + (token.size() > 24 ? "...\"" : "\"");
}

// The result points into keys and is null when the key is not there. readKey stores keys in upper
// case, so key must be given in upper case too.
const Entry* findKey(const Keys& keys, const char* key)
{
    const auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
}

double keyOr(const Keys& keys, const char* key, double fallback)
{
    const Entry* e = findKey(keys, key);
    return e ? e->value : fallback;
}

// The entry carries the file and line it was read from, so the message names the right place even
// when the key came in from a referenced file.
[[noreturn]] void failKey(const Entry& e, const std::string& what) { fail(e.file, lineAt(e.line), what); }

// The value is held as a double, so wholeness and range are tested before the cast: 2.5 fails
// because its floor is 2. The fallback is returned unchecked and need not lie within 0 to top.
int modeKey(const Keys& keys, const char* key, int fallback, int top)
{
    const Entry* e = findKey(keys, key);
    if (!e)
        return fallback;
    if (e->value != std::floor(e->value) || e->value < 0 || e->value > top)
        failKey(*e, std::string(key) + " must be a whole number from 0 to " + std::to_string(top));
    return static_cast<int>(e->value);
}

// The test is written as a negation so that NaN would fail as well as zero and negative values.
// Only a value from the file is tested, not the fallback.
double positiveKey(const Keys& keys, const char* key, double fallback)
{
    const Entry* e = findKey(keys, key);
    if (!e)
        return fallback;
    if (!(e->value > 0))
        failKey(*e, std::string(key) + " must be positive");
    return e->value;
}

// Counts nodes, one more than the steps between them: from 0 to 10 by 0.5 makes 20 steps and 21
// nodes. Errors are reported at the entry of the range's end.
std::size_t declaredCount(const Entry& end, double start, double increment, const char* what)
{
    const double steps = (end.value - start) / increment;
    // A zero increment gives infinity or NaN here, and an increment pointing away from the end
    // gives negative steps; both are refused before the conversion to an integer.
    if (!std::isfinite(steps) || steps < 0.5 || steps > kMaxCount)
        failKey(end, std::string("the ") + what + " range holds no grid of at least two nodes");
    // Ends and increments are written with limited digits, so a thousandth of a step is allowed: a
    // range of 1 by 0.3333 gives 3.0003 steps and passes as 3, hence 4 nodes.
    if (std::abs(steps - std::round(steps)) > 1e-3)
        failKey(end, std::string("the ") + what + " range is not a whole number of increments");
    // Rounding matters here: 2.9997 steps cut off to 2 would lose the last node.
    return static_cast<std::size_t>(std::llround(steps)) + 1;
}

namespace {

// The bytes of a file from its start up to the end of its first "$$" line, the header's end (the whole file where
// it has none), read by blocks so that the payload after it is not held; size is the file's size.
bool readHeaderBytes(const std::string& path, std::string& bytes, std::size_t& size)
{
    std::error_code ec;
    // Only regular files: a device or a pipe named by a reference would block or never end.
    if (!fs::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The size is taken from the end of the file, as the caller needs the size of the whole file
    // although only the header is kept. A failed seek or tell shows as a negative position.
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0)
        return false;
    in.seekg(0, std::ios::beg);
    size = static_cast<std::size_t>(end);
    bytes.clear();
    // The start of the first line not yet looked at; the first line's byte order mark is no part of it.
    std::size_t line = 0;
    bool first = true;
    while (bytes.size() < size) {
        const std::size_t at = bytes.size();
        const std::size_t length = std::min(size - at, kReadBlockSize);
        bytes.resize(at + length);
        in.read(bytes.data() + at, static_cast<std::streamsize>(length));
        // The size was measured beforehand, so a block that comes back short means the file could
        // not be read as far as that, and the read fails.
        if (in.gcount() != static_cast<std::streamsize>(length))
            return false;
        if (first) {
            first = false;
            line = std::string_view(bytes).starts_with("\xEF\xBB\xBF") ? 3 : 0;
        }
        for (;;) {
            // The search begins at the start of the unfinished line, which is kept from one block
            // to the next. A "$$" line cut by a block's end is therefore recognised once the block
            // with its line feed has been added.
            const auto eol = bytes.find('\n', line);
            if (eol == std::string::npos)
                break;
            if (bytes.compare(line, 2, "$$") == 0) {
                // The line feed stays in, so the position after the "$$" record in these bytes
                // equals the payload's byte offset in the file.
                bytes.resize(eol + 1);
                bytes.shrink_to_fit();
                return true;
            }
            line = eol + 1;
        }
    }
    // Reached without a complete "$$" line. That is no error here: an empty file, or a last "$$"
    // without a line feed, also ends up here, and readHeader decides whether an end line was
    // needed.
    return true;
}

// Resolves links and "..", so that one file reached by two spellings gives one name; the cycle
// test compares these names. If resolving fails, the path stands as given.
std::string canonicalName(const std::string& path)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

// Blank records and comment records: "*" or "%" in front, or nothing before a "!".
bool isCommentRecord(std::string_view t) { return t.empty() || t[0] == '*' || t[0] == '%' || t[0] == '!'; }

// None holds before the first section and after a line with a bare "$", and allows no text.
// Unknown is a section with a name not listed in sectionNamed; its records are skipped.
enum class Section { None, Comment, Road, Options, Modifiers, Files, Definition, Unknown };

Section sectionNamed(const std::string& name)
{
    static const std::map<std::string, Section> sections = {
        {"CT", Section::Comment},
        {"ROAD_CRG", Section::Road},
        {"ROAD_CRG_OPTS", Section::Options},
        {"ROAD_CRG_MODS", Section::Modifiers},
        {"ROAD_CRG_FILE", Section::Files},
        {"KD_DEFINITION", Section::Definition},
    };
    const auto it = sections.find(name);
    return it == sections.end() ? Section::Unknown : it->second;
}

Header readHeader(const std::string& path, std::vector<std::string>& chain);

// The keys this reader uses; others (geodetic positions, warnings, checks) are passed over unread.
bool usedKey(const std::string& key)
{
    // A key missing from this set is dropped by readKey without a word, so a lookup of a new key
    // finds nothing until the key is entered here.
    static const std::set<std::string> used = {"REFERENCE_LINE_START_U",
                                               "REFERENCE_LINE_END_U",
                                               "REFERENCE_LINE_INCREMENT",
                                               "REFERENCE_LINE_START_X",
                                               "REFERENCE_LINE_START_Y",
                                               "REFERENCE_LINE_START_Z",
                                               "REFERENCE_LINE_START_PHI",
                                               "LONG_SECTION_V_RIGHT",
                                               "LONG_SECTION_V_LEFT",
                                               "LONG_SECTION_V_INCREMENT",
                                               "BORDER_MODE_U",
                                               "BORDER_MODE_V",
                                               "BORDER_OFFSET_U",
                                               "BORDER_OFFSET_V",
                                               "GRID_NAN_MODE",
                                               "GRID_NAN_OFFSET",
                                               "SCALE_Z_GRID",
                                               "SCALE_SLOPE",
                                               "SCALE_BANK",
                                               "SCALE_BANKING",
                                               "SCALE_LENGTH",
                                               "SCALE_WIDTH",
                                               "SCALE_CURVATURE",
                                               "REFLINE_OFFSET_X",
                                               "REFLINE_OFFSET_Y",
                                               "REFLINE_OFFSET_Z",
                                               "REFLINE_OFFSET_PHI",
                                               "REFLINE_ROTCENTER_X",
                                               "REFLINE_ROTCENTER_Y",
                                               "REFPOINT_U",
                                               "REFPOINT_U_FRAC",
                                               "REFPOINT_U_FRACTION",
                                               "REFPOINT_U_OFFSET",
                                               "REFPOINT_V",
                                               "REFPOINT_V_FRAC",
                                               "REFPOINT_V_FRACTION",
                                               "REFPOINT_V_OFFSET",
                                               "REFPOINT_X",
                                               "REFPOINT_Y",
                                               "REFPOINT_Z",
                                               "REFPOINT_PHI"};
    return used.count(key) != 0;
}

void readKey(const std::string& path, std::size_t line, std::string_view text, Keys& keys)
{
    // The comment goes first, so an "=" inside it does not count. "reference_line_increment = 0.01
    // ! step" is stored under REFERENCE_LINE_INCREMENT with 0.01.
    text = trim(text.substr(0, text.find('!')));
    if (text.empty())
        return;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        fail(path, lineAt(line), "expected KEY = value, found " + shown(text));
    const std::string key = upper(trim(text.substr(0, equals)));
    const std::string_view valueText = trim(text.substr(equals + 1));
    double value = 0;
    if (key.empty())
        fail(path, lineAt(line), "a value without a key");
    // Stands before the number is parsed, since keys that are passed over may hold text. They must
    // still have the form KEY = value.
    if (!usedKey(key))
        return;
    if (!parseNumber(valueText, value) || std::isnan(value))
        fail(path, lineAt(line), key + " is not a finite number: " + shown(valueText));
    // A key given again with another value leaves the file saying two things: which one was meant is not ours
    // to guess. The same value again (a header pieced together from two) says one.
    if (const auto it = keys.find(key); it != keys.end() && it->second.value != value)
        fail(path, lineAt(line), key + " is given twice, with another value on " + lineAt(it->second.line));
    // When the same value is given again, the entry moves to the later line, and that is the line
    // later messages name.
    keys[key] = Entry{value, path, line};
}

// The road's data are in metres and radians, the slope and banking in metres per metre. A channel that says it
// is in another unit of the same kind (mm, degrees, per cent) is refused: its numbers would be read as metres or
// radians. A unit the reader does not know is passed over, as it has always been. The unit may stand in brackets
// ("[mm]", "(mm)") and be spelled out, as files written by hand give it.
static void checkChannelUnit(const std::string& path, std::size_t line, const std::string& name, std::string unit)
{
    // The unit comes in already normalised, but what stood inside the brackets may have blanks of
    // its own at the ends: "[ mm ]" has to be normalised again to match "mm".
    if (unit.size() >= 2 &&
        ((unit.front() == '[' && unit.back() == ']') || (unit.front() == '(' && unit.back() == ')')))
        unit = normalName(std::string_view(unit).substr(1, unit.size() - 2));
    static const std::set<std::string> otherLengths = {
        "mm",          "cm",         "dm",          "km",         "um",          "in",
        "inch",        "inches",     "ft",          "foot",       "feet",        "yd",
        "mi",          "millimetre", "millimetres", "millimeter", "millimeters", "centimetre",
        "centimetres", "centimeter", "centimeters", "decimetre",  "decimetres",  "decimeter",
        "decimeters",  "kilometre",  "kilometres",  "kilometer",  "kilometers"};
    static const std::set<std::string> otherAngles = {"deg", "degree", "degrees", "grad", "gon", "\xC2\xB0"};
    static const std::set<std::string> otherRatios = {"%",   "percent", "per cent", "mm/m",    "cm/m",
                                                      "deg", "degree",  "degrees",  "\xC2\xB0"};
    // The names must be in the form normalName gives. Any channel other than slope, banking and
    // phi is judged as a length, so a new channel in another kind of unit needs its own case here.
    const bool ratio = name == "reference line slope" || name == "reference line banking";
    const bool angle = name == "reference line phi";
    const bool refused = ratio   ? otherRatios.contains(unit)
                         : angle ? otherAngles.contains(unit)
                                 : otherLengths.contains(unit);
    if (refused)
        fail(path, lineAt(line),
             "the channel \"" + name + "\" is given in " + unit + ", where OpenCRG road data are in " +
                 (ratio   ? "m/m"
                  : angle ? "rad"
                          : "m"));
}

void readChannel(const std::string& path, std::size_t line, std::string_view text, Header& header)
{
    ChannelDefinition channel;
    // Clearing this bit turns "d" and "u" into "D" and "U" and leaves capitals alone. It holds for
    // letters only; the caller has checked that the text begins with one of these four and a
    // colon.
    channel.type = static_cast<char>(text[0] & ~0x20);
    channel.line = line;
    std::vector<std::string_view> fields;
    std::string_view rest = text.substr(2);
    // Splits at commas and keeps empty fields, so the positions stay right. At least one field is
    // always added, which makes fields[0] below valid even for "D:" alone.
    for (;;) {
        const auto comma = rest.find(',');
        fields.push_back(trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    channel.name = normalName(fields[0]);
    if (fields.size() > 1)
        checkChannelUnit(path, line, channel.name, normalName(fields[1]));
    // The fields are name, unit, then numbers. From the third on, each must be a finite number, so
    // a trailing comma there leaves an empty field and is refused.
    for (std::size_t k = 2; k < fields.size(); ++k) {
        double value = 0;
        if (!parseNumber(fields[k], value) || std::isnan(value))
            fail(path, lineAt(line), "not a finite number in the channel definition: " + shown(fields[k]));
        channel.numbers.push_back(value);
    }
    header.channels.push_back(std::move(channel));
}

// Gives the path of a cycle in reading order, such as "a.crg -> b.crg -> a.crg".
std::string chainText(const std::vector<std::string>& chain, const std::string& last)
{
    std::string out;
    for (const auto& file : chain)
        out += file + " -> ";
    return out + last;
}

// $ROAD_CRG keys of a referenced file fill only what the referencing file left open; its options and its
// modifiers count only where the referencing file has no such section.
void mergeReferenced(Header& header, Header& referenced, const std::string& path, std::size_t line)
{
    // merge moves over only the keys that header does not have yet. Each moved entry keeps its own
    // file and line for messages.
    header.road.merge(referenced.road);
    // Options are taken over as a whole, never key by key. The flag rather than the map's size
    // decides, so an empty section in the referencing file also shuts out the referenced one.
    if (!header.hasOpts) {
        header.opts = std::move(referenced.opts);
        header.hasOpts = referenced.hasOpts;
    }
    if (!header.hasMods) {
        header.mods = std::move(referenced.mods);
        header.hasMods = referenced.hasMods;
    }
    if (!referenced.hasData)
        return;
    if (header.hasData)
        fail(path, lineAt(line), "a second data definition, in " + referenced.dataFile);
    // These fields move together: the offsets and line numbers count within dataFile, not within
    // the file whose header this is. The header's own file and line count stay as they are.
    header.hasData = true;
    header.dataFile = std::move(referenced.dataFile);
    header.dataSize = referenced.dataSize;
    header.payloadOffset = referenced.payloadOffset;
    header.payloadLine = referenced.payloadLine;
    header.kdLine = referenced.kdLine;
    header.kind = std::move(referenced.kind);
    header.kindLine = referenced.kindLine;
    header.channels = std::move(referenced.channels);
}

// On entry chain holds the canonical names of the files being read, outermost first and this one
// last. The file's own records are read completely before its reference is followed.
Header readHeader(const std::string& path, std::vector<std::string>& chain)
{
    std::string bytes;
    std::size_t size = 0;
    if (!readHeaderBytes(path, bytes, size)) {
        std::error_code ec;
        throw ReadError(path + (fs::exists(path, ec) ? ": the file cannot be read" : ": the file does not exist"));
    }
    Header header;
    header.file = path;
    std::vector<std::pair<std::string, std::size_t>> references;
    // The records below are views into bytes, so bytes must stay unchanged until the loop is done.
    const std::string_view text(bytes);
    Section section = Section::None;
    bool ended = false, ownData = false;
    // A file saved as UTF-8 by an editor that marks it so begins with the byte order mark; the payload's
    // offsets stay those of the whole file.
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0, line = 0;
    while (pos < text.size()) {
        const auto eol = text.find('\n', pos);
        std::string_view record = text.substr(pos, eol == std::string_view::npos ? text.npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        // Comments and blank records are counted as well, so the numbers in messages match those
        // of a text editor.
        ++line;
        if (!record.empty() && record.back() == '\r')
            record.remove_suffix(1);
        // Once the data definition is closed only sections may follow, and in the end the "$$" line: anything
        // else is the payload of a file that lost its end line.
        if (ownData && section == Section::None && !record.starts_with("$") && !isCommentRecord(trim(record)))
            fail(path, lineAt(line), "the header has no end line \"$$\" before the payload");
        // Tested on the record before trimming, as readHeaderBytes does. Both must agree on what
        // the end line is, so an indented "$$" does not end the header.
        if (record.starts_with("$$")) {
            ended = true;
            header.payloadOffset = pos;
            header.payloadLine = line + 1;
            break;
        }
        std::string_view t = trim(record);
        if (isCommentRecord(t))
            continue;
        // "$!" starts a comment record, not a section.
        if (t.starts_with("$!"))
            continue;
        // The name ends at a blank, a tab or "!", so "$ROAD_CRG_OPTS ! text" opens the options. A
        // "$" with no name right after it closes the open section.
        if (t[0] == '$') {
            const std::string_view name = t.substr(1, t.find_first_of(" \t!", 1) - 1);
            section = name.empty() ? Section::None : sectionNamed(upper(name));
            // Set by the section's heading, even if no key follows; mergeReferenced relies on this
            // to tell an empty section from none.
            header.hasOpts = header.hasOpts || section == Section::Options;
            header.hasMods = header.hasMods || section == Section::Modifiers;
            if (section == Section::Definition) {
                if (ownData)
                    fail(path, lineAt(line), "a second $KD_Definition");
                ownData = true;
                header.kdLine = line;
            }
            continue;
        }
        switch (section) {
        case Section::None: fail(path, lineAt(line), "text outside any section: " + shown(t));
        case Section::Comment:
        case Section::Unknown: break;
        case Section::Road: readKey(path, line, t, header.road); break;
        case Section::Options: readKey(path, line, t, header.opts); break;
        case Section::Modifiers: readKey(path, line, t, header.mods); break;
        case Section::Files: {
            std::string_view name = trim(t.substr(0, t.find('!')));
            // Both a bare name and the form key = name are accepted; the text before the first "="
            // is dropped. One pair of matching quotes is taken off each record.
            if (const auto equals = name.find('='); equals != std::string_view::npos)
                name = trim(name.substr(equals + 1));
            if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
                name = name.substr(1, name.size() - 2);
            // The section names one file, whose name may run on over several records.
            if (!name.empty()) {
                // The parts are joined with nothing between them: the records "roads/" and "a.crg"
                // give "roads/a.crg". The line kept is that of the first part, so errors about the
                // reference point there.
                if (references.empty())
                    references.emplace_back(std::string(name), line);
                else
                    references.front().first += name;
            }
            break;
        }
        case Section::Definition:
            // A definition record may end in a comment after "!".
            t = trim(t.substr(0, t.find('!')));
            if (t.empty())
                break;
            // Has to come before the test for a plain "#", which would otherwise skip the payload
            // kind along with the other "#" records.
            if (t.starts_with("#:")) {
                header.kind = upper(trim(t.substr(2)));
                header.kindLine = line;
                if (header.kind != "LRFI" && header.kind != "LDFI" && header.kind != "KRBI" && header.kind != "KDBI")
                    fail(path, lineAt(line), "unknown payload kind " + shown(header.kind));
            } else if (t[0] == '#') {
                break;
            } else if (t.size() >= 2 && t[1] == ':' && (t[0] == 'D' || t[0] == 'U' || t[0] == 'd' || t[0] == 'u')) {
                readChannel(path, line, t, header);
            } else {
                fail(path, lineAt(line), "not a channel definition: " + shown(t));
            }
            break;
        }
    }
    header.lines = line;
    // Only a file with its own data definition needs the end line, since only there does a payload
    // follow. A file that just holds keys or a reference may simply stop.
    if (ownData) {
        if (!ended)
            fail(path, lineAt(line), "the header has no end line \"$$\"");
        header.hasData = true;
        header.dataFile = path;
        header.dataSize = size;
    }
    // A relative name counts from the folder of the file that contains it, not from the current
    // directory, so files that refer to each other can be moved together.
    const fs::path folder = fs::path(path).parent_path();
    for (const auto& [name, refLine] : references) {
        fs::path target(name);
        if (target.is_relative())
            target = folder / target;
        // A file written on Windows may name the file beside it with backslashes (data\\road.crg).
        if (std::error_code ec; name.find('\\') != std::string::npos && !fs::is_regular_file(target, ec)) {
            // Tried only when the name as written is no regular file, so a file whose name really
            // contains a backslash is found first. If the changed name leads nowhere either, the
            // original stays for the error message.
            std::string slashed = name;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            const fs::path other = fs::path(slashed).is_relative() ? folder / slashed : fs::path(slashed);
            if (fs::is_regular_file(other, ec))
                target = other;
        }
        const std::string targetName = target.string();
        const std::string canonical = canonicalName(targetName);
        // The chain includes the present file, so a file that names itself is caught as well.
        // Without this test, a cycle would be read round and round up to the depth limit and
        // reported as deep nesting.
        if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
            fail(path, lineAt(refLine), "a reference cycle: " + chainText(chain, canonical));
        // The outermost file counts too: with a limit of 16, a chain holds it and at most 15
        // referenced files.
        if (static_cast<int>(chain.size()) >= kMaxReferenceDepth)
            fail(path, lineAt(refLine), "references nested deeper than " + std::to_string(kMaxReferenceDepth));
        std::error_code ec;
        // Tested before the recursive call so that the message gives the line of the reference;
        // the call itself could only name the file it failed to open.
        if (!fs::is_regular_file(targetName, ec))
            fail(path, lineAt(refLine),
                 "the referenced file " + target.lexically_normal().string() +
                     (fs::exists(targetName, ec) ? " cannot be read" : " does not exist"));
        // The name is on the chain only while that file is being read. The matching pop restores
        // the chain; after an exception the whole read is given up, so nothing has to be restored.
        chain.push_back(canonical);
        Header referenced = readHeader(targetName, chain);
        chain.pop_back();
        mergeReferenced(header, referenced, path, refLine);
    }
    return header;
}

}  // namespace

Header readHeader(const std::string& path)
{
    // Starting the chain with the file itself lets a reference back to it, from any depth, be
    // recognised as a cycle.
    std::vector<std::string> chain{canonicalName(path)};
    return readHeader(path, chain);
}

}  // namespace Mekvora::OpenCrg
