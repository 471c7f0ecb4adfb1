// The kernel's storage: an XML document of our own. Each part keeps its body type, its attributes
// and its shape as OpenCASCADE BRep text.
#include "platform/geomkernel/Utils.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>

#include <pugixml.hpp>

#include <cstdio>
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
