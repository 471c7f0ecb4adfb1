#include "tire/propertyfile/PacejkaParser.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <span>
#include <utility>

#include "tire/propertyfile/TirText.h"
#include "tire/propertyfile/TirePropertyFormat.h"
#include "tire/propertyfile/TirUnits.h"

namespace Mekvora::Tire::PacejkaParser {

namespace {

using PropertyFile::TirError;
using PropertyFile::TirScanner;
using PropertyFile::UnitsCoeffs;
using Classic = PacejkaClassicParameters;

template <class Group>
struct Key {
    std::string_view name;
    double Group::*member;
};

constexpr Key<UnitsCoeffs> unitsKeys[] = {
    {"LENGTH", &UnitsCoeffs::length}, {"FORCE", &UnitsCoeffs::force}, {"ANGLE", &UnitsCoeffs::angle},
    {"MASS", &UnitsCoeffs::mass},     {"TIME", &UnitsCoeffs::time},
};
constexpr Key<Classic::Dimension> dimensionKeys[] = {
    {"UNLOADED_RADIUS", &Classic::Dimension::unloadedRadius},
    {"WIDTH", &Classic::Dimension::width},
    {"ASPECT_RATIO", &Classic::Dimension::aspectRatio},
};
constexpr Key<Classic::Parameter> parameterKeys[] = {
    {"VERTICAL_STIFFNESS", &Classic::Parameter::verticalStiffness},
    {"VERTICAL_DAMPING", &Classic::Parameter::verticalDamping},
    {"LATERAL_STIFFNESS", &Classic::Parameter::lateralStiffness},
    {"ROLLING_RESISTANCE", &Classic::Parameter::rollingResistance},
};
constexpr Key<Pacejka94::ScalingCoefficients> scalingKeys[] = {
    {"DLAT", &Pacejka94::ScalingCoefficients::dlat},
    {"DLON", &Pacejka94::ScalingCoefficients::dlon},
    {"BCDLAT", &Pacejka94::ScalingCoefficients::bcdlat},
    {"BCDLON", &Pacejka94::ScalingCoefficients::bcdlon},
};

enum class Section { Units, Model, Dimension, Parameter, LoadCurve, Scaling, Lateral, Longitudinal, Aligning, Shape };

struct SectionHeader {
    std::string_view header;
    Section section;
};

// The known sections in the order they are tried; the scaling section belongs to PAC94 alone.
constexpr SectionHeader sectionHeaders[] = {
    {"[UNITS]", Section::Units},
    {"[MODEL]", Section::Model},
    {"[DIMENSION]", Section::Dimension},
    {"[PARAMETER]", Section::Parameter},
    {"[DEFLECTION_LOAD_CURVE]", Section::LoadCurve},
    {"[SCALING_COEFFICIENTS]", Section::Scaling},
    {"[LATERAL_COEFFICIENTS]", Section::Lateral},
    {"[LONGITUDINAL_COEFFICIENTS]", Section::Longitudinal},
    {"[ALIGNING_COEFFICIENTS]", Section::Aligning},
    {"[SHAPE]", Section::Shape},
};

// What tells the two formats apart: whether the scaling section is known, the coefficient letters and
// the format name.
struct Pac89Format {
    using Record = Pacejka89;
    static constexpr std::string_view name = "PAC89";
    static constexpr TireModels code = TireModels::Pac89;
    static constexpr char letters[3] = {'a', 'b', 'c'};
    static constexpr bool hasScaling = false;
};

struct Pac94Format {
    using Record = Pacejka94;
    static constexpr std::string_view name = "PAC94";
    static constexpr TireModels code = TireModels::Pac94;
    static constexpr char letters[3] = {'A', 'B', 'C'};
    static constexpr bool hasScaling = true;
};

template <class Format>
class Reader {
public:
    using Record = typename Format::Record;

    explicit Reader(std::string_view text) : scan_(text) {}

    // Runs the whole-file rule; throws TirError for a refused text or value.
    void readFile()
    {
        scan_.skip();
        for (;;) {
            const std::size_t mark = scan_.position();
            scan_.skip();
            if (!knownSection() && !scan_.otherSection()) {
                scan_.reset(mark);
                break;
            }
        }
        scan_.skip();
        if (!scan_.atEnd())
            throw TirError("expected end of input", scan_.position(), true);
    }

    // The working record brought to SI by the factors the file gave.
    Record takeConverted()
    {
        const UnitsCoeffs& u = units_;
        record_.dimension.unloadedRadius *= u.length;
        record_.dimension.width *= u.length;
        const double stiffness = u.force / u.length;
        record_.parameter.verticalStiffness *= stiffness;
        record_.parameter.lateralStiffness *= stiffness;
        record_.parameter.verticalDamping *= u.force * u.time / u.length;
        for (double& d : record_.loadCurveDeflections)
            d *= u.length;
        for (double& f : record_.loadCurveLoads)
            f *= u.force;
        return std::move(record_);
    }

    const TirScanner& scanner() const { return scan_; }
    const Record& record() const { return record_; }

private:
    bool knownSection()
    {
        for (const SectionHeader& s : sectionHeaders) {
            if (s.section == Section::Scaling && !Format::hasScaling)
                continue;
            if (scan_.literal(s.header)) {
                sectionBody(s.section);
                return true;
            }
        }
        return false;
    }

    void sectionBody(Section section)
    {
        for (;;) {
            const std::size_t mark = scan_.position();
            scan_.skip();
            if (scan_.atEnd() || scan_.peek() == '[') {
                scan_.reset(mark);
                return;
            }
            if (ownLine(section))
                continue;
            if (!scan_.strayLine()) {
                scan_.reset(mark);
                return;
            }
        }
    }

    bool ownLine(Section section)
    {
        switch (section) {
        case Section::Units: return unitsLine();
        case Section::Model: return formatLine() || useModeLine() || tyreSideLine();
        case Section::Dimension: return realLine(dimensionKeys, record_.dimension);
        case Section::Parameter: return realLine(parameterKeys, record_.parameter);
        case Section::Scaling:
            if constexpr (std::is_same_v<Record, Pacejka94>)
                return realLine(scalingKeys, record_.scalingCoefficients, true);
            return false;
        case Section::LoadCurve:
            // Deflection first, load second, as the curve tables are written.
            return tableRow(record_.loadCurveDeflections, record_.loadCurveLoads);
        case Section::Shape: return tableRow(record_.shapeRadii, record_.shapePositions);
        case Section::Lateral: return coefficientEntry(Format::letters[0], record_.lateralCoefficients);
        case Section::Longitudinal: return coefficientEntry(Format::letters[1], record_.longitudinalCoefficients);
        case Section::Aligning: return coefficientEntry(Format::letters[2], record_.aligningCoefficients);
        }
        return false;
    }

    // A real number token as a value. Written with a decimal comma (0,205), with a D before its exponent
    // (1.0D+03) or with a letter for a digit (2.O5) the token would end at the comma or the letter and the
    // value would silently keep a part of the number alone: the line at offset at is refused instead.
    bool number(double& value, std::size_t at)
    {
        if (!scan_.realNumber(value))
            return false;
        if (scan_.decimalCommaFollows())
            throw TirError("Decimal comma in a number", at, false);
        if (scan_.exponentDFollows())
            throw TirError("Exponent written with D in a number", at, false);
        if (scan_.letterInNumberFollows())
            throw TirError("Letter in a number", at, false);
        return true;
    }

    // The coefficient lists reach the formulas unchecked: a NaN or an infinity there (nan, inf, 1e400) makes
    // every force of the tire NaN, so such a value is refused at its line.
    static void requireFinite(double value, std::size_t at)
    {
        if (!std::isfinite(value))
            throw TirError("Coefficient not a finite number", at, false);
    }

    // The longest key of the table at the position (after skipping), or nullptr.
    template <class Group, std::size_t N>
    const Key<Group>* matchKey(const Key<Group> (&table)[N])
    {
        scan_.skip();
        const Key<Group>* best = nullptr;
        for (const Key<Group>& key : table) {
            const std::size_t start = scan_.position();
            if (scan_.literal(key.name)) {
                if (!best || key.name.size() > best->name.size())
                    best = &key;
                scan_.reset(start);
            }
        }
        if (best)
            scan_.reset(scan_.position() + best->name.size());
        return best;
    }

    // A key of the table, "=" and a real number, stored in the key's member of group; finite is asked of
    // coefficients.
    template <class Group, std::size_t N>
    bool realLine(const Key<Group> (&table)[N], Group& group, bool finite = false)
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        const std::size_t at = scan_.position();
        const Key<Group>* key = matchKey(table);
        double value = 0.0;
        if (!key || !scan_.character('=') || !number(value, at)) {
            scan_.reset(start);
            return false;
        }
        if (finite)
            requireFinite(value, at);
        group.*(key->member) = value;
        return true;
    }

    // A word, "=" and a quoted text; the offset of the word is kept for a refusal of the value.
    bool quotedLine(std::string_view word, std::string& value, std::size_t& at)
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        at = scan_.position();
        if (!scan_.literal(word) || !scan_.character('=') || !scan_.quotedText(value)) {
            scan_.reset(start);
            return false;
        }
        return true;
    }

    bool unitsLine()
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        const std::size_t at = scan_.position();
        const Key<UnitsCoeffs>* key = matchKey(unitsKeys);
        std::string name;
        if (!key || !scan_.character('=') || !scan_.quotedText(name)) {
            scan_.reset(start);
            return false;
        }
        double factor = 1.0;
        if (!PropertyFile::unitNameFactor(name, factor))
            throw TirError("Unknown units", at, false);
        units_.*(key->member) = factor;
        return true;
    }

    bool formatLine()
    {
        std::string value;
        std::size_t at = 0;
        if (!quotedLine("PROPERTY_FILE_FORMAT", value, at))
            return false;
        if (value != Format::name)
            throw TirError("Unknown file format", at, false);
        record_.model.propertyFileFormat = Format::code;
        return true;
    }

    bool useModeLine()
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        const std::size_t at = scan_.position();
        double value = 0.0;
        if (!scan_.literal("USE_MODE") || !scan_.character('=') || !number(value, at)) {
            scan_.reset(start);
            return false;
        }
        // 2^64 itself is the first value that no 64-bit mode holds.
        constexpr double limit = 18446744073709551616.0;
        if (!std::isfinite(value) || value < 0.0 || value >= limit)
            throw TirError("Wrong use mode", at, false);
        record_.model.useMode = static_cast<std::uint64_t>(value);
        return true;
    }

    bool tyreSideLine()
    {
        std::string value;
        std::size_t at = 0;
        if (!quotedLine("TYRESIDE", value, at))
            return false;
        // A side is one word on its line. A line end inside the quotes is a quote left open that took the
        // lines after it, up to the next quote, away from the reader: among them, the format line that the
        // format detection, which does not read this line's quotes, has found.
        if (std::any_of(value.begin(), value.end(), PropertyFile::isLineEnd))
            throw TirError("Quote not closed on its line", at, false);
        record_.model.tyreSide = std::move(value);
        return true;
    }

    bool tableRow(std::vector<double>& first, std::vector<double>& second)
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        const std::size_t at = scan_.position();
        double a = 0.0;
        double b = 0.0;
        if (!number(a, at) || !number(b, at)) {
            scan_.reset(start);
            return false;
        }
        first.push_back(a);
        second.push_back(b);
        return true;
    }

    template <std::size_t N>
    bool coefficientEntry(char letter, std::array<double, N>& list)
    {
        const std::size_t start = scan_.position();
        scan_.skip();
        const std::size_t at = scan_.position();
        std::int32_t index = 0;
        double value = 0.0;
        if (!scan_.character(letter) || !scan_.integer(index) || !scan_.character('=') || !number(value, at)) {
            scan_.reset(start);
            return false;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= N)
            throw TirError("Wrong coefficient index", at, false);
        requireFinite(value, at);
        list[static_cast<std::size_t>(index)] = value;
        return true;
    }

    TirScanner scan_;
    Record record_;
    UnitsCoeffs units_;
};

template <class Format>
bool parse(std::string_view text, typename Format::Record& out, std::string* diagnostic)
{
    try {
        Reader<Format> reader(text);
        try {
            reader.readFile();
        } catch (const TirError& error) {
            const std::string message = reader.scanner().describe(error);
            if (error.grammar())
                std::cerr << message << '\n';
            if (diagnostic)
                *diagnostic = message;
            return false;
        }
        // The format detection reads every section but [MODEL] as one that it passes over up to the next "[",
        // the reader passes over a line it does not know up to its end. A [MODEL] header with other text before
        // it on its line is thus found by the one and taken into a passed-over line by the other: the read would
        // end with no model kind for a file whose format was found.
        if (reader.record().model.propertyFileFormat == TireModels::None) {
            std::string format;
            std::size_t header = 0;
            if (ParseTirePropertyFormat(text, format, nullptr, &header) && !format.empty()) {
                const TirError error("Section header not read, text stands before it on its line",
                                     PropertyFile::lineStart(text, header), false);
                if (diagnostic)
                    *diagnostic = reader.scanner().describe(error);
                return false;
            }
        }
        out = reader.takeConverted();
        return true;
    } catch (const std::exception& error) {
        if (diagnostic)
            *diagnostic = error.what();
        return false;
    } catch (...) {
        if (diagnostic)
            diagnostic->clear();
        return false;
    }
}

}  // namespace

bool parse89(std::string_view text, Pacejka89& out, std::string* diagnostic)
{
    return parse<Pac89Format>(text, out, diagnostic);
}

bool parse94(std::string_view text, Pacejka94& out, std::string* diagnostic)
{
    return parse<Pac94Format>(text, out, diagnostic);
}

}  // namespace Mekvora::Tire::PacejkaParser
