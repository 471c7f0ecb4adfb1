// An MCT structure file in the model: the file object keeps the document it read and turns its root
// content into structure objects and element objects (solids, mass-inertia elements, lines, points)
// that read their records in the kept document and write visibility and colour back into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "geometry/cad/CADFixable.h"
#include "geometry/cad/mct/MCTDocument.h"
#include "geometry/construction/Point.h"
#include "geometry/lines/Line.h"
#include "geometry/mass/dmsMIP.h"
#include "geometry/solids/Solid.h"
#include "model/core/assembly.h"
#include "model/loading/StructureFileRoot.h"

namespace MCT_Detail {

// How an object's record is read: its own record, a placed copy of a template, a member shown inside a
// placed template structure (read only), or a copy of a template listed inside a placed template
// structure (read through its reference like a copy, read only like a member).
enum class LinkKind : std::int32_t { Element = 0, Reference = 1, TemplateMember = 2, TemplateReference = 3 };

// The record is a reference whose template gives the shape, frame and mass.
inline bool IsCopy(LinkKind kind) { return kind == LinkKind::Reference || kind == LinkKind::TemplateReference; }
// The object shows a part of a placed template: the user may not change it.
inline bool IsReadOnly(LinkKind kind)
{
    return kind == LinkKind::TemplateMember || kind == LinkKind::TemplateReference;
}

struct DocumentLink {
    MCTDocument* document = nullptr;
    MCT::Id id = 0;
    LinkKind kind = LinkKind::Element;
};

// What the file object and the structures share: the frame of their members' records in the global
// system, the content listing their members, and the mass properties of everything below them.
class StructureCommon {
public:
    virtual ~StructureCommon() = default;
    virtual MCT::StructureContent& Content() = 0;
    // Solids and mass-inertia elements below, expressed in the frame.
    MassInertia TotalMassInertia(const CoordinateFrame& frame) const;
    virtual const dmsPassport* Self() const = 0;
    // Whether the members are shown: a hidden structure (or a hidden file object) hides everything in it.
    virtual bool MembersShown() const = 0;
    // A member made after the container was fixed on a body takes the container's fixation.
    virtual void HandDownFixation(dmsPassport* member) = 0;

    CoordinateFrame m_LSK_in_SKP;
};

// The most members a file may make. Copies of templates that themselves hold copies multiply: a file of
// a few kilobytes can ask for 2^40 objects. No real structure comes near this bound.
constexpr std::uint64_t kMaxStructureMembers = 10'000'000;

// The number of model objects the content would make: its members, every structure and copy among them
// and everything inside those, each copy of a template counted in full. Counting stops at limit + 1,
// which is returned for any larger number. Throws std::runtime_error for structures nested deeper than
// the nesting bound or a template structure that holds a copy of itself, and std::out_of_range for a
// listed structure or a copied template structure that the document does not hold.
std::uint64_t CountMembers(const MCTDocument& document, const MCT::StructureContent& content,
                           std::uint64_t limit = kMaxStructureMembers);

// The frame of an MCT coordinate system: origin d0..d2, the X, Y and Z axes as matrix columns.
CoordinateFrame FrameOf(const MCT::CS& cs);
// The MCT container that owns the object, or null.
StructureCommon* ContainerOf(const dmsPassport* object);
// False when the object's container, or any container above it, is hidden.
bool ContainerShown(const dmsPassport* object);
// Re-decides the shown state of everything below a container whose visibility changed.
void RefreshMemberVisibility(dmsPassport* container);

}  // namespace MCT_Detail

// The own colour and visibility of an MCT object, read from and written to its record.
// The MCT objects whose records the user may change: removal from the document, and the replacement
// of a solid or a structure by a mass-inertia element of the same mass properties.
class CAD_DataModification {
public:
    virtual ~CAD_DataModification() = default;
    virtual bool IsModifiable() const = 0;
    // Erases the object's record and its id from the owner's content (a structure's members first);
    // a member shown through a template copy changes nothing. The model objects stay.
    virtual void RemoveFromDocument() = 0;
    virtual bool CanConvertToMIP() const { return false; }
    // The new mass-inertia element that took the object's place and name, or null (nothing changed).
    virtual dmsPassport* ConvertToMIP() { return nullptr; }
};

// The record fields an object shows: visibility and colour.
struct MCTShownFields {
    bool* visible = nullptr;
    std::optional<MCT::RGB>* color = nullptr;
};

template <class Base>
class MCT_Element : public Base, public CAD_DataModification {
public:
    template <class... Args>
    explicit MCT_Element(const MCT_Detail::DocumentLink& link, Args&&... args)
        : Base(std::forward<Args>(args)...), m_link(link)
    {
    }
    bool CanChangeVisibility() const override { return !MCT_Detail::IsReadOnly(m_link.kind); }
    bool CanChangeColor() const override { return !MCT_Detail::IsReadOnly(m_link.kind); }
    bool IsModifiable() const override { return !MCT_Detail::IsReadOnly(m_link.kind); }
    std::optional<std::uint32_t> ColorParameter() override;
    std::optional<bool> VisibilityParameter() override;
    // Hidden in a hidden structure, whatever its own record says.
    bool IsVisible() override { return MCT_Detail::ContainerShown(this) && Base::IsVisible(); }
    void SetVisible(bool visible) override;
    void SetColor(std::uint32_t color) override;

    MCT_Detail::DocumentLink m_link;

protected:
    // The reference's fields for a copy, else the own record's.
    virtual MCTShownFields Shown() const = 0;
};

class dmsMCT_Solid : public MCT_Element<dmsSolid> {
public:
    explicit dmsMCT_Solid(const MCT_Detail::DocumentLink& link);
    // The record that holds the shape (its own, or the template a reference names).
    const MCT::Solid& Definition() const;
    void RemoveFromDocument() override;
    bool CanConvertToMIP() const override { return IsModifiable(); }
    dmsPassport* ConvertToMIP() override;
    CoordinateFrame m_local_frame;

protected:
    MCTShownFields Shown() const override;
    bool BindSolidParameters() override { return true; }
    // Mass properties from the record's MIP ((5,3) for a negative mass), frame composed with the owner's.
    bool BuildBody() override;
};

class dmsMCT_ElementMIP : public MCT_Element<dmsMIP> {
public:
    explicit dmsMCT_ElementMIP(const MCT_Detail::DocumentLink& link);
    const MCT::ElementMIP& Definition() const;
    void RemoveFromDocument() override;

protected:
    MCTShownFields Shown() const override;
    bool UpdateCurrentMass() override;
    // The element's own frame composed with the owner's: the centre moves and the inertia turns with it.
    bool UpdateFrame() override;
};

class dmsMCT_Line : public MCT_Element<dmsLine> {
public:
    explicit dmsMCT_Line(const MCT_Detail::DocumentLink& link);
    const MCT::Line& Definition() const;
    void RemoveFromDocument() override;
    CoordinateFrame m_local_frame;

protected:
    MCTShownFields Shown() const override;
    bool Compute() override;
};

class dmsMCT_Point : public MCT_Element<BaseFixablePoint> {
public:
    explicit dmsMCT_Point(const MCT_Detail::DocumentLink& link);
    const MCT::Point& Definition() const;
    void RemoveFromDocument() override;
    Vector3 m_local_coordinates;

protected:
    MCTShownFields Shown() const override;
    bool ComputePosition() override;
};

// One structure or placed structure copy: a container of its own members.
class dmsMCT_Structure : public assembly,
                         public MCT_Detail::StructureCommon,
                         public CAD_DataModification,
                         public CAD_Common::IFixableImpl<dmsMCT_Structure> {
public:
    explicit dmsMCT_Structure(const MCT_Detail::DocumentLink& link);
    ~dmsMCT_Structure() override;

    // The frame, then (once) the members, then a fresh structure drawing.
    bool Rebuild();
    bool Update() override { return Rebuild(); }
    // The frame: the record's LCS (a copy: the template's LCS composed with the copy's MCS), composed
    // with the owner's.
    bool Verify() override;
    const MCT::Structure& Definition() const;
    MCT::StructureContent& Content() override;
    const dmsPassport* Self() const override { return this; }
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    // The visibility of its own record (a copy: of the reference).
    bool IsVisible();
    // Writes the record's visibility (a member of a template copy: nothing) and shows or hides the
    // members with it.
    void SetVisible(bool visible);
    bool MembersShown() const override;
    void HandDownFixation(dmsPassport* member) override { HandDown(member); }
    // A structure has no colour of its own: the colour goes to its members (a template copy's
    // members keep theirs).
    void SetColor(std::uint32_t color);
    bool IsModifiable() const override { return !MCT_Detail::IsReadOnly(m_link.kind); }
    void RemoveFromDocument() override;
    bool CanConvertToMIP() const override { return IsModifiable(); }
    // The mass element takes the structure's frame as its own, so that everything stays where it was.
    dmsPassport* ConvertToMIP() override;

    MCT_Detail::DocumentLink m_link;

    // Creates the members of the content as children of the owner, structures first (depth first),
    // then solids, mass-inertia elements, lines and points, each own records before copies.
    static bool CreateObjects(assembly* owner, MCTDocument* document, MCT::StructureContent& content,
                              MCT_Detail::LinkKind ownerKind);

private:
    bool built_ = false;
};

class dmsMCT_File : public assembly,
                    public StructureFileRoot,
                    public MCT_Detail::StructureCommon,
                    public CAD_Common::IFixableImpl<dmsMCT_File> {
public:
    // Parameters: 0 the file name, 1 the placement node, 2 the visibility flag.
    dmsMCT_File();
    ~dmsMCT_File() override;

    // Takes the node's frame; loads when the file name changed or no document is kept; else
    // re-verifies the members when the placement moved by more than 1e-8.
    bool Verify() override;
    // The check, then a fresh structure drawing.
    bool Rebuild();
    bool Update() override { return Rebuild(); }
    // Reads the file and makes the members. A read or a member that fails leaves no document and no
    // members, so nothing partial can be saved over the file.
    bool Load(const std::string& fileName);
    void Unload();
    // Writes the kept document (replacing the file only by a complete new one); refused without one.
    bool Save(const std::string& path) override;

    MCT::StructureContent& Content() override { return m_document->content; }
    const dmsPassport* Self() const override { return this; }
    const MCTDocument* Document() const { return m_document.get(); }
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    // Parameter 2 hides the whole structure.
    bool MembersShown() const override;
    // The file has no colour of its own: the colour goes to its members.
    void SetColor(std::uint32_t color);
    void HandDownFixation(dmsPassport* member) override { HandDown(member); }

    std::unique_ptr<MCTDocument> m_document;
    std::string m_file_name;
};
