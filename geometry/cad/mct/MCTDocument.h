// The in-memory form of one MCT structure file: plain records with value semantics that refer to one
// another by id (members of structures) or by name (placed copies to their templates). Texts are in
// the program's 8-bit encoding; the reader and the writer convert them at the file boundary.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace MCT {

using Id = std::uint64_t;

// A coordinate system: origin x, y, z, then the X, Y and Z axes (three components each).
struct CS {
    std::array<double, 12> values{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool operator==(const CS&) const = default;
};

struct RGB {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const RGB&) const = default;
};

struct Coord3D {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const Coord3D&) const = default;
};

// Mass properties in the element's own frame: centre x, y, z, then the mass, then Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
struct MIP {
    std::array<double, 10> values{};
    bool operator==(const MIP&) const = default;
};

// One triangle; index 1 is the first vertex of the same solid.
struct Face {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    bool operator==(const Face&) const = default;
};

// The fields the four element kinds share.
struct Element {
    std::string name;
    std::optional<std::string> comment;
    std::optional<std::string> inform;
    std::optional<CS> LCS;
    std::optional<RGB> color;
    bool visible = true;
    bool operator==(const Element&) const = default;
};

struct Solid : Element {
    enum class Method : std::int32_t { triangulation = 0 };
    Method method = Method::triangulation;
    std::optional<::MCT::MIP> MIP;
    std::vector<Coord3D> vertices;
    std::vector<Face> faces;
    bool operator==(const Solid&) const = default;
};

struct ElementMIP : Element {
    enum class Method : std::int32_t { MIP = 0 };
    Method method = Method::MIP;
    ::MCT::MIP MIP;
    bool operator==(const ElementMIP&) const = default;
};

struct Line : Element {
    enum class Method : std::int32_t { polyline = 0 };
    Method method = Method::polyline;
    std::vector<Coord3D> vertices;
    bool operator==(const Line&) const = default;
};

struct Point : Element {
    enum class Method : std::int32_t { pointXYZ = 0 };
    Method method = Method::pointXYZ;
    Coord3D center;
    bool operator==(const Point&) const = default;
};

// A placed copy of an element template; the table that holds it says which kind of template it names.
struct ElementRef {
    std::string name;
    CS MCS;
    std::string templateName;  // the file's "template"
    std::optional<std::string> comment;
    std::optional<std::string> inform;
    std::optional<RGB> color;
    bool visible = true;
    bool operator==(const ElementRef&) const = default;
};

// A placed copy of a structure template.
struct StructureRef {
    std::string name;
    CS MCS;
    std::string templateName;  // the file's "template"
    std::optional<std::string> comment;
    std::optional<std::string> inform;
    bool visible = true;
    bool operator==(const StructureRef&) const = default;
};

// The members of a structure (or of the root), one ordered id list per kind, in file order.
struct StructureContent {
    std::vector<Id> solids;
    std::vector<Id> elementMIPs;
    std::vector<Id> lines;
    std::vector<Id> points;
    std::vector<Id> solidRefs;
    std::vector<Id> elementMIPRefs;
    std::vector<Id> lineRefs;
    std::vector<Id> pointRefs;
    std::vector<Id> structures;
    std::vector<Id> structureRefs;
    bool operator==(const StructureContent&) const = default;
};

struct Structure {
    StructureContent content;
    std::string name;
    std::optional<std::string> comment;
    std::optional<std::string> inform;
    std::optional<CS> LCS;
    bool visible = true;
    bool operator==(const Structure&) const = default;
};

struct Header {
    std::optional<std::string> inform;
    std::optional<std::int32_t> minorVersion;
    std::optional<std::int32_t> majorVersion;
    std::optional<std::string> producerPlatform;
    std::optional<std::string> producerVersion;
    std::optional<std::string> producerName;
    bool operator==(const Header&) const = default;
};

}  // namespace MCT

// One MCT file in memory. Ids are unique across all id tables and exist only in memory; template
// tables keep the first template of a name. The id tables are node-based, so references to their
// entries stay valid while entries are added.
class MCTDocument {
public:
    template <typename T>
    using ByName = std::unordered_map<std::string, T>;
    template <typename T>
    using ById = std::unordered_map<MCT::Id, T>;

    MCT::StructureContent content;
    MCT::Header header;
    ByName<MCT::Solid> templateSolids;
    ByName<MCT::ElementMIP> templateElementMIPs;
    ByName<MCT::Line> templateLines;
    ByName<MCT::Point> templatePoints;
    ByName<MCT::Structure> templateStructures;
    ById<MCT::Solid> solidsById;
    ById<MCT::ElementMIP> elementMIPsById;
    ById<MCT::Line> linesById;
    ById<MCT::Point> pointsById;
    ById<MCT::ElementRef> solidRefsById;
    ById<MCT::ElementRef> elementMIPRefsById;
    ById<MCT::ElementRef> lineRefsById;
    ById<MCT::ElementRef> pointRefsById;
    ById<MCT::Structure> structuresById;
    ById<MCT::StructureRef> structureRefsById;

    // Writes the document as an MCT file (UTF-8). The old file is replaced only by a complete new one.
    // Throws std::runtime_error when the file can not be written, std::logic_error for an unknown method
    // and std::out_of_range for a listed id without its record. The document is not changed.
    void Write(const std::string& path) const;

    bool operator==(const MCTDocument&) const = default;
};
