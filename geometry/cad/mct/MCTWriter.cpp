// Writing an MCTDocument as an MCT file: UTF-8, two-blank indentation, the attributes of every element in
// the order of the format, optional ones only when present.
#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTDocument.h"
#include "geometry/cad/mct/MCTFormat.h"
#include "model/writer/TextFileSave.h"
#include "project/PathText.h"

namespace {

using namespace MCT;

std::string Windows1251ToUtf8(const std::string& text) { return toUtf8(text); }

void WriteAttribute(pugi::xml_node& element, const char* name, const std::string& text)
{
    element.append_attribute(name) = Windows1251ToUtf8(text).c_str();
}

void WriteAttribute(pugi::xml_node& element, const char* name, const CS& cs)
{
    element.append_attribute(name) = FormatMCTCS(cs).c_str();
}

void WriteOptionalAttribute(pugi::xml_node& element, const char* name, const std::optional<std::string>& text)
{
    if (text)
        WriteAttribute(element, name, *text);
}

void WriteOptionalAttribute(pugi::xml_node& element, const char* name, const std::optional<std::int32_t>& value)
{
    if (value)
        element.append_attribute(name) = fmt::format("{}", *value).c_str();
}

void WriteOptionalAttribute(pugi::xml_node& element, const char* name, const std::optional<CS>& cs)
{
    if (cs)
        WriteAttribute(element, name, *cs);
}

void WriteOptionalAttribute(pugi::xml_node& element, const char* name, const std::optional<RGB>& rgb)
{
    if (rgb)
        element.append_attribute(name) = FormatMCTRGB(*rgb).c_str();
}

void WriteVisibleAttribute(pugi::xml_node& element, bool visible)
{
    if (!visible)
        element.append_attribute("visible") = "false";
}

template <typename Method>
void writeMethod(pugi::xml_node& element, Method method, const char* kind, const char* name)
{
    if (method != Method{0})
        throw std::logic_error(fmt::format("ERROR! Unknown MCT::{}::Method: {}", kind, static_cast<int>(method)));
    element.append_attribute("method") = name;
}

void writeCommon(pugi::xml_node& element, const Element& record)
{
    WriteAttribute(element, "name", record.name);
    WriteOptionalAttribute(element, "comment", record.comment);
    WriteOptionalAttribute(element, "inform", record.inform);
    WriteOptionalAttribute(element, "LCS", record.LCS);
    WriteOptionalAttribute(element, "color", record.color);
    WriteVisibleAttribute(element, record.visible);
}

void WriteMCTVertices(pugi::xml_node& element, const std::vector<Coord3D>& vertices)
{
    element.append_child("vertices").append_child(pugi::node_pcdata).set_value(FormatMCTVertices(vertices).c_str());
}

void WriteMCTFaces(pugi::xml_node& element, const std::vector<Face>& faces)
{
    element.append_child("faces").append_child(pugi::node_pcdata).set_value(FormatMCTFaces(faces).c_str());
}

void WriteMCTSolid(pugi::xml_node& parent, const char* elementName, const Solid& record)
{
    pugi::xml_node element = parent.append_child(elementName);
    if (record.MIP)
        element.append_attribute("MIP") = FormatMCTMIP(*record.MIP).c_str();
    writeMethod(element, record.method, "Solid", "triangulation");
    writeCommon(element, record);
    WriteMCTVertices(element, record.vertices);
    WriteMCTFaces(element, record.faces);
}

void WriteMCTElementMIP(pugi::xml_node& parent, const char* elementName, const ElementMIP& record)
{
    pugi::xml_node element = parent.append_child(elementName);
    element.append_attribute("MIP") = FormatMCTMIP(record.MIP).c_str();
    writeMethod(element, record.method, "ElementMIP", "MIP");
    writeCommon(element, record);
}

void WriteMCTLine(pugi::xml_node& parent, const char* elementName, const Line& record)
{
    pugi::xml_node element = parent.append_child(elementName);
    writeMethod(element, record.method, "Line", "polyline");
    writeCommon(element, record);
    WriteMCTVertices(element, record.vertices);
}

void WriteMCTPoint(pugi::xml_node& parent, const char* elementName, const Point& record)
{
    pugi::xml_node element = parent.append_child(elementName);
    element.append_attribute("center") = FormatMCTCoord3D(record.center).c_str();
    writeMethod(element, record.method, "Point", "pointXYZ");
    writeCommon(element, record);
}

void WriteMCTElementRef(pugi::xml_node& parent, const char* elementName, const ElementRef& record)
{
    pugi::xml_node element = parent.append_child(elementName);
    WriteAttribute(element, "name", record.name);
    WriteAttribute(element, "MCS", record.MCS);
    WriteAttribute(element, "template", record.templateName);
    WriteOptionalAttribute(element, "comment", record.comment);
    WriteOptionalAttribute(element, "inform", record.inform);
    WriteOptionalAttribute(element, "color", record.color);
    WriteVisibleAttribute(element, record.visible);
}

void writeStructureRef(pugi::xml_node& parent, const StructureRef& record)
{
    pugi::xml_node element = parent.append_child("structureRef");
    WriteAttribute(element, "name", record.name);
    WriteAttribute(element, "MCS", record.MCS);
    WriteAttribute(element, "template", record.templateName);
    WriteOptionalAttribute(element, "comment", record.comment);
    WriteOptionalAttribute(element, "inform", record.inform);
    WriteVisibleAttribute(element, record.visible);
}

template <typename Record, typename WriteRecord>
void writeMembers(pugi::xml_node& parent, const char* elementName, const std::vector<Id>& ids,
                  const std::unordered_map<Id, Record>& table, WriteRecord writeRecord)
{
    for (const Id id : ids)
        writeRecord(parent, elementName, table.at(id));
}

void WriteMCTStructureContent(pugi::xml_node& parent, const StructureContent& content, const MCTDocument& document)
{
    writeMembers(parent, "solid", content.solids, document.solidsById, WriteMCTSolid);
    writeMembers(parent, "elementMIP", content.elementMIPs, document.elementMIPsById, WriteMCTElementMIP);
    writeMembers(parent, "line", content.lines, document.linesById, WriteMCTLine);
    writeMembers(parent, "point", content.points, document.pointsById, WriteMCTPoint);
    writeMembers(parent, "solidRef", content.solidRefs, document.solidRefsById, WriteMCTElementRef);
    writeMembers(parent, "elementMIPRef", content.elementMIPRefs, document.elementMIPRefsById, WriteMCTElementRef);
    writeMembers(parent, "lineRef", content.lineRefs, document.lineRefsById, WriteMCTElementRef);
    writeMembers(parent, "pointRef", content.pointRefs, document.pointRefsById, WriteMCTElementRef);
}

// Without recursion: child elements are appended in list order when their parent is handled, so the file
// keeps the list order although nested structures are filled last first.
void WriteMCTStructureTree(pugi::xml_node& parent, const char* elementName, const Structure& structure,
                           const MCTDocument& document)
{
    std::vector<std::pair<const Structure*, pugi::xml_node>> stack{{&structure, parent.append_child(elementName)}};
    while (!stack.empty()) {
        auto [record, element] = stack.back();
        stack.pop_back();
        WriteAttribute(element, "name", record->name);
        WriteOptionalAttribute(element, "comment", record->comment);
        WriteOptionalAttribute(element, "inform", record->inform);
        WriteOptionalAttribute(element, "LCS", record->LCS);
        WriteVisibleAttribute(element, record->visible);
        WriteMCTStructureContent(element, record->content, document);
        for (const Id id : record->content.structures)
            stack.emplace_back(&document.structuresById.at(id), element.append_child("structure"));
        for (const Id id : record->content.structureRefs)
            writeStructureRef(element, document.structureRefsById.at(id));
    }
}

void WriteMCTStructures(pugi::xml_node& root, const MCTDocument& document)
{
    for (const Id id : document.content.structures)
        WriteMCTStructureTree(root, "structure", document.structuresById.at(id), document);
    for (const Id id : document.content.structureRefs)
        writeStructureRef(root, document.structureRefsById.at(id));
}

// Templates are written in the byte order of their names, so that a document read back and written again
// gives the same bytes whatever order its hash tables keep.
template <typename Record, typename WriteRecord>
void writeTemplates(pugi::xml_node& root, const char* elementName, const std::unordered_map<std::string, Record>& table,
                    WriteRecord writeRecord)
{
    std::vector<const std::pair<const std::string, Record>*> entries;
    for (const auto& entry : table)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : entries)
        writeRecord(root, elementName, entry->second);
}

}  // namespace

void MCTDocument::Write(const std::string& path) const
{
    pugi::xml_document xml;
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";

    pugi::xml_node root = xml.append_child("MCT");
    pugi::xml_node head = root.append_child("header");
    WriteOptionalAttribute(head, "inform", header.inform);
    WriteOptionalAttribute(head, "minorVersion", header.minorVersion);
    WriteOptionalAttribute(head, "majorVersion", header.majorVersion);
    WriteOptionalAttribute(head, "producerPlatform", header.producerPlatform);
    WriteOptionalAttribute(head, "producerVersion", header.producerVersion);
    WriteOptionalAttribute(head, "producerName", header.producerName);

    writeTemplates(root, "templateSolid", templateSolids, WriteMCTSolid);
    writeTemplates(root, "templateElementMIP", templateElementMIPs, WriteMCTElementMIP);
    writeTemplates(root, "templateLine", templateLines, WriteMCTLine);
    writeTemplates(root, "templatePoint", templatePoints, WriteMCTPoint);
    writeTemplates(root, "template_structure", templateStructures,
                   [this](pugi::xml_node& parent, const char* name, const MCT::Structure& structure) {
                       WriteMCTStructureTree(parent, name, structure, *this);
                   });
    WriteMCTStructureContent(root, content, *this);
    WriteMCTStructures(root, *this);

    std::ostringstream bytes;
    xml.save(bytes, "  ", pugi::format_indent, pugi::encoding_utf8);
    // The path is a text of the program (Windows-1251); the system takes the file name in UTF-8.
    if (!modeltext::SaveFileReplacing(projectstorage::AnsiToPath(path).string(), bytes.str()))
        throw std::runtime_error("Unable to save MCT file: " + path);
}
