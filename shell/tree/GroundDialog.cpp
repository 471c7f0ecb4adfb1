#include "shell/tree/GroundDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/dmsSymbolTF.h"
#include "project/ProjectFilePath.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectImages.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

dmsPassport* itemObject(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Ordinary, abstract and special bodies may be the ground; body nodes may not.
bool canBeGround(const dmsPassport* object)
{
    const BodyServices& services = Bodies();
    return object && object->TypeCode() == typecode::BODY && services.IsClassicBody && services.IsClassicBody(object);
}

// The bodies of an assembly under the given item, sub-models as branches of their own.
void fillBodies(QTreeWidgetItem* parent, dmsPassport* owner, ObjectImages& images)
{
    for (dmsPassport* child : owner->GetChildren()) {
        if (!child || child->IsInternal())
            continue;
        const bool body = child->TypeCode() == typecode::BODY;
        const bool subModel = child->TypeCode() == typecode::ASSEMBLY;
        if (!body && !subModel)
            continue;
        auto* item = new QTreeWidgetItem(parent, {qt(child->GetName())});
        item->setIcon(0, images.Icon(images.ObjectImageIndex(child)));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(child)));
        if (subModel) {
            fillBodies(item, child, images);
            if (item->childCount() == 0)
                delete item;
        }
    }
}

QTreeWidgetItem* findItem(QTreeWidgetItem* item, const dmsPassport* object)
{
    if (!item)
        return nullptr;
    if (itemObject(item) == object)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findItem(item->child(i), object))
            return found;
    return nullptr;
}

bool modelFixedOrRunning(const dmsObjectStore& store)
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    return store.IsFixed() || (shell && shell->IsCalculating());
}

}  // namespace

GroundDialog::GroundDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetGround"));
    setWindowTitle(QStringLiteral("Инерциальное звено"));
    auto* layout = new QVBoxLayout(this);
    auto* views = new QHBoxLayout;
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("100"));
    tree_->setHeaderHidden(true);
    chosen_ = new QListWidget(this);
    chosen_->setObjectName(QStringLiteral("101"));
    views->addWidget(tree_, 2);
    views->addWidget(chosen_, 1);
    layout->addLayout(views);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GroundDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GroundDialog::reject);

    ObjectImages& images = ObjectImages::instance();
    images.AddUser();
    images.Create();
    dmsObjectStore* store = dmsObjectStore::Current();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!store || !store->Root())
        return;
    editable_ =
        !modelFixedOrRunning(*store) && !(manager && ProjectFilePath(manager->projectFileText).IsReadOnlyKind());
    auto* root = new QTreeWidgetItem(tree_, {qt(store->Root()->GetName())});
    root->setIcon(0, images.Icon(images.ObjectImageIndex(store->Root())));
    fillBodies(root, store->Root(), images);
    tree_->expandAll();

    dmsPassport* ground = store->modelLists.GetGround();
    if (ground && !editable_)
        showChosen(ground);
    // Selections change the choice only in a model that can change.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { onSelection(item); });
    if (ground) {
        if (QTreeWidgetItem* item = findItem(root, ground))
            tree_->setCurrentItem(item);
        else if (!modelFixedOrRunning(*store))
            showChosen(ground);
    }
}

GroundDialog::~GroundDialog() { ObjectImages::instance().ReleaseUser(); }

dmsPassport* GroundDialog::chosenBody() const
{
    if (chosen_->count() == 0)
        return nullptr;
    return reinterpret_cast<dmsPassport*>(chosen_->item(0)->data(Qt::UserRole).value<quintptr>());
}

void GroundDialog::showChosen(dmsPassport* body)
{
    if (!body || chosenBody() == body)
        return;
    chosen_->clear();
    ObjectImages& images = ObjectImages::instance();
    auto* item = new QListWidgetItem(images.Icon(images.ObjectImageIndex(body)), qt(FullDottedName(body)), chosen_);
    item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(body)));
}

void GroundDialog::onSelection(QTreeWidgetItem* item)
{
    if (!editable_)
        return;
    dmsPassport* object = itemObject(item);
    if (!object)
        return;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6047, reinterpret_cast<std::intptr_t>(this), reinterpret_cast<std::intptr_t>(object));
    dmsPassport* target = object->GetTarget();
    if (canBeGround(target))
        showChosen(target);
}

void GroundDialog::accept()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* body = chosenBody();
    if (store && store->Root() && body && !modelFixedOrRunning(*store) && editable_) {
        dmsPassport* previous = store->modelLists.GetGround();
        if (body != previous) {
            if (vdManager_5s* manager = vdManager_5s::Current())
                manager->SetModified(true);
            ApplyAssemblyParameter(typecode::SET_OPERATOR, dmsOperator::SET_OPERATOR_GROUND, body, store->Root());
            if (vdShell_0E* shell = vdShell_0E::Instance()) {
                shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(body));
                // The body that was the ground loses its mark.
                if (previous)
                    shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(previous));
            }
        }
    }
    QDialog::accept();
}

bool RunGroundDialog(QWidget* owner)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return false;
    GroundDialog dialog(owner);
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

}  // namespace vdtree
