/*
 * Shows objects of the model in a tree widget, either by containment filtered to one type or by
 * relation (users, parameters, workers, formal parameters), and lets the user rename, pick,
 * activate and delete them. A fill method builds the root; deeper levels are created by Expand
 * when an item is opened. Items hold bare object pointers, mirrored in index_, so both must change
 * together through SetItemObject. Shell broadcasts arrive in OnBroadcast and refill, relabel or
 * prune the tree, while announcing_ and editing_ separate the tree's own changes from the user's.
 * Deletion by the user checks permission and outside users first, then broadcasts the result.
 */
#include "shell/tree/ReferenceTree.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "analysis/commands/CommandDeletion.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/tree/DependentsDialog.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/TreeLabels.h"
#include "shell/vdManager_5s.h"

namespace vdtree {
namespace {

// The object's address as an integer, zero for an item that stands for no object.
constexpr int kObjectRole = Qt::UserRole;
// True once the item's children have been created, so that Expand fills an item a single time.
constexpr int kFilledRole = Qt::UserRole + 1;
// The last accepted label, from which ApplyLabel restores the text after a refused edit.
constexpr int kLabelRole = Qt::UserRole + 2;

// Model strings are in a code page and Qt's are not, so label text passes through here on its way
// to the widget; ApplyLabel converts the other way with fromUtf8.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

dmsPassport* RootModel()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

bool IsInside(const dmsPassport* object, const dmsPassport* container)
{
    return object == container || object->HasOwner(container);
}

// The children a container lists: an alias stands for its target's children.
const dmsObjectVector& ContainerChildren(dmsPassport* container)
{
    // Fills and searches list children through this function, so an alias opens to the same
    // objects as its target.
    if (container->TypeCode() == typecode::DMS_ALIAS)
        return container->GetTarget()->GetChildren();
    return container->GetChildren();
}

// For these types the expander depends on whether a match lies somewhere below the item, not on
// the relations of the current mode.
bool TakesContainerTest(int type)
{
    return type == 4 || type == typecode::ASSEMBLY || type == typecode::dmsGROUP || type == typecode::DMS_ALIAS ||
           type == typecode::OBJ_LIST || type == typecode::STRUCTURE;
}

// The text of an item by the label rules (name part: full dotted or own name).
std::string LabelOf(dmsPassport* object, bool fullName, bool rootItem)
{
    const int type = object->TypeCode();
    // The order of the tests matters: values and expressions show their reference text even when
    // they are named, so they are answered before any rule about names.
    if (type == typecode::VALUE || type == typecode::EXPRESSION)
        return object->GetRefText();
    if (type == typecode::FLAG) {
        // A flag is bracketed either way. One labelled F by ItemLabel shows as [F], while an
        // unnamed flag or one at the root shows its reference text in the brackets.
        if (object->IsUnnamed() || rootItem)
            return "[" + object->GetRefText() + "]";
        return "[" + ItemLabel(object, fullName) + "]";
    }
    if (type == typecode::STRING && object->IsUnnamed())
        return object->GetValueText();
    if (IsInternalUnnamed(object)) {
        // An internal unnamed object borrows the name of its alias when that alias is its one
        // user. The size test also guards front() against an empty list.
        const auto& users = object->Users();
        if (!rootItem && users.size() == 1 && users.front()->TypeCode() == typecode::DMS_ALIAS)
            return FullDottedName(users.front());
        return "[system]";
    }
    if (object->IsUnnamed())
        return object->GetRefText();
    return ItemLabel(object, fullName);
}

std::string ProjectTitle()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    std::string title = manager ? manager->projectFileText : std::string();
    // Only the last part of the path is shown: models/arm.dat gives arm.dat. With no project file
    // the text comes from the shell's resources, and stays empty if there is no shell.
    if (!title.empty())
        return std::filesystem::path(title).filename().string();
    std::string text;
    if (const vdShell_0E* shell = vdShell_0E::Instance())
        text = shell->LoadResourceString(8);
    return text;
}

// Gathers the users of an object and of its children that lie outside the container. The container
// stays the same through the recursion, so references between parts of one container do not count
// as outside use.
void CollectOutsideUsers(dmsPassport* object, const dmsPassport* container, std::vector<dmsPassport*>& out,
                         std::unordered_set<const dmsPassport*>& seen)
{
    for (dmsPassport* user : object->Users()) {
        // The seen set does two jobs: it keeps a user from being reported twice, and it ends the
        // recursion when users lead back to one another.
        if (!user || IsInside(user, container) || !seen.insert(user).second)
            continue;
        // An element reference or a list is seen through to the objects that use it.
        if (user->TypeCode() == typecode::REF_TO_ELEM || user->TypeCode() == typecode::LIST) {
            CollectOutsideUsers(user, container, out, seen);
            // Reached after the list's own users have been collected. If X sits in an unnamed list
            // used by A, the result holds A and not the list. A list or element reference is
            // reported itself only when it is named and nothing uses it.
            if (user->HasUsers() || user->IsUnnamed())
                continue;
        }
        if (IsInternalUnnamed(user))
            continue;
        out.push_back(user);
    }
    // Using a child counts as using the object, since the child belongs to it. Flags and values
    // are left out of this descent.
    for (dmsPassport* child : object->GetChildren())
        if (child && child->TypeCode() != typecode::FLAG && child->TypeCode() != typecode::VALUE)
            CollectOutsideUsers(child, container, out, seen);
}

}  // namespace

// Type 1 accepts every object that is not null. Otherwise the type code must be equal or the
// dictionary must call the two compatible; with no dictionary only equality is left.
bool MatchesType(dmsPassport* object, int type)
{
    if (!object)
        return false;
    if (type == 1)
        return true;
    // The parameters of the book are the formal parameters of their model, whatever their kind.
    if (type == typecode::PARAMETER)
        return object->IsAssemblyParameter();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return object->TypeCode() == type || (dictionary && dictionary->IsCompatible(type, object->TypeCode(), object));
}

// Tells whether a container is worth showing as a path to something deeper. Unnamed children are
// skipped together with what lies below them, as the tree does not list them either.
bool HasMatchingDescendant(dmsPassport* container, int type)
{
    if (!container)
        return false;
    for (dmsPassport* child : ContainerChildren(container)) {
        if (!child || child->IsUnnamed())
            continue;
        if (MatchesType(child, type))
            return true;
        if (!child->GetChildren().empty() && HasMatchingDescendant(child, type))
            return true;
        // The test above looks at the alias's own children, so the target is searched separately.
        if (child->TypeCode() == typecode::DMS_ALIAS && HasMatchingDescendant(child->GetTarget(), type))
            return true;
    }
    return false;
}

// Deletion relies on this list: an empty result means that the object can go without the
// dependents dialog.
std::vector<dmsPassport*> OutsideUsers(dmsPassport* object)
{
    std::vector<dmsPassport*> out;
    std::unordered_set<const dmsPassport*> seen;
    if (object)
        CollectOutsideUsers(object, object, out, seen);
    return out;
}

bool IsUnitTypedType(int type)
{
    return type == typecode::VALUE || type == typecode::SCALAR || type == typecode::FUNCTION ||
           type == typecode::SENSOR || type == typecode::FUNCTION_SENSOR;
}

static bool IsTextDefinedObject(const dmsPassport* object)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return object && dictionary && dictionary->IsTextDefined(object->TypeCode(), object->MethodCode());
}

// Decides whether an item gets an expander, without building the list of children. It has to stay
// in step with RelationChildren; where it promises too much, Expand takes the expander away after
// finding nothing.
bool HasRelations(dmsPassport* object, int mode, int type)
{
    if (!object)
        return false;
    switch (mode) {
    case kUsers: return !OutsideUsers(object).empty();
    case kUsage:
        // Such an object has something to show even with no parameter slots filled, because Expand
        // lists its definition text as a child.
        if (IsTextDefinedObject(object))
            return true;
        for (int i = 0; i < object->SlotCount(); ++i)
            if (object->GetParamRaw(i))
                return true;
        return false;
    case kWorkers:
        if (auto* body = dynamic_cast<dmsBodyClassic*>(object->GetTarget()))
            return !body->Fixables().empty();
        return object->TypeCode() == typecode::OBJ_LIST && object->SlotCount() > 0;
    case kFormalParameters:
        if (object->TypeCode() == typecode::ASSEMBLY)
            return !static_cast<assembly*>(object)->FormalParameters().empty();
        return false;
    default:
        // In the contents mode only an assembly can answer yes here; other containers get their
        // expander from HasMatchingDescendant in the fill code.
        if (object->TypeCode() != typecode::ASSEMBLY)
            return false;
        for (dmsPassport* child : object->GetChildren())
            if (child && !child->IsUnnamed() && MatchesType(child, type))
                return true;
        return false;
    }
}

// Lists what an item opens to in a given mode. Null and unset entries are dropped from slots and
// contents, but duplicates stay, so one object can stand under several items.
std::vector<dmsPassport*> RelationChildren(dmsPassport* object, int mode)
{
    std::vector<dmsPassport*> list;
    if (!object)
        return list;
    switch (mode) {
    case kFormalParameters:
        if (object->TypeCode() == typecode::ASSEMBLY)
            list = static_cast<assembly*>(object)->FormalParameters();
        break;
    case kUsers: list = OutsideUsers(object); break;
    case kUsage:
        for (int i = 0; i < object->SlotCount(); ++i)
            if (dmsPassport* p = object->GetParamRaw(i)) {
                // A list in a slot is replaced by its elements: slots holding A and a list of B
                // and C give A, B, C. Only one level is flattened.
                if (p->TypeCode() == typecode::LIST) {
                    for (int j = 0; j < p->SlotCount(); ++j)
                        if (dmsPassport* element = p->GetParamRaw(j))
                            list.push_back(element);
                } else {
                    list.push_back(p);
                }
            }
        break;
    case kWorkers:
        if (auto* body = dynamic_cast<dmsBodyClassic*>(object->GetTarget())) {
            for (IFixable* fixable : body->Fixables())
                if (fixable && fixable->Owner())
                    list.push_back(fixable->Owner());
        } else if (object->TypeCode() == typecode::OBJ_LIST) {
            for (int j = 0; j < object->SlotCount(); ++j)
                if (dmsPassport* member = object->GetParamRaw(j))
                    list.push_back(member);
        }
        break;
    default:
        for (dmsPassport* child : ContainerChildren(object))
            if (child && !child->IsUnnamed())
                list.push_back(child);
        break;
    }
    return list;
}

// ---- the tree ----

ReferenceTree::ReferenceTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("SelectorTree"));
    setHeaderHidden(true);
    // Editing starts only through editItem, so that LabelEditingAllowed is asked before a label
    // editor opens.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Paired with ReleaseUser in the destructor.
    ObjectImages::instance().AddUser();
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expand(item); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnCurrentChanged(item); });
    // Qt raises itemChanged for any change of item data, so only a change made while editing_ is
    // set is taken as a label typed by the user. The flag is dropped before ApplyLabel runs, which
    // may set it again to reopen the editor.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!editing_)
            return;
        editing_ = false;
        ApplyLabel(item, item->text(0));
    });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

ReferenceTree::~ReferenceTree()
{
    // The shell was given this tree's address in the constructor; left registered, it would go on
    // sending broadcasts to a destroyed widget.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    ObjectImages::instance().ReleaseUser();
}

dmsPassport* ReferenceTree::ItemObject(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

dmsPassport* ReferenceTree::SelectedObject() const { return ItemObject(currentItem()); }

void ReferenceTree::ClearTree()
{
    // Clearing can change the current item, and that signal would announce an object from a tree
    // being torn down. The index goes first, so that it never points at deleted items.
    const QSignalBlocker blocker(this);
    index_.clear();
    clear();
}

// The one place where an item's pointer and its index entry change, which keeps index_ an exact
// record of which items stand for which object. Passing null detaches the item.
void ReferenceTree::SetItemObject(QTreeWidgetItem* item, dmsPassport* object)
{
    if (const dmsPassport* old = ItemObject(item)) {
        auto [from, to] = index_.equal_range(old);
        // Several items may share the object, so only the pair for this item is erased. The loop
        // stops there because erasing invalidates the iterator.
        for (auto it = from; it != to; ++it)
            if (it->second == item) {
                index_.erase(it);
                break;
            }
    }
    item->setData(0, kObjectRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(object)));
    if (object)
        index_.emplace(object, item);
}

// To be called before an item is deleted: deleting it also deletes its children, and index_ would
// keep pointers to all of them.
void ReferenceTree::ForgetSubtree(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        ForgetSubtree(item->child(i));
    SetItemObject(item, nullptr);
}

QTreeWidgetItem* ReferenceTree::AddItem(QTreeWidgetItem* parent, dmsPassport* object, const std::string& label,
                                        bool children)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    // Setting text, data and icon would each raise itemChanged.
    const QSignalBlocker blocker(this);
    item->setText(0, qt(label));
    item->setData(0, kLabelRole, qt(label));
    // An object that is not listed still gets a visible label, but its item holds no pointer.
    // Selecting, opening or deleting through that item therefore finds no object and does nothing.
    const bool listed = object && object->IsListed();
    SetItemObject(item, listed ? object : nullptr);
    item->setData(0, kFilledRole, false);
    item->setIcon(0, ObjectImages::instance().Icon(ObjectImages::instance().ObjectImageIndex(object)));
    // Qt refuses editItem on an item without this flag; whether a given label may really be edited
    // is settled later by LabelEditingAllowed.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (object && object->IsInternal()) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    // The expander is shown before any child exists. Opening the item raises itemExpanded, and
    // Expand then creates the children.
    item->setChildIndicatorPolicy(listed && children ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void ReferenceTree::FillTypeTree(dmsPassport* container, int type)
{
    relationTree_ = false;
    type_ = type;
    if (!dmsObjectStore::Current() || !container)
        return;
    if (container->TypeCode() == typecode::DMS_ALIAS && container->GetTarget()->TypeCode() == typecode::ASSEMBLY)
        container = container->GetTarget();
    container_ = container;
    // The mode survives from one fill to the next, so it is brought back to plain contents where
    // the relation cannot be used: on a fixed or running model, for assemblies, and for workers of
    // anything but bodies.
    if (IsModelFixedOrRunning() || type == typecode::ASSEMBLY)
        mode_ = kContents;
    if (mode_ == kWorkers && type != typecode::BODY)
        mode_ = kContents;
    ClearTree();
    RenumberForLimit();
    const std::string label =
        container->GetOwner() && container != RootModel() ? FullDottedName(container) : "[" + ProjectTitle() + "]";
    QTreeWidgetItem* root = AddItem(nullptr, container, label, false);
    // AddItem leaves out the pointer of an unlisted object, but the root must always stand for its
    // container, so it is set again here.
    SetItemObject(root, container);
    // The children are added right below, so Expand must not add them a second time when the root
    // is opened.
    root->setData(0, kFilledRole, true);
    const QSignalBlocker blocker(this);
    for (dmsPassport* child : ContainerChildren(container)) {
        if (!child || child->IsUnnamed())
            continue;
        const int m = child->TypeCode();
        if (Shown(child, type)) {
            bool children = HasRelations(child, mode_, type);
            // The relation answer is replaced by the containment answer for container types and,
            // when all types are shown, for assemblies, structures and the contents mode.
            if (TakesContainerTest(type) ||
                (type == 1 && (m == typecode::ASSEMBLY || m == typecode::STRUCTURE || mode_ == kContents)))
                children = HasMatchingDescendant(child, type);
            // Not a match itself, this child is listed in the other branch only as the way to a
            // match below it, hence always with an expander.
            AddItem(root, child, ItemLabel(child, false), children);
        } else if (HasMatchingDescendant(child, type)) {
            AddItem(root, child, ItemLabel(child, false), true);
        }
    }
    if (root->childCount() > 0)
        root->setExpanded(true);
}

bool ReferenceTree::BeforeLimit(const dmsPassport* object) const
{
    // A negative limit means no limit, and unlisted objects pass. With a limit of 5, ordinal 4
    // passes and ordinal 5 does not.
    return pickLimit_ < 0 || !object->IsListed() || object->ListOrdinal() < pickLimit_;
}

// Ordinals are compared with the limit, so the list is renumbered before a fill; without a limit
// the work is skipped.
void ReferenceTree::RenumberForLimit() const
{
    if (pickLimit_ < 0)
        return;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
}

bool ReferenceTree::HasFilteredUnit(dmsPassport* object) const
{
    // The filter applies only when it is set and the tree shows a type that carries a unit.
    // Otherwise nothing is filtered out.
    if (!unitFilter_ || !IsUnitTypedType(type_))
        return true;
    ModelUnit unit;
    // Units are compared by dimension, not for equality, and an object that yields no unit fails
    // the filter.
    return object->GetTarget()->GetUnit(unit) && unit.sameDimension(*unitFilter_);
}

void ReferenceTree::FillTreeFromList(dmsPassport* container, const std::vector<dmsPassport*>& objects, int type)
{
    relationTree_ = false;
    type_ = type;
    if (!dmsObjectStore::Current() || !container)
        return;
    container_ = container;
    ClearTree();
    const std::string label =
        container->GetOwner() && container != RootModel() ? FullDottedName(container) : "[" + ProjectTitle() + "]";
    QTreeWidgetItem* root = AddItem(nullptr, container, label, false);
    SetItemObject(root, container);
    root->setData(0, kFilledRole, true);
    const QSignalBlocker blocker(this);
    for (dmsPassport* object : objects)
        if (object && (type == 1 || MatchesType(object, type)))
            AddItem(root, object, ItemLabel(object, false), HasRelations(object, mode_, type));
    if (root->childCount() > 0)
        root->setExpanded(true);
}

void ReferenceTree::FillRelationTree(dmsPassport* object, int mode)
{
    ClearTree();
    relationTree_ = true;
    mode_ = mode;
    container_ = object;
    if (!object || mode == kContents)
        return;
    // The type passed is 1, as a relation tree shows related objects of every type.
    QTreeWidgetItem* root = AddItem(nullptr, object, LabelOf(object, true, true), HasRelations(object, mode, 1));
    SetItemObject(root, object);
    // Filled directly instead of by the signal, since the child count is needed to decide whether
    // to open the root. The itemExpanded that follows finds the item already filled.
    Expand(root);
    if (root->childCount() > 0)
        root->setExpanded(true);
}

// Creates one level of children, once per item. Filling a level at a time also keeps the tree
// finite where relations lead back to an object already shown.
void ReferenceTree::Expand(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kFilledRole).toBool())
        return;
    item->setData(0, kFilledRole, true);
    dmsPassport* object = ItemObject(item);
    if (!object)
        return;
    const QSignalBlocker blocker(this);
    // Chooses between showing an object's relations and its contents. With type 1, an assembly
    // opens to its contents and anything else to its relations; with a specific type, a matching
    // object opens to relations unless the type is an assembly, object list or structure.
    const bool typeObject = object->TypeCode() == type_ || (type_ != 1 && MatchesType(object, type_));
    const bool relations =
        relationTree_ ||
        (typeObject && type_ != typecode::ASSEMBLY && type_ != typecode::OBJ_LIST && type_ != typecode::STRUCTURE) ||
        (type_ == 1 && object->TypeCode() != typecode::ASSEMBLY);
    if (relations) {
        const bool fullNames = mode_ == kUsers || mode_ == kUsage || mode_ == kWorkers;
        // An object defined by an expression text shows that text, as an item of no object of its own.
        if (mode_ == kUsage && IsTextDefinedObject(object)) {
            std::string text = object->GetValueText();
            AddItem(item, nullptr, text.empty() ? object->GetRefText() : text, false);
            return;
        }
        for (dmsPassport* child : RelationChildren(object, mode_)) {
            if (child->IsUnnamed() && mode_ == kContents)
                continue;
            AddItem(item, child, LabelOf(child, fullNames, false), HasRelations(child, mode_, 1));
        }
    } else {
        RenumberForLimit();
        for (dmsPassport* child : ContainerChildren(object)) {
            if (!child || child->IsUnnamed())
                continue;
            if (Shown(child, type_))
                AddItem(item, child, ItemLabel(child, false),
                        TakesContainerTest(type_) ? HasMatchingDescendant(child, type_)
                                                  : HasRelations(child, mode_, type_));
            else if (HasMatchingDescendant(child, type_))
                AddItem(item, child, ItemLabel(child, false), true);
        }
    }
    // The expander was a forecast. A slot holding an empty list makes HasRelations answer yes
    // while RelationChildren returns nothing, so the expander is removed here.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Searches depth first below the item, not the item itself, and creates missing levels on the way.
// This fills the branches without opening them on screen.
QTreeWidgetItem* ReferenceTree::FindInBranch(QTreeWidgetItem* item, dmsPassport* object)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        dmsPassport* p = ItemObject(child);
        if (p == object)
            return child;
        // Only the containers of the object are opened on the way.
        if (p && object->HasOwner(p->GetTarget())) {
            Expand(child);
            if (QTreeWidgetItem* found = FindInBranch(child, object))
                return found;
        }
    }
    return nullptr;
}

QTreeWidgetItem* ReferenceTree::LocateObjectItem(dmsPassport* object)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store || topLevelItemCount() == 0)
        return nullptr;
    // The object comes from whoever asks (a pick, a list of found objects) and may have been deleted since:
    // the search reads its owners, so an object the store no longer holds is answered by its address
    // alone, without being touched.
    if (!store->dependencyGraph.IsLive(object))
        return nullptr;
    QTreeWidgetItem* root = topLevelItem(0);
    if (ItemObject(root) == object)
        return root;
    return FindInBranch(root, object);
}

bool ReferenceTree::SelectObject(dmsPassport* object)
{
    // The search may create the items it needs; only the ancestors of the one found are then
    // opened.
    QTreeWidgetItem* item = LocateObjectItem(object);
    if (!item)
        return false;
    // Without this, setCurrentItem would lead to OnCurrentChanged and the selection would be
    // broadcast again, although it usually comes from a broadcast.
    announcing_ = true;
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
    announcing_ = false;
    return true;
}

void ReferenceTree::OnCurrentChanged(QTreeWidgetItem* item)
{
    if (announcing_)
        return;
    dmsPassport* object = ItemObject(item);
    vdShell_0E* shell = vdShell_0E::Instance();
    // The root is the container being browsed, so making it current announces nothing.
    if (!shell || !object || item == topLevelItem(0))
        return;
    // The view highlights the object; the tree does not hear its own announcement.
    announcing_ = true;
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(object));
    announcing_ = false;
}

bool ReferenceTree::LabelEditingAllowed() const
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (!dmsObjectStore::Current() || IsModelFixedOrRunning() || (shell && !shell->CanEditModel()))
        return false;
    // In these two modes the children are other objects that refer to or work on the one shown,
    // and their labels are read-only.
    if (relationTree_ && (mode_ == kUsers || mode_ == kWorkers))
        return false;
    QTreeWidgetItem* item = currentItem();
    dmsPassport* object = ItemObject(item);
    if (!item || !object || item == topLevelItem(0))
        return false;
    // Asked before the tests below, so such a parameter is editable whatever they would say.
    if (IsRootLevelParameter(object))
        return true;
    if (object == RootModel() || object->TypeCode() == typecode::FLAG)
        return false;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const bool scalar = dictionary && dictionary->IsCompatible(typecode::SCALAR, object->TypeCode(), object);
    return (scalar && object->IsUnnamed()) || object->IsModifiable();
}

bool ReferenceTree::EditSelectedLabel()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || !LabelEditingAllowed())
        return false;
    // Must be set before the editor opens, or the itemChanged handler ignores the text the user
    // commits.
    editing_ = true;
    editItem(item, 0);
    return true;
}

bool ReferenceTree::ApplyLabel(QTreeWidgetItem* item, const QString& text)
{
    editing_ = false;
    if (!item)
        return false;
    dmsPassport* object = ItemObject(item);
    const std::string typed = fromUtf8(text.toStdString());
    const LabelEditResult result = EndTreeLabelEdit(object, ItemObject(item->parent()), typed, false);
    // The texts set below must not come back through itemChanged, least of all after editing_ is
    // set again for a reopened editor.
    const QSignalBlocker blocker(this);
    if (!result.applied) {
        // The editor has already written the typed text into the item, so the accepted label is
        // put back.
        item->setText(0, item->data(0, kLabelRole).toString());
        if (result.reopen) {
            reopened_ = text;
            editing_ = true;
            editItem(item, 0);
            // The new editor opens on the restored label; the refused text is put into it and
            // selected, so the user can correct it instead of typing it again.
            if (auto* edit = findChild<QLineEdit*>()) {
                edit->setText(text);
                edit->selectAll();
            }
        }
        return false;
    }
    item->setText(0, qt(result.label));
    item->setData(0, kLabelRole, qt(result.label));
    // A definition text stays an item of no object; the others stand for the edited object.
    if (object || !result.item) {
        SetItemObject(item, result.item);
        item->setIcon(0, ObjectImages::instance().Icon(ObjectImages::instance().ObjectImageIndex(result.item)));
    }
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
    setCurrentItem(item);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->BroadcastPost(6038, reinterpret_cast<std::intptr_t>(this), result.item);
    return true;
}

bool ReferenceTree::DeleteSelectedObject()
{
    QTreeWidgetItem* item = currentItem();
    dmsPassport* object = ItemObject(item);
    if (!object || item == topLevelItem(0))
        return false;
    // A successful deletion broadcasts 6032, which refills the tree, so the item must not be used
    // after this call.
    return DeleteObjectByUser(object, this);
}

// The object serves only as a key here and is not dereferenced, so its address is enough.
void ReferenceTree::RemoveItemsOf(const dmsPassport* object)
{
    if (!object)
        return;
    // The items are copied out first, because deleting them erases entries from index_ and would
    // break an iteration over it.
    std::vector<QTreeWidgetItem*> doomed;
    auto [from, to] = index_.equal_range(object);
    for (auto it = from; it != to; ++it)
        doomed.push_back(it->second);
    const QSignalBlocker blocker(this);
    for (QTreeWidgetItem* item : doomed) {
        if (item == topLevelItem(0)) {
            // If the object is the root's, nothing of the tree can stay, and the container is
            // forgotten with it.
            ClearTree();
            container_ = nullptr;
            return;
        }
    }
    for (QTreeWidgetItem* item : doomed) {
        // An item may already have gone with an item above it that is deleted too.
        bool indexed = false;
        auto [first, last] = index_.equal_range(object);
        for (auto it = first; it != last; ++it)
            indexed = indexed || it->second == item;
        if (!indexed)
            continue;
        // Takes the item and everything below it out of the index before the memory goes. If the
        // object also stood deeper in this branch, the check above then skips that item.
        ForgetSubtree(item);
        delete item;
    }
}

void ReferenceTree::RefreshItemsOf(dmsPassport* object)
{
    const QSignalBlocker blocker(this);
    const bool fullNames = relationTree_ && (mode_ == kUsers || mode_ == kUsage || mode_ == kWorkers);
    auto [from, to] = index_.equal_range(object);
    for (auto it = from; it != to; ++it) {
        QTreeWidgetItem* item = it->second;
        // The root keeps its own form of label, a full name or the bracketed project title, which
        // these rules would overwrite.
        if (item == topLevelItem(0))
            continue;
        const QString label = qt(LabelOf(object, fullNames, false));
        item->setText(0, label);
        item->setData(0, kLabelRole, label);
        item->setIcon(0, ObjectImages::instance().Icon(ObjectImages::instance().ObjectImageIndex(object)));
    }
}

void ReferenceTree::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    switch (message) {
    case 6028:
        // wParam 1: a project made current in research mode, as 6024.
        if (wParam != 1)
            break;
        [[fallthrough]];
    case 6024:
        // Another project became current, or the project's objects were read anew: the container shown is of
        // the objects that go, so the tree starts again at the model.
        container_ = nullptr;
        if (dmsPassport* root = RootModel())
            FillTypeTree(root, type_);
        break;
    case 6032:
        if (dmsPassport* root = RootModel())
            FillTypeTree(relationTree_ || !container_ ? root : container_, type_);
        break;
    case 6025:
        ClearTree();
        container_ = nullptr;
        break;
    case 6033: RemoveItemsOf(object); break;
    case 6038:
        if (object)
            RefreshItemsOf(object);
        break;
    case 6039:
        // Here wParam carries the type to show. Values of 1 and below are ignored, and so is the
        // message while a relation tree is displayed.
        if (wParam > 1 && !relationTree_)
            if (dmsPassport* root = RootModel())
                FillTypeTree(root, static_cast<int>(wParam));
        break;
    case 6047:
        // The tree's own 6047, sent from OnCurrentChanged, is recognised by announcing_ and not
        // acted on.
        if (!announcing_ && object)
            SelectObject(object);
        break;
    case 6050: {
        // The selection is dropped silently, in the same way as SelectObject sets it.
        announcing_ = true;
        setCurrentItem(nullptr);
        announcing_ = false;
        break;
    }
    default: break;
    }
}

// One hook shared by all trees. It is empty until someone assigns it, so ShowItemMenu tests it
// before the call.
std::function<void(dmsPassport*, const std::string&)>& ReferenceTree::ObjectMenuHook()
{
    static std::function<void(dmsPassport*, const std::string&)> hook;
    return hook;
}

std::function<bool(int, dmsPassport*)>& ReferenceTree::CommandAvailableHook()
{
    static std::function<bool(int, dmsPassport*)> hook;
    return hook;
}

// Handles both Enter and a double click, told apart by byKey. With no pick awaited and the model
// free, it posts 6049 if command 10006 is available; otherwise the object is sent as a pick with
// 6040, subject to the tests below.
bool ReferenceTree::ActivateObject(dmsPassport* object, bool byKey)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!object || !shell)
        return false;
    const auto available = [object](int command) {
        // With no hook set a command counts as unavailable, the opposite of UserMayDelete, where a
        // missing hook raises no objection.
        return CommandAvailableHook() && CommandAvailableHook()(command, object);
    };
    const bool busy = IsModelFixedOrRunning();
    const bool pick = available(10023);
    if (!busy && !pick) {
        if (!available(10006))
            return false;
        shell->BroadcastPost(6049, 0, object);
        return true;
    }
    // Enter picks only when a pick is awaited; a double click on a fixed model picks in any case.
    if (byKey && !pick)
        return false;
    if (!busy && pickLimit_ >= 0) {
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Renumber();
        // The same bound as in BeforeLimit: with a limit of 5, an object of ordinal 5 is refused
        // with a message. A fixed or running model skips this test.
        if (object->ListOrdinal() >= pickLimit_) {
            logError(4, 8);
            flushMessages();
            return false;
        }
    }
    if (byKey)
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(object));
    else
        shell->BroadcastPost(6040, 0, object);
    return true;
}

bool ReferenceTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        dmsPassport* object = ItemObject(itemAt(help->pos()));
        if (object && dmsObjectStore::Current()) {
            const std::string& remark = object->Caption();
            // With no remark, a tip left over from another item has to be hidden. The event is
            // reported as handled in either case.
            if (remark.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), qt(remark), viewport());
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

void ReferenceTree::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key asks for the menu of the selected object, wherever it is scrolled to; a click, for the
    // object under the pointer.
    QTreeWidgetItem* item = event->reason() == QContextMenuEvent::Keyboard
                                ? currentItem()
                                : itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (ShowItemMenu(item))
        event->accept();
}

bool ReferenceTree::ShowItemMenu(QTreeWidgetItem* item)
{
    dmsPassport* object = item ? ItemObject(item) : nullptr;
    if (!object || !ObjectMenuHook())
        return false;
    // Made current before the menu appears, so that commands working on the current item, such as
    // DeleteSelectedObject, act on the object whose menu is shown.
    setCurrentItem(item);
    // Indexed by the mode number, so the order here must follow the numbering of the modes. A mode
    // outside 0 to 4 falls back to the first entry.
    static const char* const contexts[] = {"refBook", "refTree", "usageTree", "workerTree", "refTree"};
    ObjectMenuHook()(object, contexts[mode_ >= 0 && mode_ <= 4 ? mode_ : 0]);
    return true;
}

void ReferenceTree::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2: EditSelectedLabel(); return;
    case Qt::Key_F10:
        // Shift+F10, as the menu key: the selected object's menu.
        if (event->modifiers() & Qt::ShiftModifier) {
            scrollToItem(currentItem());
            ShowItemMenu(currentItem());
            return;
        }
        break;
    case Qt::Key_Delete: DeleteSelectedObject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a label editor is open, Enter belongs to the edit and must not activate the
        // object.
        if (state() != QAbstractItemView::EditingState && SelectedObject()) {
            ActivateObject(SelectedObject(), true);
            return;
        }
        break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---- deletion ----

bool CheckGroundDeletion(dmsPassport* object)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->HoldsGround(object))
        return true;
    const vdShell_0E* shell = vdShell_0E::Instance();
    const std::string name = FullDottedName(store->modelLists.GetGround());
    std::string warning, question;
    if (shell) {
        shell->LoadMessage(539, warning, name);
        shell->LoadMessage(20, question, name);
    }
    return vdShell_0E::AskYesNo(warning + "\n" + question);
}

bool UserMayDelete(dmsPassport* object)
{
    // Nothing is deleted while the model is fixed for a run or a run is going, nor what the object menu would
    // not delete: the model itself and the objects the program made (the time sensor, the constants).
    const vdShell_0E* shell = vdShell_0E::Instance();
    const auto& available = ReferenceTree::CommandAvailableHook();
    return object && !IsModelFixedOrRunning() && !(shell && shell->IsCalculating()) && !object->IsInternal() &&
           object != RootModel() && (!available || available(10024, object));
}

// Returns false when the deletion is refused or the user backs out. True means the command was
// run, even if it did not succeed, so callers cannot take it as proof that the object is gone.
bool DeleteObjectByUser(dmsPassport* object, QWidget* owner)
{
    if (!object)
        return false;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!UserMayDelete(object)) {
        logErrorArg(4, 14, FullDottedName(object));
        flushMessages();
        return false;
    }
    // Decides the path: with no outside users a yes or no question is enough, otherwise the
    // dependents dialog must be accepted and the dependents are deleted too.
    const std::vector<dmsPassport*> users = OutsideUsers(object);
    if (users.empty()) {
        if (!CheckGroundDeletion(object))
            return false;
        std::string question;
        if (shell)
            shell->LoadMessage(20, question, FullDottedName(object));
        if (!vdShell_0E::AskYesNo(question))
            return false;
        // After success the object is not touched again and the trees are refilled; after failure
        // it still exists, so its items are only refreshed and the collected messages are shown.
        if (DeleteCommand(object, true, true)) {
            if (shell)
                shell->Broadcast(6032, 0, 0);
        } else {
            if (shell)
                shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
            flushMessages();
        }
        return true;
    }
    if (!CheckGroundDeletion(object))
        return false;
    if (!RunDependentsDialog(object, owner))
        return false;
    const bool deleted = DeleteCommandWithDependents(object);
    if (deleted && shell)
        shell->Broadcast(6032, 0, 0);
    if (!deleted)
        flushMessages();
    return true;
}

}  // namespace vdtree
