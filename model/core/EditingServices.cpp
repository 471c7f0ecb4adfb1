#include "model/core/EditingServices.h"

#include <algorithm>
#include <fmt/format.h>
#include <mutex>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace {
bool g_modal = false;
ModalFlagObserver g_modalObserver = nullptr;
ModalReleaseObserver g_releaseObserver = nullptr;
TypedValueParser g_parser = nullptr;

constexpr std::array<std::uint32_t, 100> kPalette = {
    0xffffff, 0xe5e5e5, 0xcccccc, 0xb2b2b2, 0x999999, 0x7f7f7f, 0x666666, 0x4c4c4c, 0x333333, 0x000000,
    0xccccff, 0x9999ff, 0x7f7fff, 0x6666ff, 0x6600ff, 0x0000ff, 0x004ccc, 0x0000c0, 0x000099, 0x00007f,
    0x99ccff, 0x6699ff, 0x3399ff, 0x0066ff, 0x3366cc, 0x6633cc, 0x336699, 0x663399, 0x33337f, 0x001b66,
    0xccffff, 0x99ffff, 0x66ffff, 0x00ffff, 0x00ccff, 0x33cccc, 0x3399cc, 0x339999, 0x336666, 0x003333,
    0xccffcc, 0x66ffcc, 0x99ff99, 0x00ff99, 0x00ff00, 0x66cc33, 0x00cc33, 0x339900, 0x336600, 0x333300,
    0x99cc99, 0x33cc99, 0x669966, 0x339966, 0x669933, 0xccff66, 0xcccc99, 0x99cc33, 0x999966, 0x666633,
    0xffff99, 0xffff00, 0xffcc00, 0xff9966, 0xff6666, 0xffcccc, 0xff9999, 0xff0099, 0x993366, 0x660033,
    0xff7f7f, 0xcc6666, 0xff3366, 0xff0000, 0xcc0066, 0x996633, 0xff0033, 0xcc0033, 0x990000, 0x660000,
    0xff99ff, 0xcc99ff, 0x9966ff, 0xcc00ff, 0x9933ff, 0x9966cc, 0x9933cc, 0x990099, 0x660066, 0x330033,
    0xcc99cc, 0xff99cc, 0xff66cc, 0xcc66cc, 0xff33cc, 0x996699, 0xcc6699, 0xcc0099, 0x990066, 0x660033,
};

constexpr int kEditCommands[] = {1101, 1102, 1126, 1182, 1128, 1129, 1103, 1127,
                                 1183, 1201, 1413, 1104, 1105, 1415, 1406};
}  // namespace

void SetModalFlag(bool value)
{
    g_modal = value;
    if (g_modalObserver)
        g_modalObserver(value);
    if (!value && g_releaseObserver)
        g_releaseObserver();
}

void SetModalFlagObserver(ModalFlagObserver observer) { g_modalObserver = observer; }
void SetModalReleaseObserver(ModalReleaseObserver observer) { g_releaseObserver = observer; }
bool IsModalActive() { return g_modal || Frame().IsDesktopOpen(); }
bool IsModalFlagSet() { return g_modal; }

void DisableEditCommands(bool disable)
{
    auto& frame = Frame();
    for (int id : kEditCommands) {
        if (disable)
            frame.DisableCommand(id);
        else
            frame.EnableCommand(id);
    }
}

bool MayBeReferenced(dmsPassport* object, bool report, bool allowUnnamed)
{
    if (!object)
        return false;
    if (!object->IsUnnamed())
        return true;
    if (allowUnnamed && !object->HasUsers()) {
        auto* drawable = dynamic_cast<DrawableHolder*>(object);
        if (!drawable || !drawable->cachedVisible || !drawable->DrawObject())
            return true;
    }
    if (report)
        logError(6, 17);
    return false;
}

int PlaceInText(const dmsPassport* object)
{
    for (const dmsPassport* o = object; o; o = o->GetOwner())
        if (o->IsListed())
            return o->ListOrdinal();
    return -1;
}

bool CheckParameterValue(dmsPassport* object, dmsPassport* slotValue, dmsPassport* reference, bool* fits)
{
    if (!object || !slotValue) {
        if (!fits)
            flushMessages();
        return false;
    }
    auto* valueTarget = slotValue->GetTarget();
    const bool ok = Vocabulary().IsCompatible(object->GetTarget()->TypeCode(), valueTarget->TypeCode(), slotValue) &&
                    slotValue->IsParameter();
    if (fits)
        *fits = ok;
    if (!ok) {
        if (fits)
            return false;
        logError(35, 7);
        flushMessages();
        return false;
    }
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    const dmsPassport* bound = reference ? reference : object;
    bool refused = false;
    // What the text defines after the bound cannot be named where the bound is written.
    if (PlaceInText(slotValue) > PlaceInText(bound)) {
        logError(35, 8);
        refused = true;
    } else if (slotValue->IsUnnamed()) {
        logError(6, 17);
        refused = true;
    }
    if (refused) {
        if (!fits)
            flushMessages();
        return false;
    }
    return true;
}

bool IsNamedUserObject(const dmsPassport* object)
{
    return object && !object->IsUnnamed() && !object->IsInternal() && object->TypeCode() != typecode::COMMENT;
}

void SetTypedValueParser(TypedValueParser parser) { g_parser = parser; }

dmsPassport* ParseTypedValue(int typeCode, int methodCode, const std::string& text)
{
    return g_parser ? g_parser(typeCode, methodCode, text) : nullptr;
}

dmsPassport* TargetOf(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

char* MakeEmptyText(char* buffer)
{
    if (buffer)
        buffer[0] = '\0';
    return buffer;
}

std::uint32_t TextColorOrDefault(const char* label, std::uint32_t colour)
{
    return (label && *label && colour == 0xffffff) ? 0u : colour;
}

std::uint32_t PaletteColor(const char* label, int index)
{
    return TextColorOrDefault(label, kPalette[std::clamp(index, 0, 99)]);
}

std::array<double, 3> UnpackRGB(std::uint32_t packed)
{
    return {double(packed & 0xff), double((packed >> 8) & 0xff), double((packed >> 16) & 0xff)};
}

const std::string& NumberFormat::Format(double value) const
{
    static std::mutex guard;
    static std::string shared;
    // Widths beyond a line and precisions beyond what a double carries only make texts nobody reads.
    const int w = std::clamp(width, 0, 120);
    const int p = std::clamp(precision, 0, 40);
    std::lock_guard<std::mutex> lock(guard);
    shared = form == 0 ? fmt::format("{:{}.{}f}", value, w, p) : fmt::format("{:{}.{}e}", value, w, p);
    return shared;
}

namespace {
ListDialogOpener g_listDialogOpener = nullptr;
}

void SetListDialogOpener(ListDialogOpener opener) { g_listDialogOpener = opener; }

namespace {
ValueEditDialog g_valueEditDialog = nullptr;
}

void SetValueEditDialog(ValueEditDialog dialog) { g_valueEditDialog = dialog; }

ValueEditDialog GetValueEditDialog() { return g_valueEditDialog; }

bool OpenListDialog(dmsPassport* list, ListDialogKind kind)
{
    if (g_listDialogOpener)
        return g_listDialogOpener(list, kind);
    static const char* const names[] = {"ListDialog", "RangeListDialogLin", "RangeListDialogLog"};
    logUtf8Message(fmt::format("I: Диалог «{}» пока недоступен", names[static_cast<int>(kind)]));
    flushMessages();
    return true;
}
