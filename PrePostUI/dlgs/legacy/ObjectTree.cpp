/*
 * Builds a tree of model objects and lets the user pick from it. Fill makes the top item from the
 * root, and Populate descends from there, asking the native callbacks for captions and children.
 * The dialog sets the tree's root and mode before filling it, then runs modally inside its own
 * constructor. The button, or a double click on a childless item, leads to mySelect, which hands
 * the selected objects of the wanted kind to the caller's list.
 */
#include "PrePostUI/dlgs/legacy/ObjectTree.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "base/TextCodec.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

QString shown(const std::string& cp1251) { return QString::fromStdString(toUtf8(cp1251)); }

// The native side's icon handle of a type is a QIcon it keeps.
QIcon iconOf(void* handle) { return handle ? *static_cast<QIcon*>(handle) : QIcon(QPixmap()); }

ObjectCaption describe(dmsPassport* object)
{
    ObjectCaption caption;
    if (nativeCallbacks().DescribeObject)
        nativeCallbacks().DescribeObject(object, caption);
    return caption;
}

}  // namespace

QMekvoraTreeItem::QMekvoraTreeItem(dmsPassport* shown, QMekvoraTreeItem* parentItem) : QTreeWidgetItem(0)
{
    object = shown;
    // Qualified because QTreeWidgetItem has a parent() of its own, which makes the bare name
    // ambiguous.
    dmsMekvoraTreeItem::parent = parentItem;
}

void QMekvoraTreeItem::Populate(int mode, int kind, int level, const Unit* unit, int method)
{
    // The top item has no parent, so it skips this block; Fill sets its caption and inserts it.
    if (auto* up = static_cast<QMekvoraTreeItem*>(dmsMekvoraTreeItem::parent)) {
        const ObjectCaption caption = describe(object);
        QFont f = font(0);
        f.setWeight(caption.bold ? QFont::Bold : QFont::Normal);
        setFont(0, f);
        setText(0, shown(caption.text));
        setIcon(0, iconOf(caption.icon));
        setToolTip(0, shown(caption.toolTip));
        up->addChild(this);
    }
    std::vector<dmsPassport*> children;
    if (nativeCallbacks().CollectTreeChildren)
        nativeCallbacks().CollectTreeChildren(children, object, mode, kind, level, unit, method);
    // Goes depth first: a child is captioned and attached here before its own children are asked
    // for. The descent ends where the callback adds no children.
    for (dmsPassport* child : children) {
        auto* item = new QMekvoraTreeItem(child, this);
        item->Populate(mode, kind, level, unit, method);
    }
}

QMekvoraTree::QMekvoraTree()
{
    header()->hide();
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &QMekvoraTree::myDoubleClicked);
}

void QMekvoraTree::Fill(int kind, int level, const Unit* unit, int method)
{
    const ObjectCaption caption = describe(root);
    auto* top = new QMekvoraTreeItem(root, nullptr);
    top->setText(0, shown(caption.text));
    top->setIcon(0, iconOf(caption.icon));
    insertTopLevelItem(0, top);
    top->Populate(mode, kind, level, unit, method);
    top->setExpanded(true);
}

void QMekvoraTree::GetSelectedObjects(std::vector<dmsMekvoraTreeItem*>& items, int kind)
{
    for (QTreeWidgetItem* selected : selectedItems()) {
        auto* item = static_cast<QMekvoraTreeItem*>(selected);
        // Without this callback no item passes the filter, so the result stays empty whatever is
        // selected.
        const auto isKind = nativeCallbacks().IsObjectOfKind;
        if (isKind && isKind(kind, item->object))
            items.push_back(item);
    }
}

void QMekvoraTree::myDoubleClicked(QTreeWidgetItem* item, int)
{
    // Items with children keep the plain double click of a tree, which expands or collapses them.
    if (item && item->childCount() == 0)
        emit SelectObject();
}

dlgSelectObjects::dlgSelectObjects(dmsPassport* root, std::vector<dmsPassport*>& chosen, bool multi, QWidget* parent,
                                   int kind, const SelectFilter& filter)
    : QDialog(parent), kind_(kind), chosen_(&chosen)
{
    tree_ = new QMekvoraTree;
    tree_->setParent(this);
    tree_->mode = 0;
    tree_->root = root;
    tree_->Fill(kind, filter.level, filter.unit, filter.method);
    if (!multi)
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* button = new QPushButton(QStringLiteral("Да"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(button);
    // Both connections must come before runModal, because the constructor does not return until
    // the dialog has closed.
    connect(button, &QPushButton::clicked, this, &dlgSelectObjects::mySelect);
    connect(tree_, &QMekvoraTree::SelectObject, this, &dlgSelectObjects::mySelect);
    setWindowTitle(QStringLiteral("Выбор объекта"));
    vdwin::runModal(*this);
}

void dlgSelectObjects::mySelect()
{
    std::vector<dmsMekvoraTreeItem*> items;
    tree_->GetSelectedObjects(items, kind_);
    // Appends, so earlier entries of the caller's list stay. With nothing suitable selected the
    // list is unchanged, yet the dialog still closes as accepted.
    for (dmsMekvoraTreeItem* item : items)
        chosen_->push_back(item->object);
    done(QDialog::Accepted);
}

}  // namespace vd::window
