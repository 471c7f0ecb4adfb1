/*
 * Converts attribute and list texts of MCT files into records and formats records back into the
 * same notation. The composite values are read by Spirit X3 rules, which parsePrefix runs with
 * white space skipped and error reports collected; parseValue turns a failure into an exception
 * that names the attribute, while the vertex and face lists hand the report back to the caller.
 * Integers and booleans are read more strictly, with nothing allowed after the value. Numbers are
 * written in the shortest form that identifies the double, and ExactDouble reads them back to the
 * same value.
 */
#include "geometry/cad/mct/MCTFormat.h"

#include <fmt/format.h>

#include <boost/fusion/include/adapt_struct.hpp>
#include <boost/spirit/home/x3.hpp>
#include <boost/spirit/home/x3/support/utility/error_reporting.hpp>

#include <cctype>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <charconv>
#include <string_view>

// Lets the grammar fill the structs field by field. The order given here is the order in the text,
// so swapping two names would silently swap the coordinates.
BOOST_FUSION_ADAPT_STRUCT(MCT::Coord3D, x, y, z)
BOOST_FUSION_ADAPT_STRUCT(MCT::RawFace, a, b, c)

namespace MCT {
namespace {

namespace x3 = boost::spirit::x3;
using Iterator = std::string::const_iterator;

// White space before every token: blank, tab, line feed, vertical tab, form feed, carriage return.
// Bytes from 0x80 up are never white space.
const auto blank = x3::char_(" \t\n\v\f\r");

// A required token that is missing writes the report and makes the whole rule fail.
struct MCTRuleOnError {
    // The ">" operator throws when its right side is missing, and the library passes that
    // exception to this function. Returning fail ends it here, so the caller sees an ordinary
    // mismatch plus the report.
    template <typename It, typename Exception, typename Context>
    x3::error_handler_result on_error(It&, const It&, const Exception& x, const Context& context)
    {
        auto& handler = x3::get<x3::error_handler_tag>(context).get();
        handler(x.where(), "Error! Expecting: " + x.which() + " here:");
        return x3::error_handler_result::fail;
    }
};

struct CSClass : MCTRuleOnError {};
struct RGBClass : MCTRuleOnError {};
struct Coord3DClass : MCTRuleOnError {};
struct MIPClass : MCTRuleOnError {};
struct VerticesClass : MCTRuleOnError {};
struct FacesClass : MCTRuleOnError {};
// These two have no handler on purpose of the list rules: a broken item passes its exception up to
// the list, which fails as a whole. So "1,2,3; 4,5" is an error, while "1,2,3; abc" simply ends
// after the first vertex, because a missing first number is the normal end of the repetition.
struct VertexClass {};
struct FaceClass {};

// A number in the syntax of the grammar library's double parser, converted with correct rounding: the
// library's own conversion can miss the nearest double by an ulp, and a written number must read back exactly.
struct ExactDouble : x3::parser<ExactDouble> {
    using attribute_type = double;
    static const bool has_attribute = true;

    template <typename It, typename Context, typename RContext, typename Attribute>
    bool parse(It& first, const It& last, const Context& context, RContext&, Attribute& attribute) const
    {
        // A hand-written parser has to skip leading white space itself; the library does it only
        // inside its own parsers.
        x3::skip_over(first, last, context);
        // The match runs on a copy, and first moves past the number only on success, so a failed
        // attempt consumes no part of it.
        It end = first;
        double approximate = 0;
        if (!x3::double_.parse(end, last, x3::unused, x3::unused, approximate))
            return false;
        std::string_view text(&*first, static_cast<std::size_t>(end - first));
        // from_chars does not accept a leading plus sign, which the grammar does: "+1.5" is
        // converted as "1.5".
        if (text.front() == '+')
            text.remove_prefix(1);
        double value = approximate;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The conversion has to use up the whole matched text; if it stopped early, its value
        // would belong to a shorter number than the one the grammar accepted.
        if (error != std::errc() || stop != text.data() + text.size())
            value = approximate;  // out of range: the library's infinity or zero
        x3::traits::move_to(value, attribute);
        first = end;
        return true;
    }
};

const ExactDouble number;

}  // namespace
}  // namespace MCT

// Reports name the number parser as the library names its own.
template <>
struct boost::spirit::x3::get_info<MCT::ExactDouble> {
    using result_type = std::string;
    // A specialization has to stand in a namespace that encloses the library's template, which is
    // why the MCT namespace is closed before it and opened again after it.
    std::string operator()(const MCT::ExactDouble&) const { return what(double_); }
};

namespace MCT {
namespace {

// Limits each colour channel to 0 to 255: "256" overflows the type and "-1" has a sign, so both
// are rejected instead of wrapped.
const auto byte = x3::uint_parser<std::uint8_t>{};
const auto integer = x3::int_parser<std::int32_t>{};

// clang-format off
const auto CS_rule = x3::rule<CSClass, std::vector<double>>{"CS_rule"} =
    x3::lit("CS") > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number
                  > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number;
// The keyword is matched plainly and what follows it is required. A wrong keyword therefore fails
// with an empty report, while a missing comma or channel is described in it. The CS and MIP rules
// behave alike.
const auto RGB_rule = x3::rule<RGBClass, std::vector<std::uint8_t>>{"RGB_rule"} =
    x3::lit("RGB") > ',' > byte > ',' > byte > ',' > byte;
const auto Coord3D_rule = x3::rule<Coord3DClass, Coord3D>{"Coord3D_rule"} =
    number > ',' > number > ',' > number;
const auto MIP_rule = x3::rule<MIPClass, std::vector<double>>{"MIP_rule"} =
    x3::lit("MIP") > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number
                   > ',' > number > ',' > number > ',' > number > ',' > number > ',' > number;
// The semicolon belongs to the vertex, so the last one in a list needs it too.
const auto Vertex_rule = x3::rule<VertexClass, Coord3D>{"Vertex_rule"} =
    number > ',' > number > ',' > number > ';';
// The indices are signed, so zero and negative numbers pass the grammar; it makes no range check.
const auto Face_rule = x3::rule<FaceClass, RawFace>{"Face_rule"} =
    integer > ',' > integer > ',' > integer > ';';
// Zero repetitions also match, so an empty or blank text is a valid empty list.
const auto Vertices_rule = x3::rule<VerticesClass, std::vector<Coord3D>>{"Vertices_rule"} = *Vertex_rule;
const auto Faces_rule = x3::rule<FacesClass, std::vector<RawFace>>{"Faces_rule"} = *Face_rule;
// clang-format on

// Runs a rule over the text with white space skipped before each token. True when the rule matched a
// prefix of the text; the report holds what a missing required token wrote.
template <typename Rule, typename Attribute>
bool parsePrefix(const Rule& rule, const std::string& text, Attribute& attribute, std::string& report)
{
    std::ostringstream out;
    Iterator first = text.begin();
    const Iterator last = text.end();
    x3::error_handler<Iterator> handler(first, last, out, "", 4);
    // The handler is passed by reference through the parser context, where on_error fetches it;
    // its output lands in the local stream.
    const auto parser = x3::with<x3::error_handler_tag>(std::ref(handler))[rule];
    // Text left over after the match is not an error: "RGB, 1, 2, 3 x" is accepted with the
    // channels 1, 2 and 3.
    const bool ok = x3::phrase_parse(first, last, parser, blank, attribute);
    report = out.str();
    return ok;
}

template <typename Rule, typename Attribute>
void parseValue(const Rule& rule, std::string_view kind, std::string_view name, const std::string& text,
                Attribute& attribute)
{
    std::string report;
    if (!parsePrefix(rule, text, attribute, report))
        throw std::runtime_error(fmt::format("Unable to parse XML Attribute \"{}\" with string value \"{}\" as {}!\n{}",
                                             name, text, kind, report));
}

// Accepts the same six characters as the grammar's skipper, so the two have to be changed
// together.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string joined(const double* values, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += ", ";
        text += FormatMCTNumber(values[i]);
    }
    return text;
}

}  // namespace

void ParseMCTCS(std::string_view name, const std::string& text, CS& out)
{
    // Parsed into a local list, so the caller's record keeps its old value if parseValue throws.
    // The rule yields exactly twelve numbers on success, which is what keeps the copy inside the
    // array.
    std::vector<double> values;
    parseValue(CS_rule, "CS", name, text, values);
    std::copy(values.begin(), values.end(), out.values.begin());
}

void ParseMCTRGB(std::string_view name, const std::string& text, RGB& out)
{
    std::vector<std::uint8_t> values;
    parseValue(RGB_rule, "RGB", name, text, values);
    // Indexing is valid because a successful match holds exactly three channels.
    out = RGB{values[0], values[1], values[2]};
}

void ParseMCTCoord3D(std::string_view name, const std::string& text, Coord3D& out)
{
    Coord3D value;
    parseValue(Coord3D_rule, "Coord3D", name, text, value);
    out = value;
}

void ParseMCTMIP(std::string_view name, const std::string& text, MIP& out)
{
    std::vector<double> values;
    parseValue(MIP_rule, "MIP", name, text, values);
    std::copy(values.begin(), values.end(), out.values.begin());
}

void ParseMCTInteger(std::string_view name, const std::string& text, std::int32_t& out)
{
    auto first = text.begin();
    while (first != text.end() && isBlank(*first))
        ++first;
    std::int32_t value = 0;
    // No skipper runs here, so the number has to reach the end of the text: " 12" is read, while
    // "12 ", "12.5" and "2147483648" throw.
    if (!x3::parse(first, text.end(), integer, value) || first != text.end())
        throw std::runtime_error(
            fmt::format("Unable to parse XML Attribute \"{}\" with string value \"{}\" as Integer!", name, text));
    out = value;
}

// Ignores case and leading white space but nothing after the word: " True" is accepted, while
// "true " and "1" throw and leave the output unchanged.
void ParseMCTBoolean(std::string_view name, const std::string& text, bool& out)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = lower;
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    if (rest == "true")
        out = true;
    else if (rest == "false")
        out = false;
    else
        throw std::runtime_error(
            fmt::format("Unable to parse XML Attribute \"{}\" with string value \"{}\" as Boolean!", name, text));
}

// Returns false instead of throwing, with the reason in the report. True means that the items up
// to the first non-item were read, not that the whole text was used.
bool ParseMCTVertexList(const std::string& text, std::vector<Coord3D>& out, std::string& report)
{
    return parsePrefix(Vertices_rule, text, out, report);
}

bool ParseMCTFaceList(const std::string& text, std::vector<RawFace>& out, std::string& report)
{
    return parsePrefix(Faces_rule, text, out, report);
}

// The default format gives the fewest digits that still identify the double, so 0.1 is written as
// "0.1" and ExactDouble returns the same bits.
std::string FormatMCTNumber(double value) { return fmt::format("{}", value); }

std::string FormatMCTCS(const CS& cs) { return "CS, " + joined(cs.values.data(), cs.values.size()); }

std::string FormatMCTMIP(const MIP& mip) { return "MIP, " + joined(mip.values.data(), mip.values.size()); }

std::string FormatMCTRGB(const RGB& rgb)
{
    // For example, channels 255, 0 and 16 give "RGB, 255, 0, 16", which RGB_rule reads back.
    return fmt::format("RGB, {}, {}, {}", unsigned{rgb.red}, unsigned{rgb.green}, unsigned{rgb.blue});
}

std::string FormatMCTCoord3D(const Coord3D& point)
{
    return FormatMCTNumber(point.x) + ", " + FormatMCTNumber(point.y) + ", " + FormatMCTNumber(point.z);
}

std::string FormatMCTVertices(const std::vector<Coord3D>& vertices)
{
    // Starts on a new line and ends each vertex with the semicolon that Vertex_rule requires. An
    // empty list becomes a single line feed, which reads back as empty.
    std::string text = "\n";
    for (const Coord3D& vertex : vertices)
        text += FormatMCTCoord3D(vertex) + ";\n";
    return text;
}

std::string FormatMCTFaces(const std::vector<Face>& faces)
{
    std::string text = "\n";
    // The indices are written as stored, counting from 1, without any shift: a face of 1, 2, 3
    // becomes "1, 2, 3;".
    for (const Face& face : faces)
        text += fmt::format("{}, {}, {};\n", face.a, face.b, face.c);
    return text;
}

}  // namespace MCT
