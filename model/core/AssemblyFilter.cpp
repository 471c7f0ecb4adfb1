// The object filter of a model: what it shows of its objects outside itself, and the listing of the
// objects a user sees.
#include <algorithm>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The one restriction value ListChildren acts on; with any other, 0 included, no such test is
// made.
constexpr int kSensorsOnly = 156;

// Ignores null and duplicates, so the filter's lists keep the order in which objects were first
// added.
void AddOnce(std::vector<dmsPassport*>& list, dmsPassport* object)
{
    if (object && std::find(list.begin(), list.end(), object) == list.end())
        list.push_back(object);
}

// Compares addresses only and never reads through the object.
void Drop(std::vector<dmsPassport*>& list, const dmsPassport* object)
{
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

std::string JoinNames(const std::vector<dmsPassport*>& list)
{
    std::string text;
    for (const dmsPassport* object : list) {
        if (!text.empty())
            text += ", ";
        text += FullDottedName(object);
    }
    return text;
}

// The search starts at the root of the current store, not at the model that holds the filter; null
// when there is no store or no root.
dmsPassport* FindFromRoot(std::string_view name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->Root() ? store->Root()->FindChild(name) : nullptr;
}

}  // namespace

AssemblyFilter::AssemblyFilter(bool allTypes)
{
    for (int t = typecode::dmsObjUserUsual_beg1; t < typecode::dmsObjUserUsual_end; ++t)
        publicTypes.set(static_cast<std::size_t>(t), allTypes);
}

void AssemblyFilter::CopyFrom(const AssemblyFilter* source)
{
    // A null source leaves this filter as it was. Otherwise it is first reset to a fresh filter,
    // so nothing of its former state outlives the copy.
    if (!source)
        return;
    *this = AssemblyFilter(true);
    publicTypes = source->publicTypes;
    publicObjects = source->publicObjects;
    nonFilterable = source->nonFilterable;
    enabled = source->enabled;
}

// A disabled filter shows everything. An enabled one lets the two object lists win over the type,
// so a listed object shows even when its type is switched off.
bool AssemblyFilter::IsShown(const dmsPassport* object) const
{
    if (!enabled)
        return true;
    if (std::find(nonFilterable.begin(), nonFilterable.end(), object) != nonFilterable.end() ||
        std::find(publicObjects.begin(), publicObjects.end(), object) != publicObjects.end())
        return true;
    // A null object gets -1, fails the range test and is not shown; the range test also has to
    // come before the bit is read.
    const int type = object ? object->GetTargetType() : -1;
    return type >= 0 && type < static_cast<int>(publicTypes.size()) && publicTypes.test(static_cast<std::size_t>(type));
}

void AssemblyFilter::AddPublicObject(dmsPassport* object) { AddOnce(publicObjects, object); }

void AssemblyFilter::AddNonFiltrable(dmsPassport* object) { AddOnce(nonFilterable, object); }

bool AssemblyFilter::AddPublicObjectByName(std::string_view name)
{
    dmsPassport* object = FindFromRoot(name);
    // A name that is not found changes nothing, since null is ignored; a name already listed still
    // answers true.
    AddPublicObject(object);
    return object != nullptr;
}

bool AssemblyFilter::AddNonFiltrableByName(std::string_view name)
{
    dmsPassport* object = FindFromRoot(name);
    AddNonFiltrable(object);
    return object != nullptr;
}

void AssemblyFilter::RemovePublicObject(const dmsPassport* object) { Drop(publicObjects, object); }

void AssemblyFilter::RemoveNonFiltrable(const dmsPassport* object) { Drop(nonFilterable, object); }

// The lists hold bare pointers, so an object has to leave both of them before it is destroyed.
void AssemblyFilter::Forget(const dmsPassport* object)
{
    RemovePublicObject(object);
    RemoveNonFiltrable(object);
}

std::string AssemblyFilter::PublicObjectNames() const { return JoinNames(publicObjects); }

std::string AssemblyFilter::NonFiltrableNames() const { return JoinNames(nonFilterable); }

std::vector<std::string> AssemblyFilter::PublicObjectNameList() const
{
    std::vector<std::string> names;
    names.reserve(publicObjects.size());
    for (const dmsPassport* object : publicObjects)
        names.push_back(FullDottedName(object));
    return names;
}

// Gathers the non-filterable objects of the models nested below, at any depth, but not those of
// the model passed in. If A holds B and B holds C, merging A adds the lists of B and C. Only
// models that are direct children of models are reached.
void AssemblyFilter::MergeNested(const dmsPassport& model)
{
    for (dmsPassport* child : model.GetChildren()) {
        if (!child || child->TypeCode() != typecode::ASSEMBLY)
            continue;
        if (const auto* sub = dynamic_cast<const assembly*>(child))
            for (dmsPassport* object : sub->filter.nonFilterable)
                AddNonFiltrable(object);
        MergeNested(*child);
    }
}

namespace {

bool ShowsNestedNonFiltrable(const assembly& model)
{
    // Merging into a local copy leaves the model's own filter untouched; the copy supplies the
    // model's own list, which MergeNested does not add.
    AssemblyFilter merged;
    merged.CopyFrom(&model.filter);
    merged.MergeNested(model);
    return !merged.nonFilterable.empty();
}

// Appends depth first, each object before its children. An object that is skipped takes its whole
// subtree with it.
void ListChildren(dmsPassport& container, const AssemblyFilter& filter, int restriction, std::vector<dmsPassport*>& out,
                  bool noRecursion, const dmsPassport* root)
{
    // Internal children are dropped only directly inside a model other than the root; elsewhere
    // they stay in the listing.
    const bool innerModel = container.TypeCode() == typecode::ASSEMBLY && &container != root;
    const AssemblyFilter showAll;
    for (dmsPassport* child : container.GetChildren()) {
        if (!child)
            continue;
        if ((child->IsInternal() && innerModel) || child->IsVerified() || child->IsUnnamed())
            continue;
        if (child->TypeCode() == typecode::GRAVITY && &container != root)
            continue;
        if (auto* sub = child->TypeCode() == typecode::ASSEMBLY ? dynamic_cast<assembly*>(child) : nullptr) {
            // A nested model the filter hides is still listed when it, or a model below it, has
            // non-filterable objects; otherwise these could not be reached.
            if (!filter.IsShown(child) && !ShowsNestedNonFiltrable(*sub))
                continue;
            // Nested models are added without the type and sensor tests below, so they appear in a
            // sensors-only listing too.
            out.push_back(child);
            if (!noRecursion) {
                // The contents of a nested model are judged by its own filter, not the outer one;
                // a disabled filter is not copied and the default one serves.
                AssemblyFilter own;
                if (sub->filter.enabled)
                    own.CopyFrom(&sub->filter);
                ListChildren(*child, own, restriction, out, noRecursion, root);
            }
            continue;
        }
        const int type = child->TypeCode();
        if (!filter.IsShown(child) || type < typecode::dmsObjUserUsual_beg1 || type >= typecode::dmsObjUserUsual_end)
            continue;
        // Because this skips before the recursion, sensors below an object that is not one are not
        // listed.
        if (restriction == kSensorsOnly && child->GetTargetType() != typecode::SENSOR)
            continue;
        out.push_back(child);
        if (!noRecursion)
            ListChildren(*child, showAll, restriction, out, noRecursion, root);
    }
}

}  // namespace

// Appends to out without clearing it; a null model adds nothing.
void ListVisibleObjects(assembly* model, int typeRestriction, std::vector<dmsPassport*>& out, bool noRecursion)
{
    if (!model)
        return;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store)
        store->objectList.Renumber();
    AssemblyFilter filter;
    filter.CopyFrom(&model->filter);
    filter.MergeNested(*model);
    // Without a store root the model itself counts as the root, and its gravity and internal
    // children can be listed. When the store has another root, the model counts as nested and both
    // are left out.
    const dmsPassport* root = store && store->Root() ? store->Root() : model;
    ListChildren(*model, filter, typeRestriction, out, noRecursion, root);
}

// Only direct ownership counts: an object inside a nested model is not a member of the outer one.
bool IsFilterMember(const assembly* model, const dmsPassport* object)
{
    return model && object && object->GetOwner() == model;
}

int DefaultFlagValue(const dmsPassport* object, int key, bool& found)
{
    found = true;
    // Visibility is settled without the dictionary: hidden for an object that is both listed and
    // unnamed, shown for any other, null included.
    if (key == dmsKey::keyVISIBLE)
        return object && object->IsListed() && object->IsUnnamed() ? dmsFlag::flagHIDE : dmsFlag::flagSHOW;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary && object ? dictionary->GetFlagDefault(object->TypeCode(), object->MethodCode(), key) : 0;
}
