/*
 * Builds the members of a list that makes its own elements, reusing existing ones on a rebuild.
 * Regenerate refuses or drops surplus elements, then Resize asks TakeOrMake for each position and
 * stores the finished vector. The list's name table links one build to the next: an element is
 * found again by its bracketed name, and Adopt enters a new one there and in the current object
 * store. Sensor values take another path: Compute calls the list, whose ComputeSensor answers
 * through Store.
 */
#include "model/lists/GeneratedList.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"

std::string ListElementName(std::uint64_t n) { return "[" + std::to_string(n) + "]"; }

dmsObjectScalar::dmsObjectScalar(dmsGeneratedList* list, std::uint64_t index)
    : dmsStoredVariable(typecode::SCALAR, methodcode::PROGRAMM, 0, std::nullopt, nullptr), list_(list), index_(index)
{
}

dmsObjectSensor::dmsObjectSensor(dmsGeneratedList* list, std::uint64_t index)
    : dmsSensor(methodcode::PROGRAMM), list_(list), index_(index)
{
}

void dmsObjectSensor::Compute() { list_->ComputeSensor(*this); }

void dmsObjectSensor::Store(double value, bool valid)
{
    // An invalid result is stored as 0.0, so the number passed in is discarded.
    SetComputed(valid ? value : 0.0, valid);
    MarkCurrent();
}

dmsGeneratedList::dmsGeneratedList(int method, int slots) : dmsObjList(method, slots)
{
    // Elements come from the list alone, never from its parameters.
    StoreElements({});
}

namespace {

// Makes element an internal child of list named name, in the model's object list, depending on the
// list alone.
void Adopt(dmsGeneratedList* list, dmsPassport* element, const std::string& name)
{
    element->MarkInternal();
    list->AddChild(element, false, true);
    dmsNameTable::Register(list->EnsureNameTable(), name, element, false);
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Append(element);
        store->dependencyGraph.SetDependencies(element, {list});
    }
}

// The owner is compared as well as the kind; the static_casts in TakeOrMake rely on this check.
bool IsElementOf(const dmsPassport* object, const dmsGeneratedList* list, bool sensor)
{
    if (sensor) {
        auto* e = dynamic_cast<const dmsObjectSensor*>(object);
        return e && e->List() == list;
    }
    auto* e = dynamic_cast<const dmsObjectScalar*>(object);
    return e && e->List() == list;
}

}  // namespace

// The name is freed even when the element survives because of its users, so a replacement can be
// registered under it.
void dmsGeneratedList::Drop(dmsPassport* element, std::string_view name)
{
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Remove(element);
    dmsNameTable::Remove(GetNameTable(), name);
    // An element nobody uses any more is deleted, not left behind as an unnamed child; one still in
    // use stays, so that its users never hold a freed object.
    if (!element->HasUsers())
        if (auto* store = dmsObjectStore::Current())
            store->DeleteObject(element);
}

dmsPassport* dmsGeneratedList::TakeOrMake(std::size_t i, const ElementSpec& spec)
{
    // Positions count from 0 and names from 1: i = 0 looks up "[1]".
    const std::string name = ListElementName(i + 1);
    dmsPassport* found = GetNameTable() ? dmsNameTable::Find(GetNameTable(), name) : nullptr;
    if (found && !IsElementOf(found, this, spec.sensors)) {
        Drop(found, name);
        found = nullptr;
    }
    const Unit unit = spec.unit ? spec.unit(i) : Unit{};
    if (spec.sensors) {
        auto* sensor = static_cast<dmsObjectSensor*>(found);
        if (!sensor) {
            sensor = new dmsObjectSensor(this, i);
            Adopt(this, sensor, name);
        }
        sensor->SetIndex(i);
        sensor->SetVariableUnit(unit);
        sensor->SetChannel(spec.channel ? spec.channel(i) : 0);
        return sensor;
    }
    double value = 0.0;
    // The value is asked for before a scalar is made, so a refusal leaves no new element behind.
    if (spec.value && !spec.value(i, value))
        return nullptr;
    auto* scalar = static_cast<dmsObjectScalar*>(found);
    if (!scalar) {
        scalar = new dmsObjectScalar(this, i);
        Adopt(this, scalar, name);
    }
    scalar->SetIndex(i);
    scalar->SetVariableUnit(unit);
    scalar->SetValue(value);
    return scalar;
}

bool dmsGeneratedList::Regenerate(std::size_t n, const ElementSpec& spec)
{
    const auto& stored = StoredElements();
    if (n < stored.size()) {
        // Users of any element block shrinking, not just users of those past n.
        for (dmsPassport* element : stored)
            if (element && element->HasUsers()) {
                logErrorArg(5, 58, FullDottedName(this));
                return false;
            }
        // Going from 5 elements to 3 drops p = 3 and 4, named "[4]" and "[5]".
        for (std::size_t p = n; p < stored.size(); ++p)
            if (stored[p])
                Drop(stored[p], ListElementName(p + 1));
    }
    return Resize(n, spec);
}

bool dmsGeneratedList::Resize(std::size_t n, const ElementSpec& spec)
{
    std::vector<dmsPassport*> elements(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        elements[i] = TakeOrMake(i, spec);
        // A failed build returns before StoreElements and leaves "size" alone, but elements
        // already reached keep their new unit and value.
        if (!elements[i])
            return false;
    }
    StoreElements(std::move(elements));
    UpdateSize();
    return true;
}

void dmsGeneratedList::UpdateSize()
{
    // Made once and then updated; its name has no brackets, so it cannot clash with an element's.
    if (!size_) {
        size_ = new dmsObjectScalar(this, 0);
        Adopt(this, size_, "size");
    }
    size_->SetValue(static_cast<double>(StoredElements().size()));
}
