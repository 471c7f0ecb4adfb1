#include "platform/opencrg/CrgPayload.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

namespace Mekvora::OpenCrg {

namespace {

// Samples across the road that the step of long sections at unequal distances may take at most.
constexpr double kMaxSampledColumns = 1e5;

// A step that samples every one of the increasing positions, so that the road's grid stands on each long section:
// the smallest gap, or the largest whole fraction of it that divides every gap; 0 when each such step would take
// more than kMaxSampledColumns samples across.
double samplingStep(const std::vector<double>& nodes)
{
    double smallest = INFINITY;
    for (std::size_t k = 1; k < nodes.size(); ++k)
        smallest = std::min(smallest, nodes[k] - nodes[k - 1]);
    const double range = nodes.back() - nodes.front();
    for (int parts = 1; range / (smallest / parts) <= kMaxSampledColumns; ++parts) {
        const double step = smallest / parts;
        bool divides = true;
        for (std::size_t k = 1; k < nodes.size() && divides; ++k) {
            const double n = (nodes[k] - nodes[k - 1]) / step;
            divides = std::abs(n - std::round(n)) <= 1e-6 * std::max(1.0, n);
        }
        if (divides)
            return step;
    }
    return 0;
}

bool isLongSection(const std::string& name) { return name.starts_with("long section"); }

// The v that a long section's name gives ("long section at v = -1.25"), if any.
void readSectionV(const std::string& file, const ChannelDefinition& c, Source& source)
{
    if (const auto equals = c.name.find('='); equals != std::string::npos) {
        if (!parseNumber(trim(std::string_view(c.name).substr(equals + 1)), source.v) || std::isnan(source.v))
            fail(file, lineAt(c.line), "the long section's v is not a number");
        source.hasV = true;
    }
}

}  // namespace

Layout layoutOf(const Header& h)
{
    Layout layout;
    const std::string& file = h.dataFile;
    auto place = [&](Source& source, const ChannelDefinition& c) {
        if (source.given())
            fail(file, lineAt(c.line), "the channel \"" + c.name + "\" is defined twice");
        source.line = c.line;
    };
    bool uDefined = false;
    for (const ChannelDefinition& c : h.channels) {
        if (c.name == "reference line u") {
            if (uDefined)
                fail(file, lineAt(c.line), "the channel \"reference line u\" is defined twice");
            uDefined = true;
            if (c.type == 'U') {
                // A virtual u: its start, and its increment when given.
                layout.implicitU = !c.numbers.empty();
                layout.uStart = c.numbers.empty() ? 0.0 : c.numbers[0];
                layout.uIncrement = c.numbers.size() >= 2 ? c.numbers[1] : 0.0;
                continue;
            }
            layout.uColumn = static_cast<int>(layout.columns.size());
            layout.columns.push_back({ColumnKind::U, c.line});
            continue;
        }
        if (c.type != 'D') {
            // A virtual channel is a start value and an increment; one the road does not use, or one that gives
            // no value, is passed over.
            if (c.numbers.empty())
                continue;
            Source source;
            source.isVirtual = true;
            source.start = c.numbers[0];
            source.increment = c.numbers.size() >= 2 ? c.numbers[1] : 0.0;
            source.line = c.line;
            if (c.name == "reference line phi") {
                place(layout.phi, c);
                layout.phi = source;
            } else if (c.name == "reference line slope") {
                place(layout.slope, c);
                layout.slope = source;
            } else if (c.name == "reference line banking") {
                place(layout.banking, c);
                layout.banking = source;
            } else if (c.name == "reference line x") {
                layout.hasStartX = true;
                layout.startX = source.start;
            } else if (c.name == "reference line y") {
                layout.hasStartY = true;
                layout.startY = source.start;
            } else if (isLongSection(c.name)) {
                readSectionV(file, c, source);
                layout.longSections.push_back(source);
            }
            continue;
        }
        Column column{ColumnKind::Section, c.line};
        Source source;
        source.column = static_cast<int>(layout.columns.size());
        source.line = c.line;
        if (c.name == "reference line phi") {
            column.kind = ColumnKind::Phi;
            place(layout.phi, c);
            layout.phi = source;
            layout.phiColumn = source.column;
        } else if (c.name == "reference line slope") {
            column.kind = ColumnKind::Slope;
            place(layout.slope, c);
            layout.slope = source;
            layout.slopeColumn = source.column;
        } else if (c.name == "reference line banking") {
            column.kind = ColumnKind::Banking;
            place(layout.banking, c);
            layout.banking = source;
            layout.bankingColumn = source.column;
        } else if (isLongSection(c.name)) {
            readSectionV(file, c, source);
            column.hasV = source.hasV;
            column.v = source.v;
            layout.sections.push_back(source.column);
            layout.longSections.push_back(source);
        } else {
            fail(file, lineAt(c.line), "unknown channel \"" + c.name + "\"");
        }
        layout.columns.push_back(column);
    }
    if (layout.columns.empty())
        fail(file, lineAt(h.kdLine), "the data definition names no channel of the payload");

    // u: the $ROAD_CRG keys, then the virtual channel, then the defaults (start 0; the increment from the end
    // and the number of records); a u column overrides them all.
    if (layout.uColumn < 0) {
        const Entry* start = findKey(h.road, "REFERENCE_LINE_START_U");
        const Entry* increment = findKey(h.road, "REFERENCE_LINE_INCREMENT");
        const Entry* end = findKey(h.road, "REFERENCE_LINE_END_U");
        if (start)
            layout.uStart = start->value;
        if (increment)
            layout.uIncrement = increment->value;
        if (!increment && layout.uIncrement == 0 && !end)
            fail(file, lineAt(h.kdLine),
                 "no u axis: neither a u channel nor REFERENCE_LINE_INCREMENT nor REFERENCE_LINE_END_U");
        if (!std::isfinite(layout.uStart))
            fail(file, lineAt(h.kdLine), "the u start must be finite");
        if (increment || layout.uIncrement != 0) {
            if (!(layout.uIncrement > 0) || !std::isfinite(layout.uIncrement)) {
                if (increment)
                    failKey(*increment, "the u increment must be positive");
                fail(file, lineAt(h.kdLine), "the u increment must be positive");
            }
            if (end)
                layout.declaredU = declaredCount(*end, layout.uStart, layout.uIncrement, "u");
        } else {
            if (!(end->value > layout.uStart) || !std::isfinite(end->value))
                failKey(*end, "REFERENCE_LINE_END_U must lie beyond the u start");
            layout.uEnd = end->value;
        }
    }

    // v: the long sections' own positions, else the $ROAD_CRG keys.
    const std::size_t count = layout.longSections.size();
    if (count < 2)
        fail(file, lineAt(h.kdLine), "the grid needs at least two long sections");
    std::size_t withV = 0;
    for (const Source& s : layout.longSections)
        withV += s.hasV ? 1 : 0;
    if (withV != 0 && withV != count)
        fail(file, lineAt(h.kdLine), "some long sections give their v and others do not");
    if (withV == count) {
        for (std::size_t k = 1; k < count; ++k)
            if (!(layout.longSections[k].v > layout.longSections[k - 1].v))
                fail(file, lineAt(layout.longSections[k].line),
                     "the long sections must go from right to left, v increasing");
        const double first = layout.longSections.front().v, last = layout.longSections.back().v;
        layout.vMin = first;
        layout.vIncrement = (last - first) / static_cast<double>(count - 1);
        if (!std::isfinite(layout.vIncrement))
            fail(file, lineAt(layout.longSections.back().line), "the long sections' v leave the range of doubles");
        const double tolerance = 1e-9 * std::max({1.0, std::abs(first), std::abs(last)});
        for (std::size_t k = 0; k < count && layout.uniformV; ++k)
            layout.uniformV =
                std::abs(layout.longSections[k].v - (first + layout.vIncrement * static_cast<double>(k))) <= tolerance;
        if (!layout.uniformV) {
            for (const Source& s : layout.longSections)
                layout.vNodes.push_back(s.v);
            layout.vIncrement = samplingStep(layout.vNodes);
            if (!(layout.vIncrement > 0))
                fail(file, lineAt(h.kdLine),
                     "the long sections stand at distances that no common step samples with at most " +
                         std::to_string(static_cast<long>(kMaxSampledColumns)) +
                         " samples across the road: their positions need a common step");
        }
        return layout;
    }
    const Entry* right = findKey(h.road, "LONG_SECTION_V_RIGHT");
    const Entry* left = findKey(h.road, "LONG_SECTION_V_LEFT");
    const Entry* vIncrement = findKey(h.road, "LONG_SECTION_V_INCREMENT");
    const double intervals = static_cast<double>(count - 1);
    if (right && vIncrement) {
        layout.vMin = right->value;
        layout.vIncrement = vIncrement->value;
    } else if (right && left) {
        layout.vMin = right->value;
        layout.vIncrement = (left->value - right->value) / intervals;
    } else if (left && vIncrement) {
        layout.vIncrement = vIncrement->value;
        layout.vMin = left->value - layout.vIncrement * intervals;
    } else if (vIncrement && !right && !left) {
        // An increment alone: the long sections lie evenly on both sides of the reference line.
        layout.vIncrement = vIncrement->value;
        layout.vMin = -0.5 * layout.vIncrement * intervals;
    } else {
        fail(file, lineAt(h.kdLine),
             "no v positions: the long sections give none, and neither LONG_SECTION_V_INCREMENT nor both "
             "LONG_SECTION_V_RIGHT and LONG_SECTION_V_LEFT are given");
    }
    if (!(layout.vIncrement > 0) || !std::isfinite(layout.vIncrement) || !std::isfinite(layout.vMin)) {
        // Named at the key that gave the step: the increment, else the left side that lies right of the right,
        // in the file that gave it (the keys may stand in a file that names the data's).
        const Entry* given = right && left && !vIncrement ? left : vIncrement;
        if (given)
            failKey(*given, "the v increment must be positive");
        fail(file, lineAt(h.kdLine), "the v increment must be positive");
    }
    if (left && right) {
        const std::size_t declared = declaredCount(*left, layout.vMin, layout.vIncrement, "v");
        if (declared > count)
            failKey(*left, "a declared grid larger than the file: " + std::to_string(declared) +
                               " long sections declared, " + std::to_string(count) + " defined");
        if (declared < count)
            failKey(*left, std::to_string(declared) + " long sections declared, " + std::to_string(count) + " defined");
    }
    return layout;
}

namespace {

// Checks each record as it is read: NaN only at the sides of a cross section, the reference-line channels
// NaN at most in their last records, u equally spaced.
class RecordChecker {
public:
    RecordChecker(const Layout& layout, std::string file) : layout_(layout), file_(std::move(file)), nan_(4) {}

    template <typename Where>
    void check(const double* record, std::size_t index, Where where)
    {
        int first = -1, last = -1;
        for (std::size_t k = 0; k < layout_.sections.size(); ++k) {
            if (!std::isnan(record[layout_.sections[k]])) {
                if (first < 0)
                    first = static_cast<int>(k);
                last = static_cast<int>(k);
            }
        }
        if (first < 0 && !layout_.sections.empty() && layout_.sections.size() == layout_.longSections.size())
            fail(file_, where(layout_.sections.front()), "a cross section without any height");
        for (int k = first + 1; k < last; ++k)
            if (std::isnan(record[layout_.sections[k]]))
                fail(file_, where(layout_.sections[k]), "NaN inside a cross section, between heights");
        const int reference[4] = {layout_.uColumn, layout_.phiColumn, layout_.slopeColumn, layout_.bankingColumn};
        for (int r = 0; r < 4; ++r) {
            const int k = reference[r];
            if (k < 0)
                continue;
            const bool isNan = std::isnan(record[k]);
            // The heading and the slope of the first record may be left unused: the line's first segment gives
            // them.
            if (isNan && index == 0 && (r == 1 || r == 2))
                continue;
            if (isNan && (index == 0 || r == 0))
                fail(file_, where(k), "NaN in a reference-line channel");
            if (isNan && nan_[r].empty())
                nan_[r] = where(k);
            if (!isNan && !nan_[r].empty())
                fail(file_, nan_[r], "NaN inside a reference-line channel");
        }
        if (layout_.uColumn >= 0) {
            const double u = record[layout_.uColumn];
            if (index == 0)
                u0_ = u;
            else if (index == 1 && !(u - u0_ > 0))
                fail(file_, where(layout_.uColumn), "u must increase");
            else if (index == 1)
                du_ = u - u0_;
            else if (std::abs(u - (u0_ + du_ * static_cast<double>(index))) > 0.01 * du_)
                fail(file_, where(layout_.uColumn), "u is not equally spaced");
        }
    }

private:
    const Layout& layout_;
    std::string file_;
    std::vector<std::string> nan_;  // where each reference channel's first NaN was
    double u0_ = 0, du_ = 0;
};

// A value of a single-precision payload as the float it stands for; beyond the floats' range, infinite.
double narrow(double value, bool single)
{
    if (!single || std::isnan(value))
        return value;
    if (std::abs(value) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    return static_cast<double>(static_cast<float>(value));
}

// "*missing*" or "**unused**" (the first record of the heading and slope channels), padded with '*' to the
// field's width: a value the file does not have.
bool isMissing(std::string_view token)
{
    const auto first = token.find_first_not_of('*');
    const auto last = token.find_last_not_of('*');
    if (first == 0 || first == std::string_view::npos || last + 1 == token.size())
        return false;
    const std::string_view core = token.substr(first, last - first + 1);
    for (const std::string_view word : {std::string_view("missing"), std::string_view("unused")}) {
        bool same = core.size() == word.size();
        for (std::size_t k = 0; same && k < word.size(); ++k)
            same = (core[k] | 0x20) == word[k];
        if (same)
            return true;
    }
    return false;
}

bool parseValue(std::string_view token, double& value)
{
    if (isMissing(token)) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return parseNumber(token, value);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The values of one payload line, appended to out: separated by blanks or, when a token is not a value, in
// fields of the kind's width from the line's start (a number that fills its field touches the next one). False
// with the first token that is not a value; out is then as it was.
bool parseLine(std::string_view line, std::size_t fieldWidth, std::vector<double>& out, std::string_view& bad)
{
    const std::size_t mark = out.size();
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (isBlank(line[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        const std::string_view token = line.substr(pos, end - pos);
        double value = 0;
        if (!parseValue(token, value)) {
            bad = token;
            out.resize(mark);
            std::size_t field = 0;
            for (; field < line.size(); field += fieldWidth) {
                const std::string_view text = trim(line.substr(field, fieldWidth));
                if (text.empty())
                    break;
                if (!parseValue(text, value)) {
                    out.resize(mark);
                    return false;
                }
                out.push_back(value);
            }
            if (field < line.size() && !trim(line.substr(field)).empty()) {
                out.resize(mark);
                return false;
            }
            return true;
        }
        out.push_back(value);
        pos = end;
    }
    return true;
}

using Take = std::function<void(const double* record, std::size_t index)>;

// The payload of the data file, read from it by blocks so that it is never held whole: at offsets from the
// payload's start, up to the size the header found.
class PayloadFile {
public:
    explicit PayloadFile(const Header& h) : h_(h), in_(h.dataFile, std::ios::binary)
    {
        if (!in_)
            throw ReadError(h.dataFile + ": the file cannot be read");
    }
    std::size_t size() const { return h_.dataSize - h_.payloadOffset; }
    // The bytes [at, at + length) of the payload, cut at its end; a file that gives less than the header found
    // cannot be read.
    std::string_view read(std::size_t at, std::size_t length)
    {
        length = at < size() ? std::min(length, size() - at) : 0;
        block_.resize(length);
        if (length == 0)
            return {};
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(h_.payloadOffset + at));
        in_.read(block_.data(), static_cast<std::streamsize>(length));
        if (in_.gcount() != static_cast<std::streamsize>(length))
            throw ReadError(h_.dataFile + ": the file cannot be read");
        return block_;
    }

private:
    const Header& h_;
    std::ifstream in_;
    std::string block_;
};

// The payload's lines one after the other, as the file's text split at its line ends; the last one may lack its
// line end. A line is held whole however long, the rest a block at a time.
class PayloadLines {
public:
    explicit PayloadLines(PayloadFile& file) : file_(file) {}
    bool next(std::string_view& line)
    {
        for (;;) {
            const auto eol = text_.find('\n', pos_);
            if (eol != std::string::npos) {
                line = std::string_view(text_).substr(pos_, eol - pos_);
                pos_ = eol + 1;
                return true;
            }
            if (read_ >= file_.size()) {
                if (pos_ >= text_.size())
                    return false;
                line = std::string_view(text_).substr(pos_);
                pos_ = text_.size();
                return true;
            }
            // The rest of the last line goes to the front, the next block after it.
            text_.erase(0, pos_);
            pos_ = 0;
            const std::string_view block = file_.read(read_, kReadBlockSize);
            read_ += block.size();
            text_.append(block);
        }
    }

private:
    PayloadFile& file_;
    std::string text_;
    std::size_t pos_ = 0, read_ = 0;
};

std::size_t readText(const Header& h, const Layout& layout, bool single, const Take& take)
{
    PayloadFile file(h);
    const std::size_t width = layout.columns.size();
    const std::size_t size = file.size();
    if (layout.declaredU != 0 && static_cast<double>(layout.declaredU) * static_cast<double>(width) * 2 > size + 1.0)
        fail(h.dataFile, lineAt(h.payloadLine),
             "a declared grid larger than the file: " + std::to_string(layout.declaredU) + " records of " +
                 std::to_string(width) + " values cannot fit in " + std::to_string(size) + " bytes");
    // The record being gathered: a record may run over several lines, and a line hold several records.
    std::vector<double> values(width);
    RecordChecker checker(layout, h.dataFile);
    std::vector<std::size_t> lines(width);
    std::vector<double> lineValues;
    // Fields of the single-precision text are 10 characters wide, those of the double-precision text 20.
    const std::size_t fieldWidth = single ? 10 : 20;
    std::size_t line = h.payloadLine, lastLine = h.payloadLine, k = 0, records = 0;
    bool complete = false;
    PayloadLines payload(file);
    for (std::string_view record; payload.next(record);) {
        lineValues.clear();
        std::string_view bad;
        if (!parseLine(record, fieldWidth, lineValues, bad)) {
            // Text that is no values after the declared grid is no part of the data.
            if (complete)
                break;
            fail(h.dataFile, lineAt(line), "not a number: " + shown(bad));
        }
        for (double value : lineValues) {
            // Values past the declared grid are data the road would lose without a word.
            if (complete)
                fail(h.dataFile, lineAt(line),
                     "a payload longer than the declared grid: " + std::to_string(layout.declaredU) +
                         " records declared, more values follow");
            value = narrow(value, single);
            if (std::isinf(value))
                fail(h.dataFile, lineAt(line), "out of the range of a float");
            values[k] = value;
            lines[k] = lastLine = line;
            if (++k == width) {
                checker.check(values.data(), records, [&](int column) { return lineAt(lines[column]); });
                take(values.data(), records);
                k = 0;
                complete = ++records == layout.declaredU;
            }
        }
        ++line;
    }
    if (k != 0)
        fail(h.dataFile, lineAt(lastLine),
             "a truncated payload: the last record has " + std::to_string(k) + " of " + std::to_string(width) +
                 " values");
    if (layout.declaredU != 0 && records < layout.declaredU)
        fail(h.dataFile, lineAt(lastLine),
             "a declared grid larger than the file: " + std::to_string(layout.declaredU) + " records declared, " +
                 std::to_string(records) + " in the payload");
    return records;
}

// The binary kinds' record length in bytes.
constexpr std::size_t kBinaryRecord = 80;

double bigEndian(const unsigned char* p, bool single)
{
    if (single) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits = (bits << 8) | p[b];
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
        bits = (bits << 8) | p[b];
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Whether bytes of a payload are text: printable characters, blanks and line ends only; digit tells whether a digit
// was among them. A payload is text where all its bytes are and a digit is among them. The bytes of big-endian
// floats are that only where every value is positive and each of its bytes happens to be printable, which no
// road's grid of heights is.
bool printableText(std::string_view bytes, bool& digit)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && b != '\n' && b != '\r' && (b < 0x20 || b > 0x7e))
            return false;
        digit = digit || (b >= '0' && b <= '9');
    }
    return true;
}

std::size_t readBinary(const Header& h, const Layout& layout, bool single, const Take& take)
{
    PayloadFile file(h);
    // A payload written in text under a binary kind (named, or that of a definition naming none) would be read as
    // the floats its characters make. Blocks are looked at until one shows it is not text.
    bool printable = true, digit = false;
    for (std::size_t at = 0; at < file.size() && printable;) {
        const std::string_view block = file.read(at, kReadBlockSize);
        at += block.size();
        printable = printableText(block, digit);
    }
    if (printable && digit) {
        if (h.kindLine == 0)
            fail(h.dataFile, lineAt(h.kdLine),
                 "the data definition names no payload kind (\"#:\"), which makes it binary (KRBI), and the payload "
                 "is text: a text payload is named \"#:LRFI\" or \"#:LDFI\"");
        fail(h.dataFile, lineAt(h.kindLine),
             "the data definition names the binary kind " + h.kind +
                 ", and the payload is text: a text payload is named \"#:LRFI\" or \"#:LDFI\"");
    }
    const std::size_t width = layout.columns.size();
    const std::size_t valueSize = single ? 4 : 8;
    const std::size_t recordSize = width * valueSize;
    const std::size_t size = file.size();
    std::size_t records = size / recordSize;
    if (layout.declaredU != 0) {
        if (static_cast<double>(layout.declaredU) * static_cast<double>(recordSize) > static_cast<double>(size))
            fail(h.dataFile, byteAt(h.dataSize),
                 "a declared grid larger than the file: " + std::to_string(layout.declaredU) + " records of " +
                     std::to_string(recordSize) + " bytes declared, " + std::to_string(size) + " bytes of payload");
        records = layout.declaredU;
        // What follows the declared grid may only be the NaN padding of the last 80-byte record: values there
        // are data the road would lose without a word.
        const std::size_t from = records * recordSize;
        for (std::size_t at = from; at + valueSize <= size;) {
            // Whole values only: a block's length is a multiple of the value's size.
            const std::string_view block = file.read(at, kReadBlockSize);
            const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
            for (std::size_t b = 0; b + valueSize <= block.size(); b += valueSize)
                if (!std::isnan(bigEndian(bytes + b, single)))
                    fail(h.dataFile, byteAt(h.payloadOffset + at + b),
                         "a payload longer than the declared grid: " + std::to_string(layout.declaredU) +
                             " records declared, more values follow");
            at += block.size();
        }
    } else {
        // The binary kinds fill records of 80 bytes one after the other and pad the last one with NaNs: what
        // follows the last whole row within that record is padding when it is NaN throughout. Only that last
        // record is looked at.
        const std::size_t lastRecord = size >= kBinaryRecord ? size - kBinaryRecord : 0;
        const std::string tail(file.read(lastRecord, kBinaryRecord));
        const auto* payload = reinterpret_cast<const unsigned char*>(tail.data());
        auto allNan = [&](std::size_t from, std::size_t to) {
            for (std::size_t b = from; b + valueSize <= to; b += valueSize)
                if (!std::isnan(bigEndian(payload + (b - lastRecord), single)))
                    return false;
            return (to - from) % valueSize == 0;
        };
        while (records > 0 && (records - 1) * recordSize >= lastRecord && allNan((records - 1) * recordSize, size))
            --records;
        if (records * recordSize != size &&
            !(size % kBinaryRecord == 0 && records * recordSize >= lastRecord && allNan(records * recordSize, size)))
            fail(h.dataFile, byteAt(h.payloadOffset + records * recordSize),
                 "a truncated payload: the last record has " + std::to_string(size - records * recordSize) + " of " +
                     std::to_string(recordSize) + " bytes");
    }
    std::vector<double> values(width);
    RecordChecker checker(layout, h.dataFile);
    // Whole records at a time, as many as a block holds (one at least).
    const std::size_t perBlock = std::max<std::size_t>(1, kReadBlockSize / recordSize);
    for (std::size_t first = 0; first < records; first += perBlock) {
        const std::size_t count = std::min(perBlock, records - first);
        const auto* base =
            reinterpret_cast<const unsigned char*>(file.read(first * recordSize, count * recordSize).data());
        for (std::size_t r = first; r < first + count; ++r) {
            double* record = values.data();
            const unsigned char* bytes = base + (r - first) * recordSize;
            for (std::size_t k = 0; k < width; ++k) {
                record[k] = bigEndian(bytes + k * valueSize, single);
                if (std::isinf(record[k]))
                    fail(h.dataFile, byteAt(h.payloadOffset + (r * width + k) * valueSize), "an infinite value");
            }
            checker.check(record, r, [&](int column) {
                return byteAt(h.payloadOffset + (r * width + static_cast<std::size_t>(column)) * valueSize);
            });
            take(record, r);
        }
    }
    return records;
}

}  // namespace

std::size_t readPayload(const Header& h, const Layout& layout, const Take& take)
{
    const bool single = h.kind == "LRFI" || h.kind == "KRBI";
    return h.kind[0] == 'L' ? readText(h, layout, single, take) : readBinary(h, layout, single, take);
}

}  // namespace Mekvora::OpenCrg
