/*
 * Turns the bodies of a kernel storage file into child elements of a structure object and writes
 * the children back as bodies. Verify decides when a read is due; ReadFile opens the stream
 * through OpenStructureFile, lets the kernel parse it and sends bodies to the maker for their
 * type, which passes the new element to AdoptElement for naming, rebuilding and listing. Save runs
 * the other way through WriteBody, which transforms a body by its element's frame and sets its
 * colour and density attributes. m_is_read joins the two directions: a read that fails at opening,
 * parsing or building an element clears it, and Save refuses while it is clear.
 */
#include "geometry/cad/RGKXMLFile.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/cad/CADStructureDrawObject.h"
#include "geometry/cad/RGKXMLElements.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "geometry/construction/GlobalSystemDefaults.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "model/core/DefaultObjects.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Utils.h"
#include "project/PathText.h"

namespace {

constexpr const char* kColorName = "Sys.Color";
constexpr const char* kDensityName = "Sys.Density";

// Turns a kernel result into a bool so that calls can stand directly in conditions. The call text
// is joined to the result text without a separator, so callers begin it with a blank.
bool KernelOk(RGK::Common::Result result, const std::string& call)
{
    if (result == RGK::Common::Success)
        return true;
    logErrorArg(47, 0, "Error: " + RGK::Common::ResultToString(result) + call);
    flushMessages();
    return false;
}

// Letters A-Z, a-z, digits and the Windows-1251 Cyrillic letters (Ё, ё, А-я).
bool IsNameCharacter(unsigned char c)
{
    // The argument has to be an unsigned byte: a Cyrillic letter held in a signed char would be
    // negative and fail the comparison with 0xC0.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == 0xA8 || c == 0xB8 ||
           c >= 0xC0;
}

// The last attribute of the body with the definition name, or an empty one.
RGK::Attributes::Attribute LastAttribute(const RGK::Topols::Body& body, const std::string& name)
{
    RGK::Attributes::Attribute found;
    for (const RGK::Attributes::Attribute& attribute : body.GetAttributes())
        if (attribute.GetDefinition().GetName() == name)
            found = attribute;
    return found;
}

// Owns the element while it works: if the stored colour can't be read, the element is deleted and
// null comes back, which AdoptElement turns into false. A body without the attribute leaves the
// element's colour alone.
template <class Element>
Element* WithColor(Element* element, const RGK::Topols::Body& body, bool readAttributes)
{
    if (!readAttributes)
        return element;
    const RGK::Attributes::Attribute color = LastAttribute(body, kColorName);
    if (color.IsEmpty())
        return element;
    int value = 0;
    if (!KernelOk(color.GetInt(value), " in attribute.GetInt(color)")) {
        delete element;
        return nullptr;
    }
    // The attribute is a signed integer and the colour unsigned, so the cast keeps the bits: a
    // stored -1 comes back as 0xFFFFFFFF.
    element->SetColor(static_cast<std::uint32_t>(value));
    return element;
}

// Works in three dependent steps: the session gives a definition, the body gives an attribute of
// that definition, and the attribute takes the value. The value travels as a double for both
// types, which loses nothing for a colour because a double holds every 32-bit integer exactly.
bool AddAttribute(const RGK::Common::Context& context, RGK::Topols::Body& body, const char* name,
                  RGK::Attributes::Type type, double value, const std::string& what)
{
    RGK::Attributes::Definition definition;
    const bool isInt = type == RGK::Attributes::Type::Int;
    if (!KernelOk(context.GetSession().AddAttributeDefinition(name, type, definition),
                  " in context.GetSession().AddAttributeDefinition(sys_attr_" + what +
                      "_name, RGK::Attributes::Type::" + (isInt ? "Int" : "Double") + ", " + what + "_def)"))
        return false;
    RGK::Attributes::Attribute attribute;
    if (!KernelOk(body.AddAttribute(context, definition, attribute),
                  " in body.AddAttribute(context, " + what + "_def, new_" + what + "_attr)"))
        return false;
    // The step through uint32_t matters for colours above 2147483647, since converting such a
    // double straight to int is undefined. For example, 4294967295.0 becomes 0xFFFFFFFF and then
    // the int -1, which WithColor reverses.
    return isInt ? KernelOk(attribute.SetInt(static_cast<int>(static_cast<std::uint32_t>(value))),
                            " in new_" + what + "_attr.SetInt(value)")
                 : KernelOk(attribute.SetDouble(value), " in new_" + what + "_attr.SetDouble(value)");
}

// One creator serves the whole structure type; the method code picks the class, and null answers
// any other method.
dmsPassport* MakeStructure(int /*typeCode*/, int methodCode)
{
    if (methodCode == dmsMethod::RGK_XML)
        return new dmsRGK_XML_File();
    if (methodCode == dmsMethod::DEFINE)
        return new dmsMCT_File();
    return nullptr;
}

}  // namespace

bool AddColorAttribute(const RGK::Common::Context& context, RGK::Topols::Body& body, std::uint32_t color)
{
    return AddAttribute(context, body, kColorName, RGK::Attributes::Type::Int, color, "color");
}

bool AddDensityAttribute(const RGK::Common::Context& context, RGK::Topols::Body& body, double density)
{
    return AddAttribute(context, body, kDensityName, RGK::Attributes::Type::Double, density, "density");
}

void OpenStructureFile(const dmsPassport* object, const std::string& name, std::unique_ptr<std::istream>& stream)
{
    // Cleared first, so that each early return below leaves null, which is how the caller learns
    // that nothing was opened.
    stream.reset();
    if (name.empty())
        return;
    // A leading colon sends the name to the model source instead of the disk, before any path is
    // resolved.
    if (name.front() == ':') {
        OpenModelSourceFor(false, stream, object, name, std::ios::in | std::ios::binary);
        return;
    }
    // A file on disk: the root is read at the path it was opened with, a member structure at its resolved
    // path. Both are 8-bit texts of the model; the system takes the file name in UTF-8.
    const dmsObjectStore* store = dmsObjectStore::Current();
    const std::string path = store && store->Root() == object ? name : ResolveReferencedFilePath(object, name);
    if (path.empty())
        return;
    auto file = std::make_unique<std::ifstream>(projectstorage::AnsiToPath(path), std::ios::in | std::ios::binary);
    if (*file)
        stream = std::move(file);
}

// Cleans the name first and looks for duplicates afterwards. For example, "12 a--b" gets "_" for
// its leading digit, the blank and the two hyphens become one "_" each, and the result is
// "_12_a_b"; if that is taken, the object is entered as "_12_a_b_$1". Returns false when an empty
// name meets no current store or when the table refuses the entry.
bool RegisterObjectName(dmsNameTable* table, dmsPassport* object, const std::string& wanted)
{
    std::string name = wanted;
    if (name.empty()) {
        dmsObjectStore* store = dmsObjectStore::Current();
        if (!store)
            return false;
        name = store->MakeUniqueName(table, object->TypeCode());
    }
    std::string valid;
    if (name.front() >= '0' && name.front() <= '9')
        valid = "_";
    // Marks that the current run of unusable characters already has its "_". The underscore itself
    // is not a name character, so "a__b" shrinks to "a_b".
    bool inRun = false;
    for (const char c : name) {
        if (IsNameCharacter(static_cast<unsigned char>(c))) {
            valid += c;
            inRun = false;
        } else if (!inRun) {
            valid += '_';
            inRun = true;
        }
    }
    // The test uses the cleaned name because different wanted names can end up equal: "a-b" and "a
    // b" both become "a_b", and the second one is stored as "a_b_$1".
    if (dmsNameTable::Find(table, valid)) {
        for (int m = 1;; ++m) {
            const std::string candidate = valid + "_$" + std::to_string(m);
            if (!dmsNameTable::Find(table, candidate)) {
                valid = candidate;
                break;
            }
        }
    }
    return dmsNameTable::Register(table, valid, object, false) == 0;
}

void RegisterRGKXMLFileClass() { RegisterObjectCreator(dmsType::STRUCTURE, &MakeStructure); }

dmsRGK_XML_File::dmsRGK_XML_File() : assembly(kRGKXMLStructureKind, dmsMethod::RGK_XML, 3, dmsType::STRUCTURE)
{
    SetDrawFactory(&Mekvora::Graphics::CreateCADStructureDrawObject);
}

void dmsRGK_XML_File::SetColor(std::uint32_t color) { Mekvora::Graphics::SetMembersColor(*this, color); }

bool dmsRGK_XML_File::Rebuild() { return Mekvora::Graphics::RebuildStructureFile(*this); }

dmsRGK_XML_File::~dmsRGK_XML_File()
{
    // Off its body first, while the elements can still be let go.
    DetachFromBody();
    // Children are deleted one by one only while the store is in normal use; during its clearing
    // they are left alone here.
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store && !store->clearing)
        ClearRead();
    DropDrawObject();
}

void dmsRGK_XML_File::ClearRead()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // The loop runs over a copy, so it stays valid even if deleting a child takes it out of the
    // child list.
    const std::vector<dmsPassport*> children(GetChildren().begin(), GetChildren().end());
    for (dmsPassport* child : children) {
        if (store)
            store->DeleteObject(child);
    }
    // A fresh table drops the old names, so the next read can use them again without "_$"
    // suffixes.
    InstallNameTable(std::make_unique<dmsNameTable>());
}

bool dmsRGK_XML_File::Verify()
{
    dmsPassport* fileParam = GetParam(0);
    dmsPassport* node = GetParam(1);
    // Without a node this default frame becomes the placement.
    CoordinateFrame frame;
    if (node) {
        // BringUpToDate is optional and skipped when unset, while GlobalFrame is required: a node
        // whose frame can't be obtained fails the check before the placement is touched.
        if (Nodes().BringUpToDate && !Nodes().BringUpToDate(node))
            return false;
        if (!Nodes().GlobalFrame || !Nodes().GlobalFrame(node, frame))
            return false;
    }
    // Compared before the assignment below, which overwrites the old placement. A shift within the
    // 1e-8 tolerance is still stored but does not cause the elements to be verified again.
    const bool moved = !CoordinateFrame::NearlyEqual(frame, placement, 1e-8);
    placement = frame;
    inversePlacement = CoordinateFrame::Inverse(frame);

    const auto* text = dynamic_cast<const dmsString*>(fileParam);
    const std::string name = text ? text->Text() : std::string();
    // ReadFile stores the name before it opens the file, so after a failed opening the names are
    // equal and only m_is_read makes the next check try again.
    if (name != m_file_name || !m_is_read) {
        ClearRead();
        if (!ReadFile())
            return false;
        isLoaded = true;
    } else if (moved) {
        // Needed only without a new read, because ReadFile has its elements rebuilt after the
        // placement was set.
        for (dmsPassport* child : GetChildren())
            if (!child->Verify())
                return false;
    }
    Mekvora::Graphics::RefreshStructureDrawing(*this);
    return true;
}

bool dmsRGK_XML_File::ReadFile()
{
    logUtf8Message("I: Чтение файла RGK_XML. При больших объёмах файла длительность парсинга может занимать до "
                   "нескольких минут.");
    flushMessages();
    const auto* text = dynamic_cast<const dmsString*>(GetParam(0));
    m_file_name = text ? text->Text() : std::string();
    // Set before the outcome is known; the failures from opening the stream onwards set it back to
    // false.
    m_is_read = true;
    InstallNameTable(std::make_unique<dmsNameTable>());

    dmsObjectStore* store = dmsObjectStore::Current();
    // Only a structure that is the root, or that is read before there is a root, gets its own
    // reference objects; a member structure skips them. The empty name table must be installed by
    // now, because the objects are looked up in it.
    if ((!store || !store->Root() || store->Root() == this) && !CreateGlobalSystemObjects())
        return false;

    std::unique_ptr<std::istream> stream;
    OpenStructureFile(this, m_file_name, stream);
    if (!stream || !*stream) {
        m_is_read = false;
        logErrorArg(40, 6, m_file_name);
        flushMessages();
        return false;
    }
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context) {
        m_is_read = false;
        return KernelOk(RGK::Common::NoSession, " in RGK::Utils::Storage::Read(context, rgk_data, rgk_report)");
    }
    std::istream& in = *stream;
    // Adapts the standard stream to the kernel's read callback. A short last block is returned
    // with its real length, and the call after it, which gets nothing, returns -1: with 100 bytes
    // left and 4096 requested, the results are 100 and then -1. The stream is captured by
    // reference and has to outlive the input object.
    const RGK::Common::InputStream input([&in](char* buffer, std::int64_t count) -> std::int64_t {
        in.read(buffer, count);
        const std::int64_t got = in.gcount();
        return got > 0 ? got : -1;
    });
    RGK::Utils::Storage::ReadReport report;
    const RGK::Common::Result result =
        RGK::Utils::Storage::Read(*context, RGK::Utils::Storage::ReadData(input, 0), report);
    if (!KernelOk(result, " in RGK::Utils::Storage::Read(context, rgk_data, rgk_report)")) {
        m_is_read = false;
        return false;
    }
    for (const RGK::Topols::Body& body : report.GetParts()) {
        bool ok = true;
        // The body type picks the element class. Other types leave ok true, so such a part
        // produces no element and does not stop the read.
        switch (body.GetBodyType()) {
        case 1: ok = MakePointFromBody(body, nullptr, true); break;
        case 2: ok = MakeLineFromBody(body, nullptr, true); break;
        case 3: ok = MakeSurfaceFromBody(body, nullptr, true); break;
        case 4: ok = MakeSolidFromBody(body, nullptr, true); break;
        default: break;
        }
        if (!ok) {
            // A part of the file is no copy of it: nothing stays that a save could write over it.
            ClearRead();
            m_is_read = false;
            isLoaded = false;
            return false;
        }
    }
    // Elements read again on a fixed structure are fixed with it.
    if (body)
        OnFixationChanged();
    logUtf8Message("I: Чтение файла RGK_XML успешно завершено.");
    flushMessages();
    return true;
}

// Takes over the element whatever the outcome: on success it belongs to the structure, on failure
// it is deleted through the store. Null means that a maker has already failed and reported, so it
// returns false without a second message. The made pointer is written only on success.
bool dmsRGK_XML_File::AdoptElement(dmsPassport* element, dmsPassport** made)
{
    if (!element)
        return false;
    dmsObjectStore* store = dmsObjectStore::Current();
    AddChild(element, true, true);
    auto* geom = element->AsBaseGeom();
    // The conditions run in order and stop at the first failure: the name is entered, the geometry
    // interface is checked, and only then is the element rebuilt.
    if (!NameChild(element, element->TypeCode()) || !geom || !geom->Rebuild()) {
        if (store)
            store->DeleteObject(element);
        logError(40, 10);
        flushMessages();
        return false;
    }
    // Listed last, so that an element which fails above has not entered the object list.
    if (store)
        store->objectList.Append(element);
    if (made)
        *made = element;
    return true;
}

// WithColor returns either the element or null, and AdoptElement accepts both, so the nested call
// needs no check in between. The line and surface makers work the same way.
bool dmsRGK_XML_File::MakePointFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes)
{
    return AdoptElement(WithColor(new dmsRGK_XML_Point(body), body, readAttributes), made);
}

bool dmsRGK_XML_File::MakeLineFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes)
{
    return AdoptElement(WithColor(new dmsRGK_XML_Line(body), body, readAttributes), made);
}

bool dmsRGK_XML_File::MakeSurfaceFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes)
{
    return AdoptElement(WithColor(new dmsRGK_XML_Surface(body), body, readAttributes), made);
}

bool dmsRGK_XML_File::MakeSolidFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes)
{
    auto* solid = WithColor(new dmsRGK_XML_Solid(body), body, readAttributes);
    if (solid && readAttributes) {
        const RGK::Attributes::Attribute density = LastAttribute(body, kDensityName);
        if (!density.IsEmpty()) {
            double value = 0.0;
            if (!KernelOk(density.GetDouble(value), " in attribute.GetDouble(density)")) {
                // Deleted directly because the solid is not yet a child; once AdoptElement has it,
                // deletion goes through the store.
                delete solid;
                return false;
            }
            // The stored figure is a density, so the mass flag is cleared and both value fields
            // receive the same number. This has to happen before AdoptElement, whose rebuild then
            // runs with the density in place.
            solid->m_density = value;
            solid->m_is_mass = false;
            solid->m_mass_or_density = value;
        }
    }
    return AdoptElement(solid, made);
}

// Needs a current store to generate the name. Without one it returns false, which makes
// AdoptElement fail, so elements can't be read outside a store.
bool dmsRGK_XML_File::NameChild(dmsPassport* element, int typeCode)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    return RegisterObjectName(GetNameTable(), element, store->MakeUniqueName(GetNameTable(), typeCode));
}

bool dmsRGK_XML_File::CreateGlobalSystemObjects()
{
    AddPiConstant(*this, nullptr);
    MakeGlobalSystemDefaults(*this, nullptr);
    // Found by name in this structure's own table, which works only after the defaults above have
    // been made.
    auto* node = dynamic_cast<dmsNodeSystemCS*>(dmsNameTable::Find(GetNameTable(), "projectXYZ"));
    if (!node)
        return false;
    // The three axis vectors are rebuilt before the node itself, and one missing vector is enough
    // to fail.
    for (int axis = 0; axis < 3; ++axis) {
        dmsVectorSystemCS* vector = node->AxisVector(axis);
        if (!vector || !vector->Rebuild())
            return false;
    }
    return node->Rebuild();
}

// Each solid gives its properties in the one common frame before they are added, since moments
// taken about different origins can't be summed. Only direct children count, and without solids
// the result is the zero-initialised sum.
MassInertia dmsRGK_XML_File::SumSolidMassInertia(const CoordinateFrame& frame)
{
    MassInertia sum{};
    for (dmsPassport* child : GetChildren())
        if (auto* solid = dynamic_cast<dmsSolid*>(child))
            sum += solid->MassInertiaIn(frame);
    return sum;
}

bool dmsRGK_XML_File::WriteBody(const RGK::Common::Context& context, dmsPassport* child, RGK::Topols::Body& out)
{
    RGK::Topols::Body body;
    CoordinateFrame frame;
    // Kept outside the chain of cases because the density step further down applies to solids
    // only.
    auto* solid = dynamic_cast<dmsSolid*>(child);
    if (solid) {
        body = solid->m_rgk_body_in_LSK;
        frame = solid->m_LSK_in_SKP;
    } else if (auto* surface = dynamic_cast<dmsSurface*>(child)) {
        body = surface->m_rgk_body_in_LSK;
        frame = surface->m_LSK_in_SKP;
    } else if (auto* line = dynamic_cast<dmsLine*>(child)) {
        // A line may have no wire body; it then counts as not writable, and Save reports it and
        // goes on.
        const std::optional<RGK::Topols::Body> wire = line->get_rgk_wire_body();
        if (!wire)
            return false;
        body = *wire;
        frame = line->m_LSK_in_SKP;
    } else if (auto* point = dynamic_cast<BasePoint*>(child)) {
        // The point body is built at zero and the position goes into the frame's origin, so points
        // pass through the same transform as the other kinds.
        if (ru::make_point_body(context, RGK::Math::Vector3D(0, 0, 0), body) != RGK::Common::Success)
            return false;
        frame.origin = point->position;
    } else {
        return false;
    }
    if (!KernelOk(ru::transform_body_from_LSK_to_SKP_copy_inputs(context, body, frame, out),
                  " in ru::transform_body_from_LSK_to_SKP_copy_inputs(context, extracted_body, geom_obj_LSK_in_SKP, "
                  "rgk_body)"))
        return false;
    // Looked up on the transformed body that will be written. One that is found gets a new value
    // and only a missing one is added, so this step gives a body no second attribute of the same
    // name.
    RGK::Attributes::Attribute color = LastAttribute(out, kColorName);
    RGK::Attributes::Attribute density = LastAttribute(out, kDensityName);
    const std::string name = MessageName(child);
    if (solid) {
        // The density is derived as mass over volume: a mass of 15 and a volume of 2 give 7.5. A
        // volume that is zero or can't be computed is logged instead of divided by, and a zero
        // mass leaves the attribute as it stands. Trouble with attributes is only logged; the body
        // is still written.
        const double mass = solid->MassInertiaIn(solid->m_LSK_in_SKP).mass;
        double volume = 0.0;
        if (ru::get_volume(context, out, volume) != RGK::Common::Success || volume == 0.0) {
            logErrorArg(3, 103, name);
        } else if (mass != 0.0) {
            const bool set = density.IsEmpty()
                                 ? AddDensityAttribute(context, out, mass / volume)
                                 : KernelOk(density.SetDouble(mass / volume), " in density_attr.SetDouble(value)");
            if (!set)
                logErrorArgs2(3, 102, kDensityName, name);
        }
    }
    if (auto* image = child->AsImage()) {
        // Only a colour set on the element itself is written; without one, a colour attribute
        // already on the body stays unchanged.
        if (const std::optional<std::uint32_t> own = image->ColorParameter()) {
            const bool set = color.IsEmpty()
                                 ? AddColorAttribute(context, out, *own)
                                 : KernelOk(color.SetInt(static_cast<int>(*own)), " in color_attr.SetInt(value)");
            if (!set)
                logErrorArgs2(3, 102, kColorName, name);
        }
    }
    flushMessages();
    return true;
}

bool dmsRGK_XML_File::Save(const std::string& fileName)
{
    if (!m_is_read) {
        // Only what was read whole may replace a file.
        logUtf8Message("E: Структура <" + toUtf8(m_file_name) + "> прочитана не полностью и не будет сохранена");
        flushMessages();
        return false;
    }
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return KernelOk(RGK::Common::NoSession,
                        " in RGK::Utils::Storage::Write(context, rgk_write_data, rgk_write_report)");
    RGK::Utils::Storage::WriteData data;
    data.SetFormat(0);
    // The stem drops the folder and the last extension, so a path ending in "unit.v2.xml" gives
    // "unit.v2".
    data.SetDocumentName(sourcePath.empty() ? std::string() : std::filesystem::path(sourcePath).stem().string());
    for (dmsPassport* child : GetChildren()) {
        // Other kinds of children are passed over without a message, as they have no body to
        // store.
        const int type = child->TypeCode();
        if (type != dmsType::SOLID && type != dmsType::SURFACE && type != dmsType::BASE_LINE &&
            type != dmsType::BASE_POINT)
            continue;
        RGK::Topols::Body body;
        // A child that can't be converted is reported and left out, and the others are still
        // saved.
        if (WriteBody(*context, child, body)) {
            data.AddPart(body);
        } else {
            logErrorArg(3, 101, MessageName(child));
            flushMessages();
        }
    }
    const std::filesystem::path target = projectstorage::AnsiToPath(fileName);
    // A bare file name has an empty parent path; "." stands in for it so that the folder test
    // looks at the current directory.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    // The error_code form returns false for a path that can't be examined instead of throwing. The
    // folder is not created here.
    if (!std::filesystem::is_directory(folder, ec)) {
        logErrorArg(40, 6, fileName);
        flushMessages();
        return false;
    }
    RGK::Utils::Storage::WriteReport report;
    const RGK::Common::Result result = RGK::Utils::Storage::WriteFile(*context, data, target.string(), report);
    // A failed write is reported with the file name, like a missing folder; other results go
    // through KernelOk with the kernel's own text.
    if (result == RGK::Common::StorageWriteFailed) {
        logErrorArg(40, 6, fileName);
        flushMessages();
        return false;
    }
    return KernelOk(result, " in RGK::Utils::Storage::Write(context, rgk_write_data, rgk_write_report)");
}
