/*
 * Builds the objects a model holds by default, rebuilds its node system and checks an object's
 * users for cycles. Installed makers create most of the objects, while this code gives each
 * command, sensor and "PI" its place in the store's list, its owner and its name. Placement hangs
 * on two fixed points: commands go directly after the model, "PI" and the sensors before an
 * anchor, normally the object that followed the model. The cycle check walks the user graph first
 * and verifies users only when no path leads back.
 */
#include "model/core/DefaultObjects.h"

#include <algorithm>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The object that follows the model in the store's list; none when the model is last or not listed.
dmsPassport* FollowerOf(const assembly& model)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    // An unlisted model has no follower, so the search through the list is skipped.
    if (!store || !model.IsListed())
        return nullptr;
    const auto& objects = store->objectList.Objects();
    auto it = std::find(objects.begin(), objects.end(), &model);
    if (it == objects.end() || ++it == objects.end())
        return nullptr;
    return *it;
}

void ListBefore(dmsPassport* anchor, dmsPassport* object)
{
    // Without a current store the object stays unlisted, but the callers still make it a child of
    // the model.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.InsertBefore(anchor, object);
}

// Internal first: an internal object is exempt from the reserved-name check ("time" is a keyword).
void AdoptAsDefault(assembly& model, dmsPassport* object, std::string_view name, bool registered)
{
    model.AddChild(object, true, true);
    object->MarkInternal();
    // An unregistered default is still a child of the model; it just gets no entry in the name
    // table.
    if (registered)
        dmsNameTable::Register(model.EnsureModelNameTable(), name, object, false);
}

// The names a sub-model looks up to take its defaults as checked, and the axis vectors whose colours
// it re-decides.
constexpr std::array<std::string_view, 14> kSubModelDefaults{"PI",
                                                             "time",
                                                             "pseudotime",
                                                             "stateNumber",
                                                             "IntegratorStep",
                                                             "constraint_pos_error_max",
                                                             "constraint_vel_error_max",
                                                             "Order_IIM",
                                                             "nIter_IIM",
                                                             "maxRelDelta_IIM",
                                                             "maxRelAV_IIM",
                                                             "maxRelAVDelta_IIM",
                                                             "nIterPos",
                                                             "nIterVel"};
constexpr std::array<std::string_view, 3> kAxisVectors{"projectX", "projectY", "projectZ"};

}  // namespace

DefaultObjectMakers& DefaultMakers()
{
    // Built on the first call, so makers can be installed at start-up whatever the initialisation
    // order of the other sources.
    static DefaultObjectMakers makers;
    return makers;
}

const std::array<DefaultObjectInfo, 6>& DefaultCommands()
{
    static const std::array<DefaultObjectInfo, 6> commands{{
        {"comStartingLine", 205, "Сборка начального положения", true},
        {"comStaticEquilibrium", 103, "Статическое равновесие", true},
        {"comDynamics", 101, "Динамика", true},
        {"comForceAndAccelerate", 125, "Силы и ускорения", true},
        {"comConditionChange", 106, "Изменение условий", true},
        {"comNormalModes", 104, "Собственные частоты и формы", true},
    }};
    return commands;
}

const std::array<DefaultObjectInfo, 11>& DefaultSensors()
{
    static const std::array<DefaultObjectInfo, 11> sensors{{
        {"time", 36, "Время", true},
        {"IntegratorStep", 619, "Шаг интегрирования", false},
        {"constraint_pos_error_max", 625, "Наибольшая ошибка связей по положению", false},
        {"constraint_vel_error_max", 626, "Наибольшая ошибка связей по скорости", false},
        {"Order_IIM", 620, "Порядок неявного метода", false},
        {"nIter_IIM", 621, "Число итераций неявного метода", false},
        {"maxRelDelta_IIM", 622, "Наибольшая относительная поправка неявного метода", false},
        {"maxRelAV_IIM", 623, "Наибольшая относительная невязка ускорений и скоростей", false},
        {"maxRelAVDelta_IIM", 624, "Наибольшая относительная невязка ускорений и скоростей с поправкой", false},
        {"nIterPos", 627, "Число итераций по положению", false},
        {"nIterVel", 628, "Число итераций по скорости", false},
    }};
    return sensors;
}

std::string DefaultCaption(const DefaultObjectInfo& info)
{
    // An empty resource text counts as missing and gives way to the built-in caption.
    std::string text = LoadResourceText(info.captionId);
    return text.empty() ? std::string(info.caption) : text;
}

dmsScalarProgramm::dmsScalarProgramm(double value)
    : dmsStoredVariable(typecode::SCALAR, methodcode::PROGRAMM, 0, std::nullopt, nullptr)
{
    value_ = value;
}

dmsPassport* AddPiConstant(assembly& model, dmsPassport* anchor)
{
    auto* pi = new dmsScalarProgramm(std::numbers::pi);
    ListBefore(anchor, pi);
    AdoptAsDefault(model, pi, "PI", true);
    return pi;
}

void AddDefaultCommand(dmsPassport* command, assembly& model, const DefaultObjectInfo& info)
{
    if (!command)
        return;
    // Each command lands between the model and the one placed before it, so the anchor stays
    // behind them all.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.InsertAfter(&model, command);
    AdoptAsDefault(model, command, info.name, info.registered);
    command->SetCaption(DefaultCaption(info));
}

void AddDefaultSensor(dmsPassport* sensor, assembly& model, dmsPassport* anchor, const DefaultObjectInfo& info)
{
    if (!sensor)
        return;
    // Inserting before the same anchor each time keeps the order of creation, unlike the commands.
    ListBefore(anchor, sensor);
    AdoptAsDefault(model, sensor, info.name, info.registered);
    sensor->SetCaption(DefaultCaption(info));
}

void CreateDefaultObjects(assembly& model, dmsPassport* anchor)
{
    // The resulting list runs: model, comNormalModes back to comStartingLine, "PI", "time" and the
    // other sensors, then the anchor. An unset maker skips its whole group, while a maker that
    // answers null skips just that one object.
    const DefaultObjectMakers& makers = DefaultMakers();
    if (makers.command)
        for (const DefaultObjectInfo& info : DefaultCommands())
            AddDefaultCommand(makers.command(info.name), model, info);
    AddPiConstant(model, anchor);
    if (makers.sensor)
        for (const DefaultObjectInfo& info : DefaultSensors())
            AddDefaultSensor(makers.sensor(info.name), model, anchor, info);
    if (makers.referenceGeometry)
        makers.referenceGeometry(model, anchor);
}

dmsPassport* RebuildNodeSystem(assembly& model)
{
    const NodeServices& nodes = Nodes();
    // Taken before the node maker runs, because a node system listed next to the model could
    // itself become the follower and shift where the defaults go.
    dmsPassport* anchor = FollowerOf(model);
    dmsPassport* system = nodes.MakeNodeSystem ? nodes.MakeNodeSystem(&model) : nullptr;
    // "PI" stands for the whole set: a model that has it is taken to have its defaults, so a
    // rebuild does not add them twice.
    if (!model.FindChild("PI"))
        CreateDefaultObjects(model, anchor);
    const dmsObjectStore* store = dmsObjectStore::Current();
    const assembly* root = store ? store->Root() : nullptr;
    // The root model, or any model without a current store, skips this part.
    if (root && root != &model) {
        for (std::string_view name : kSubModelDefaults)
            if (dmsPassport* object = model.FindChild(name))
                dmsPassport::AreUsersVerified(object);
        // A name may be absent or belong to an object without an image; both are passed over.
        for (std::string_view name : kAxisVectors)
            if (dmsPassport* vector = model.FindChild(name); vector && vector->AsImage())
                vector->AsImage()->RefreshColor();
    }
    return system;
}

bool CheckNoUserCycle(dmsPassport* object)
{
    // A user whose check rebuilds this object again finds it being checked: no second round.
    static std::unordered_set<const dmsPassport*> checking;
    // An object without users cannot be in a cycle and has nothing to verify.
    if (!object || !object->HasUsers() || checking.count(object))
        return true;
    std::vector<dmsPassport*> users;
    std::unordered_set<const dmsPassport*> seen;
    // Depth-first walk with an explicit stack. If A is used by B and B by A, popping A pushes B,
    // and popping B meets A again: the answer is false before anything is verified.
    std::vector<const dmsPassport*> stack{object};
    while (!stack.empty()) {
        const dmsPassport* current = stack.back();
        stack.pop_back();
        for (dmsPassport* user : current->Users()) {
            if (!user)
                continue;
            if (user == object)
                return false;
            // Each user is queued once, so shared users are verified once and a loop that does not
            // pass through the object still ends.
            if (seen.insert(user).second) {
                users.push_back(user);
                stack.push_back(user);
            }
        }
    }
    // The sort below compares list ordinals, so they are brought up to date first.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    std::stable_sort(users.begin(), users.end(),
                     [](const dmsPassport* a, const dmsPassport* b) { return a->ListOrdinal() < b->ListOrdinal(); });
    // The mark must cover the whole verification, as Verify may come back here for the same
    // object. That nested call answers true and leaves the verdict to this one.
    checking.insert(object);
    // Stops at the first user that fails, so the users listed after it are not verified in this
    // round.
    const bool verified = std::all_of(users.begin(), users.end(), [](dmsPassport* user) { return user->Verify(); });
    checking.erase(object);
    return verified;
}
