/*
 * Fills an MCTDocument from the XML of an MCT file. The stream is parsed into a pugixml tree, the
 * declared encoding sets a per-thread text mode, and the tree is then walked in a fixed order:
 * header, templates, root members, structures. Small attribute readers choose a parser by the type
 * of the field and attach the element's path to a parse failure, and the record readers are built
 * from them. Element templates are stored by name, while members get ids from one running counter
 * and are stored in a table per kind, with the ids listed in the owning content. The document is
 * filled as the walk goes, so after a throw it may hold part of the file and has to be discarded.
 */
#include "geometry/cad/mct/MCTReader.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTFormat.h"

namespace {

using namespace MCT;

// Set by each read from the declared encoding: texts of a UTF-8 file arrive in the program's encoding.
thread_local bool utf8Mode = false;

// The mode must be set before the first text is read. A null attribute gives an empty string,
// because pugixml returns "" as its value; MCTNodePath relies on this for nodes without a name.
std::string ReadMCTText(const pugi::xml_attribute& attribute)
{
    const std::string text = attribute.value();
    return utf8Mode ? fromUtf8(text) : text;
}

// An attribute written as name="" counts as missing, so it fails where it is mandatory and takes
// the fallback where a default exists.
bool isPresent(const pugi::xml_attribute& attribute) { return attribute && *attribute.value() != '\0'; }

// Parses a present attribute; any failure gets the path of the element that carries the attribute.
template <typename Parse>
void parseAt(const pugi::xml_node& element, Parse&& parse)
{
    try {
        parse();
    } catch (const std::exception& e) {
        // The original message stays in front, so the reader sees the reason first and the place
        // in the file after it.
        throw std::runtime_error(fmt::format("{}\nPath:{}", e.what(), MCTNodePath(element)));
    }
}

// The overloads let the attribute templates below stay generic: the type of the field selects the
// parser. A field of a new type needs its own overload here.
void parseInto(const char* name, const std::string& text, CS& out) { ParseMCTCS(name, text, out); }
void parseInto(const char* name, const std::string& text, RGB& out) { ParseMCTRGB(name, text, out); }
void parseInto(const char* name, const std::string& text, Coord3D& out) { ParseMCTCoord3D(name, text, out); }
void parseInto(const char* name, const std::string& text, MIP& out) { ParseMCTMIP(name, text, out); }
void parseInto(const char* name, const std::string& text, std::int32_t& out) { ParseMCTInteger(name, text, out); }
void parseInto(const char* name, const std::string& text, bool& out) { ParseMCTBoolean(name, text, out); }
void parseInto(const char*, const std::string& text, std::string& out) { out = text; }

// The pointer is only a tag that selects the overload and is never read. Strings are decoded to
// the program's encoding; other types go to their parsers as raw text.
std::string attributeText(const pugi::xml_attribute& attribute, const std::string*) { return ReadMCTText(attribute); }
template <typename T>
std::string attributeText(const pugi::xml_attribute& attribute, const T*)
{
    return attribute.value();
}

template <typename T>
void ReadMandatoryAttribute(const pugi::xml_node& element, const char* name, T& field)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!isPresent(attribute))
        throw std::runtime_error(fmt::format("Mandatory attribute \"{}\" is empty!", name));
    // The field is written in place, so a parser that throws leaves the record unfinished; the
    // exception then drops it before it can reach a table.
    parseAt(element, [&] { parseInto(name, attributeText(attribute, &field), field); });
}

// An absent attribute leaves the field as it was, so the record must be fresh for "not given" to
// come out as an empty optional.
template <typename T>
void ReadOptionalAttribute(const pugi::xml_node& element, const char* name, std::optional<T>& field)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!isPresent(attribute))
        return;
    // The value has to exist before parsing, since the parser writes into it by reference.
    field.emplace();
    parseAt(element, [&] { parseInto(name, attributeText(attribute, &*field), *field); });
}

template <typename T>
void ReadAttributeOrDefault(const pugi::xml_node& element, const char* name, T& field, const T& fallback)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!isPresent(attribute)) {
        field = fallback;
        return;
    }
    parseAt(element, [&] { parseInto(name, attributeText(attribute, &field), field); });
}

// Each kind accepts a single method, stored as value 0. A missing attribute means that method, and
// the comparison is exact, so "Polyline" for a line is refused where "polyline" passes.
template <typename Method>
void ReadMCTMethod(const pugi::xml_node& element, const char* kind, const char* valid, Method& method)
{
    method = Method{0};
    const pugi::xml_attribute attribute = element.attribute("method");
    if (!isPresent(attribute) || std::string(attribute.value()) == valid)
        return;
    // The lambda does nothing but throw: running it through parseAt adds the element's path to the
    // message.
    parseAt(element, [&] {
        throw std::runtime_error(
            fmt::format("Attribute \"Method\" for {} has wrong value! \nValid values: \"{}\". Got: \"{}\"", kind, valid,
                        ReadMCTText(attribute)));
    });
}

void ReadMCTElementCommon(const pugi::xml_node& element, Element& record)
{
    ReadMandatoryAttribute(element, "name", record.name);
    ReadOptionalAttribute(element, "comment", record.comment);
    ReadOptionalAttribute(element, "inform", record.inform);
    ReadOptionalAttribute(element, "LCS", record.LCS);
    ReadOptionalAttribute(element, "color", record.color);
    ReadAttributeOrDefault(element, "visible", record.visible, true);
}

void ParseMCTVertices(const pugi::xml_node& element, std::vector<Coord3D>& vertices)
{
    std::string report;
    // A missing vertices child gives the parser an empty string rather than a null pointer, as
    // pugixml's text() works on a null node too.
    if (!ParseMCTVertexList(element.child("vertices").text().get(), vertices, report))
        throw std::runtime_error(fmt::format("Unable to parse vertices!\n{}\nPath:{}", report, MCTNodePath(element)));
}

// Face indices are 1-based; one that names no vertex of the solid is refused here, where the place of the
// fault is still known, rather than left for the users to trip over.
void ParseMCTFaces(const pugi::xml_node& element, std::size_t vertexCount, std::vector<Face>& faces)
{
    std::string report;
    std::vector<RawFace> raw;
    if (!ParseMCTFaceList(element.child("faces").text().get(), raw, report))
        throw std::runtime_error(fmt::format("Unable to parse faces!\n{}\nPath:{}", report, MCTNodePath(element)));
    faces.reserve(faces.size() + raw.size());
    for (const RawFace& face : raw) {
        // With 4 vertices the indices 1 to 4 pass, while 0, -1 and 5 throw. The test for less than
        // 1 comes first, so a negative index is never cast to a huge unsigned number.
        for (const std::int32_t index : {face.a, face.b, face.c}) {
            if (index < 1 || static_cast<std::uint64_t>(index) > vertexCount)
                throw std::runtime_error(
                    fmt::format("Unable to parse faces!\nFace {}, {}, {} refers to vertex {}, which does not exist "
                                "(the solid has {} vertices).\nPath:{}",
                                face.a, face.b, face.c, index, vertexCount, MCTNodePath(element)));
        }
        // The stored indices stay 1-based: code that looks up a vertex must subtract 1.
        faces.push_back(Face{static_cast<std::uint64_t>(face.a), static_cast<std::uint64_t>(face.b),
                             static_cast<std::uint64_t>(face.c)});
    }
}

void ReadMCTSolid(const pugi::xml_node& element, Solid& record)
{
    ReadOptionalAttribute(element, "MIP", record.MIP);
    ReadMCTMethod(element, "Solid", "triangulation", record.method);
    ReadMCTElementCommon(element, record);
    // Vertices must be read before faces, because their count is the upper bound for the face
    // indices.
    ParseMCTVertices(element, record.vertices);
    ParseMCTFaces(element, record.vertices.size(), record.faces);
}

void ReadMCTElementMIP(const pugi::xml_node& element, ElementMIP& record)
{
    // Unlike a solid, where the MIP is optional, this element cannot be read without one.
    ReadMandatoryAttribute(element, "MIP", record.MIP);
    ReadMCTMethod(element, "MIP", "MIP", record.method);
    ReadMCTElementCommon(element, record);
}

void ReadMCTLine(const pugi::xml_node& element, Line& record)
{
    ReadMCTMethod(element, "Line", "polyline", record.method);
    ReadMCTElementCommon(element, record);
    ParseMCTVertices(element, record.vertices);
}

void ReadMCTPoint(const pugi::xml_node& element, Point& record)
{
    ReadMandatoryAttribute(element, "center", record.center);
    ReadMCTMethod(element, "Point", "pointXYZ", record.method);
    ReadMCTElementCommon(element, record);
}

// A reference is placed by its mandatory MCS and has no LCS of its own. The template is kept as a
// name and not looked up here, so a name that matches no template raises no error during reading.
void ReadMCTElementRef(const pugi::xml_node& element, ElementRef& record)
{
    ReadMandatoryAttribute(element, "name", record.name);
    ReadMandatoryAttribute(element, "MCS", record.MCS);
    ReadMandatoryAttribute(element, "template", record.templateName);
    ReadOptionalAttribute(element, "comment", record.comment);
    ReadOptionalAttribute(element, "inform", record.inform);
    ReadOptionalAttribute(element, "color", record.color);
    ReadAttributeOrDefault(element, "visible", record.visible, true);
}

// Same as an element reference but without a colour, which structures do not carry.
void ReadMCTStructureRef(const pugi::xml_node& element, StructureRef& record)
{
    ReadMandatoryAttribute(element, "name", record.name);
    ReadMandatoryAttribute(element, "MCS", record.MCS);
    ReadMandatoryAttribute(element, "template", record.templateName);
    ReadOptionalAttribute(element, "comment", record.comment);
    ReadOptionalAttribute(element, "inform", record.inform);
    ReadAttributeOrDefault(element, "visible", record.visible, true);
}

template <typename Record, typename ReadRecord>
void readMembers(const pugi::xml_node& parent, const char* kind, std::vector<Id>& list,
                 std::unordered_map<Id, Record>& table, Id& counter, ReadRecord readRecord)
{
    for (const pugi::xml_node child : parent.children(kind)) {
        // Incrementing first makes 1 the lowest id, so 0 is never given to a member. The counter
        // is shared by all kinds, so an id is unique across the tables and not just within one.
        const Id id = ++counter;
        // A new record per child keeps optional values of one element from showing up in the next.
        // It is listed and stored only once it has been read completely.
        Record record;
        readRecord(child, record);
        list.push_back(id);
        table.emplace(id, std::move(record));
    }
}

// The order of these calls decides the ids: all solids of a content are numbered before its lines,
// however the file mixes them. Nested structures and structure references are left to the callers,
// which number them later.
void ReadMCTStructureContent(const pugi::xml_node& element, StructureContent& content, MCTDocument& document,
                             Id& counter)
{
    readMembers(element, "solid", content.solids, document.solidsById, counter, ReadMCTSolid);
    readMembers(element, "elementMIP", content.elementMIPs, document.elementMIPsById, counter, ReadMCTElementMIP);
    readMembers(element, "line", content.lines, document.linesById, counter, ReadMCTLine);
    readMembers(element, "point", content.points, document.pointsById, counter, ReadMCTPoint);
    readMembers(element, "solidRef", content.solidRefs, document.solidRefsById, counter, ReadMCTElementRef);
    readMembers(element, "elementMIPRef", content.elementMIPRefs, document.elementMIPRefsById, counter,
                ReadMCTElementRef);
    readMembers(element, "lineRef", content.lineRefs, document.lineRefsById, counter, ReadMCTElementRef);
    readMembers(element, "pointRef", content.pointRefs, document.pointRefsById, counter, ReadMCTElementRef);
}

void readStructureRefs(const pugi::xml_node& element, StructureContent& content, MCTDocument& document, Id& counter)
{
    readMembers(element, "structureRef", content.structureRefs, document.structureRefsById, counter,
                ReadMCTStructureRef);
}

// Nested structures without recursion: a structure's child structures get their ids before any of their
// members, and the lists keep the file order whatever the reading order.
void ReadMCTStructure(Structure& record, const pugi::xml_node& element, MCTDocument& document, Id& counter)
{
    // Example with the counter at 10 and a structure holding one solid and the child structures B
    // and C, each with one solid: its solid gets 11, B 12 and C 13. C was pushed last and is
    // popped first, so C's solid gets 14 and B's 15.
    std::vector<std::pair<Structure*, pugi::xml_node>> stack{{&record, element}};
    while (!stack.empty()) {
        // The pair is copied out, not bound by reference, because pop_back destroys the stack
        // entry.
        auto [structure, node] = stack.back();
        stack.pop_back();
        ReadMandatoryAttribute(node, "name", structure->name);
        ReadOptionalAttribute(node, "comment", structure->comment);
        ReadOptionalAttribute(node, "inform", structure->inform);
        ReadOptionalAttribute(node, "LCS", structure->LCS);
        ReadAttributeOrDefault(node, "visible", structure->visible, true);
        ReadMCTStructureContent(node, structure->content, document, counter);
        for (const pugi::xml_node child : node.children("structure")) {
            const Id id = ++counter;
            // The entry is created empty and filled when it is popped. Its address may wait on the
            // stack while more structures are inserted, since an unordered_map keeps references to
            // its elements valid through a rehash; a container that moves its elements would break
            // this.
            Structure& entry = document.structuresById[id];
            structure->content.structures.push_back(id);
            stack.emplace_back(&entry, child);
        }
        readStructureRefs(node, structure->content, document, counter);
    }
}

void ReadMCTStructures(const pugi::xml_node& root, MCTDocument& document, Id& counter)
{
    for (const pugi::xml_node child : root.children("structure")) {
        const Id id = ++counter;
        // The record is filled as a local and moved into the table after its whole subtree is
        // read. No pointer to it outlives the call, as the stack is empty by then.
        Structure record;
        ReadMCTStructure(record, child, document, counter);
        document.content.structures.push_back(id);
        document.structuresById.emplace(id, std::move(record));
    }
    // References are numbered after all root structures and their contents; a nested level numbers
    // them before the contents of its child structures.
    readStructureRefs(root, document.content, document, counter);
}

template <typename Record, typename ReadRecord>
void readTemplates(const pugi::xml_node& root, const char* kind, std::unordered_map<std::string, Record>& table,
                   ReadRecord readRecord)
{
    for (const pugi::xml_node child : root.children(kind)) {
        Record record;
        readRecord(child, record);
        table.emplace(record.name, std::move(record));  // the first template of a name is kept
    }
}

void ReadMCTTemplates(const pugi::xml_node& root, MCTDocument& document)
{
    readTemplates(root, "templateSolid", document.templateSolids, ReadMCTSolid);
    readTemplates(root, "templateElementMIP", document.templateElementMIPs, ReadMCTElementMIP);
    readTemplates(root, "templateLine", document.templateLines, ReadMCTLine);
    readTemplates(root, "templatePoint", document.templatePoints, ReadMCTPoint);
}

}  // namespace

// Walks up to the document node and puts each ancestor in front. The document node has an empty
// name, so a solid "Wing" directly under the root gives /MCT/solid:"Wing"/.
std::string MCTNodePath(const pugi::xml_node& element)
{
    std::string path;
    for (pugi::xml_node node = element; node; node = node.parent()) {
        const std::string name = ReadMCTText(node.attribute("name"));
        if (!name.empty())
            path = fmt::format("{}:\"{}\"/", node.name(), name) + path;
        else
            path = fmt::format("{}/", node.name()) + path;
    }
    return path;
}

void ReadMCTContent(const pugi::xml_document& xml, MCTDocument& document)
{
    std::string encoding;
    // pugixml exposes the declaration as a node named "xml". A file without one is taken as UTF-8.
    // The names below are compared exactly, so "utf-8" in lower case is refused.
    ReadAttributeOrDefault(xml.child("xml"), "encoding", encoding, std::string("UTF-8"));
    if (encoding == "UTF-8")
        utf8Mode = true;
    else if (encoding == "windows-1251")
        utf8Mode = false;
    else
        throw std::runtime_error(fmt::format(
            "The MCT file has unsupported encoding: {}!\nSupported encodings: UTF-8, windows-1251.", encoding));

    // A missing root or header gives a null node, whose attributes and children are empty: the
    // fields stay unset and no error is raised.
    const pugi::xml_node root = xml.child("MCT");
    const pugi::xml_node header = root.child("header");
    ReadOptionalAttribute(header, "inform", document.header.inform);
    ReadOptionalAttribute(header, "minorVersion", document.header.minorVersion);
    ReadOptionalAttribute(header, "majorVersion", document.header.majorVersion);
    ReadOptionalAttribute(header, "producerPlatform", document.header.producerPlatform);
    ReadOptionalAttribute(header, "producerVersion", document.header.producerVersion);
    ReadOptionalAttribute(header, "producerName", document.header.producerName);

    // One counter runs through the whole read. With a solid in a template structure, a root solid
    // and a root structure holding a solid, the ids are 1, 2, 3 for the structure and 4 for its
    // solid.
    Id counter = 0;
    ReadMCTTemplates(root, document);
    for (const pugi::xml_node child : root.children("template_structure")) {
        Structure record;
        ReadMCTStructure(record, child, document, counter);
        // The name is copied before the record is moved, so the key does not depend on the moved
        // record. A later template structure of the same name does not replace the first.
        const std::string name = record.name;
        document.templateStructures.emplace(name, std::move(record));
    }
    ReadMCTStructureContent(root, document.content, document, counter);
    ReadMCTStructures(root, document, counter);
}

void ReadMCTDocument(std::istream& in, MCTDocument& document)
{
    try {
        pugi::xml_document xml;
        // Default parsing drops the XML declaration. Without parse_declaration the encoding would
        // fall back to UTF-8 and the texts of a windows-1251 file would be decoded wrongly.
        const pugi::xml_parse_result result =
            xml.load(in, pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
        if (!result)
            throw std::runtime_error(
                fmt::format("XML Parser Error at Offset {}: \n{}", result.offset, result.description()));
        ReadMCTContent(xml, document);
    } catch (const std::exception& e) {
        // Parser errors and content errors leave as the same exception type with one common first
        // line, so a caller has one type to catch for both.
        throw std::runtime_error(fmt::format("Unable to load the MCT file! \n{}", e.what()));
    }
}
