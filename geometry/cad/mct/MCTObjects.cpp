/*
 * Turns a parsed MCT document into a tree of model objects and keeps the two in step. An object
 * holds a link (document, id, kind) instead of its own data and looks its record up when it needs
 * it, so visibility, colour and conversions are written to the document, which Save then writes
 * out. Verify of the file object compares the file name and loads when it differs: Load parses,
 * counts the members, then makes them structure within structure. Frames pass from owner to
 * member, so an owner must be verified before what it holds.
 */
#include "geometry/cad/mct/MCTObjects.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <exception>
#include <istream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/cad/CADStructureDrawObject.h"
#include "geometry/cad/RGKXMLFile.h"
#include "geometry/cad/mct/MCTReader.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"

using MCT_Detail::DocumentLink;
using MCT_Detail::IsCopy;
using MCT_Detail::IsReadOnly;
using MCT_Detail::LinkKind;

namespace {

constexpr int kElementMethod = dmsMethod::IMPORT_CAD;
// The deepest nesting of structures (and copies of template structures) that a file may have.
constexpr std::size_t kMaxStructureNesting = 1000;

// Finds the record that describes the object. A copy takes two steps: its id gives the reference
// record, and the templateName there gives the template. Members of a template are found by id in
// the same tables as ordinary elements, so the copies of one template share one record per member.
// The lookups throw std::out_of_range when something is missing, which Load reports. The result
// refers into the document and must not be used once that record is erased.
template <class Record>
const Record& DefinitionOf(const DocumentLink& link, const MCTDocument::ById<Record>& own,
                           const MCTDocument::ById<MCT::ElementRef>& refs, const MCTDocument::ByName<Record>& templates)
{
    if (IsCopy(link.kind))
        return templates.at(refs.at(link.id).templateName);
    return own.at(link.id);
}

// The record's place within its owner: its own LCS; for a copy the template's LCS composed with the
// copy's MCS, or the MCS alone.
template <class Record>
std::optional<CoordinateFrame> PlacementOf(const DocumentLink& link, const Record& definition,
                                           const MCTDocument::ById<MCT::ElementRef>& refs)
{
    // The template's LCS is the outer frame and the MCS the inner one, in the same argument order
    // that puts the owner's frame before the local one elsewhere. With unturned axes, an LCS at
    // (10, 0, 0) and an MCS at (0, 5, 0) give a placement at (10, 5, 0).
    if (IsCopy(link.kind)) {
        const CoordinateFrame mcs = MCT_Detail::FrameOf(refs.at(link.id).MCS);
        return definition.LCS ? CoordinateFrame::Compose(MCT_Detail::FrameOf(*definition.LCS), mcs) : mcs;
    }
    if (definition.LCS)
        return MCT_Detail::FrameOf(*definition.LCS);
    // No frame is kept apart from a default frame: UnusableFrame accepts it without a test, and
    // the callers put the default frame in its place themselves.
    return std::nullopt;
}

// Gives pointers to the fields inside the document, so a write through them changes what Save
// writes. For a copy they lead to its reference record, not to the template, which lets two copies
// of one template differ in visibility and colour. The pointers are meant for immediate use, since
// erasing the record leaves them dangling.
template <class Record>
MCTShownFields ShownOf(const DocumentLink& link, MCTDocument::ById<Record>& own,
                       MCTDocument::ById<MCT::ElementRef>& refs)
{
    // An object whose record left the document (removed, or replaced by a mass element) shows
    // nothing of its own any more; its owner still asks while it lets go of the object.
    if (IsCopy(link.kind)) {
        const auto ref = refs.find(link.id);
        return ref == refs.end() ? MCTShownFields{} : MCTShownFields{&ref->second.visible, &ref->second.color};
    }
    const auto record = own.find(link.id);
    return record == own.end() ? MCTShownFields{} : MCTShownFields{&record->second.visible, &record->second.color};
}

// The frame is read from the direct container as it stands, so the container must have been
// verified after its last move. An object whose owner is no structure gets the default frame, and
// its local frame then counts as global.
CoordinateFrame OwnerFrame(const dmsPassport* object)
{
    const MCT_Detail::StructureCommon* owner = MCT_Detail::ContainerOf(object);
    return owner ? owner->m_LSK_in_SKP : CoordinateFrame{};
}

// Returns true after reporting, so callers can use it as a refusal. Zero mass passes. NaN fails
// the comparison and is refused here as well, while positive infinity gets through and is left to
// NotFiniteMass.
bool NegativeMass(const dmsPassport* object, double mass)
{
    if (mass >= 0.0)
        return false;
    logErrorArg(5, 3, MessageName(object));
    flushMessages();
    return true;
}

// The number syntax of the format takes "nan" and "inf": such a value would reach the bodies and the
// solver. The element is refused with its name instead.
bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool NotFiniteMass(const dmsPassport* object, const MassInertia& mip)
{
    if (AllFinite({mip.mass, mip.cx, mip.cy, mip.cz, mip.Ixx, mip.Iyy, mip.Izz, mip.Ixy, mip.Ixz, mip.Iyz}))
        return false;
    logUtf8Message("E: Массово-инерционные характеристики объекта < " + toUtf8(MessageName(object)) +
                   " > в MCT файле содержат значения, не являющиеся конечными числами");
    flushMessages();
    return true;
}

// Takes the coordinates as the record gives them, before a frame is applied; the numbers of the
// frames are tested separately by UnusableFrame.
bool NotFinitePoint(const dmsPassport* object, const Vector3& p)
{
    if (AllFinite({p.x, p.y, p.z}))
        return false;
    logUtf8Message("E: Координаты точки < " + toUtf8(MessageName(object)) +
                   " > в MCT файле содержат значения, не являющиеся конечными числами");
    flushMessages();
    return true;
}

// A placement (LCS or MCS) whose numbers are not finite or whose axes span no space (all zero, or
// lying in one plane) would place the element nowhere or wipe out its inertia: refused with its name.
bool UnusableFrame(const dmsPassport* object, const std::optional<CoordinateFrame>& frame)
{
    if (!frame)
        return false;
    const Matrix3& axes = frame->axes;
    // Finiteness needs a test of its own, because infinite axes can still give a large product
    // below, and the origin does not enter that product at all.
    bool finite = AllFinite({frame->origin.x, frame->origin.y, frame->origin.z});
    for (double v : axes.m)
        finite = finite && std::isfinite(v);
    // The triple product is the determinant of the axes, the volume they span. Unit axes at right
    // angles give 1, and a mirrored set gives -1, which passes because of fabs. Axes (1,0,0),
    // (0,1,0), (1,1,0) lie in one plane, give 0 and are refused. The bound also limits scale:
    // three perpendicular axes of length 0.01 give 1e-6 and pass, of length 0.001 give 1e-9 and
    // are refused.
    if (finite && std::fabs(dot(cross(axes.column(0), axes.column(1)), axes.column(2))) > 1e-8)
        return false;
    logUtf8Message("E: Система координат объекта < " + toUtf8(MessageName(object)) +
                   " > в MCT файле задана неверно: её оси вырождены или заданы не конечными числами");
    flushMessages();
    return true;
}

// The record's mass properties: centre x, y, z, mass, then Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
MassInertia FromRecord(const MCT::MIP& mip)
{
    // The mass is the fourth value, after the centre. dmsMCT_Structure::ConvertToMIP fills a
    // record in this same order, so the two must be changed together.
    const auto& v = mip.values;
    MassInertia out;
    out.cx = v[0];
    out.cy = v[1];
    out.cz = v[2];
    out.mass = v[3];
    out.Ixx = v[4];
    out.Iyy = v[5];
    out.Izz = v[6];
    out.Ixy = v[7];
    out.Ixz = v[8];
    out.Iyz = v[9];
    return out;
}

// Deletes from the leaves upwards, so an object goes after everything below it. The children are
// copied to a vector first, so the loop does not depend on the object's own list while its
// children are being deleted.
void DeleteTree(dmsObjectStore* store, dmsPassport* object)
{
    const std::vector<dmsPassport*> children(object->GetChildren().begin(), object->GetChildren().end());
    for (dmsPassport* child : children)
        DeleteTree(store, child);
    store->DeleteObject(object);
}

// Verifies the objects below in model order: a structure before its members.
bool VerifyTree(dmsPassport* object)
{
    for (dmsPassport* child : object->GetChildren()) {
        // A member composes its frame with the one its owner holds at that moment. The structure
        // is therefore verified before the recursion enters it; the other way round its members
        // would be placed by the old frame. The first failure ends the walk, and what comes after
        // it is not verified.
        if (!child->Verify())
            return false;
        if (dynamic_cast<dmsMCT_Structure*>(child) && !VerifyTree(child))
            return false;
    }
    return true;
}

// Erases an element's record (or a copy's reference record) and its id from the owner's list.
template <class Record>
void EraseElement(const DocumentLink& link, const dmsPassport* object, MCTDocument::ById<Record>& own,
                  std::vector<MCT::Id> MCT::StructureContent::*ownList, MCTDocument::ById<MCT::ElementRef>& refs,
                  std::vector<MCT::Id> MCT::StructureContent::*refList)
{
    // The container is found through the object's owner, so the object must still be attached when
    // its record is removed.
    MCT_Detail::StructureCommon* owner = MCT_Detail::ContainerOf(object);
    // A read-only link and an object without a container leave the document untouched, so the call
    // needs no test beforehand.
    if (IsReadOnly(link.kind) || !owner)
        return;
    const bool copy = IsCopy(link.kind);
    if (copy)
        refs.erase(link.id);
    else
        own.erase(link.id);
    // Content() of a structure looks up that structure's record and throws if it is gone, so the
    // owner's record has to outlive those of its members. The erase below takes out every
    // occurrence of the id and does nothing when the id is not listed.
    std::vector<MCT::Id>& list = owner->Content().*(copy ? refList : ownList);
    list.erase(std::remove(list.begin(), list.end(), link.id), list.end());
}

// Puts a mass element of the record in the object's place: same id, same owner, the record's name.
dmsPassport* ReplaceByMass(dmsPassport* object, CAD_DataModification* modifiable, MCTDocument& document, MCT::Id id,
                           const MCT::ElementMIP& record)
{
    // The exchange is arranged so that it can be undone until the mass has been rebuilt: up to
    // then the old object keeps its record and its place in the content lists, and just its name
    // has been given up. Null means that nothing was replaced.
    auto* owner = dynamic_cast<assembly*>(object->GetOwner());
    MCT_Detail::StructureCommon* container = MCT_Detail::ContainerOf(object);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!owner || !container || !store)
        return nullptr;
    // The record must be in the table before the mass is rebuilt, because the mass reads its
    // properties and its frame through the id.
    document.elementMIPsById[id] = record;
    // The kind is Element even when the replaced object was a copy, so the mass has a record of
    // its own and no longer depends on a template.
    auto* mass = new dmsMCT_ElementMIP({&document, id, LinkKind::Element});
    owner->AddChild(mass, true, true);
    const std::string oldName = object->GetName();
    // The old name is released before the new one is registered, since both share the owner's
    // table and are often the same name.
    dmsNameTable::Remove(owner->GetNameTable(), oldName);
    if (!RegisterObjectName(owner->GetNameTable(), mass, record.name) || !mass->Rebuild()) {
        // Takes back the steps above: the record, the mass object, then the old name. While the
        // mass is being deleted its record is already gone, a case for which ShownOf returns empty
        // fields.
        document.elementMIPsById.erase(id);
        store->DeleteObject(mass);
        RegisterObjectName(owner->GetNameTable(), object, oldName);
        return nullptr;
    }
    if (record.comment)
        mass->SetCaption(*record.comment);
    store->objectList.Append(mass);
    // The id joins the content list after the last step that can be refused, so a failed attempt
    // leaves the container's content as it was.
    container->Content().elementMIPs.push_back(id);
    // The mass stays on the body the container is fixed on, as the object it replaces was.
    container->HandDownFixation(mass);
    // This removes the old object's record and its id from the document; the object itself is not
    // deleted here. For an object with its own record, references into that record are invalid
    // from here on.
    modifiable->RemoveFromDocument();
    return mass;
}

// Refuses a structure that stands below `above` structures once that reaches the nesting bound.
void CheckNesting(std::size_t above)
{
    // With 999 structures above, the structure is the 1000th level and is accepted; with 1000
    // above it is refused.
    if (above >= kMaxStructureNesting)
        throw std::runtime_error("structures are nested deeper than " + std::to_string(kMaxStructureNesting) +
                                 " levels");
}

// Reached from the counting pass and from dmsMCT_Structure::Rebuild. During a load both end in
// Load's handler for std::runtime_error, which logs this text and discards the members made so
// far.
[[noreturn]] void RefuseSelfCopy(const std::string& name)
{
    throw std::runtime_error("a template structure holds a copy of itself: \"" + name + "\"");
}

// Counts the members a content would make, each template structure once: its tally is kept and used
// again for every further copy, so the work grows with the size of the file, not with the number of
// objects asked for.
class MemberCounter {
public:
    // The objects a member makes and the levels of structures among them (0 for an element).
    struct Tally {
        std::uint64_t count = 0;
        std::size_t levels = 0;
    };

    // The cap is one more than the limit, the smallest count that still shows the limit was
    // passed. The limit must be below the largest 64-bit value, or the cap would wrap to 0. The
    // document is held by reference and must outlive the counter.
    MemberCounter(const MCTDocument& document, std::uint64_t limit) : document_(document), cap_(limit + 1) {}

    // The members of a content that stand below `above` structures.
    Tally Content(const MCT::StructureContent& content, std::size_t above)
    {
        Tally tally;
        // Elements hold no further members, so the lengths of their lists suffice and their
        // records are not looked up. An element id without a record is therefore noticed later,
        // when CreateObjects asks for its name.
        for (const std::vector<MCT::Id>* elements :
             {&content.solids, &content.elementMIPs, &content.lines, &content.points, &content.solidRefs,
              &content.elementMIPRefs, &content.lineRefs, &content.pointRefs})
            tally.count = Add(tally.count, elements->size());
        // Nested structures and copies stand below the same number of structures as this content's
        // elements, so `above` is passed on unchanged; Structure adds the level. A listed id
        // without a record throws std::out_of_range.
        for (const MCT::Id id : content.structures)
            Join(tally, Structure(document_.structuresById.at(id), above));
        for (const MCT::Id id : content.structureRefs)
            Join(tally, Copy(document_.structureRefsById.at(id).templateName, above));
        return tally;
    }

private:
    // A structure that stands below `above` structures: itself and its members.
    Tally Structure(const MCT::Structure& structure, std::size_t above)
    {
        // Tested before going down, which bounds the recursion itself. Structures that hold one
        // another by id would also be stopped here.
        CheckNesting(above);
        // The structure counts itself. One that holds two points and a structure with a single
        // solid makes 5 objects on 2 levels: the inner one gives 1 + 1 = 2, the outer one 2 + 2 +
        // 1 = 5.
        const Tally inner = Content(structure.content, above + 1);
        return {Add(inner.count, 1), inner.levels + 1};
    }

    Tally Copy(const std::string& name, std::size_t above)
    {
        // A tally does not depend on where the copy stands, so it can be used again, but the
        // nesting has to be tested for each place. A template of 3 levels below 997 structures has
        // 999 above its deepest one and passes; below 998 it has 1000 and is refused. Tallies kept
        // here have at least one level, so the subtraction cannot wrap.
        if (const auto known = done_.find(name); known != done_.end()) {
            // The deepest structure of the copy has above + levels - 1 structures above it.
            CheckNesting(above + known->second.levels - 1);
            return known->second;
        }
        // A name still on the open list means that this copy stands somewhere inside its own
        // template, directly or through other templates, and counting it would have no end. A
        // finished template has left the list, so a second copy beside the first is accepted.
        if (std::find(open_.begin(), open_.end(), name) != open_.end())
            RefuseSelfCopy(name);
        open_.push_back(name);
        // A template that the file does not define throws std::out_of_range here. An exception
        // skips the pop below, which has no effect later because CountMembers makes a new counter
        // for each call.
        const Tally tally = Structure(document_.templateStructures.at(name), above);
        open_.pop_back();
        done_.emplace(name, tally);
        return tally;
    }

    // Sums stop at the cap, so no sum can wrap however often templates are copied.
    std::uint64_t Add(std::uint64_t a, std::uint64_t b) const { return std::min(cap_, a + std::min(cap_, b)); }
    // Counts are added, but levels take the deepest branch: members with 2 and 3 levels side by
    // side give 3, not 5.
    void Join(Tally& tally, const Tally& member) const
    {
        tally.count = Add(tally.count, member.count);
        tally.levels = std::max(tally.levels, member.levels);
    }

    const MCTDocument& document_;
    const std::uint64_t cap_;
    // The template structures being counted, outermost first, and those counted.
    std::vector<std::string> open_;
    // Keyed by template name and filled when a template has been counted completely, so a template
    // still in progress is not found here.
    std::unordered_map<std::string, Tally> done_;
};

}  // namespace

namespace MCT_Detail {

// The result stops at limit + 1, so it tells whether the limit is passed but not by how much: 25
// points with a limit of 10 give 11. Missing structures and templates throw std::out_of_range;
// excessive nesting and templates that copy themselves throw std::runtime_error.
std::uint64_t CountMembers(const MCTDocument& document, const MCT::StructureContent& content, std::uint64_t limit)
{
    return MemberCounter(document, limit).Content(content, 0).count;
}

CoordinateFrame FrameOf(const MCT::CS& cs)
{
    const auto& d = cs.values;
    CoordinateFrame frame;
    frame.origin = {d[0], d[1], d[2]};
    // The record lists the axes one after another, while the matrix is stored row by row with the
    // axes as its columns. For axis 1 and row 2, value 3 + 3 + 2 = 8 goes to m[7]. The conversions
    // to a mass element write m[0], m[3], m[6], then m[1] and so on, which is this mapping
    // reversed.
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 0; row < 3; ++row)
            frame.axes.m[row * 3 + axis] = d[3 + axis * 3 + row];
    return frame;
}

// Null for a null object, for one without an owner and for one whose owner is not a structure, so
// callers test a single result.
StructureCommon* ContainerOf(const dmsPassport* object)
{
    return object ? dynamic_cast<StructureCommon*>(object->GetOwner()) : nullptr;
}

// The question climbs the tree: MembersShown of a nested structure asks for its own container in
// turn, so one hidden structure hides everything below it. An object outside a structure counts as
// shown.
bool ContainerShown(const dmsPassport* object)
{
    const StructureCommon* container = ContainerOf(object);
    return !container || container->MembersShown();
}

void RefreshMemberVisibility(dmsPassport* container)
{
    // The cached flag is taken from the chain of owners and not from the owner's cache, so the
    // refresh can start at any structure in the tree. The container must not be null.
    if (auto* structure = dynamic_cast<dmsMCT_Structure*>(container))
        structure->cachedVisible = structure->MembersShown();
    for (dmsPassport* child : container->GetChildren()) {
        if (dmsImage* image = child->AsImage())
            image->RefreshVisibility();
        else if (dynamic_cast<StructureCommon*>(child))
            RefreshMemberVisibility(child);
    }
}

// The same frame goes down through the nested structures, because contributions can be added only
// when they refer to one frame. Visibility plays no part, so hidden members count too. Children
// that are neither structures nor mass carriers add nothing.
MassInertia StructureCommon::TotalMassInertia(const CoordinateFrame& frame) const
{
    MassInertia sum{};
    for (dmsPassport* child : Self()->GetChildren()) {
        if (auto* structure = dynamic_cast<StructureCommon*>(child))
            sum += structure->TotalMassInertia(frame);
        else if (auto* mass = dynamic_cast<BaseMIP*>(child))
            sum += mass->MassInertiaIn(frame);
    }
    return sum;
}

}  // namespace MCT_Detail

// ---- shown fields ----

template <class Base>
std::optional<std::uint32_t> MCT_Element<Base>::ColorParameter()
{
    // The colour can be absent in two ways: the pointer is null when the record has left the
    // document, and the optional it points to is empty when the record gives no colour.
    const MCTShownFields shown = Shown();
    if (!shown.color || !*shown.color)
        return std::nullopt;
    const MCT::RGB& c = **shown.color;
    // Red goes into the lowest byte: red 255, green 128, blue 0 give 0x0080FF, or 33023.
    return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16;
}

template <class Base>
std::optional<bool> MCT_Element<Base>::VisibilityParameter()
{
    const MCTShownFields shown = Shown();
    return shown.visible ? std::optional<bool>(*shown.visible) : std::nullopt;
}

template <class Base>
void MCT_Element<Base>::SetVisible(bool visible)
{
    if (!CanChangeVisibility())
        return;
    // The flag goes straight into the record, or for a copy into its reference record, so other
    // copies of the template keep theirs. If the record is gone the call does nothing.
    if (const MCTShownFields shown = Shown(); shown.visible)
        *shown.visible = visible;
}

template <class Base>
void MCT_Element<Base>::SetColor(std::uint32_t color)
{
    if (!CanChangeColor())
        return;
    // Unpacks in the order in which ColorParameter packs, and ignores the bits above the lowest
    // 24: 0xFF0080FF gives red 255, green 128, blue 0.
    if (const MCTShownFields shown = Shown(); shown.color)
        *shown.color = MCT::RGB{static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                                static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// The member templates are defined in this source file, so they must be instantiated here for each
// base in use. An element class on a further base needs its own line, or linking fails.
template class MCT_Element<dmsSolid>;
template class MCT_Element<dmsMIP>;
template class MCT_Element<dmsLine>;
template class MCT_Element<BaseFixablePoint>;

// ---- solid ----

dmsMCT_Solid::dmsMCT_Solid(const DocumentLink& link) : MCT_Element<dmsSolid>(link, kElementMethod, 0) {}

const MCT::Solid& dmsMCT_Solid::Definition() const
{
    const MCTDocument& d = *m_link.document;
    return DefinitionOf(m_link, d.solidsById, d.solidRefsById, d.templateSolids);
}

MCTShownFields dmsMCT_Solid::Shown() const
{
    return ShownOf(m_link, m_link.document->solidsById, m_link.document->solidRefsById);
}

bool dmsMCT_Solid::BuildBody()
{
    const MCT::Solid& definition = Definition();
    // A record without mass properties is valid and leaves m_MIP_in_LSK as it is; the two tests
    // apply to values that the record gives.
    if (definition.MIP) {
        const MassInertia mip = FromRecord(*definition.MIP);
        if (NegativeMass(this, mip.mass) || NotFiniteMass(this, mip))
            return false;
        m_MIP_in_LSK = mip;
    }
    const std::optional<CoordinateFrame> placement = PlacementOf(m_link, definition, m_link.document->solidRefsById);
    if (UnusableFrame(this, placement))
        return false;
    m_local_frame = placement.value_or(CoordinateFrame{});
    // Both frames are kept: the local one relative to the owner and the global one composed from
    // it. The global one goes out of date when the owner moves, so the element has to be worked
    // out again after its owner.
    m_LSK_in_SKP = CoordinateFrame::Compose(OwnerFrame(this), m_local_frame);
    return true;
}

void dmsMCT_Solid::RemoveFromDocument()
{
    MCTDocument& d = *m_link.document;
    EraseElement(m_link, this, d.solidsById, &MCT::StructureContent::solids, d.solidRefsById,
                 &MCT::StructureContent::solidRefs);
}

dmsPassport* dmsMCT_Solid::ConvertToMIP()
{
    if (!CanConvertToMIP())
        return nullptr;
    const MCT::Solid& definition = Definition();
    MCT::ElementMIP record;
    record.name = definition.name;
    record.comment = definition.comment;
    record.inform = definition.inform;
    record.color = definition.color;
    record.visible = definition.visible;
    // Without mass properties in the solid's record, the new record keeps the values it was
    // created with.
    if (definition.MIP)
        record.MIP = *definition.MIP;
    // A copy's mass stays where the copy stood: the template's frame with the copy's placement.
    const std::optional<CoordinateFrame> frame = PlacementOf(m_link, definition, m_link.document->solidRefsById);
    // A copy needs its composed frame written out, since the new element has no template to take
    // an LCS from. The numbers follow the order that FrameOf reads: the origin, then the three
    // axes column by column. Other solids pass their LCS on as it is, including its absence.
    if (IsCopy(m_link.kind) && frame)
        record.LCS = MCT::CS{{frame->origin.x, frame->origin.y, frame->origin.z, frame->axes.m[0], frame->axes.m[3],
                              frame->axes.m[6], frame->axes.m[1], frame->axes.m[4], frame->axes.m[7], frame->axes.m[2],
                              frame->axes.m[5], frame->axes.m[8]}};
    else
        record.LCS = definition.LCS;
    // For a solid with its own record, `definition` refers to the record that this call erases, so
    // everything needed has been copied into the new record first.
    return ReplaceByMass(this, this, *m_link.document, m_link.id, record);
}

// ---- mass-inertia element ----

dmsMCT_ElementMIP::dmsMCT_ElementMIP(const DocumentLink& link) : MCT_Element<dmsMIP>(link, kElementMethod, 0) {}

const MCT::ElementMIP& dmsMCT_ElementMIP::Definition() const
{
    const MCTDocument& d = *m_link.document;
    return DefinitionOf(m_link, d.elementMIPsById, d.elementMIPRefsById, d.templateElementMIPs);
}

MCTShownFields dmsMCT_ElementMIP::Shown() const
{
    return ShownOf(m_link, m_link.document->elementMIPsById, m_link.document->elementMIPRefsById);
}

bool dmsMCT_ElementMIP::UpdateCurrentMass()
{
    const MassInertia mip = FromRecord(Definition().MIP);
    // Both tests come before the assignments, so refused values leave the previous mass, centre
    // and inertia in place.
    if (NegativeMass(this, mip.mass) || NotFiniteMass(this, mip))
        return false;
    mass_ = mip.mass;
    centre_ = {mip.cx, mip.cy, mip.cz};
    inertia_ = SymMatrix3{mip.Ixx, mip.Iyy, mip.Izz, mip.Ixy, mip.Ixz, mip.Iyz};
    return true;
}

bool dmsMCT_ElementMIP::UpdateFrame()
{
    const std::optional<CoordinateFrame> local = PlacementOf(m_link, Definition(), m_link.document->elementMIPRefsById);
    if (UnusableFrame(this, local))
        return false;
    // The mass properties stay in the element's own frame, and its place in the model is carried
    // by this frame alone. A missing placement makes it equal to the owner's frame.
    globalFrame_ = CoordinateFrame::Compose(OwnerFrame(this), local.value_or(CoordinateFrame{}));
    return true;
}

void dmsMCT_ElementMIP::RemoveFromDocument()
{
    MCTDocument& d = *m_link.document;
    EraseElement(m_link, this, d.elementMIPsById, &MCT::StructureContent::elementMIPs, d.elementMIPRefsById,
                 &MCT::StructureContent::elementMIPRefs);
}

// ---- line ----

dmsMCT_Line::dmsMCT_Line(const DocumentLink& link) : MCT_Element<dmsLine>(link, kElementMethod, 0) {}

const MCT::Line& dmsMCT_Line::Definition() const
{
    const MCTDocument& d = *m_link.document;
    return DefinitionOf(m_link, d.linesById, d.lineRefsById, d.templateLines);
}

MCTShownFields dmsMCT_Line::Shown() const
{
    return ShownOf(m_link, m_link.document->linesById, m_link.document->lineRefsById);
}

bool dmsMCT_Line::Compute()
{
    // Just the placement is worked out here. It uses the owner's current frame, so the structure
    // must be verified first.
    const std::optional<CoordinateFrame> placement = PlacementOf(m_link, Definition(), m_link.document->lineRefsById);
    if (UnusableFrame(this, placement))
        return false;
    m_local_frame = placement.value_or(CoordinateFrame{});
    m_LSK_in_SKP = CoordinateFrame::Compose(OwnerFrame(this), m_local_frame);
    return true;
}

void dmsMCT_Line::RemoveFromDocument()
{
    MCTDocument& d = *m_link.document;
    EraseElement(m_link, this, d.linesById, &MCT::StructureContent::lines, d.lineRefsById,
                 &MCT::StructureContent::lineRefs);
}

// ---- point ----

dmsMCT_Point::dmsMCT_Point(const DocumentLink& link) : MCT_Element<BaseFixablePoint>(link, kElementMethod, 0) {}

const MCT::Point& dmsMCT_Point::Definition() const
{
    const MCTDocument& d = *m_link.document;
    return DefinitionOf(m_link, d.pointsById, d.pointRefsById, d.templatePoints);
}

MCTShownFields dmsMCT_Point::Shown() const
{
    return ShownOf(m_link, m_link.document->pointsById, m_link.document->pointRefsById);
}

bool dmsMCT_Point::ComputePosition()
{
    const MCT::Point& definition = Definition();
    m_local_coordinates = {definition.center.x, definition.center.y, definition.center.z};
    if (NotFinitePoint(this, m_local_coordinates))
        return false;
    const std::optional<CoordinateFrame> frame = PlacementOf(m_link, definition, m_link.document->pointRefsById);
    if (UnusableFrame(this, frame))
        return false;
    // From here on the coordinates are relative to the owner, not to the point's own frame. A
    // centre (1, 0, 0) in a frame shifted by (0, 2, 0) becomes (1, 2, 0); an owner shifted by (0,
    // 0, 3) then puts the position at (1, 2, 3).
    if (frame)
        m_local_coordinates = frame->toGlobal(m_local_coordinates);
    position = OwnerFrame(this).toGlobal(m_local_coordinates);
    return true;
}

void dmsMCT_Point::RemoveFromDocument()
{
    MCTDocument& d = *m_link.document;
    EraseElement(m_link, this, d.pointsById, &MCT::StructureContent::points, d.pointRefsById,
                 &MCT::StructureContent::pointRefs);
}

// ---- structure ----

dmsMCT_Structure::dmsMCT_Structure(const DocumentLink& link)
    : assembly(0, dmsMethod::VOIDdms, 0, dmsType::STRUCTURE), m_link(link)
{
    SetDrawFactory(&Mekvora::Graphics::CreateCADStructureDrawObject);
}

dmsMCT_Structure::~dmsMCT_Structure()
{
    // Before the members go: the body then lets go of all of them at once.
    DetachFromBody();
    DropDrawObject();
}

const MCT::Structure& dmsMCT_Structure::Definition() const
{
    const MCTDocument& d = *m_link.document;
    if (IsCopy(m_link.kind))
        return d.templateStructures.at(d.structureRefsById.at(m_link.id).templateName);
    return d.structuresById.at(m_link.id);
}

// For a copy this is the content of the template, shared with its other copies, so a change made
// through it reaches them as well. The cast removes a const that Definition adds; the document
// itself is held as modifiable.
MCT::StructureContent& dmsMCT_Structure::Content() { return const_cast<MCT::Structure&>(Definition()).content; }

// Answers for this structure's own flag alone; MembersShown combines it with those of the owners.
bool dmsMCT_Structure::IsVisible()
{
    // A structure whose record left the document has no visibility of its own left: it hides nothing.
    const MCTDocument& d = *m_link.document;
    if (IsCopy(m_link.kind)) {
        const auto ref = d.structureRefsById.find(m_link.id);
        return ref == d.structureRefsById.end() || ref->second.visible;
    }
    const auto own = d.structuresById.find(m_link.id);
    return own == d.structuresById.end() || own->second.visible;
}

void dmsMCT_Structure::SetVisible(bool visible)
{
    MCTDocument& d = *m_link.document;
    // A copy changes its reference record and an ordinary structure its own. Structures inside a
    // template fall through to the return, because their record serves every copy of that
    // template.
    if (m_link.kind == LinkKind::Reference)
        d.structureRefsById.at(m_link.id).visible = visible;
    else if (m_link.kind == LinkKind::Element)
        d.structuresById.at(m_link.id).visible = visible;
    else
        return;
    // Whether the members are shown depends on the flags of their owners, so the whole subtree has
    // to be refreshed after the change.
    MCT_Detail::RefreshMemberVisibility(this);
}

void dmsMCT_Structure::SetColor(std::uint32_t color)
{
    if (!IsReadOnly(m_link.kind))
        Mekvora::Graphics::SetMembersColor(*this, color);
}

bool dmsMCT_Structure::MembersShown() const
{
    return const_cast<dmsMCT_Structure*>(this)->IsVisible() && MCT_Detail::ContainerShown(this);
}

bool dmsMCT_Structure::Verify()
{
    const MCT::Structure& definition = Definition();
    CoordinateFrame frame;
    if (IsCopy(m_link.kind)) {
        const CoordinateFrame mcs = MCT_Detail::FrameOf(m_link.document->structureRefsById.at(m_link.id).MCS);
        frame = definition.LCS ? CoordinateFrame::Compose(MCT_Detail::FrameOf(*definition.LCS), mcs) : mcs;
    } else if (definition.LCS) {
        frame = MCT_Detail::FrameOf(*definition.LCS);
    }
    // Just a frame that comes from the document is tested; without an LCS the default frame is
    // used as it is.
    if ((IsCopy(m_link.kind) || definition.LCS) && UnusableFrame(this, frame))
        return false;
    m_LSK_in_SKP = CoordinateFrame::Compose(OwnerFrame(this), frame);
    placement = m_LSK_in_SKP;
    // The frame test above matters here too: axes that span no space would have no inverse.
    inversePlacement = CoordinateFrame::Inverse(m_LSK_in_SKP);
    cachedVisible = MembersShown();
    Mekvora::Graphics::RefreshStructureDrawing(*this);
    return true;
}

void dmsMCT_Structure::RemoveFromDocument()
{
    MCT_Detail::StructureCommon* owner = MCT_Detail::ContainerOf(this);
    if (IsReadOnly(m_link.kind) || !owner)
        return;
    MCTDocument& d = *m_link.document;
    std::vector<MCT::Id>* list = nullptr;
    // A copy gives up just its reference record, and the template stays for others. For an
    // ordinary structure the loop can walk the child list directly, because removing records
    // changes the document and not the tree of objects.
    if (IsCopy(m_link.kind)) {
        d.structureRefsById.erase(m_link.id);
        list = &owner->Content().structureRefs;
    } else {
        // The members' records go first, while this structure's content still exists.
        for (dmsPassport* child : GetChildren())
            if (auto* member = dynamic_cast<CAD_DataModification*>(child))
                member->RemoveFromDocument();
        d.structuresById.erase(m_link.id);
        list = &owner->Content().structures;
    }
    list->erase(std::remove(list->begin(), list->end(), m_link.id), list->end());
}

dmsPassport* dmsMCT_Structure::ConvertToMIP()
{
    if (!CanConvertToMIP())
        return nullptr;
    const MCT::Structure& definition = Definition();
    MCT::ElementMIP record;
    record.name = IsCopy(m_link.kind) ? m_link.document->structureRefsById.at(m_link.id).name : definition.name;
    record.comment = definition.comment;
    record.inform = definition.inform;
    record.visible = IsVisible();
    // Adds up the members at all depths in this structure's own frame, so the result moves with
    // the structure and does not depend on where it stands in the model.
    const MassInertia total = TotalMassInertia(m_LSK_in_SKP);
    record.MIP.values = {total.cx,  total.cy,  total.cz,  total.mass, total.Ixx,
                         total.Iyy, total.Izz, total.Ixy, total.Ixz,  total.Iyz};
    // The properties are taken in the structure's frame, so the element keeps that frame within the owner.
    const CoordinateFrame frame = CoordinateFrame::Compose(CoordinateFrame::Inverse(OwnerFrame(this)), m_LSK_in_SKP);
    // With a tolerance of 0.0 the LCS is left out just for an identity frame; a small offset is
    // written and not rounded away.
    if (!CoordinateFrame::IsNearIdentity(frame, 0.0))
        record.LCS = MCT::CS{{frame.origin.x, frame.origin.y, frame.origin.z, frame.axes.m[0], frame.axes.m[3],
                              frame.axes.m[6], frame.axes.m[1], frame.axes.m[4], frame.axes.m[7], frame.axes.m[2],
                              frame.axes.m[5], frame.axes.m[8]}};
    // The sum, the names and the frame must be taken before this call, because for an ordinary
    // structure it removes the record together with those of its members.
    return ReplaceByMass(this, this, *m_link.document, m_link.id, record);
}

bool dmsMCT_Structure::Rebuild()
{
    DropDrawObject();
    // The frame has to be settled before members are made, since they compose their own placement
    // with it while they are being built.
    if (!Verify())
        return false;
    // Members are made once in the life of the object; later rebuilds refresh the frame and the
    // drawing and keep the existing members.
    if (!built_) {
        // A copy of a template inside a copy of the same template would be made again and again without
        // end: such a file has no finite structure and is refused. Members are made structure within
        // structure, each level deeper on the stack, so nesting beyond a bound is refused as well rather
        // than left to overflow the stack.
        const std::string* name =
            IsCopy(m_link.kind) ? &m_link.document->structureRefsById.at(m_link.id).templateName : nullptr;
        // Walks up the owners and counts the structures of the same document; other owners are
        // passed over. If template A holds a copy of B and B a copy of A, the chain copy of A,
        // copy of B, copy of A is refused at the third, which finds A's name above it.
        std::size_t depth = 0;
        for (const dmsPassport* p = GetOwner(); p; p = p->GetOwner()) {
            const auto* outer = dynamic_cast<const dmsMCT_Structure*>(p);
            if (!outer || outer->m_link.document != m_link.document)
                continue;
            CheckNesting(++depth);
            if (name && IsCopy(outer->m_link.kind) &&
                m_link.document->structureRefsById.at(outer->m_link.id).templateName == *name)
                RefuseSelfCopy(*name);
        }
        // The members register their names in this structure's table, so it must exist before they
        // are made.
        EnsureModelNameTable();
        // Set before the members are made, so that no later call makes them a second time, even if
        // making them fails.
        built_ = true;
        if (!CreateObjects(this, m_link.document, Content(), m_link.kind))
            return false;
    }
    Mekvora::Graphics::RebuildStructureDrawing(*this);
    return true;
}

bool dmsMCT_Structure::CreateObjects(assembly* owner, MCTDocument* document, MCT::StructureContent& content,
                                     LinkKind ownerKind)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // The kind depends on the owner. Below an ordinary structure a member keeps its own kind;
    // below anything else it becomes a template kind, and this carries on downwards. A solid in a
    // copied template is thus a TemplateMember, and a copy inside that template a
    // TemplateReference.
    const auto kindFor = [ownerKind](LinkKind own) {
        if (ownerKind == LinkKind::Element)
            return own;
        return own == LinkKind::Reference ? LinkKind::TemplateReference : LinkKind::TemplateMember;
    };
    // Makes, adopts, lists, names and rebuilds one object; the record's comment becomes the text
    // written after the object's name.
    const auto adopt = [&](dmsPassport* object, const std::string& name, const std::optional<std::string>& comment,
                           auto rebuild) {
        // The object is attached first, because its name goes into the owner's table and its
        // rebuild reads the owner's frame. A failure leaves it attached: when a load fails, Unload
        // removes what was made so far.
        owner->AddChild(object, true, true);
        if (store)
            store->objectList.Append(object);
        if (!RegisterObjectName(owner->GetNameTable(), object, name) || !rebuild())
            return false;
        if (comment)
            object->SetCaption(*comment);
        return true;
    };
    const auto structures = [&](const std::vector<MCT::Id>& ids, LinkKind own) {
        for (const MCT::Id id : ids) {
            const LinkKind kind = kindFor(own);
            const bool copy = own == LinkKind::Reference;
            // A copy takes its name and comment from its reference record, not from the template.
            // The lookups throw std::out_of_range for an id without a record, and Load turns that
            // into a message.
            const std::string name =
                copy ? document->structureRefsById.at(id).name : document->structuresById.at(id).name;
            const std::optional<std::string> comment =
                copy ? document->structureRefsById.at(id).comment : document->structuresById.at(id).comment;
            auto* structure = new dmsMCT_Structure({document, id, kind});
            // Rebuild calls CreateObjects again for the structure's own content, so its whole
            // subtree is finished before the next structure in the list is begun.
            if (!adopt(structure, name, comment, [structure] { return structure->Rebuild(); }))
                return false;
        }
        return true;
    };
    // The type of the own table is left open because each kind of element has its own record type,
    // while the reference records of the four kinds share one.
    const auto elements = [&](const std::vector<MCT::Id>& ids, LinkKind own, const auto& ownTable,
                              const MCTDocument::ById<MCT::ElementRef>& refTable, auto make) {
        for (const MCT::Id id : ids) {
            const LinkKind kind = kindFor(own);
            const bool copy = own == LinkKind::Reference;
            const std::string name = copy ? refTable.at(id).name : ownTable.at(id).name;
            const std::optional<std::string> comment = copy ? refTable.at(id).comment : ownTable.at(id).comment;
            BaseGeom* element = make(DocumentLink{document, id, kind});
            if (!adopt(element, name, comment, [element] { return element->Rebuild(); }))
                return false;
        }
        return true;
    };
    // These return the common base, so `elements` can adopt and rebuild the four classes with the
    // same code.
    const auto solid = [](const DocumentLink& l) -> BaseGeom* { return new dmsMCT_Solid(l); };
    const auto mip = [](const DocumentLink& l) -> BaseGeom* { return new dmsMCT_ElementMIP(l); };
    const auto line = [](const DocumentLink& l) -> BaseGeom* { return new dmsMCT_Line(l); };
    const auto point = [](const DocumentLink& l) -> BaseGeom* { return new dmsMCT_Point(l); };
    MCTDocument& d = *document;
    // The chain runs from left to right and stops at the first failure. Structures come before
    // elements, and within each kind the owner's own members come before copies.
    return structures(content.structures, LinkKind::Element) &&
           structures(content.structureRefs, LinkKind::Reference) &&
           elements(content.solids, LinkKind::Element, d.solidsById, d.solidRefsById, solid) &&
           elements(content.solidRefs, LinkKind::Reference, d.solidsById, d.solidRefsById, solid) &&
           elements(content.elementMIPs, LinkKind::Element, d.elementMIPsById, d.elementMIPRefsById, mip) &&
           elements(content.elementMIPRefs, LinkKind::Reference, d.elementMIPsById, d.elementMIPRefsById, mip) &&
           elements(content.lines, LinkKind::Element, d.linesById, d.lineRefsById, line) &&
           elements(content.lineRefs, LinkKind::Reference, d.linesById, d.lineRefsById, line) &&
           elements(content.points, LinkKind::Element, d.pointsById, d.pointRefsById, point) &&
           elements(content.pointRefs, LinkKind::Reference, d.pointsById, d.pointRefsById, point);
}

// ---- file ----

dmsMCT_File::dmsMCT_File() : assembly(kMCTStructureKind, dmsMethod::DEFINE, 3, dmsType::STRUCTURE)
{
    SetDrawFactory(&Mekvora::Graphics::CreateCADStructureDrawObject);
}

bool dmsMCT_File::Rebuild() { return Mekvora::Graphics::RebuildStructureFile(*this); }

dmsMCT_File::~dmsMCT_File()
{
    // Off its body first, while the members can still be let go.
    DetachFromBody();
    dmsObjectStore* store = dmsObjectStore::Current();
    // The members are deleted here just when a store exists and is not being cleared. Unload takes
    // those that come from the file, and the loop after it takes the children that remain.
    if (store && !store->clearing) {
        Unload();
        const std::vector<dmsPassport*> children(GetChildren().begin(), GetChildren().end());
        for (dmsPassport* child : children)
            DeleteTree(store, child);
    }
    DropDrawObject();
}

void dmsMCT_File::Unload()
{
    // The members go, and their names with them; the reference geometry of a project's root (its
    // placement node among it) stays under its names.
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        const std::vector<dmsPassport*> children(GetChildren().begin(), GetChildren().end());
        for (dmsPassport* child : children)
            if (dynamic_cast<CAD_DataModification*>(child))
                DeleteTree(store, child);
    }
    // The members hold plain pointers to the document, so they are deleted before it is released.
    m_document.reset();
}

// Parameter 0 names the file, parameter 1 is an optional node that places it, and parameter 2 is
// the visibility flag read by MembersShown. The placement comes first, because members made by a
// load are built on it.
bool dmsMCT_File::Verify()
{
    dmsPassport* node = GetParam(1);
    CoordinateFrame frame;
    if (node) {
        // The hook that updates the node is optional, but with a node given the one that supplies
        // its frame is required. Without a node the file stands in the default frame.
        if (Nodes().BringUpToDate && !Nodes().BringUpToDate(node))
            return false;
        if (!Nodes().GlobalFrame || !Nodes().GlobalFrame(node, frame))
            return false;
    }
    // Compared before the stored frame is overwritten; afterwards the move could no longer be
    // seen.
    const bool moved = !CoordinateFrame::NearlyEqual(frame, m_LSK_in_SKP, 1e-8);
    m_LSK_in_SKP = frame;
    placement = frame;
    inversePlacement = CoordinateFrame::Inverse(frame);

    const auto* text = dynamic_cast<const dmsString*>(GetParam(0));
    const std::string name = text ? text->Text() : std::string();
    // With the same name and a document in place the file is not read again, so changes made to
    // the document since loading are kept. The members are worked out again just when the
    // placement has moved by more than the tolerance.
    if (m_document && name == m_file_name) {
        if (moved)
            VerifyTree(this);
        // The visibility parameter may have changed.
        MCT_Detail::RefreshMemberVisibility(this);
    } else {
        // The old members and their names go before the new file is read, so names that occur in
        // both files do not meet. If the load then fails, the object is left without members from
        // a file.
        Unload();
        if (!Load(name))
            return false;
        isLoaded = true;
    }
    Mekvora::Graphics::RefreshStructureDrawing(*this);
    return true;
}

bool dmsMCT_File::Load(const std::string& fileName)
{
    std::unique_ptr<std::istream> stream;
    OpenStructureFile(this, fileName, stream);
    if (!stream || !*stream) {
        logErrorArg(3, 2, fileName);
        flushMessages();
        return false;
    }
    // Parsing fills a local document, so m_document is set just for a file that was read to its
    // end without an error.
    auto document = std::make_unique<MCTDocument>();
    try {
        ReadMCTDocument(*stream, *document);
    } catch (const std::exception& error) {
        logUtf8Message("Не удалось загрузить MCT файл \"" + toUtf8(fileName) + "\":");
        logMessage(error.what());
        flushMessages();
        return false;
    }
    // Handed over before the members are made, because their links point into this document and
    // must stay valid as long as they exist.
    m_document = std::move(document);
    m_file_name = fileName;
    EnsureModelNameTable();
    bool made = false;
    try {
        // Everything the file asks for is counted before anything is made: a file whose template copies
        // multiply beyond any real structure is refused rather than left to fill the memory.
        if (MCT_Detail::CountMembers(*m_document, m_document->content) > MCT_Detail::kMaxStructureMembers)
            throw std::runtime_error("structures hold more than " + std::to_string(MCT_Detail::kMaxStructureMembers) +
                                     " members");
        // The file acts as an ordinary owner, so its direct members keep the kinds Element and
        // Reference and not the template kinds.
        made = dmsMCT_Structure::CreateObjects(this, m_document.get(), m_document->content, LinkKind::Element);
    } catch (const std::out_of_range&) {
        // A listed id without its record, or a copy of a template the file does not define.
        logUtf8Message("Не удалось загрузить MCT файл \"" + toUtf8(fileName) + "\":");
        // std::out_of_range is a logic error, so the handler for std::runtime_error below would
        // not catch it. Its own text would name at most a container function, hence the fixed
        // message.
        logMessage("a member refers to a missing record or template");
        flushMessages();
    } catch (const std::runtime_error& error) {
        logUtf8Message("Не удалось загрузить MCT файл \"" + toUtf8(fileName) + "\":");
        logMessage(error.what());
        flushMessages();
    }
    if (made) {
        // Members made again on a fixed structure are fixed with it.
        if (body)
            OnFixationChanged();
        return true;
    }
    // A refusal by CreateObjects and the two handlers above meet here. The partly built members
    // and the document are dropped, and with no document left the next Verify tries to read the
    // file again.
    Unload();
    m_file_name.clear();
    return false;
}

void dmsMCT_File::SetColor(std::uint32_t color) { Mekvora::Graphics::SetMembersColor(*this, color); }

// The chain of visibility questions ends here, as the file asks no container. A missing flag
// counts as shown.
bool dmsMCT_File::MembersShown() const
{
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(GetParam(2));
    return !flag || flag->FlagValue() != dmsFlag::flagHIDE;
}

bool dmsMCT_File::Save(const std::string& path)
{
    // There is no document after a failed load, and writing is refused so that an existing file is
    // not replaced by an incomplete one.
    if (!m_document) {
        logUtf8Message("Не удалось сохранить MCT файл \"" + toUtf8(path) + "\":");
        logMessage("the structure file was not read completely");
        flushMessages();
        return false;
    }
    try {
        // Writes the document and not the objects, so what is saved are the records with the
        // changes of visibility and colour, the removals and the conversions made in them.
        m_document->Write(path);
    } catch (const std::exception& error) {
        logUtf8Message("Не удалось сохранить MCT файл \"" + toUtf8(path) + "\":");
        logMessage(error.what());
        flushMessages();
        return false;
    }
    return true;
}
