/*
 * Implements a size dialog that writes its result back into the caller's request, and a modeless
 * dialog that replaces an assembly's parameters. In the size dialog, leaving one field
 * recalculates the other, and the request changes only when both fields hold numbers. The
 * parameter dialog takes replacements from an edited label or from a broadcast pick, and both go
 * through vdtree::EndTreeLabelEdit. While it exists it is registered with the shell as a broadcast
 * listener, and some broadcasts close it. The applying_ flag and signal blocking keep its own
 * label updates from being taken for user edits.
 */
#include "shell/objmenu/SmallDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/ModelObjectList.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/vdShell_0E.h"
#include "shell/objmenu/SmallDialogRules.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/TreeLabels.h"

namespace objmenu {
namespace {

// A QPointer turns null when its dialog is destroyed, so a closed dialog makes room for the next
// one without an explicit reset.
QPointer<AssemblyParameterDialog>& OpenDialog()
{
    static QPointer<AssemblyParameterDialog> dialog;
    return dialog;
}

}  // namespace

// The request is held by reference and must outlive the dialog. Its width and height are written
// back in accept(), so cancelling leaves them as they were.
CustomWindowSizeDialog::CustomWindowSizeDialog(WindowSizeRequest& request, QWidget* parent)
    : QDialog(parent), request_(request)
{
    setObjectName("CUSTOMWINSIZE");
    auto* form = new QFormLayout(this);
    width_ = new QLineEdit(QString::number(request.width), this);
    width_->setObjectName("field100");
    height_ = new QLineEdit(QString::number(request.height), this);
    height_->setObjectName("field101");
    form->addRow(QStringLiteral("Ширина"), width_);
    form->addRow(QStringLiteral("Высота"), height_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &CustomWindowSizeDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CustomWindowSizeDialog::reject);
    // Focus events go to the line edits, not to the dialog, so it has to filter them to learn that
    // a field was left.
    width_->installEventFilter(this);
    height_->installEventFilter(this);
}

bool CustomWindowSizeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == width_ || watched == height_))
        FieldLeft(watched == width_);
    // The event is passed on, so the line edit still does its own focus-out work.
    return QDialog::eventFilter(watched, event);
}

void CustomWindowSizeDialog::FieldLeft(bool widthField)
{
    bool ok = false;
    const int value = (widthField ? width_ : height_)->text().toInt(&ok);
    int other = 0;
    // Text that is not a number, or a reference without a usable ratio, leaves the other field
    // alone. setText raises no focus event, so the two fields do not keep updating each other.
    if (ok && LinkedWindowSize(value, widthField, request_.referenceWidth, request_.referenceHeight, other))
        (widthField ? height_ : width_)->setText(QString::number(other));
}

void CustomWindowSizeDialog::accept()
{
    bool okWidth = false, okHeight = false;
    const int width = width_->text().toInt(&okWidth);
    const int height = height_->text().toInt(&okHeight);
    if (!okWidth || !okHeight) {
        // The field that holds no number keeps the dialog open, selected, with a warning beep.
        QLineEdit* bad = okWidth ? height_ : width_;
        bad->setFocus();
        bad->selectAll();
        QApplication::beep();
        return;
    }
    request_.width = width;
    request_.height = height;
    QDialog::accept();
}

AssemblyParameterDialog::AssemblyParameterDialog(dmsPassport* assembly, bool readOnly, QWidget* parent)
    : QDialog(parent), assembly_(assembly), readOnly_(readOnly)
{
    setObjectName("FORMPARAMETER");
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setObjectName("tree100");
    putBack_ = new QPushButton(QStringLiteral("Вернуть параметр"), this);
    putBack_->setObjectName("button101");
    putBack_->setEnabled(false);
    layout->addWidget(tree_);
    layout->addWidget(putBack_);
    if (assembly_) {
        QTreeWidgetItem* root = FillObjectTree(tree_, assembly_, 1);
        // Selecting the first child gives Pick a parameter to work on before the user has clicked
        // anything.
        if (root && root->childCount() > 0)
            tree_->setCurrentItem(root->child(0));
    }
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Changing an item's flags emits itemChanged, which the handler below would treat as a
        // finished label edit.
        const QSignalBlocker blocker(tree_);
        OnTreeItemExpand(tree_, item, 1);
        // The pass in the constructor reaches only items that exist by then; children added on
        // expansion get the editable flag here.
        if (!readOnly_)
            for (int i = 0; i < item->childCount(); ++i)
                item->child(i)->setFlags(item->child(i)->flags() | Qt::ItemIsEditable);
    });
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (dmsPassport* object = TreeItemObject(tree_->itemAt(at)))
            ShowObjectPopupMenu(object, "replaceParameter");
    });
    connect(putBack_, &QPushButton::clicked, this, [this] {
        dmsPassport* object = TreeItemObject(tree_->currentItem());
        if (object && dmsPassport::ClearBinding(object, true)) {
            tree_->currentItem()->setText(0, QString::fromStdString(toUtf8(object->GetName())));
            putBack_->setEnabled(false);
        }
    });
    // F2 edits a label unless the assembly is read-only: "parameter=object" replaces the parameter.
    tree_->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
    if (!readOnly_) {
        // The flags are set before itemChanged is connected, so this loop triggers no edits.
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
        connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
            dmsPassport* object = TreeItemObject(item);
            // applying_ stops re-entry: restoring the label further down emits itemChanged again.
            // The assembly's own label is not a parameter and is ignored.
            if (!object || object == assembly_ || applying_)
                return;
            applying_ = true;
            // Item text is UTF-8 on the Qt side while the model uses its own encoding, so text is
            // converted on the way in and names on the way out.
            const std::string text = fromUtf8(item->text(0).toStdString());
            const vdtree::LabelEditResult result = vdtree::EndTreeLabelEdit(object, assembly_, text, true);
            // A refused edit puts the object's name back in place of what was typed.
            if (!result.applied)
                item->setText(0, QString::fromStdString(toUtf8(object->GetName())));
            // Putting back makes sense only for an assembly parameter that now has a partner.
            putBack_->setEnabled(result.applied && object->IsAssemblyParameter() && object->Partner());
            applying_ = false;
        });
    }
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

AssemblyParameterDialog::~AssemblyParameterDialog()
{
    // Without this the shell would keep a pointer to a destroyed listener. The instance is asked
    // for again and checked, as it may be gone by now.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

bool AssemblyParameterDialog::Pick(dmsPassport* object)
{
    QTreeWidgetItem* item = tree_->currentItem();
    dmsPassport* parameter = TreeItemObject(item);
    // The assembly itself and the selected parameter are never picked for a parameter.
    if (readOnly_ || !object || !parameter || object == parameter || object == assembly_ || parameter == assembly_ ||
        !parameter->IsParameter())
        return false;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // A type that does not fit is reported and refused; without a dictionary this check is
    // skipped.
    if (dictionary && !dictionary->IsCompatible(parameter->TypeCode(), object->TypeCode(), object)) {
        logError(35, 7);
        flushMessages();
        return false;
    }
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        store->objectList.Renumber();
        // The object may not stand later in the model list than the parameter it replaces: for a
        // parameter of ordinal 3, an object of ordinal 5 is refused and one of ordinal 2 goes on.
        // The list is renumbered first so that the ordinals can be compared.
        if (parameter->ListOrdinal() < object->ListOrdinal()) {
            logError(35, 8);
            flushMessages();
            return false;
        }
    }
    // Builds the same text a user would type, such as "p=a.b", so a pick and a label edit follow
    // the same rules.
    const std::string text = parameter->GetName() + "=" + FullDottedName(object);
    const vdtree::LabelEditResult result = vdtree::EndTreeLabelEdit(parameter, assembly_, text, true);
    if (!result.applied)
        return false;
    // Guards setText, whose itemChanged would otherwise apply the replacement a second time.
    applying_ = true;
    item->setText(0, QString::fromStdString(toUtf8(text)));
    applying_ = false;
    putBack_->setEnabled(true);
    return true;
}

// For 6040 and 6033 lParam carries an object pointer: the first is tried as a pick, the second
// closes the dialog if it is this assembly. 6025 and 6029 close it regardless of lParam. With
// delete-on-close set, Qt defers the deletion, so the listener is not destroyed in the middle of
// the call.
void AssemblyParameterDialog::OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam)
{
    if (message == 6040)
        Pick(reinterpret_cast<dmsPassport*>(lParam));
    else if (message == 6025 || message == 6029)
        close();
    else if (message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == assembly_)
        close();
}

void AssemblyParameterDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter is caught here because QDialog would pass it to an auto-default button, and the only
    // button here puts the parameter back.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool OpenFormParameterDialogWindow(dmsPassport* assembly)
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    // Refuses a second dialog, and also refuses while the shell has an object under edit.
    if (OpenDialog() || (shell && shell->EditedObject()))
        return false;
    auto* dialog =
        new AssemblyParameterDialog(assembly, !CanEditAssemblyForm(assembly, false), vd::window::frameWidget());
    // The dialog is modeless and has no owner on the stack; closing deletes it, which also
    // unregisters the listener and clears OpenDialog().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenDialog() = dialog;
    dialog->show();
    return true;
}

bool OpenFormParameterDialog(dmsPassport* object)
{
    // The cast yields null for a null object, so the test below returns before TypeCode is called.
    const auto* model = dynamic_cast<const assembly*>(object);
    if (!model || object->TypeCode() != typecode::ASSEMBLY || model->FormalParameters().empty())
        return false;
    // The result says whether the object is a model with formal parameters, not whether a window
    // opened: it stays true without a form or when a dialog is already open.
    if (HasAssemblyForm(object, false))
        OpenFormParameterDialogWindow(object);
    return true;
}

}  // namespace objmenu
