#include "PrePostUI/dlgs/cosim/FlowVisionDialog.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/lists/dmsEnumList.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kCosimulationType = 1054;
constexpr int kStringType = 1022;
constexpr int kNodeType = 1009;
constexpr int kScalarType = 1021;
constexpr int kForceType = 1014;
constexpr unsigned kMsgPickType = 6039;
constexpr unsigned kMsgPickFilter = 6067;

QString tr(const char* text) { return QCoreApplication::translate("dlgCosimulationFlowVision", text); }

QToolButton* tableButton(QWidget* parent, const char* name, const char* tip, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tr(tip));
    b->setFixedSize(28, 28);
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    b->setIconSize(QSize(24, 24));
    return b;
}

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setMinimumHeight(26);
    return f;
}

bool isSeconds(dmsPassport* object)
{
    auto* v = object ? dynamic_cast<dmsBaseVariable*>(object->GetTarget()) : nullptr;
    Unit seconds;
    seconds.exponents[kTime] = 1;
    return v && v->MatchUnit(seconds);
}

void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(message, wParam, lParam);
}

dmsPassport* param(dmsPassport* object, int slot)
{
    return object && object->SlotCount() > slot ? object->GetParam(slot) : nullptr;
}

}  // namespace

bool dlgCosimulationFlowVision::isTimeScalar(dmsPassport* candidate)
{
    return candidate && candidate->TypeCode() == kScalarType && isPickable(candidate->ListOrdinal()) &&
           isSeconds(candidate);
}

bool dlgCosimulationFlowVision::isExchangeForceElement(dmsPassport* candidate)
{
    return candidate && candidate->TypeCode() == kForceType && isPickable(candidate->ListOrdinal()) &&
           (candidate->MethodCode() == 1727 || candidate->MethodCode() == 1728);
}

dlgCosimulationFlowVision::dlgCosimulationFlowVision(dmsPassport* object, QWidget* parent)
    : Dialog(parent), object_(object), watch_([this]() -> dmsPassport* { return ended_ ? nullptr : object_; },
                                              [this] {
                                                  object_ = nullptr;
                                                  done(QDialog::Rejected);
                                              })
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgCosimulationFlowVision"));
    setWindowTitle(tr("Настройки косимуляции"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    resize(450, 550);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    auto* title = new QLabel(QStringLiteral("FlowVision"), this);
    title->setObjectName(QStringLiteral("label_5"));
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    const auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(tr(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    name_ = field(this, "cosimulation");
    file_ = field(this, "file");
    node_ = field(this, "node");
    step_ = field(this, "step");
    browse_ = tableButton(this, "button_browse_file", "Выбор файла косимуляции", ":/icons/browse.png");
    grid->addWidget(label("label", "Имя косимуляции:"), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 2);
    grid->addWidget(label("label_2", "Путь к исполняемому файлу:"), 1, 0);
    grid->addWidget(file_, 1, 1);
    grid->addWidget(browse_, 1, 2);
    grid->addWidget(label("label_3", "Узел стыковки:"), 2, 0);
    grid->addWidget(node_, 2, 1);
    grid->addWidget(label("label_4", "Шаг обмена:"), 3, 0);
    grid->addWidget(step_, 3, 1);
    auto* group = new QGroupBox(tr("Список силовых элементов"), this);
    group->setObjectName(QStringLiteral("groupBox_2"));
    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(3);
    table_ = new QTableView(group);
    table_->setObjectName(QStringLiteral("table_forces"));
    auto* add = tableButton(group, "button_force_add", "Добавить силовой элемент", ":/icons/add.png");
    auto* up = tableButton(group, "button_force_up", "Переместить силовой элемент выше", ":/icons/move_up.png");
    auto* down = tableButton(group, "button_force_down", "Переместить силовой элемент ниже", ":/icons/move_down.png");
    auto* remove = tableButton(group, "button_force_remove", "Удалить силовой элемент", ":/icons/remove.png");
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(3);
    tableRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QToolButton* b : {add, up, down, remove})
        tableRow->addWidget(b);
    inner->addWidget(table_);
    inner->addLayout(tableRow);
    accept_ = new QPushButton(tr("Да"), this);
    accept_->setObjectName(QStringLiteral("button_accept"));
    reject_ = new QPushButton(tr("Отмена"), this);
    reject_->setObjectName(QStringLiteral("button_reject"));
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(accept_);
    buttons->addWidget(reject_);
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addLayout(buttons);
    QWidget* order[] = {name_, file_, browse_, node_, step_, table_, add, up, down, remove, accept_, reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    applyDialogFrameMargins(this, 9);

    forcesModel_ = new ModelForce(table_);
    setupTableView(table_, forcesModel_);
    forcesSelection_ = table_->selectionModel();
    const auto listen = [this](QLineEdit* f, void (dlgCosimulationFlowVision::*slot)()) {
        auto* l = new FocusListener(this);
        f->installEventFilter(l);
        connect(l, &FocusListener::focusIn, this, slot);
    };
    listen(node_, &dlgCosimulationFlowVision::selectNode);
    listen(step_, &dlgCosimulationFlowVision::selectStep);
    listen(file_, &dlgCosimulationFlowVision::selectFile);
    connect(add, &QToolButton::clicked, this, &dlgCosimulationFlowVision::appendForce);
    connect(up, &QToolButton::clicked, this, &dlgCosimulationFlowVision::moveForcesUp);
    connect(down, &QToolButton::clicked, this, &dlgCosimulationFlowVision::moveForcesDown);
    connect(remove, &QToolButton::clicked, this, &dlgCosimulationFlowVision::removeForces);
    connect(forcesSelection_, &QItemSelectionModel::currentChanged, this, &dlgCosimulationFlowVision::selectForce);
    connect(browse_, &QToolButton::clicked, this, &dlgCosimulationFlowVision::chooseFile);
    if (EventHandler* handler = eventHandler()) {
        connect(handler, &EventHandler::pickedObject, this, &dlgCosimulationFlowVision::pickObject);
        connect(handler, &EventHandler::modificationChanged, accept_, &QPushButton::setDisabled);
    }
    connect(accept_, &QPushButton::clicked, this, &dlgCosimulationFlowVision::accept);
    connect(reject_, &QPushButton::clicked, this, &dlgCosimulationFlowVision::reject);
    centreOnFrameScreen(this);
    load();
    setEditingObject(object_, true);
}

dlgCosimulationFlowVision::~dlgCosimulationFlowVision() { releasePickLimit(&limit_); }

void dlgCosimulationFlowVision::load()
{
    if (!object_)
        return;
    limit_.set(object_->IsListed() ? object_->ListOrdinal() : -1);
    activatePickLimit(&limit_);
    snapshot_ = takeEditingSnapshot(object_, kCosimulationType);
    QString name = ui::fullNameText(object_);
    if (name.isEmpty())
        name = ui::makeUniqueObjectNameText(kCosimulationType);
    snapshotName_ = name;
    name_->setText(name);
    file_->setText(ui::stringObjectText(param(object_, 0)));
    node_->setText(ui::fullNameText(param(object_, 1)));
    step_->setText(ui::objectCellText(param(object_, 3)).text);
    std::vector<ReferenceRow> rows;
    dmsPassport* list = param(object_, 2);
    dmsPassport* target = list ? list->GetTarget() : nullptr;
    if (auto* objects = dynamic_cast<dmsObjList*>(target ? target : list))
        for (int i = 1; i <= objects->ElementCount(); ++i)
            rows.push_back({ui::fullNameText(objects->TargetElement(i)), 0});
    forcesModel_->setRows(std::move(rows));
}

bool dlgCosimulationFlowVision::applyChanges()
{
    if (!object_)
        return false;
    dmsObjectStore* store = dmsObjectStore::Current();
    // A new object joins the list and the root first; a refused name leaves its message and the old name.
    const QString typed = name_->text().trimmed();
    if (typed != ui::fullNameText(object_) || !object_->IsListed())
        applyObjectName(object_, ui::modelText(typed), true);
    bool ok = ui::attachNewStringObject(0, file_->text(), object_);
    ok = ok && ui::attachObjectByName(1, node_->text().trimmed(), kNodeType, object_);
    ok = ok && ui::attachValueFromText(3, step_->text().trimmed(), kScalarType, object_, 0);
    if (ok) {
        const NewEnumList made = attachNewEnumList(2, kForceType, object_);
        for (const ReferenceRow& row : forcesModel_->rows()) {
            const std::string text = ui::modelText(row.text.trimmed());
            dmsPassport* element = store ? store->FindByName(text) : nullptr;
            if (!element) {
                logError(4, 78);
                addMessageArg(text);
                ok = false;
                break;
            }
            if (element->GetTarget()->TypeCode() != kForceType) {
                logError(4, 12);
                ok = false;
                break;
            }
            appendListElement(made.items, element);
        }
        ok = ok && made.list && made.list->Update();
    }
    if (!applyCommandEdits(object_, snapshot_, ok))
        return false;
    commitDialogChanges(object_);
    return true;
}

void dlgCosimulationFlowVision::accept()
{
    if (applyChanges()) {
        snapshot_.wasListed = true;
        QDialog::accept();
        return;
    }
    showMessageBox(kBoxOk, this);
}

void dlgCosimulationFlowVision::reject()
{
    // The dialog ends here: deleting an object it made must not end it a second time.
    watch_.stop();
    if (object_ && !snapshot_.wasListed) {
        deletePassportTree(object_);
        object_ = nullptr;
    }
    QDialog::reject();
}

void dlgCosimulationFlowVision::done(int)
{
    if (ended_)
        return;
    ended_ = true;
    setEditingObject(object_, false);
    releasePickLimit(&limit_);
    hide();
    setParent(nullptr);
    deleteLater();
}

void dlgCosimulationFlowVision::chooseFile()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    const bool saved = store && store->Root() && !store->Root()->sourcePath.empty();
    FileChooser chooser(saved, this);
    if (chooser.relativeBox())
        chooser.relativeBox()->setChecked(saved);
    setFileTypeFilter(chooser, {16});
    vdwin::runModal(chooser);
    const QString path = chooser.chosenPath();
    if (path.isEmpty())
        return;
    file_->setText(path);
    file_->setFocus(Qt::OtherFocusReason);
    file_->selectAll();
}

void dlgCosimulationFlowVision::appendForce() { appendTableRow(table_); }
void dlgCosimulationFlowVision::moveForcesUp() { moveTableRowsUp(table_); }
void dlgCosimulationFlowVision::moveForcesDown() { moveTableRowsDown(table_); }
void dlgCosimulationFlowVision::removeForces() { removeTableRows(table_); }

void dlgCosimulationFlowVision::selectForce()
{
    const QModelIndex current = forcesSelection_->currentIndex();
    if (current.isValid() && current.row() < forcesModel_->rowCount())
        broadcast(kMsgPickFilter, kForceType, reinterpret_cast<std::intptr_t>(&isExchangeForceElement));
}

void dlgCosimulationFlowVision::selectNode()
{
    forcesSelection_->clear();
    broadcast(kMsgPickType, kNodeType, object_ ? object_->ListOrdinal() : -1);
}

void dlgCosimulationFlowVision::selectStep()
{
    forcesSelection_->clear();
    broadcast(kMsgPickFilter, kScalarType, reinterpret_cast<std::intptr_t>(&isTimeScalar));
}

void dlgCosimulationFlowVision::selectFile()
{
    forcesSelection_->clear();
    broadcast(kMsgPickType, kStringType, object_ ? object_->ListOrdinal() : -1);
}

void dlgCosimulationFlowVision::pickObject(dmsPassport* pObject)
{
    if (!pObject || !isPickable(pObject->ListOrdinal()))
        return;
    QWidget* focus = focusWidget();
    const int type = pObject->TypeCode();
    const auto put = [](QLineEdit* f, const QString& text) {
        f->setText(text);
        f->selectAll();
    };
    if (focus == node_) {
        if (type == kNodeType)
            put(node_, ui::fullNameText(pObject));
    } else if (focus == step_) {
        if (isTimeScalar(pObject))
            put(step_, ui::fullNameText(pObject));
    } else if (focus == file_) {
        if (type == kStringType)
            put(file_, ui::stringObjectText(pObject));
    } else {
        const QModelIndex current = forcesSelection_->currentIndex();
        if (current.isValid() && current.row() < forcesModel_->rowCount() && isExchangeForceElement(pObject)) {
            table_->setFocus(Qt::OtherFocusReason);
            forcesModel_->setCellText(current, ui::fullNameText(pObject));
            forcesSelection_->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
}

void dlgCosimulationFlowVision::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        removeTableRows(table_);
    event->accept();
}

void dlgCosimulationFlowVision::openHelp() { openHelpByKey(QStringLiteral("!#@COSIMULATION___FLOW_VISION@#!")); }

dlgCosimulationFlowVision* openFlowVisionDialog(dmsPassport* object)
{
    auto* dialog = new dlgCosimulationFlowVision(object, frameWidget());
    dialog->show();
    return dialog;
}

}  // namespace vd::window
