/*
 * Shows the model's co-simulations in a modeless table and deletes in two steps: rows first leave
 * the table and their objects are marked, and the objects themselves are deleted when the dialog
 * is accepted. The dialog holds raw pointers that the model can delete meanwhile, so it listens to
 * broadcasts to drop them and looks a pointer up in the object store before deleting or editing
 * through it. Accept, reject and a closing project all end in done, which acts once, stops the
 * listening, schedules the dialog's deletion and lastly opens the editor of the chosen object.
 */
#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/tables/NameListModels.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

constexpr int kFlowSolver = 5573;
constexpr int kEngee = 5577;
constexpr std::size_t kListedUsers = 50;

}  // namespace

int cosimulationListFilter(int command)
{
    if (command == 3054)
        return kFlowSolver;
    if (command == 3063)
        return kEngee;
    return 1;
}

dlgListCosimulations::dlgListCosimulations(int filter, QWidget* parent) : QDialog(parent), filter_(filter)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgListCosimulations"));
    setWindowTitle(tr("Список косимуляций"));
    resize(400, 350);
    setMinimumSize(400, 350);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("cosimulations"));
    grid->addWidget(table_, 0, 0);
    auto* side = new QVBoxLayout;
    side->setObjectName(QStringLiteral("verticalLayout"));
    side->setSpacing(4);
    edit_ = new QPushButton(tr("Изменить"), this);
    edit_->setObjectName(QStringLiteral("button_cosimulation_edit"));
    remove_ = new QPushButton(QIcon(QStringLiteral(":/icons/vibration_remove.png")), tr("Удалить"), this);
    remove_->setObjectName(QStringLiteral("button_cosimulation_remove"));
    remove_->setIconSize(QSize(18, 18));
    side->addWidget(edit_);
    side->addWidget(remove_);
    side->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(side, 0, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(4);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    accept_ = new QPushButton(tr("Да"), this);
    accept_->setObjectName(QStringLiteral("button_accept"));
    reject_ = new QPushButton(tr("Отмена"), this);
    reject_->setObjectName(QStringLiteral("button_reject"));
    bottom->addWidget(accept_);
    bottom->addWidget(reject_);
    grid->addLayout(bottom, 1, 0, 1, 2);
    setTabOrder(table_, edit_);
    setTabOrder(edit_, remove_);
    setTabOrder(remove_, accept_);
    setTabOrder(accept_, reject_);

    objects_ = new ModelObjects(table_, tr("Имя косимуляции"));
    setupTableView(table_, objects_);
    selection_ = table_->selectionModel();
    // Double click and the edit button take the same path as the confirm button, so they too carry
    // out the marked deletions before the editor opens.
    connect(table_, &QTableView::doubleClicked, this, &dlgListCosimulations::accept);
    connect(edit_, &QPushButton::clicked, this, &dlgListCosimulations::accept);
    connect(remove_, &QPushButton::clicked, this, &dlgListCosimulations::removeCosimulations);
    connect(accept_, &QPushButton::clicked, this, &dlgListCosimulations::accept);
    connect(reject_, &QPushButton::clicked, this, &QDialog::reject);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::modificationChanged, accept_, &QPushButton::setDisabled);
    vdShell_0E* shell = vdShell_0E::Instance();
    // Without a shell the list counts as editable; with one, the run state must be 0. The value is
    // read once and not refreshed while the dialog is open.
    editable_ = !shell || shell->RunState() == 0;
    centreOnFrameScreen(this);
    if (shell)
        shell->AddBroadcastListener(this);
    fill();
}

dlgListCosimulations::~dlgListCosimulations()
{
    // After done the dialog is already unregistered; this covers destruction by another way, such
    // as the parent deleting its children.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

// Compares addresses without dereferencing the pointer, so it can be asked about an object that
// has since been deleted. A null pointer or no store gives false.
bool dlgListCosimulations::alive(dmsPassport* object) const
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store)
        return false;
    const auto& all = store->objectList.Objects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

void dlgListCosimulations::fill()
{
    edit_->setEnabled(editable_);
    remove_->setEnabled(editable_);
    std::vector<ObjectRow> rows;
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        store->CollectModelLists();
        for (dmsPassport* object : store->modelLists.cosimulations) {
            // Filter 1 lets every object through; 5577, for example, passes over an object whose
            // code is 5573.
            if (!object || (filter_ != 1 && object->MethodCode() != filter_))
                continue;
            const QIcon icon(object->MethodCode() == kFlowSolver
                                 ? QStringLiteral(":/icons/cosimulationFlowVision.png")
                                 : QStringLiteral(":/icons/dms_Objects/cosimulation.png"));
            rows.push_back({object, icon, ui::fullNameText(object)});
        }
    }
    objects_->setRows(rows);
}

// A batch is all or nothing: objects gather in a local set, and the first one with users ends the
// method before a mark is kept or a row removed.
void dlgListCosimulations::removeCosimulations()
{
    if (!selection_ || !selection_->hasSelection())
        return;
    QModelIndexList picked = selection_->selectedRows(0);
    // selectedRows gives just the rows selected in full, so a partial selection falls back to the
    // current cell.
    if (picked.isEmpty())
        picked.push_back(table_->currentIndex());
    // The selection need not come in row order; sorting makes the refusal name the uppermost
    // object in use.
    std::sort(picked.begin(), picked.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QSet<dmsPassport*> marked;
    for (const QModelIndex& index : picked) {
        if (!index.isValid() || index.row() >= objects_->rowCount())
            continue;
        dmsPassport* object = objects_->rows()[static_cast<std::size_t>(index.row())].object;
        if (!alive(object))
            continue;
        const auto& users = object->Users();
        if (users.empty()) {
            marked.insert(object);
            continue;
        }
        std::string names;
        // With 52 users, 50 names are joined by commas and the message ends with a count of 2.
        for (std::size_t i = 0; i < users.size() && i < kListedUsers; ++i) {
            if (i)
                names += ", ";
            names += FullDottedName(users[i]);
        }
        if (users.size() > kListedUsers)
            names += fromUtf8(" и ещё " + std::to_string(users.size() - kListedUsers) + " объектов");
        logMessage(fromUtf8("E: Невозможно удалить косимуляцию ") + FullDottedName(object) +
                   fromUtf8(", так как на неё ссылаются объекты: ") + names);
        showMessageBox(kBoxOk, this);
        return;
    }
    pendingDeletes_.unite(marked);
    QModelIndex current = table_->currentIndex();
    objects_->removeSelectedRows(current, picked);
    if (current.isValid()) {
        selection_->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        table_->setCurrentIndex(current);
    }
}

void dlgListCosimulations::accept()
{
    // A deletion is broadcast back to this dialog, which then drops the object from its marks.
    const QSet<dmsPassport*> marked = pendingDeletes_;
    pendingDeletes_.clear();
    // Deleting one tree may take another marked object with it, hence the test before each
    // deletion.
    for (dmsPassport* object : marked)
        if (alive(object))
            deletePassportTree(object);
    // Read after the deletions, so the index refers to the table as the broadcasts left it.
    const QModelIndex current = table_->currentIndex();
    if (current.isValid() && current.row() < objects_->rowCount())
        chosen_ = objects_->rows()[static_cast<std::size_t>(current.row())].object;
    QDialog::accept();
}

// The result code is not needed: only accept sets chosen_, so a rejected dialog opens no editor.
void dlgListCosimulations::done(int)
{
    if (ending_)
        return;
    ending_ = true;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    hide();
    // Unparented so that the frame no longer owns it; deleteLater waits for the event loop, which
    // keeps chosen_ usable below.
    setParent(nullptr);
    deleteLater();
    if (chosen_ && alive(chosen_))
        chosen_->Edit();
}

void dlgListCosimulations::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    if (message == 6025) {
        // Cleared before reject, because done would otherwise try to open the editor of an object
        // from the closing project.
        chosen_ = nullptr;
        pendingDeletes_.clear();
        reject();
        return;
    }
    if (message != 6033 || ending_)
        return;
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    pendingDeletes_.remove(object);
    if (chosen_ == object)
        chosen_ = nullptr;
    const auto& rows = objects_->rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].object == object) {
            QModelIndex current = table_->currentIndex();
            QModelIndexList gone{objects_->index(static_cast<int>(r), 0)};
            // rows refers to the model's own list, which this call changes, so the loop must stop
            // here.
            objects_->removeSelectedRows(current, gone);
            break;
        }
}

void dlgListCosimulations::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        removeCosimulations();
    // The base handler is not called, so Escape does not close the dialog through it.
    event->ignore();
}

dlgListCosimulations* openCosimulationList(int filter)
{
    if (!dmsObjectStore::Current() || !dmsObjectStore::Current()->Root())
        return nullptr;
    // The dialog deletes itself after done, so the returned pointer must not be kept beyond that.
    auto* dialog = new dlgListCosimulations(filter, frameWidget());
    dialog->show();
    return dialog;
}

}  // namespace vd::window
