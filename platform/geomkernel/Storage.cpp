// The kernel's storage: an XML document of our own. Each part keeps its body type, its attributes
// and its shape as OpenCASCADE BRep text.
#include "platform/geomkernel/Utils.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace RGK {
namespace Utils {

using Common::Result;

namespace {
constexpr const char* kRoot = "MekvoraGeometryStorage";
constexpr const char* kVersion = "1";

std::string formatDouble(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// True when the text begins (after an XML declaration, comments and white space) with our root element.
bool startsAsOurs(const std::string& text)
{
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos)
            return false;
        if (text.compare(at, 2, "<?") == 0) {
            at = text.find("?>", at);
        } else if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at);
        } else {
            // Cut inside the root's name still counts, once the name is long enough to be ours.
            std::string open = "<";
            open += kRoot;
            const std::size_t rest = text.size() - at;
            if (rest < open.size())
                return rest >= 8 && open.compare(0, rest, text, at, rest) == 0;
            if (text.compare(at, open.size(), open) != 0)
                return false;
            const std::size_t after = at + open.size();
            return after == text.size() || std::string(" \t\r\n/>").find(text[after]) != std::string::npos;
        }
        if (at == std::string::npos)
            return false;
        at += 2;
    }
}

// The geometry tables of a shape text (its 2-D curves, curves and surfaces), read as the kernel's shape reader
// reads them, to see that every record is whole before the reader builds anything on it. The reader builds a
// trimmed or offset curve, an offset or trimmed surface, an extrusion or a surface of revolution on the record that
// follows it, and a record of an unknown kind gives it no geometry to build on: it dereferences the empty one and
// the program dies. One changed type code in a damaged file does that (a line's 1 turned into the trimmed curve's 8
// takes the line's first numbers for the trim and the next one for the kind of its basis).
class GeometryTables {
public:
    explicit GeometryTables(const std::string& text)
    {
        std::istringstream in(text);
        std::string token;
        while (in >> token)
            tokens_.push_back(std::move(token));
    }

    // Empty when every record of the three tables is whole; otherwise what is wrong, and where.
    std::string Check()
    {
        struct Table {
            const char* name;
            bool (GeometryTables::*record)(int);
        };
        const Table tables[] = {{"Curve2ds", &GeometryTables::Curve2d},
                                {"Curves", &GeometryTables::Curve},
                                {"Surfaces", &GeometryTables::Surface}};
        for (const Table& table : tables) {
            at_ = 0;
            while (at_ < tokens_.size() && tokens_[at_] != table.name)
                ++at_;
            if (at_ == tokens_.size())
                continue;
            ++at_;
            long count = 0;
            if (!Int(count, 0, static_cast<long>(tokens_.size())))
                return std::string("the count of its ") + table.name + " table is no count";
            for (long i = 0; i < count; ++i)
                if (!(this->*table.record)(0))
                    return std::string("record ") + std::to_string(i + 1) + " of its " + table.name +
                           " table is not whole or of no known kind";
        }
        return {};
    }

private:
    // Nested bases deeper than this are no file of ours.
    static constexpr int kMostNesting = 32;
    static constexpr long kMostDegree = 25;

    bool Real()
    {
        if (at_ >= tokens_.size())
            return false;
        const std::string& t = tokens_[at_++];
        char* end = nullptr;
        std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() && !t.empty();
    }
    bool Reals(long n)
    {
        for (long i = 0; i < n; ++i)
            if (!Real())
                return false;
        return true;
    }
    bool Int(long& value, long lo, long hi)
    {
        if (at_ >= tokens_.size())
            return false;
        const std::string& t = tokens_[at_++];
        char* end = nullptr;
        errno = 0;
        value = std::strtol(t.c_str(), &end, 10);
        return errno == 0 && !t.empty() && end == t.c_str() + t.size() && value >= lo && value <= hi;
    }
    // What is left of the text bounds every count: a count of more records than tokens is no count.
    long Left() const { return static_cast<long>(tokens_.size() - at_); }

    // Poles of `dimension` coordinates (one more with weights) and, for a spline, its knots with their
    // multiplicities.
    bool Poles(long count, int dimension, bool weighted) { return Reals(count * (dimension + (weighted ? 1 : 0))); }
    bool Knots(long count)
    {
        for (long i = 0; i < count; ++i) {
            long multiplicity = 0;
            if (!Real() || !Int(multiplicity, 1, kMostDegree + 1))
                return false;
        }
        return true;
    }
    bool Bezier(int dimension)
    {
        long rational = 0, degree = 0;
        return Int(rational, 0, 1) && Int(degree, 1, kMostDegree) && Poles(degree + 1, dimension, rational != 0);
    }
    bool BSpline(int dimension)
    {
        long rational = 0, periodic = 0, degree = 0, poles = 0, knots = 0;
        return Int(rational, 0, 1) && Int(periodic, 0, 1) && Int(degree, 1, kMostDegree) && Int(poles, 2, Left()) &&
               Int(knots, 2, Left()) && Poles(poles, dimension, rational != 0) && Knots(knots);
    }

    bool Curve2d(int depth)
    {
        long kind = 0;
        if (depth > kMostNesting || !Int(kind, 1, 9))
            return false;
        switch (kind) {
        case 1: return Reals(4);                         // line: point, direction
        case 2: return Reals(7);                         // circle: centre, two axes, radius
        case 3: return Reals(8);                         // ellipse: and two radii
        case 4: return Reals(7);                         // parabola: and the focal length
        case 5: return Reals(8);                         // hyperbola: and two radii
        case 6: return Bezier(2);                        // Bezier
        case 7: return BSpline(2);                       // B-spline
        case 8: return Reals(2) && Curve2d(depth + 1);   // trimmed: its range, its basis
        default: return Reals(1) && Curve2d(depth + 1);  // offset: its distance, its basis
        }
    }

    bool Curve(int depth)
    {
        long kind = 0;
        if (depth > kMostNesting || !Int(kind, 1, 9))
            return false;
        switch (kind) {
        case 1: return Reals(6);                       // line: point, direction
        case 2: return Reals(13);                      // circle: centre, three axes, radius
        case 3: return Reals(14);                      // ellipse: and two radii
        case 4: return Reals(13);                      // parabola: and the focal length
        case 5: return Reals(14);                      // hyperbola: and two radii
        case 6: return Bezier(3);                      // Bezier
        case 7: return BSpline(3);                     // B-spline
        case 8: return Reals(2) && Curve(depth + 1);   // trimmed: its range, its basis
        default: return Reals(4) && Curve(depth + 1);  // offset: distance and direction, its basis
        }
    }

    bool Surface(int depth)
    {
        long kind = 0;
        if (depth > kMostNesting || !Int(kind, 1, 11))
            return false;
        switch (kind) {
        case 1: return Reals(12);             // plane: origin, three axes
        case 2: return Reals(13);             // cylinder: and the radius
        case 3: return Reals(14);             // cone: and the radius and half angle
        case 4: return Reals(13);             // sphere: and the radius
        case 5: return Reals(14);             // torus: and two radii
        case 6: return Reals(3) && Curve(0);  // extrusion: direction, its curve
        case 7: return Reals(6) && Curve(0);  // revolution: axis, its curve
        case 8: {                             // Bezier
            long uRational = 0, vRational = 0, uDegree = 0, vDegree = 0;
            return Int(uRational, 0, 1) && Int(vRational, 0, 1) && Int(uDegree, 1, kMostDegree) &&
                   Int(vDegree, 1, kMostDegree) && Poles((uDegree + 1) * (vDegree + 1), 3, uRational || vRational);
        }
        case 9: {  // B-spline
            long uRational = 0, vRational = 0, uPeriodic = 0, vPeriodic = 0, uDegree = 0, vDegree = 0;
            long uPoles = 0, vPoles = 0, uKnots = 0, vKnots = 0;
            return Int(uRational, 0, 1) && Int(vRational, 0, 1) && Int(uPeriodic, 0, 1) && Int(vPeriodic, 0, 1) &&
                   Int(uDegree, 1, kMostDegree) && Int(vDegree, 1, kMostDegree) && Int(uPoles, 2, Left()) &&
                   Int(vPoles, 2, Left()) && Int(uKnots, 2, Left()) && Int(vKnots, 2, Left()) &&
                   uPoles * vPoles <= Left() && Poles(uPoles * vPoles, 3, uRational || vRational) && Knots(uKnots) &&
                   Knots(vKnots);
        }
        case 10: return Reals(4) && Surface(depth + 1);  // trimmed: its ranges, its basis
        default: return Reals(1) && Surface(depth + 1);  // offset: its distance, its basis
        }
    }

    std::vector<std::string> tokens_;
    std::size_t at_ = 0;
};

Result parse(const std::string& text, Storage::ReadReport& report)
{
    Storage::ReadReport out;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        // A file that opens as ours and then breaks off is one of ours damaged (cut short, overwritten),
        // not a foreign file.
        if (startsAsOurs(text)) {
            report.m_message = "the geometry storage file is damaged (" + std::string(parsed.description()) +
                               " at byte " + std::to_string(parsed.offset) + " of " + std::to_string(text.size()) + ")";
            return Common::StorageReadFailed;
        }
        report.m_message = std::string("not an XML document: ") + parsed.description();
        return Common::ForeignStorage;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != kRoot) {
        report.m_message = "the root element is <" + std::string(root.name()) + ">, expected <" + kRoot + ">";
        return Common::ForeignStorage;
    }
    out.m_documentName = root.attribute("document").as_string();
    for (pugi::xml_node part : root.children("Part")) {
        const pugi::xml_node shapeNode = part.child("Shape");
        const std::string shapeText = shapeNode.child_value();
        TopoDS_Shape shape;
        if (shapeText.find("CASCADE Topology") != std::string::npos) {
            if (const std::string fault = GeometryTables(shapeText).Check(); !fault.empty()) {
                report.m_message = "geometry kernel failure while reading the storage (the shape text of a part is "
                                   "damaged: " +
                                   fault + ")";
                return Common::KernelException;
            }
            // The kernel's shape reader goes on looping over a stream whose extraction failed (a count or a
            // number it could not take from a damaged text, a text that breaks off): the first failed
            // extraction ends the read instead.
            std::istringstream in(shapeText);
            in.exceptions(std::ios::failbit | std::ios::badbit);
            BRep_Builder builder;
            try {
                BRepTools::Read(shape, in, builder);
            } catch (const std::ios_base::failure&) {
                report.m_message = "geometry kernel failure while reading the storage (the shape text of a part "
                                   "breaks off or holds what is no number)";
                return Common::KernelException;
            }
        }
        if (shape.IsNull()) {
            report.m_message = "a part holds no readable shape";
            return Common::StorageReadFailed;
        }
        std::vector<Attributes::Attribute> attrs;
        for (pugi::xml_node a : part.children("Attribute")) {
            const std::string type = a.attribute("type").as_string();
            const std::string name = a.attribute("name").as_string();
            if (name.empty())
                continue;
            if (type == "Int") {
                Attributes::Attribute attr{Attributes::Definition(name, Attributes::Type::Int)};
                attr.SetInt(a.attribute("value").as_int());
                attrs.push_back(attr);
            } else if (type == "Double") {
                Attributes::Attribute attr{Attributes::Definition(name, Attributes::Type::Double)};
                attr.SetDouble(a.attribute("value").as_double());
                attrs.push_back(attr);
            }
        }
        Topols::Body body = occ::makeBody(shape, std::move(attrs));
        const int stored = part.attribute("bodyType").as_int(-1);
        if (stored != body.GetBodyType()) {
            report.m_message = "a part's body type does not match its shape";
            return Common::StorageReadFailed;
        }
        out.m_parts.push_back(body);
    }
    report = std::move(out);
    return Common::Success;
}

Result compose(const Storage::WriteData& data, std::string& text)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child(kRoot);
    root.append_attribute("version") = kVersion;
    root.append_attribute("document") = data.GetDocumentName().c_str();
    for (const auto& body : data.GetParts()) {
        if (body.IsEmpty())
            return Common::EmptyObject;
        pugi::xml_node part = root.append_child("Part");
        part.append_attribute("bodyType") = body.GetBodyType();
        for (const auto& a : body.GetAttributes()) {
            pugi::xml_node an = part.append_child("Attribute");
            an.append_attribute("name") = a.GetDefinition().GetName().c_str();
            if (a.GetDefinition().GetType() == Attributes::Type::Int) {
                int v = 0;
                a.GetInt(v);
                an.append_attribute("type") = "Int";
                an.append_attribute("value") = v;
            } else {
                double v = 0;
                a.GetDouble(v);
                an.append_attribute("type") = "Double";
                an.append_attribute("value") = formatDouble(v).c_str();
            }
        }
        std::ostringstream brep;
        BRepTools::Write(occ::shapeOf(body), brep);
        part.append_child("Shape").append_child(pugi::node_cdata).set_value(brep.str().c_str());
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    text = out.str();
    return Common::Success;
}
// occ::guarded that keeps the text of what it caught.
template <class F>
Result guardedWithReason(std::string& why, F&& f)
{
    try {
        OCC_CATCH_SIGNALS
        return f();
    } catch (const Standard_Failure& e) {
        const char* text = e.GetMessageString();
        why = std::string("geometry kernel failure while reading the storage (") + e.DynamicType()->Name() +
              (text && *text ? std::string(": ") + text : std::string()) + ")";
        return Common::KernelException;
    } catch (const std::bad_alloc&) {
        why = "out of memory while reading the storage";
        return Common::Failure;
    } catch (const std::exception& e) {
        why = std::string("the storage could not be read: ") + e.what();
        return Common::KernelException;
    } catch (...) {
        why = "the storage could not be read: unknown failure";
        return Common::KernelException;
    }
}
}  // namespace

Result Storage::Read(const Common::Context&, const ReadData& data, ReadReport& report)
{
    // The kernel's failures end the read with result 5 like every other call; the report says why.
    std::string why;
    const Result result = guardedWithReason(why, [&] {
        std::string text;
        char buf[65536];
        for (;;) {
            const std::int64_t n = data.stream.Read(buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        if (text.empty()) {
            report.m_message = "the storage is empty";
            return Common::StorageReadFailed;
        }
        return parse(text, report);
    });
    if (result != Common::Success && report.m_message.empty())
        report.m_message = why.empty() ? "the read was refused by the geometry kernel" : why;
    return result;
}

Result Storage::Write(const Common::Context&, const WriteData& data, WriteReport& report)
{
    if (!data.GetStream())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        std::string text;
        if (Result r = compose(data, text); r != Common::Success)
            return r;
        const std::int64_t n = data.GetStream()->Write(text.data(), static_cast<std::int64_t>(text.size()));
        if (n != static_cast<std::int64_t>(text.size()) || data.GetStream()->Flush() != 0)
            return Common::StorageWriteFailed;
        report.bytes = text.size();
        return Common::Success;
    });
}

Result Storage::ReadFile(const Common::Context& c, const std::string& path, ReadReport& report)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.m_message = "cannot open " + path;
        return Common::StorageReadFailed;
    }
    ReadData data(Common::InputStream([&in](char* buf, std::int64_t count) -> std::int64_t {
        in.read(buf, count);
        const std::streamsize got = in.gcount();
        return got > 0 ? got : -1;
    }));
    return Read(c, data, report);
}

Result Storage::WriteFile(const Common::Context& c, const WriteData& data, const std::string& path, WriteReport& report)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temp = target;
    temp += ".tmp";
    Result r = Common::Success;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return Common::StorageWriteFailed;
        WriteData copy = data;
        copy.SetStream(Common::OutputStream(
            [&out](const char* buf, std::int64_t count) -> std::int64_t {
                out.write(buf, count);
                return out.good() ? count : -1;
            },
            [&out]() {
                out.flush();
                return out.good() ? 0 : -1;
            }));
        r = Write(c, copy, report);
        out.close();
        if (r == Common::Success && out.fail())
            r = Common::StorageWriteFailed;
    }
    std::error_code ec;
    if (r != Common::Success) {
        fs::remove(temp, ec);
        return r;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Common::StorageWriteFailed;
    }
    return Common::Success;
}

}  // namespace Utils
}  // namespace RGK
