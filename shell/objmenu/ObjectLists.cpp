/*
 * Fills trees and lists of model objects and moves objects from one to the other. Each item
 * carries its object's address under kObjectRole, which is how the code gets from an item back to
 * the model; a tree item also carries kFilledRole, which tells a level already read from one still
 * to be read. FillObjectTree sets up the root and its first level, and the expand and collapse
 * handlers fill and drop the deeper ones. Additions to a list end in AddObjectsToListView, which
 * drops duplicates. ObjectListDialog joins these to its buttons and signals and writes the
 * caller's variables only on OK.
 */
#include "shell/objmenu/ObjectLists.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <unordered_set>

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {
namespace {

// Holds the address as a quintptr; the item does not own the object.
constexpr int kObjectRole = Qt::UserRole + 1;
// True once the children were read from the model, even when none of them was shown.
constexpr int kFilledRole = Qt::UserRole + 2;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

void SetObject(QTreeWidgetItem* item, dmsPassport* object)
{
    // TreeItemObject reads the value back under the same role and as the same type; change both
    // together.
    item->setData(0, kObjectRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(object)));
}

bool HasChildren(dmsPassport* object)
{
    // Passes over the same unnamed children as FillObjectTreeBranch, so an object that has no
    // others counts as a leaf.
    for (dmsPassport* child : vdtree::RelationChildren(object, vdtree::kContents))
        if (child && !child->IsUnnamed())
            return true;
    return false;
}

QIcon IconOf(dmsPassport* object)
{
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    if (images.Count() == 0)
        images.Create();
    return images.Icon(images.ObjectImageIndex(object));
}

// Searches depth first below the parent, filling each branch before it goes down into it. On a hit
// the branches above the item stay open; if they were closed, the item returned would be deleted
// with its level.
QTreeWidgetItem* FindInLevel(QTreeWidget* tree, QTreeWidgetItem* parent, dmsPassport* object, bool collapseAgain)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        if (TreeItemObject(item) == object)
            return item;
        // A branch that is not filled yet has no child items; only its indicator tells it from a
        // leaf.
        if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0) {
            const bool wasExpanded = item->isExpanded();
            item->setExpanded(true);
            // Called directly so that the level is filled even in a tree whose signals are not
            // connected; if the signal has filled it already, this call does nothing.
            OnTreeItemExpand(tree, item, 1);
            if (QTreeWidgetItem* hit = FindInLevel(tree, item, object, collapseAgain))
                return hit;
            // A branch that was open before the search stays open, whatever collapseAgain says.
            if (!wasExpanded && collapseAgain) {
                item->setExpanded(false);
                OnTreeItemCollapse(tree, item);
            }
        }
    }
    return nullptr;
}

}  // namespace

dmsPassport* TreeItemObject(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

dmsPassport* ListItemObject(const QListWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(kObjectRole).value<quintptr>()) : nullptr;
}

// Adds to what the parent already holds, so the parent must be empty or its children appear twice.
// The callers see to this with a cleared tree or the filled mark.
void FillObjectTreeBranch(QTreeWidget* /*tree*/, QTreeWidgetItem* parent, dmsPassport* object, int requiredType)
{
    for (dmsPassport* child : vdtree::RelationChildren(object, vdtree::kContents)) {
        if (!child || child->IsUnnamed())
            continue;
        const bool children = HasChildren(child);
        // Type 1 lets everything through. For another type a leaf must match, while a branch stays
        // whatever its own type, because matching objects may lie below it.
        if (requiredType != 1 && !children && !vdtree::MatchesType(child, requiredType))
            continue;
        auto* item = new QTreeWidgetItem(parent, QStringList(qt(child->GetName())));
        SetObject(item, child);
        item->setIcon(0, IconOf(child));
        item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    parent->setData(0, kFilledRole, true);
}

QTreeWidgetItem* FillObjectTree(QTreeWidget* tree, dmsPassport* root, int requiredType)
{
    tree->clear();
    if (!root)
        return nullptr;
    // The project's root model has no name of its own: its item is titled with the project's file, as in the
    // reference book (it showed an icon without a text).
    std::string title = root->GetName();
    // A project file "/work/pump.dat" gives "[pump.dat]", and a project without a file gives "[]".
    if (title.empty() && !root->GetOwner())
        if (const vdManager_5s* manager = vdManager_5s::Current())
            title = "[" +
                    (manager->projectFileText.empty()
                         ? std::string()
                         : std::filesystem::path(manager->projectFileText).filename().string()) +
                    "]";
    auto* item = new QTreeWidgetItem(tree, QStringList(qt(title)));
    SetObject(item, root);
    item->setIcon(0, IconOf(root));
    FillObjectTreeBranch(tree, item, root, requiredType);
    item->setExpanded(true);
    return item;
}

bool OnTreeItemExpand(QTreeWidget* tree, QTreeWidgetItem* item, int requiredType)
{
    // The filled mark keeps a second opening from adding the same children again.
    if (!tree || !item || tree->topLevelItemCount() == 0 || item->data(0, kFilledRole).toBool())
        return false;
    dmsPassport* object = TreeItemObject(item);
    dmsPassport* rootObject = TreeItemObject(tree->topLevelItem(0));
    // The root's level comes from FillObjectTree and is not dropped on collapse, so it is not
    // filled here.
    if (!object || !rootObject || object == rootObject)
        return false;
    FillObjectTreeBranch(tree, item, object, requiredType);
    return true;
}

// Returns true only when there is no tree, no item or an empty tree; after dropping a level it
// returns false, as it does for the root.
bool OnTreeItemCollapse(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (!tree || !item || tree->topLevelItemCount() == 0)
        return true;
    if (TreeItemObject(item) == TreeItemObject(tree->topLevelItem(0)))
        return false;
    // Dropped now and filled again from the model at the next opening.
    qDeleteAll(item->takeChildren());
    // Without this the next opening would take the level for filled and show it empty. The
    // indicator policy is left alone, so the emptied item can still be opened.
    item->setData(0, kFilledRole, false);
    return false;
}

QTreeWidgetItem* FindTreeItemByObject(QTreeWidget* tree, dmsPassport* object, bool collapseAgain)
{
    if (!tree || tree->topLevelItemCount() == 0 || !object)
        return nullptr;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (TreeItemObject(root) == object)
        return root;
    // The search may open and close many branches; painting waits until it is over.
    tree->setUpdatesEnabled(false);
    QTreeWidgetItem* hit = FindInLevel(tree, root, object, collapseAgain);
    tree->setUpdatesEnabled(true);
    return hit;
}

bool PassesKind(dmsPassport* object, unsigned kind)
{
    if (!object)
        return false;
    switch (kind) {
    case 1: return true;
    case 4: return object->TypeCode() != 1002;
    // The target is judged, not the object itself, so an object without a target does not pass.
    case 156: {
        dmsPassport* target = object->GetTarget();
        return target && (target->TypeCode() == 1015 || target->UpdateLevel() != 0);
    }
    default: {
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        return dictionary && dictionary->IsCompatible(static_cast<int>(kind), object->TypeCode(), object);
    }
    }
}

bool GetListDisplayName(dmsPassport* object, std::string& text)
{
    // An unnamed object with exactly one user, of type 1040, is shown under that user's name. The
    // return value tells whether that happened; the text is set either way.
    if (object->IsUnnamed() && object->Users().size() == 1 && object->Users()[0] &&
        object->Users()[0]->TypeCode() == 1040) {
        text = FullDottedName(object->Users()[0]);
        return true;
    }
    text = FullDottedName(object);
    return false;
}

namespace {

// The objects the list holds, or their targets with compareTargets.
std::unordered_set<dmsPassport*> ListedObjects(QListWidget* list, bool compareTargets)
{
    std::unordered_set<dmsPassport*> listed;
    listed.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        if (dmsPassport* object = ListItemObject(list->item(i)))
            listed.insert(compareTargets ? object->GetTarget() : object);
    return listed;
}

// The object's new item at the list's end, null when `listed` already holds it; the list is not scrolled
// (scrolling to an item lays out every item of the list).
QListWidgetItem* AppendUnlisted(QListWidget* list, dmsPassport* object, bool compareTargets,
                                std::unordered_set<dmsPassport*>& listed)
{
    // The insert both asks and records, so an object that comes twice in one batch is also added
    // only once.
    if (!object || !listed.insert(compareTargets ? object->GetTarget() : object).second)
        return nullptr;
    std::string text;
    GetListDisplayName(object, text);
    auto* item = new QListWidgetItem(IconOf(object), qt(text), list);
    item->setData(kObjectRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(object)));
    return item;
}

}  // namespace

bool AddObjectToListView(QListWidget* list, dmsPassport* object, bool compareTargets)
{
    return AddObjectsToListView(list, {object}, compareTargets) > 0;
}

int AddObjectsToListView(QListWidget* list, const std::vector<dmsPassport*>& objects, bool compareTargets)
{
    if (!list || objects.empty())
        return 0;
    // If the list holds A and the objects are A, B, B, C, then B and C are appended, the list
    // scrolls to C and the result is 2.
    std::unordered_set<dmsPassport*> listed = ListedObjects(list, compareTargets);
    QListWidgetItem* last = nullptr;
    int added = 0;
    for (dmsPassport* object : objects)
        if (QListWidgetItem* item = AppendUnlisted(list, object, compareTargets, listed)) {
            last = item;
            ++added;
        }
    if (last)
        list->scrollToItem(last);
    return added;
}

bool AddSelectedTreeObjectToList(QTreeWidget* tree, QListWidget* list, unsigned kind)
{
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    if (!item)
        return false;
    dmsPassport* object = TreeItemObject(item);
    // A branch is not added and counts as dealt with, hence true. False means that no item was
    // current, the kind did not fit or the object was already listed.
    if (!object || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0)
        return true;
    if (!PassesKind(object, kind))
        return false;
    return AddObjectToListView(list, object, false);
}

void AddTreeSelectionToList(QTreeWidget* tree, QListWidget* list, unsigned kind, bool skipInternal, bool expandBranches,
                            bool compareTargets)
{
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    dmsPassport* object = TreeItemObject(item);
    if (!object)
        return;
    // This kind takes just the picked object: skipInternal and expandBranches are not looked at,
    // and nothing below it is added.
    if (kind == 4) {
        if (object->TypeCode() != 1002)
            AddObjectToListView(list, object, compareTargets);
        return;
    }
    const bool branch = item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0;
    // A branch taken whole goes in without the test of kind.
    if (branch && !expandBranches) {
        AddObjectToListView(list, object, compareTargets);
        return;
    }
    // The object itself, and with a branch everything of the kind under it in model order, added in one pass.
    std::vector<dmsPassport*> found;
    if (branch) {
        // The walk goes through the model, not the tree's items, so levels that were never opened
        // are included. An unnamed child is left out together with all that is reached through it.
        std::vector<dmsPassport*> pending{object};
        while (!pending.empty()) {
            dmsPassport* next = pending.back();
            pending.pop_back();
            const auto children = vdtree::RelationChildren(next, vdtree::kContents);
            // Pushed in reverse so that the first child is popped first: with A (holding A1 and
            // A2) and B under the object, the order is A, A1, A2, B.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it && !(*it)->IsUnnamed())
                    pending.push_back(*it);
            if (next != object && PassesKind(next, kind) && !(skipInternal && next->IsInternal()))
                found.push_back(next);
        }
    }
    const bool internal = kind == 156 ? object->GetTarget()->IsInternal() : object->IsInternal();
    // The picked object goes in behind everything found under it, though it stands above them in
    // the tree.
    if (PassesKind(object, kind) && !(skipInternal && internal))
        found.push_back(object);
    AddObjectsToListView(list, found, compareTargets);
}

void RemoveSelectedListItems(QListWidget* list)
{
    if (!list)
        return;
    // Goes from the end because taking a row moves the later ones up: with rows 1 and 2 selected,
    // a forward pass would take 1 and then step over the old 2. takeItem hands the item over, so
    // it is deleted here.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->isSelected())
            delete list->takeItem(i);
}

// result and titleText are kept as references and must outlive the dialog. They give the starting
// contents and are written again only in accept, so Cancel leaves them as they were.
ObjectListDialog::ObjectListDialog(const QString& templateName, ObjectListDialogIds ids,
                                   std::vector<dmsPassport*>& result, std::string& titleText, QWidget* parent)
    : QDialog(parent), ids_(ids), result_(result), titleText_(titleText)
{
    setObjectName(templateName);
    setWindowTitle(templateName);
    auto* layout = new QVBoxLayout(this);
    // Without the title field title_ stays null, which accept tests before reading it.
    if (ids_.title) {
        // The title field with its caption, the program's text 262 as the monitor dialogs have theirs.
        auto* row = new QHBoxLayout;
        const std::string text = vdShell_0E::Instance() ? vdShell_0E::Instance()->LoadResourceString(262) : "";
        auto* caption = new QLabel((text.empty() ? QString::fromUtf8("Заголовок") : qt(text)) + ":", this);
        caption->setObjectName("titleCaption");
        title_ = new QLineEdit(qt(titleText_), this);
        title_->setObjectName("title");
        caption->setBuddy(title_);
        row->addWidget(caption);
        row->addWidget(title_, 1);
        layout->addLayout(row);
    }
    auto* panes = new QHBoxLayout;
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setObjectName("tree");
    list_ = new QListWidget(this);
    list_->setObjectName("list");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    auto* addButton = new QPushButton(">>", this);
    addButton->setObjectName("add");
    auto* removeButton = new QPushButton("<<", this);
    removeButton->setObjectName("remove");
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    panes->addWidget(tree_);
    panes->addLayout(buttons);
    panes->addWidget(list_);
    layout->addLayout(panes);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &ObjectListDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ObjectListDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &ObjectListDialog::add);
    connect(removeButton, &QPushButton::clicked, this, &ObjectListDialog::remove);
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnTreeItemExpand(tree_, item, static_cast<int>(ids_.kind)); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { OnTreeItemCollapse(tree_, item); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { AddSelectedTreeObjectToList(tree_, list_, ids_.kind); });
    // Registered before the first icon is asked for and released when the dialog finishes, by OK
    // or by Cancel.
    vdtree::ObjectImages::instance().AddUser();
    dmsObjectStore* store = dmsObjectStore::Current();
    // The first level is filled with type 1 and so shows every named object; the kind is tested
    // when an object is added. Without a store the tree stays empty.
    FillObjectTree(tree_, store ? static_cast<dmsPassport*>(store->Root()) : nullptr, 1);
    // Objects that stand twice in the caller's vector are listed once, and so come back once after
    // OK.
    AddObjectsToListView(list_, result_, false);
    resize(640, 420);
    connect(this, &QDialog::finished, this, [] { vdtree::ObjectImages::instance().ReleaseUser(); });
}

void ObjectListDialog::add() { AddTreeSelectionToList(tree_, list_, ids_.kind, false, true, false); }
void ObjectListDialog::remove() { RemoveSelectedListItems(list_); }

void ObjectListDialog::accept()
{
    // Rebuilt from the items in list order, so objects removed from the list drop out of the
    // caller's vector.
    result_.clear();
    for (int i = 0; i < list_->count(); ++i)
        if (dmsPassport* object = ListItemObject(list_->item(i)))
            result_.push_back(object);
    // The field holds Unicode, the caller's string the code page text that qt() converted when the
    // field was made.
    if (title_)
        titleText_ = fromUtf8(title_->text().toStdString());
    QDialog::accept();
}

void ObjectListDialog::keyPressEvent(QKeyEvent* event)
{
    // Delete removes entries only while the list has the focus; with the focus in the tree it goes
    // on to QDialog.
    if (event->key() == Qt::Key_Delete && list_->hasFocus()) {
        remove();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace objmenu
