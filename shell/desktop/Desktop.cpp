// The desktop window: building it, docking, the stack and the cells, selecting a parameter, and its keys.
#include "shell/desktop/Desktop.h"
#include "shell/desktop/DesktopSupport.h"

#include <QtWidgets>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/lists/dmsEnumList.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ProjectFilePath.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "shell/MessageArgs.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/WindowedStart.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/PointDialog.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectNames.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"

namespace vddesk {

// ---------------------------------------------------------------- the window

Desktop* Desktop::Instance() { return g_desktop; }

Desktop* Desktop::Open()
{
    if (g_desktop)
        return g_desktop;
    if (!dmsObjectStore::Current() || !Root())
        return nullptr;
    auto* desktop = new Desktop();
    g_desktop = desktop;
    DisableEditCommands(true);
    desktop->Build();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(desktop, "dmsDesktop");
    desktop->show();
    // Where it was left over this frame, else docked at the bottom left.
    const SavedPlace& place = savedPlace();
    if (place.frame && place.frame == vd::window::frameWidget() && place.at != QPoint(-1, -1))
        desktop->move(place.at);
    else
        desktop->Dock();
    // Its layout may have made it wider than built: placed where its right part would pass the screen's edge
    // while the whole window would fit on the screen, it goes to the screen's left edge.
    if (const QScreen* at = desktop->screen(); at && desktop->frameGeometry().width() <= at->geometry().width())
        desktop->KeepOnScreen();
    // It may be widened (up to the screen), never made narrower than at first nor resized vertically.
    const int width = desktop->width();
    desktop->setMinimumWidth(width);
    desktop->setFixedHeight(desktop->height());
    const QScreen* screen = desktop->screen();
    desktop->setMaximumWidth(std::max(screen ? screen->geometry().width() : width, width));
    return desktop;
}

void Desktop::Close()
{
    Desktop* desktop = g_desktop;
    if (!desktop)
        return;
    g_desktop = nullptr;
    desktop->SavePosition();
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->RemoveBroadcastListener(desktop);
        // The model text editor may be opened again.
        shell->EnableCommandIfAvailable(1304);
        shell->Broadcast(6050, 0, 0);
    }
    ResetProgressWindow();
    DisableEditCommands(false);
    desktop->hide();
    desktop->deleteLater();
}

Desktop::Desktop() : QDialog(vd::window::frameWidget(), Qt::Tool)
{
    setObjectName(QStringLiteral("UNIBENCH"));
    setWindowTitle(QString::fromUtf8("Редактор объектов"));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

Desktop::~Desktop()
{
    if (g_desktop == this)
        g_desktop = nullptr;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

void Desktop::SavePosition()
{
    if (!isVisible())
        return;
    savedPlace().frame = vd::window::frameWidget();
    savedPlace().at = pos();
}

namespace {

// A control built in code is named "c" and its id.
QWidget* Named(QWidget* w, int id)
{
    w->setObjectName(QStringLiteral("c%1").arg(id));
    return w;
}

}  // namespace

QPushButton* Desktop::button(int id) const { return findChild<QPushButton*>(QStringLiteral("c%1").arg(id)); }

void Desktop::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    BuildEditRows(layout);
    BuildButtonRow(layout);
    WatchControls();
    ConnectButtons();
    ConnectCells();
    resize(760, sizeHint().height());
}

// The stack of objects, the object's name with its comment and parameter box, the cells and the value field with
// its unit.
void Desktop::BuildEditRows(QVBoxLayout* layout)
{
    stackList_ = new QListWidget(this);
    Named(stackList_, 302);
    stackList_->setFlow(QListView::LeftToRight);
    stackList_->setFixedHeight(44);
    stackList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(stackList_);

    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(this);
    Named(name_, 305);
    nameRow->addWidget(name_, 1);
    auto* text = new QPushButton(QStringLiteral("T"), this);
    Named(text, 306);
    text->setToolTip(QString::fromUtf8("Комментарий к объекту"));
    nameRow->addWidget(text);
    assemblyParameter_ = new QCheckBox(QString::fromUtf8("Параметр агрегата"), this);
    Named(assemblyParameter_, 317);
    nameRow->addWidget(assemblyParameter_);
    layout->addLayout(nameRow);

    cells_ = new QListWidget(this);
    Named(cells_, 312);
    cells_->setFlow(QListView::LeftToRight);
    cells_->setWrapping(false);
    cells_->setGridSize(QSize(130, 48));
    cells_->setViewMode(QListView::ListMode);
    cells_->setFixedHeight(70);
    cells_->setUniformItemSizes(true);
    layout->addWidget(cells_);

    auto* valueRow = new QHBoxLayout;
    unit_ = new QLabel(this);
    Named(unit_, 307);
    valueRow->addWidget(unit_);
    unitButton_ = new QToolButton(this);
    Named(unitButton_, 308);
    unitButton_->setText(QStringLiteral("[ ]"));
    unitButton_->setToolTip(QString::fromUtf8("Единицы измерения"));
    valueRow->addWidget(unitButton_);
    value_ = new QLineEdit(this);
    Named(value_, 313);
    objmenu::InstallUnitMenu(value_);  // F3, and '[', Space, '/' while a unit is typed in brackets
    valueRow->addWidget(value_, 1);
    // Values of a parameter with units may be shown and typed in another unit of its quantity.
    unitSwitch_ = new QCheckBox(QString::fromUtf8("Единицы"), this);
    unitSwitch_->setObjectName(QStringLiteral("unitSwitch"));
    unitSwitch_->setToolTip(QString::fromUtf8("Показывать значение в выбранных единицах"));
    valueRow->addWidget(unitSwitch_);
    unitList_ = new QComboBox(this);
    unitList_->setObjectName(QStringLiteral("unitList"));
    unitList_->setMinimumContentsLength(10);
    valueRow->addWidget(unitList_);
    unitSelector_ = std::make_unique<objmenu::UnitSelector>(unitSwitch_, unitList_);
    unitSelector_->OnChange([this] { ShowChosenUnit(); });
    unitSwitch_->setEnabled(false);
    layout->addLayout(valueRow);
}

// The buttons of the parameter's object, of the list elements and their place, and finishing or cancelling.
void Desktop::BuildButtonRow(QVBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    auto make = [&](int id, const char* label, const char* tip) {
        auto* b = new QPushButton(QString::fromUtf8(label), this);
        Named(b, id);
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    make(414, "Изменить", "Редактировать объект параметра");
    make(419, "Новый", "Создать объект для параметра");
    make(421, "По умолчанию", "Объект по умолчанию");
    make(204, "Удалить", "Удалить элемент списка");
    make(215, "<", "Сдвинуть элемент влево");
    make(217, ">", "Сдвинуть элемент вправо");
    before_ = new QRadioButton(QString::fromUtf8("перед"), this);
    instead_ = new QRadioButton(QString::fromUtf8("вместо"), this);
    after_ = new QRadioButton(QString::fromUtf8("после"), this);
    Named(before_, 218);
    Named(instead_, 219);
    Named(after_, 220);
    after_->setChecked(true);
    for (auto* r : {before_, instead_, after_})
        buttons->addWidget(r);
    buttons->addStretch(1);
    make(416, "Готово", "Закончить редактирование объекта");
    make(417, "Отмена", "Отменить редактирование объекта");
    layout->addLayout(buttons);
}

// What is greyed at first, and the controls whose keys and right clicks the desktop handles.
void Desktop::WatchControls()
{
    for (int id : {414, 416, 417, 421})
        button(id)->setEnabled(false);
    assemblyParameter_->setEnabled(false);
    value_->setReadOnly(!CanCreateObjects());
    value_->installEventFilter(this);
    name_->installEventFilter(this);
    cells_->installEventFilter(this);
    // A right click on a cell or on an entry of the stack opens the object's menu.
    cells_->viewport()->installEventFilter(this);
    stackList_->viewport()->installEventFilter(this);
}

// The comment, finishing, cancelling, object, default-object and list element buttons, and the parameter box.
void Desktop::ConnectButtons()
{
    connect(button(306), &QPushButton::clicked, this, [this] {
        EditEntry* t = Top();
        if (!t || name_->text().isEmpty())
            return;
        if (textDialog()) {
            textDialog()(t->object);
            return;
        }
        logUtf8Message("I: Диалог «dmsEditText» пока недоступен");
        flushMessages();
    });

    connect(button(416), &QPushButton::clicked, this, [this] { FinishCommand(); });
    connect(button(417), &QPushButton::clicked, this, [this] { CancelCommand(); });
    connect(button(414), &QPushButton::clicked, this, [this] { EditParameterObject(); });
    connect(button(419), &QPushButton::clicked, this, [this] { CreateForParameter(); });
    connect(button(421), &QPushButton::clicked, this, [this] {
        EditEntry* t = Top();
        if (!t || !HasDefaultObjectMenu())
            return;
        if (defaultObjectMenu()) {
            defaultObjectMenu()(t->object, t->current);
            return;
        }
        logUtf8Message("I: Меню объектов по умолчанию пока недоступно");
        flushMessages();
    });
    for (int id : {204, 215, 217})
        connect(button(id), &QPushButton::clicked, this, [this, id] { ListEdit(id); });
    // Whether the object is to be a formal parameter of its model; finishing makes it one or releases it.
    // A parameter of a model placed in the root is bound from here: the box switches binding mode.
    connect(assemblyParameter_, &QCheckBox::clicked, this, [this](bool checked) {
        EditEntry* t = Top();
        if (!t)
            return;
        if (IsItemEditable(*t))
            t->SetAssemblyParameter(checked);
        else if (IsRootAssemblyParameter(*t))
            t->SetAssemblyParameter(!t->bindingMode);
        else
            return;
        ShowTop();
        if (!t->bindingMode && t->isNew) {
            const auto mark = messageCount();
            ApplyParameterText(t->current);
            truncateMessages(mark);
        }
        SelectParameter(t->current);
    });
}

// Moving between cells, a double click on one, and the unit menu of the selected one.
void Desktop::ConnectCells()
{
    connect(cells_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (guard_ || row < 0 || !Top() || row == Top()->current)
            return;
        if (!ApplyParameterText(Top()->current)) {
            flushMessages();
            guard_ = true;
            cells_->setCurrentRow(Top()->current);
            guard_ = false;
            return;
        }
        Send(6050, 0, 0);
        SelectParameter(row);
    });
    connect(cells_, &QListWidget::itemDoubleClicked, this, [this] {
        EditEntry* t = Top();
        dmsPassport* v = t && t->current < t->SlotCount() ? t->params[t->current] : nullptr;
        if (v && (!v->IsInternal() || !v->IsUnnamed()))
            EditParameterObject();
        else if (button(419)->isEnabled())
            CreateForParameter();
    });
    connect(unitButton_, &QToolButton::clicked, this, [this] {
        // The unit menu: the symbol chosen is written at the caret of the value field.
        objmenu::LineEditField field(value_);
        objmenu::ShowUnitMenu(value_, field, QCursor::pos());
    });
}

void Desktop::Dock()
{
    // At the bottom-left corner of the frame's MDI area.
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* mdi = frame ? frame->mdiClient() : nullptr;
    if (!mdi)
        return;
    const QPoint bottomLeft = mdi->mapToGlobal(QPoint(0, mdi->height()));
    move(bottomLeft.x(), bottomLeft.y() - frameGeometry().height());
}

int Desktop::CurrentParameter() const { return Top() ? Top()->current : -1; }

void Desktop::FillCells()
{
    guard_ = true;
    cells_->clear();
    if (EditEntry* t = Top(); t && !t->bindingMode) {
        for (int i = 0; i < t->SlotCount(); ++i) {
            const std::string caption = ParameterCaption(t->object, i);
            auto* item = new QListWidgetItem(objmenu::FieldString(caption) + "\n" +
                                             objmenu::FieldString(ValueText(*t, i, t->params[i])));
            item->setToolTip(objmenu::FieldString(caption));
            cells_->addItem(item);
        }
    }
    guard_ = false;
    FitLists();
}

void Desktop::FitLists()
{
    if (g_desktop != this)
        return;
    stackList_->setHorizontalScrollBarPolicy(stack_.size() >= 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int cell = cells_->gridSize().width();
    const int usable = cells_->viewport()->width();
    const int n = cells_->count();
    if (cell <= 0 || n == usable / cell)
        return;
    // The window is resized to the cells; its size limits keep it between its first width and the screen.
    resize(width() - usable + n * cell, height());
    KeepOnScreen();
}

void Desktop::KeepOnScreen()
{
    // A window widened past the screen's right edge goes to its left edge.
    const QRect area = screen() ? screen()->geometry() : QRect();
    if (area.isValid() && frameGeometry().right() > area.right())
        move(area.left(), y());
}

bool Desktop::SystemCommand(int id)
{
    QWidget* frame = vd::window::frameWidget();
    if (id == 777) {
        objmenu::WindowSizeRequest request{0, 0, width(), height()};
        objmenu::CustomWindowSizeDialog dialog(request, this);
        if (vdwin::runModal(dialog) == QDialog::Accepted) {
            resize(request.width, request.height);
            KeepOnScreen();
        }
        return true;
    }
    if (id == 888) {
        const QRect screenRect = screen() ? screen()->geometry() : QRect();
        const QPoint at = frame ? frame->mapFromGlobal(pos()) : pos();
        objmenu::WindowSizeRequest request{screenRect.left(), -screenRect.top(), at.x(), at.y()};
        objmenu::CustomWindowSizeDialog dialog(request, this);
        if (vdwin::runModal(dialog) == QDialog::Accepted) {
            const QPoint to(request.width, request.height);
            move(frame ? frame->mapToGlobal(to) : to);
        }
        return true;
    }
    return false;
}

void Desktop::RefreshCell(int index)
{
    EditEntry* t = Top();
    if (!t || index < 0 || index >= cells_->count())
        return;
    const QString caption = cells_->item(index)->toolTip();
    cells_->item(index)->setText(caption + "\n" + objmenu::FieldString(ValueText(*t, index, t->params[index])));
}

void Desktop::ShowTop()
{
    EditEntry* t = Top();
    stackList_->clear();
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        const auto& e = stack_[i];
        if (!e->separator.empty()) {
            auto* separator =
                new QListWidgetItem(QStringLiteral("› ") + objmenu::FieldString(e->separator), stackList_);
            separator->setData(Qt::UserRole, -1);
        }
        auto* item = new QListWidgetItem(objmenu::FieldString(e->Caption()), stackList_);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    if (stackList_->count())
        stackList_->setCurrentRow(stackList_->count() - 1);
    name_->setText(t ? objmenu::FieldString(t->Caption() + t->argumentText) : QString());
    const bool editable = t && IsItemEditable(*t);
    name_->setReadOnly(!editable || !t->object->IsModifiable() || t->object->TypeCode() == typecode::LIST ||
                       t->object->IsInternal());
    button(306)->setEnabled(t && (!t->object->IsUnnamed() || !name_->isReadOnly()));
    for (int id : {416, 417})
        button(id)->setEnabled(t != nullptr);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->EnableClose(t == nullptr);
    const bool list = t && t->object->TypeCode() == typecode::LIST;
    for (int id : {204, 215, 217})
        button(id)->setVisible(list);
    for (auto* r : {before_, instead_, after_})
        r->setVisible(list);
    // For a parameter of a model placed in the root (not edited from here) the box shows binding mode.
    const bool bindable = t && !editable && IsRootAssemblyParameter(*t);
    assemblyParameter_->setChecked(t && (bindable ? t->bindingMode : t->assemblyParameter));
    assemblyParameter_->setEnabled(t && (editable || bindable) && Dict() &&
                                   Dict()->IsParameterType(t->object->TypeCode()));
    newObject_ = t ? t->isNew : true;
    FillCells();
    setWindowTitle(QString::fromUtf8("Редактор объектов") +
                   (t ? QStringLiteral(" — ") + objmenu::FieldString(t->Caption()) : QString()));
}

void Desktop::PushEditItem(std::unique_ptr<EditEntry> entry, bool fromUser)
{
    EditEntry* previous = Top();
    if (previous && fromUser && !previous->isNew && !name_->isReadOnly())
        previous->nameText = objmenu::CodePageText(name_->text());
    dmsPassport* o = entry->object;
    if (previous && previous->current < previous->SlotCount()) {
        entry->separator = assemblyParameter_->isChecked() ? objmenu::CodePageText(assemblyParameter_->text())
                                                           : ParameterCaption(previous->object, previous->current);
    }
    if (previous && o->IsUnnamed()) {
        entry->mayStayUnnamed = true;
        entry->nameText.clear();
    }
    // The object's own parameter objects are kept: cancelling puts exactly these back.
    if (!entry->isNew && o->IsListed() && fromUser && entry->definition.empty()) {
        entry->saved.assign(entry->params.begin(), entry->params.end());
        entry->hasSaved = true;
    }
    stack_.push_back(std::move(entry));
    ShowTop();
    if (vdShell_0E* shell = vdShell_0E::Instance(); shell && ProgressWindow::instance()) {
        const std::string keyword = Dict() ? Dict()->GetTypeKeyword(o->TypeCode()) : std::string();
        std::string hint;
        shell->LoadMessage(!CanCreateObjects() ? 3 : newObject_ ? 4 : 5, hint, keyword);
        ProgressWindow::instance()->ShowStatusText(hint, false);
    }
}

bool Desktop::SelectParameter(int index)
{
    EditEntry* t = Top();
    if (!t)
        return false;
    Renumber();
    if (t->bindingMode) {
        // The value field names the binding; the parameter is overridden by an object of its own type.
        value_->setReadOnly(false);
        value_->setText(t->bindingTarget
                            ? objmenu::FieldString(t->bindingTarget->IsUnnamed() ? t->bindingTarget->GetRefText()
                                                                                 : FullDottedName(t->bindingTarget))
                            : QString());
        unit_->hide();
        unitButton_->hide();
        unitSelector_->SetEnabled(false);
        unitSwitch_->setEnabled(false);
        button(414)->setEnabled(false);
        button(419)->setEnabled(false);
        EnableNewObjectCommand(false);
        button(421)->setEnabled(CanCreateObjects() && HasDefaultObjectMenu());
        Send(6039, t->object->TypeCode(), OrderLimit());
        Send(6050, 0, 0);
        value_->setFocus();
        value_->selectAll();
        return true;
    }
    if (index < 0 || index >= t->SlotCount()) {
        value_->clear();
        button(414)->setEnabled(false);
        Send(6050, 0, 0);
        Send(6039, t->object->TypeCode() == typecode::LIST ? SlotType(t->object, 0) : 1, OrderLimit());
        return false;
    }
    t->current = index;
    guard_ = true;
    cells_->setCurrentRow(index);
    guard_ = false;
    const int kind = SlotType(t->object, index);
    dmsPassport* v = t->params[index];
    const bool editable = IsItemEditable(*t);
    // A value that may not be changed here is shown, not edited.
    value_->setReadOnly(!editable || t->object->IsInternal() ||
                        (v && v->IsVerified() && index < DeclaredCount(t->object)));
    if (kind == typecode::FLAG) {
        // Flags are set through their own commands; the units are left as they are.
        value_->setText(objmenu::FieldString(ValueText(*t, index, v)));
        Send(6039, typecode::FLAG, OrderLimit());
        button(419)->setEnabled(editable);
        button(414)->setEnabled(!t->object->IsUnnamed());
        value_->setFocus();
        return true;
    }
    // The lists met in list parameters: an object made meanwhile (by a dialog) is placed before them.
    std::erase_if(touched_, [t](dmsPassport* x) {
        return !IsLive(x) || std::find(t->params.begin(), t->params.end(), x) != t->params.end();
    });
    if (dmsList* list = HeldList(*t, index))
        touched_.push_back(list);
    // A new object is made for the parameter when its type may be made: not for a parameter that names an
    // object defined elsewhere; for one that takes a list, an element of a type made with a class of its own.
    bool mayCreate = editable && kind != typecode::ANY && kind != 1801 && CanCreateObjects();
    const dmsPassport* o = t->object;
    if (o->TypeCode() != typecode::LIST && index < DeclaredCount(o) && Dict() &&
        Dict()->GetParamKind(o->TypeCode(), o->MethodCode(), index) == 4)
        mayCreate = false;
    else if (IsListSlot(o, index))
        mayCreate = mayCreate && !(Dict() && Dict()->GetTypeDefaultMethod(kind) == 1 && kind >= 1000 && kind <= 1054);
    else
        mayCreate = mayCreate && IsCreatableType(kind);
    button(419)->setEnabled(mayCreate);
    EnableNewObjectCommand(mayCreate);
    button(421)->setEnabled(CanCreateObjects() && HasDefaultObjectMenu());
    displayUnit_.clear();
    ShowUnits(index);
    // The windows offer objects defined before the limit; what goes into a list, before the list too.
    int limit = OrderLimit();
    if (const int held = Ordinal(HeldList(*t, index)); held >= 0)
        limit = std::min(limit, held);
    Send(6039, kind, limit);
    value_->setText(objmenu::FieldString(ValueText(*t, index, v)));
    ShowChosenUnit();
    const bool opens = v && !v->IsVerified() && v->TypeCode() != typecode::VALUE &&
                       v->TypeCode() != typecode::EXPRESSION && (!v->IsUnnamed() || !v->IsInternal());
    button(414)->setEnabled(opens &&
                            !(v->IsUnnamed() && Dict() && Dict()->IsCompatible(typecode::SCALAR, v->TypeCode(), v)));
    if (v && !v->IsVerified() && !(v->IsInternal() && v->IsUnnamed()))
        Send(6047, AsParam(this), AsParam(v));
    else
        Send(6050, 0, 0);
    value_->setFocus();
    value_->selectAll();
    return true;
}

void Desktop::ShowUnits(int index)
{
    EditEntry* t = Top();
    const dmsDictionary* d = Dict();
    if (!t || !d)
        return;
    const int kind = SlotType(t->object, index);
    if (d->ParamHasUnit(t->object->TypeCode(), t->object->MethodCode(), index)) {
        // The parameter's unit as the model's unit system writes it: a bare number typed beside it is read so.
        Unit own;
        d->GetParamUnit(t->object->TypeCode(), t->object->MethodCode(), index, own);
        std::string text;
        formatUnit(own, text);
        text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
        unit_->setText(objmenu::FieldString(text.empty() ? std::string("[  ]") : text));
        unit_->show();
        unitButton_->show();
        // The unit choice shows the parameter's unit, unless a unit of the same quantity is chosen and shown.
        unitSwitch_->setEnabled(true);
        if (!unitSelector_->enabled() || !unitSelector_->unit().sameDimension(own))
            unitSelector_->SetUnit(own);
        return;
    }
    if (Vocabulary().IsValueLikeType(kind)) {
        unit_->hide();
        unitButton_->show();
    } else {
        unit_->hide();
        unitButton_->hide();
    }
    unitSelector_->SetEnabled(false);
    unitSwitch_->setEnabled(false);
}

void Desktop::ShowChosenUnit()
{
    EditEntry* t = Top();
    const dmsDictionary* d = Dict();
    if (!t || !d || t->bindingMode || t->current < 0 || t->current >= t->SlotCount())
        return;
    const int index = t->current;
    std::string text;
    if (unitSelector_->enabled() && d->ParamHasUnit(t->object->TypeCode(), t->object->MethodCode(), index)) {
        Unit own;
        d->GetParamUnit(t->object->TypeCode(), t->object->MethodCode(), index, own);
        if (unitSelector_->unit().sameDimension(own))
            text = DisplayUnitText(unitSelector_->unit(), unitList_->currentText().toStdString());
    }
    if (text.find('[') != std::string::npos) {
        SetDisplayUnit(text);
        return;
    }
    // Switched off, or no unit of the parameter's quantity chosen: the value in its own unit.
    if (displayUnit_.empty())
        return;
    displayUnit_.clear();
    ShowUnits(index);
    value_->setText(objmenu::FieldString(ValueText(*t, index, t->params[index])));
}

void Desktop::SetDisplayUnit(const std::string& unitText)
{
    EditEntry* t = Top();
    if (!t || t->current >= t->SlotCount())
        return;
    displayUnit_ = unitText;
    unit_->setText(objmenu::FieldString(unitText));
    const std::string shown = ValueInUnit(t->params[t->current], unitText);
    if (!shown.empty())
        value_->setText(objmenu::FieldString(shown));
}

int Desktop::OrderLimit() const
{
    Renumber();
    const dmsPassport* limit = referenceLimit_;
    if (!limit) {
        // The first listed object from the top of the stack down bounds what may be referenced.
        for (auto it = stack_.rbegin(); it != stack_.rend() && !limit; ++it)
            if ((*it)->object->IsListed())
                limit = (*it)->object;
    }
    const int order = Ordinal(limit);
    if (order >= 0)
        return order;
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<int>(store->objectList.Size()) + 1 : -1;
}

bool Desktop::SetReferenceLimitToTop()
{
    EditEntry* t = Top();
    if (!t || referenceLimit_ || !t->object->IsListed())
        return false;
    referenceLimit_ = t->object;
    return true;
}

void Desktop::ClearReferenceLimit() { referenceLimit_ = nullptr; }

int Desktop::ReferenceOrderLimit() const { return Top() ? OrderLimit() : -1; }

int Desktop::ExpectedParameterType() const
{
    EditEntry* t = Top();
    if (!t || !isEnabled() || t->current < 0 || t->current >= t->SlotCount())
        return vdbars::InstalledTypeBar() ? vdbars::InstalledTypeBar()->CurrentType() : typecode::ANY;
    return SlotType(t->object, t->current);
}

bool Desktop::Contains(const dmsPassport* object) const
{
    return object && std::any_of(stack_.begin(), stack_.end(), [object](const auto& e) { return e->object == object; });
}

QPoint Desktop::SelectedCellPosition() const
{
    const QPoint top = cells_->mapToGlobal(QPoint(0, 0));
    if (cells_->count() == 0)
        return top;
    const int row = std::clamp(CurrentParameter(), 0, cells_->count() - 1);
    const QRect cell = cells_->visualItemRect(cells_->item(row));
    return QPoint(cells_->viewport()->mapToGlobal(cell.topLeft()).x(), top.y());
}

// ---------------------------------------------------------------- keys

void Desktop::ShowObjectMenuAt(QWidget* list, const QPoint& at)
{
    EditEntry* t = Top();
    auto* view = qobject_cast<QListWidget*>(list);
    QListWidgetItem* item = view ? view->itemAt(at) : nullptr;
    if (!t || !item)
        return;
    dmsPassport* object = nullptr;
    if (view == cells_) {
        const int row = cells_->row(item);
        if (row >= 0 && row < t->SlotCount())
            object = t->params[row];
    } else {
        // An entry of an object that was in the model before the desktop opened it (not a separator).
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(stack_.size()) && !stack_[index]->isNew)
            object = stack_[index]->object;
    }
    if (object)
        ShowObjectMenu(object, "desktop");
}

bool Desktop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && (watched == cells_->viewport() || watched == stackList_->viewport())) {
        ShowObjectMenuAt(watched == cells_->viewport() ? static_cast<QWidget*>(cells_) : stackList_,
                         static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    if (event->type() != QEvent::KeyPress || (watched != value_ && watched != name_ && watched != cells_))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    EditEntry* t = Top();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (watched == name_) {
            value_->setFocus();
            return true;
        }
        if (!t || t->SlotCount() == 0)
            return true;
        // The value typed in is taken before the next parameter is shown (with one parameter, the same again).
        if (!ApplyParameterText(t->current)) {
            flushMessages();
            return true;
        }
        const int n = t->SlotCount();
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        SelectParameter((t->current + (back ? n - 1 : 1)) % n);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: FinishCommand(); return true;
    case Qt::Key_Escape:
        // Escape first puts the cell's text back, then cancels the level.
        if (t && watched == value_ && t->current < t->SlotCount() &&
            objmenu::CodePageText(value_->text()) != ValueText(*t, t->current, t->params[t->current])) {
            value_->setText(objmenu::FieldString(ValueText(*t, t->current, t->params[t->current])));
            value_->selectAll();
            return true;
        }
        CancelCommand();
        return true;
    case Qt::Key_F2:
        value_->setFocus();
        value_->selectAll();
        return true;
    case Qt::Key_Insert:
        if (watched == value_ && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
            button(419)->isEnabled())
            CreateForParameter();
        return true;
    default: return QDialog::eventFilter(watched, event);
    }
}

void Desktop::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own Enter and Escape would accept or reject it: the editor's keys go through the filter.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        eventFilter(value_, event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Desktop::closeEvent(QCloseEvent* event)
{
    if (Top()) {
        logError(4, 2);
        flushMessages();
        event->ignore();
        return;
    }
    event->accept();
    Close();
}

}  // namespace vddesk
