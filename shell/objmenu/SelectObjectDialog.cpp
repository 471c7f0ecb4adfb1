/*
 * Shows a modal tree of model objects and inserts the chosen one into a text field. The tree is
 * filled from the current store's root by the first Refill that finds it empty, and
 * OnTreeItemExpand runs as nodes are opened. Construction, a change of the unit filter and an
 * expansion all end in Refill, which sets the visibility and tip of each item below the roots. A
 * selection goes through Choose, which closes the dialog when the insertion succeeds. The
 * dictionary's compatibility flag is shared state: it is swapped around filling, expansion and
 * insertion, then put back.
 */
#include "shell/objmenu/SelectObjectDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/assembly.h"
#include "model/functions/dmsFunction.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/ObjectInsertion.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/UnitMenu.h"
#include "shell/objmenu/UnitSelector.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"

namespace objmenu {

namespace {

// The vocabulary's relaxed compatibility for the length of a scope.
class RelaxedScope {
public:
    // The previous value is saved rather than assumed, so scopes can nest: the expansion handler
    // opens one and the Refill it calls opens another. Without a dictionary the scope does
    // nothing.
    explicit RelaxedScope(bool relaxed)
    {
        if (dmsDictionary* d = dmsDictionary::Instance()) {
            dictionary_ = d;
            saved_ = d->relaxedCompatibility;
            d->relaxedCompatibility = relaxed;
        }
    }
    ~RelaxedScope()
    {
        if (dictionary_)
            dictionary_->relaxedCompatibility = saved_;
    }

private:
    dmsDictionary* dictionary_ = nullptr;
    bool saved_ = true;
};

// A unit written for the info tip: its text when it has brackets, else an empty pair.
std::string TipUnit(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text.find('[') != std::string::npos ? text : std::string("[  ]");
}

}  // namespace

std::string SelectObjectInfoTip(dmsPassport* object)
{
    if (!object)
        return {};
    std::string tip = object->Caption();
    // The unit lines need both tests to pass; an object failing either gets just its caption.
    auto* function = dynamic_cast<dmsFunction*>(object);
    if (!function || object->TypeCode() != 1020)
        return tip;
    // The separator depends on a caption, so a function without one does not start its tip with
    // ";".
    if (!tip.empty())
        tip += ";\n";
    tip += MenuText(359) + " - " + TipUnit(function->ValueUnit()) + ";\n";
    if (function->ArgumentCount() > 0) {
        tip += MenuText(360) + ":\n";
        // The printed numbers start at 1 while ArgumentUnit is asked from 0: argument 0 appears as
        // "1) ".
        for (int i = 0; i < function->ArgumentCount(); ++i)
            tip += std::to_string(i + 1) + ") " + TipUnit(function->ArgumentUnit(static_cast<unsigned>(i))) + ";\n";
    }
    return tip;
}

SelectObjectDialog::SelectObjectDialog(TextField& target, int requiredType, bool relaxed, int limit, bool callForm,
                                       QWidget* parent)
    : QDialog(parent), target_(target), requiredType_(requiredType), relaxed_(relaxed), limit_(limit),
      callForm_(callForm)
{
    setObjectName("SELECT_OBJECT");
    setWindowTitle(QString::fromUtf8("Выбор объекта"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    filter_ = new QToolButton(this);
    filter_->setObjectName("c200");
    filter_->setText("[ ]");
    filter_->setToolTip(QString::fromUtf8("Отбор по единицам измерения"));
    units_ = new QComboBox(this);
    units_->setObjectName("c201");
    units_->setMinimumContentsLength(12);
    // The list offers the unit entry, the neutral unit and the units typed since start; the filter starts off.
    unitFilter_ = std::make_unique<UnitSelector>(filter_, units_);
    // The callback uses tree_, which is created further down, so nothing may change the filter
    // before the tree exists.
    unitFilter_->OnChange([this] { Refill(); });
    bar->addWidget(filter_);
    bar->addWidget(units_, 1);
    layout->addLayout(bar);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("c100");
    tree_->setHeaderHidden(true);
    layout->addWidget(tree_, 1);
    resize(360, 420);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        RelaxedScope scope(relaxed_);
        OnTreeItemExpand(tree_, item, requiredType_);
        // Items that appear on expansion have not been through the filter yet and carry no tip;
        // this pass supplies both.
        Refill();
    });
    // Selecting is already choosing: there is no OK button, so a click or an arrow key that
    // selects an acceptable object ends the dialog.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> items = tree_->selectedItems();
        if (!items.isEmpty())
            Choose(TreeItemObject(items.front()));
    });
    Refill();
}

// Defined here because the header only forward-declares UnitSelector, and unique_ptr needs the
// complete type to delete it.
SelectObjectDialog::~SelectObjectDialog() = default;

void SelectObjectDialog::Refill()
{
    RelaxedScope scope(relaxed_);
    dmsObjectStore* store = dmsObjectStore::Current();
    // Filling is limited to an empty tree, so later calls revise visibility without losing the
    // nodes already expanded.
    if (tree_->topLevelItemCount() == 0 && store)
        FillObjectTree(tree_, store->Root(), requiredType_);
    // Only the dimension of the filter's unit counts, not its factor.
    const bool filter = unitFilter_->enabled();
    const Unit& unit = unitFilter_->unit();
    // A std::function, because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            dmsPassport* object = TreeItemObject(child);
            // With limit_ 5 an object of ordinal 5 is hidden and one of ordinal 4 stays. A
            // negative limit_ switches the test off, and unlisted objects pass it.
            bool hidden = object && limit_ >= 0 && object->IsListed() && object->ListOrdinal() >= limit_;
            // Units are compared on items without children; a parent stays visible so that
            // matching objects below it can be reached. Objects that are not variables are not
            // filtered by unit.
            if (!hidden && filter && object && child->childCount() == 0)
                if (dmsBaseVariable* variable = AsVariable(object))
                    hidden = !variable->VariableUnit().sameDimension(unit);
            // Set in both directions, so an item hidden by an earlier filter returns when the
            // filter is loosened.
            child->setHidden(hidden);
            if (object)
                child->setToolTip(0, FieldString(SelectObjectInfoTip(object)));
            walk(child);
        }
    };
    // Must precede the walk, which compares ListOrdinal with limit_.
    if (store)
        store->objectList.Renumber();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        walk(tree_->topLevelItem(i));
}

// Starts below the top-level items, so they are not counted. A hidden item cuts off its whole
// branch, whereas items under a merely collapsed parent still count.
int SelectObjectDialog::ShownItemCount() const
{
    int count = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i)
            if (!item->child(i)->isHidden()) {
                ++count;
                walk(item->child(i));
            }
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        walk(tree_->topLevelItem(i));
    return count;
}

bool SelectObjectDialog::Choose(dmsPassport* object)
{
    if (!object)
        return false;
    RelaxedScope scope(relaxed_);
    // The insertion decides whether the object is acceptable, so it runs inside the relaxed scope.
    // On failure the dialog stays open for another choice.
    if (!InsertChosenObject(target_, object, requiredType_, callForm_))
        return false;
    accept();
    return true;
}

void ShowSelectObjectDialog(TextField& target, int requiredType, bool relaxed, int limit, bool callForm, QWidget* owner)
{
    // The dialog keeps a reference to target, so the field must outlive the modal loop.
    SelectObjectDialog dialog(target, requiredType, relaxed, limit, callForm,
                              owner ? owner : vdFrameWindow::instance());
    vdwin::runModal(dialog);
    target.Focus();
}

}  // namespace objmenu
