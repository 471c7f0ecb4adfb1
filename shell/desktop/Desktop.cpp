#include "shell/desktop/Desktop.h"

#include <QtWidgets>
#include <QButtonGroup>
#include <QCheckBox>
#include <QtWidgets>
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
namespace {

Desktop* g_desktop = nullptr;

const dmsDictionary* Dict() { return dmsDictionary::Instance(); }

dmsPassport* Root()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

int DeclaredCount(const dmsPassport* o)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return 0;
    if (o->TypeCode() == typecode::LIST)
        return o->SlotCount();
    return std::max(0, d->GetDeclaredParamCount(o->TypeCode(), o->MethodCode()));
}

int ParamCount(const dmsPassport* o)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return 0;
    if (o->TypeCode() == typecode::LIST)
        return o->SlotCount();
    return std::max<int>(0, d->GetParamCount(o->TypeCode(), o->MethodCode()));
}

// The type a slot expects: the declared kind (a reference gives the referenced type), or a key's type.
int SlotType(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return typecode::ANY;
    if (o->TypeCode() == typecode::LIST) {
        auto* list = dynamic_cast<dmsList*>(const_cast<dmsPassport*>(o));
        const int type = list ? list->ExpectedElementType() : typecode::ANY;
        return type > 0 ? type : typecode::ANY;
    }
    if (i < DeclaredCount(o)) {
        int kind = d->GetParamKind(o->TypeCode(), o->MethodCode(), i);
        if (kind == 4 || kind == typecode::LIST)
            kind = d->GetParamRefType(o->TypeCode(), o->MethodCode(), i);
        return kind > 0 ? kind : typecode::ANY;
    }
    const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
    const int type = key > 0 ? d->GetKeyType(key) : -1;
    return type > 0 ? type : typecode::ANY;
}

bool Accepts(int required, dmsPassport* value)
{
    const dmsDictionary* d = Dict();
    if (!value || required == typecode::ANY || required == typecode::FLAG)
        return true;
    return !d || d->IsCompatible(required, value->TypeCode(), value);
}

// Whether slot i of o takes a list: a declared list parameter or a key whose value is a list.
bool IsListSlot(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    if (!o || !d || o->TypeCode() == typecode::LIST || i < 0)
        return false;
    if (i < DeclaredCount(o))
        return d->GetParamKind(o->TypeCode(), o->MethodCode(), i) == typecode::LIST;
    const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
    return key > 0 && d->GetKeyType(key) == typecode::LIST;
}

bool IsLive(const dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return o && store && store->dependencyGraph.IsLive(o);
}

bool IsIdentifier(const std::string& text) { return !text.empty() && vdtree::IsValidObjectName(text); }

// Classes whose objects are defined by a text with an argument list: "name(arguments) = body".
bool TakesArgumentList(const dmsPassport* o)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    return o && d && d->IsTextDefined(o->TypeCode(), o->MethodCode());
}

std::string Trimmed(std::string text)
{
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

std::string DefinitionText(const dmsPassport* o)
{
    std::string text = o->GetValueText();
    return text.empty() ? o->GetRefText() : text;
}

// The text after the first "=" of the definition.
std::string DefinitionBody(const dmsPassport* o)
{
    const std::string text = DefinitionText(o);
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(text.substr(equals + 1));
}

// "(" and the head's arguments up to the first "=".
std::string ArgumentText(const dmsPassport* o)
{
    const std::string text = DefinitionText(o);
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return "(  )";
    const std::size_t equals = text.find('=', open);
    return Trimmed(text.substr(open, equals == std::string::npos ? std::string::npos : equals - open));
}

// Reads a definition of o in the root model, o keeping its place in the model; false with the reader's message
// in the log.
bool Redefine(dmsPassport* o, const std::string& definition)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return false;
    saSFile source(definition);
    dmsSymbolTF reader(&source);
    store->objectList.SetInsertionAnchor(o);
    dmsPassport* parsed = nullptr;
    try {
        parsed = reader.ParseDefinition(o->TypeCode(), static_cast<dmsPassport*>(store->Root()), o);
    } catch (const dmsErrorTF& error) {
        store->objectList.SetInsertionAnchor(nullptr);
        ReportParseError(store, error, true);
        return false;
    }
    store->objectList.SetInsertionAnchor(nullptr);
    return parsed == o;
}

// The object under a dotted name, searched from the root model.
dmsPassport* FindDotted(const std::string& name)
{
    dmsPassport* at = Root();
    std::size_t from = 0;
    while (at) {
        const std::size_t dot = name.find('.', from);
        const std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (part.empty())
            return nullptr;
        at = at->GetTarget()->FindChild(part);
        if (dot == std::string::npos)
            return at;
        from = dot + 1;
    }
    return nullptr;
}

bool BelongsToCurrentModel(const dmsPassport* o)
{
    const dmsPassport* root = Root();
    if (!o || !root)
        return false;
    if (o == root)
        return true;
    // The root's own objects: those of a model placed in it belong to that model.
    for (const dmsPassport* at = o->GetOwner(); at; at = at->GetOwner()) {
        if (at == root)
            return true;
        if (at->TypeCode() == typecode::ASSEMBLY)
            return false;
    }
    return !o->GetOwner() && !o->IsListed();  // a new object not placed yet
}

int Ordinal(const dmsPassport* o)
{
    if (!o || !o->IsListed())
        return -1;
    return o->ListOrdinal();
}

void Renumber()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
}

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

std::intptr_t AsParam(const void* object) { return reinterpret_cast<std::intptr_t>(object); }

void ShowLastMessage()
{
    if (vdShell_0E::Instance())
        showMessageBox(0, nullptr);
}

DefaultObjectMenu& defaultObjectMenu()
{
    static DefaultObjectMenu menu;
    return menu;
}

ObjectMenu& objectMenu()
{
    static ObjectMenu menu;
    return menu;
}

TextDialog& textDialog()
{
    static TextDialog dialog;
    return dialog;
}

// Where the desktop was left over the frame it was shown on; unset (or another frame): docked.
struct SavedPlace {
    QPointer<QWidget> frame;
    QPoint at{-1, -1};
};

SavedPlace& savedPlace()
{
    static SavedPlace place;
    return place;
}

// Writes the values into the object's slots; a list is rebuilt when its length changed.
void WriteSlots(dmsPassport* o, const std::vector<dmsPassport*>& values)
{
    auto* list = o->TypeCode() == typecode::LIST ? dynamic_cast<dmsList*>(o) : nullptr;
    if (list && list->Size() != static_cast<int>(values.size())) {
        list->ClearParameters();
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            list->SetElement(i, values[i]);
        return;
    }
    for (int i = 0; i < static_cast<int>(values.size()) && i < o->SlotCount(); ++i)
        if (o->GetParamRaw(i) != values[i])
            o->SetParam(i, values[i]);
}

// Every key parameter that is missing, or held by an internal unnamed object, gets the object's default
// for its key; the object and the entry's slot both take it. The defaults are placed before the object, which
// is listed by then.
void FillKeyDefaults(vddesk::EditEntry& entry)
{
    dmsPassport* o = entry.object;
    const dmsDictionary* d = Dict();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!o || !d || !store || !o->IsListed())
        return;
    for (int i = DeclaredCount(o); i < entry.SlotCount() && i < o->SlotCount(); ++i) {
        dmsPassport* held = entry.params[i];
        if (held && !(held->IsInternal() && held->IsUnnamed()))
            continue;
        const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
        if (!key)
            continue;
        dmsPassport* value = o->GetKeyValue(key, false);
        if (!value || value == held)
            continue;
        o->SetParam(i, value);
        entry.params[i] = value;
        entry.changed[i] = 1;
        entry.made.push_back(value);
    }
}

bool UpdateEditedObject(dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!o || !store)
        return false;
    if (store->IsFixed() && o->IsListed())
        return true;
    if (!o->UpdateDependencies())
        return false;
    // A sensor must not depend on itself through the objects it reads.
    std::string cycle;
    if (o->TypeCode() == typecode::SENSOR && store->dependencyGraph.FindCycle(o, cycle)) {
        logErrorArgs2(5, 108, FullDottedName(o), cycle);
        return false;
    }
    return o->Update();
}

bool ReportObjectChange(dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || store->IsFixed() || !o->IsListed())
        return true;
    return store->VerifyChangedObject(o, true);
}

void SetModified()
{
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

// The value a cell shows in a display unit other than the parameter's own: the number in that unit.
std::string ValueInUnit(dmsPassport* value, const std::string& unitText)
{
    auto* variable = value ? dynamic_cast<dmsBaseVariable*>(value->GetTarget()) : nullptr;
    Unit unit;
    double si = 0;
    if (!variable || !parseUnit(unit, unitText) || !variable->Value(si) || unit.factor == 0)
        return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g %s", si / unit.factor, unitText.c_str());
    return buffer;
}

// The class a new object of the type gets when none is chosen: the class named like its type, else the
// type's default class.
int DefaultClass(int type)
{
    const dmsDictionary* d = Dict();
    if (!d)
        return -1;
    const int named = d->FindClassMethod(d->GetTypeKeyword(type), type);
    if (named > 0 && d->HasClass(type, named))
        return named;
    return d->GetTypeDefaultMethod(type);
}

// The caption of a parameter: the vocabulary's text, else the key's keyword for a key parameter, else its
// number.
std::string ParameterCaption(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    std::string caption = d ? d->GetParamCaption(o->TypeCode(), o->MethodCode(), i) : std::string();
    if (caption.empty() && d && i >= DeclaredCount(o)) {
        const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
        if (key > 0)
            caption = d->GetKeyKeyword(key);
    }
    return caption.empty() ? "#" + std::to_string(i + 1) : caption;
}

}  // namespace

std::vector<std::string> UnitChoices(const Unit& own)
{
    std::vector<std::string> choices;
    for (const char* text : {"[m]", "[mm]", "[cm]", "[km]", "[kg]", "[g]", "[t]", "[s]", "[ms]", "[min]", "[rad]",
                             "[deg]", "[N]", "[kN]", "[N m]", "[Pa]", "[MPa]", "[m/s]", "[km/h]"}) {
        Unit unit;
        if (parseUnit(unit, text) && unit.sameDimension(own))
            choices.emplace_back(text);
    }
    return choices;
}

bool CanCreateObjects() { return vdManager_5s::Current() && dmsObjectStore::Current() && !IsModelFixedOrRunning(); }

void EnableNewObjectCommand(bool enable)
{
    if (vdbars::TypeBar* bar = vdbars::InstalledTypeBar())
        if (QToolButton* create = bar->button(419))
            create->setEnabled(enable && CanCreateObjects());
}

int& BodyWorkerOpenCount()
{
    static int count = 0;
    return count;
}

// ---------------------------------------------------------------- entries and cells

bool EditEntry::IsChanged() const
{
    if (object && object->IsInternal() && object->TypeCode() != typecode::LIST)
        return false;
    return std::any_of(changed.begin(), changed.end(), [](char c) { return c != 0; }) || modified;
}

void EditEntry::SetAssemblyParameter(bool on)
{
    assemblyParameter = on;
    bindingMode = on && IsRootAssemblyParameter(*this);
    bindingTarget = bindingMode ? object->Partner() : nullptr;
}

std::string EditEntry::Caption() const
{
    if (!object)
        return {};
    std::string text;
    if (!object->IsUnnamed())
        text = FullDottedName(object);
    else if (object->GetTarget() != object)
        text = FullDottedName(object->GetTarget());
    if (text.empty() || text == kUnnamedMark)
        text = nameText;
    return text;
}

std::string ValueText(const EditEntry& entry, int slot, dmsPassport* v)
{
    // A class with an argument list shows the body of its definition.
    if (slot == 0 && TakesArgumentList(entry.object))
        return DefinitionBody(entry.object);
    if (!v)
        return slot >= DeclaredCount(entry.object) ? kSystemMark : "";
    if (v->TypeCode() == typecode::VALUE)
        return v->GetRefText();
    if (v->IsVerified() && v->TypeCode() != typecode::STRING) {
        if (!v->IsUnnamed())
            return FullDottedName(v);
        return v->GetTarget()->IsUnnamed() ? kSystemMark : FullDottedName(v->GetTarget());
    }
    if (v->IsInternal() && v->IsUnnamed() && v->TypeCode() != typecode::STRING)
        return v->GetTarget()->IsUnnamed() || v->GetTarget() == v ? kSystemMark : FullDottedName(v->GetTarget());
    if (!v->IsUnnamed() && v->TypeCode() != typecode::LIST)
        return FullDottedName(v);
    // Unnamed values written in place (numbers with units, expressions, strings) show their own text.
    std::string text = v->GetRefText();
    if (text.empty() || text == FullDottedName(v))
        text = v->GetValueText();
    return text.empty() ? kUnnamedMark : text;
}

namespace {

// The list an entry's list parameter holds, or null.
dmsList* HeldList(const EditEntry& entry, int i)
{
    if (i < 0 || i >= entry.SlotCount() || !IsListSlot(entry.object, i))
        return nullptr;
    return dynamic_cast<dmsList*>(entry.params[i]);
}

std::vector<dmsPassport*> ElementsOf(const dmsList* list)
{
    std::vector<dmsPassport*> elements;
    for (int i = 0; i < list->Size(); ++i)
        elements.push_back(list->GetParamRaw(i));
    return elements;
}

void SetElements(dmsList* list, const std::vector<dmsPassport*>& elements)
{
    list->ClearParameters();
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        list->SetElement(i, elements[i]);
}

}  // namespace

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

QPushButton* Desktop::button(int id) const { return findChild<QPushButton*>(QStringLiteral("c%1").arg(id)); }

void Desktop::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QStringLiteral("c%1").arg(id));
        return w;
    };
    stackList_ = new QListWidget(this);
    named(stackList_, 302);
    stackList_->setFlow(QListView::LeftToRight);
    stackList_->setFixedHeight(44);
    stackList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(stackList_);

    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(this);
    named(name_, 305);
    nameRow->addWidget(name_, 1);
    auto* text = new QPushButton(QStringLiteral("T"), this);
    named(text, 306);
    text->setToolTip(QString::fromUtf8("Комментарий к объекту"));
    nameRow->addWidget(text);
    assemblyParameter_ = new QCheckBox(QString::fromUtf8("Параметр агрегата"), this);
    named(assemblyParameter_, 317);
    nameRow->addWidget(assemblyParameter_);
    layout->addLayout(nameRow);

    cells_ = new QListWidget(this);
    named(cells_, 312);
    cells_->setFlow(QListView::LeftToRight);
    cells_->setWrapping(false);
    cells_->setGridSize(QSize(130, 48));
    cells_->setViewMode(QListView::ListMode);
    cells_->setFixedHeight(70);
    cells_->setUniformItemSizes(true);
    layout->addWidget(cells_);

    auto* valueRow = new QHBoxLayout;
    unit_ = new QLabel(this);
    named(unit_, 307);
    valueRow->addWidget(unit_);
    unitButton_ = new QToolButton(this);
    named(unitButton_, 308);
    unitButton_->setText(QStringLiteral("[ ]"));
    unitButton_->setToolTip(QString::fromUtf8("Единицы измерения"));
    valueRow->addWidget(unitButton_);
    value_ = new QLineEdit(this);
    named(value_, 313);
    objmenu::InstallUnitMenu(value_);  // F3, and '[', Space, '/' while a unit is typed in brackets
    valueRow->addWidget(value_, 1);
    layout->addLayout(valueRow);

    auto* buttons = new QHBoxLayout;
    auto make = [&](int id, const char* label, const char* tip) {
        auto* b = new QPushButton(QString::fromUtf8(label), this);
        named(b, id);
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
    named(before_, 218);
    named(instead_, 219);
    named(after_, 220);
    after_->setChecked(true);
    for (auto* r : {before_, instead_, after_})
        buttons->addWidget(r);
    buttons->addStretch(1);
    make(416, "Готово", "Закончить редактирование объекта");
    make(417, "Отмена", "Отменить редактирование объекта");
    layout->addLayout(buttons);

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
    connect(text, &QPushButton::clicked, this, [this] {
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
        // The units of the parameter's quantity: those of the unit system with the same dimension.
        EditEntry* t = Top();
        if (!t)
            return;
        Unit own;
        Dict()->GetParamUnit(t->object->TypeCode(), t->object->MethodCode(), t->current, own);
        QMenu menu(this);
        for (const std::string& text : UnitChoices(own))
            menu.addAction(QString::fromStdString(text), this, [this, text] { SetDisplayUnit(text); });
        menu.exec(QCursor::pos());
    });
    resize(760, sizeHint().height());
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
            auto* item = new QListWidgetItem(QString::fromUtf8(caption) + "\n" +
                                             QString::fromUtf8(ValueText(*t, i, t->params[i])));
            item->setToolTip(QString::fromUtf8(caption));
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
    cells_->item(index)->setText(caption + "\n" + QString::fromUtf8(ValueText(*t, index, t->params[index])));
}

void Desktop::ShowTop()
{
    EditEntry* t = Top();
    stackList_->clear();
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        const auto& e = stack_[i];
        if (!e->separator.empty()) {
            auto* separator = new QListWidgetItem(QStringLiteral("› ") + QString::fromUtf8(e->separator), stackList_);
            separator->setData(Qt::UserRole, -1);
        }
        auto* item = new QListWidgetItem(QString::fromUtf8(e->Caption()), stackList_);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    if (stackList_->count())
        stackList_->setCurrentRow(stackList_->count() - 1);
    name_->setText(t ? QString::fromUtf8(t->Caption() + t->argumentText) : QString());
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
                   (t ? QStringLiteral(" — ") + QString::fromUtf8(t->Caption()) : QString()));
}

void Desktop::PushEditItem(std::unique_ptr<EditEntry> entry, bool fromUser)
{
    EditEntry* previous = Top();
    if (previous && fromUser && !previous->isNew && !name_->isReadOnly())
        previous->nameText = name_->text().toStdString();
    dmsPassport* o = entry->object;
    if (previous && previous->current < previous->SlotCount()) {
        entry->separator = assemblyParameter_->isChecked() ? assemblyParameter_->text().toStdString()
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
                            ? QString::fromUtf8(t->bindingTarget->IsUnnamed() ? t->bindingTarget->GetRefText()
                                                                              : FullDottedName(t->bindingTarget))
                            : QString());
        unit_->hide();
        unitButton_->hide();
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
        value_->setText(QString::fromUtf8(ValueText(*t, index, v)));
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
    const bool mayCreate = editable && kind != typecode::ANY && kind != 1801 && CanCreateObjects() &&
                           !(Dict() && Dict()->GetTypeDefaultMethod(kind) == 1 && kind >= 1000 && kind <= 1054);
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
    value_->setText(QString::fromUtf8(ValueText(*t, index, v)));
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
        unit_->setText(QString::fromUtf8(d->GetParamUnitText(t->object->TypeCode(), t->object->MethodCode(), index)));
        unit_->show();
        unitButton_->show();
    } else if (Vocabulary().IsValueLikeType(kind)) {
        unit_->hide();
        unitButton_->show();
    } else {
        unit_->hide();
        unitButton_->hide();
    }
}

void Desktop::SetDisplayUnit(const std::string& unitText)
{
    EditEntry* t = Top();
    if (!t || t->current >= t->SlotCount())
        return;
    displayUnit_ = unitText;
    unit_->setText(QString::fromUtf8(unitText));
    const std::string shown = ValueInUnit(t->params[t->current], unitText);
    if (!shown.empty())
        value_->setText(QString::fromUtf8(shown));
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

// ---------------------------------------------------------------- values and names

bool Desktop::SetCellValue(int index, dmsPassport* value, bool apply)
{
    EditEntry* t = Top();
    if (!t || index < 0 || index >= t->SlotCount())
        return true;
    // An object for a list parameter joins the list the parameter holds; another list replaces it.
    if (value && value->TypeCode() != typecode::LIST && HeldList(*t, index))
        return AppendToHeldList(index, value, apply);
    dmsPassport* old = t->params[index];
    const char oldChanged = t->changed[index];
    t->params[index] = value;
    t->changed[index] = 1;
    if (apply && !TryEntry(*t)) {
        t->params[index] = old;
        t->changed[index] = oldChanged;
        RefreshCell(index);
        return false;
    }
    RefreshCell(index);
    return true;
}

bool Desktop::AppendToHeldList(int index, dmsPassport* value, bool apply)
{
    EditEntry* t = Top();
    dmsList* list = HeldList(*t, index);
    const int type = list->ExpectedElementType();
    if (!Accepts(type > 0 ? type : typecode::ANY, value)) {
        logError(4, 12);
        return false;
    }
    const auto recorded = std::find_if(t->listValues.begin(), t->listValues.end(),
                                       [list](const auto& kept) { return kept.first == list; });
    const bool record = recorded == t->listValues.end();
    const std::vector<dmsPassport*> before = ElementsOf(list);
    if (record)
        t->listValues.emplace_back(list, before);
    list->SetElement(list->Size(), value);
    const bool wasModified = t->modified;
    t->modified = true;
    if (apply && !TryEntry(*t)) {
        SetElements(list, before);
        if (record)
            t->listValues.pop_back();
        t->modified = wasModified;
        UpdateEditedObject(t->object);
        RefreshCell(index);
        return false;
    }
    RefreshCell(index);
    return true;
}

// The immediate trial of an entry's values: written into the object and the object updated together with
// its users. A refusal puts the object's own parameters back.
bool Desktop::TryEntry(EditEntry& entry)
{
    dmsPassport* o = entry.object;
    const int declared = DeclaredCount(o);
    for (int i = 0; i < declared && i < entry.SlotCount(); ++i)
        if (!entry.params[i])
            return true;  // not complete yet
    std::vector<dmsPassport*> kept(o->SlotCount());
    for (int i = 0; i < o->SlotCount(); ++i)
        kept[i] = o->GetParamRaw(i);
    WriteSlots(o, entry.params);
    const auto mark = messageCount();
    bool ok = UpdateEditedObject(o);
    if (ok && !entry.isNew)
        ok = ReportObjectChange(o);
    if (ok) {
        if (entry.isNew)
            TryStack(entry);
        Send(6051, 0, AsParam(o));
        return true;
    }
    WriteSlots(o, kept);
    UpdateEditedObject(o);
    if (!entry.isNew)
        ReportObjectChange(o);
    if (entry.isNew && messageCount() == mark)
        return true;
    return false;
}

// A new object is tried where it is going: in the parameter of the entry below (a list parameter takes it as
// its last element), and so on down while those objects are new too; an object of the model reports its
// change to its users. Everything is put back afterwards. A refusal on the way shows its messages at once; the
// value stays.
bool Desktop::TryStack(const EditEntry& entry)
{
    const auto at = std::find_if(stack_.begin(), stack_.end(), [&entry](const auto& e) { return e.get() == &entry; });
    if (at == stack_.end() || at == stack_.begin() || !entry.isNew)
        return true;
    struct Kept {
        dmsPassport* object;
        std::vector<dmsPassport*> held;
    };
    std::vector<Kept> kept;
    auto keep = [&kept](dmsPassport* o) {
        std::vector<dmsPassport*> held;
        for (int i = 0; i < o->SlotCount(); ++i)
            held.push_back(o->GetParamRaw(i));
        kept.push_back({o, std::move(held)});
    };
    const EditEntry* above = &entry;
    bool failed = false;
    for (auto k = std::distance(stack_.begin(), at) - 1; k >= 0; --k) {
        const EditEntry& e = *stack_[k];
        dmsPassport* o = e.object;
        dmsPassport* child = above->object;
        std::vector<dmsPassport*> values = e.params;
        if (std::find(values.begin(), values.end(), child) == values.end()) {
            if (o->TypeCode() == typecode::LIST) {
                const int size = static_cast<int>(values.size());
                const int place = above->listInsertAt >= 0 ? std::min(above->listInsertAt, size)
                                                           : std::min(std::max(0, e.current + 1), size);
                values.insert(values.begin() + place, child);
            } else if (dmsList* list = HeldList(e, e.current)) {
                keep(list);
                std::vector<dmsPassport*> elements = ElementsOf(list);
                elements.push_back(child);
                WriteSlots(list, elements);
            } else if (e.current >= 0 && e.current < e.SlotCount()) {
                values[e.current] = child;
            }
        }
        const int declared = DeclaredCount(o);
        bool complete = true;
        for (int i = 0; i < declared && i < static_cast<int>(values.size()); ++i)
            complete = complete && values[i];
        if (!complete)
            break;  // the object is not complete yet
        keep(o);
        WriteSlots(o, values);
        if (!UpdateEditedObject(o)) {
            failed = true;
            break;
        }
        if (!e.isNew) {
            failed = !ReportObjectChange(o);
            break;
        }
        above = &e;
    }
    if (failed)
        flushMessages();
    // Back as it was; what the putting back says is not news.
    const auto mark = messageCount();
    for (auto k = kept.rbegin(); k != kept.rend(); ++k)
        WriteSlots(k->object, k->held);
    for (const Kept& k : kept) {
        if (k.object->TypeCode() == typecode::LIST)
            continue;
        UpdateEditedObject(k.object);
        if (k.object->IsListed())
            ReportObjectChange(k.object);
    }
    truncateMessages(mark);
    return !failed;
}

bool Desktop::ApplyParameterText(int index)
{
    EditEntry* t = Top();
    if (t && t->bindingMode)
        return ApplyBindingText();
    if (!t || t->SlotCount() == 0 || index < 0 || index >= t->SlotCount())
        return true;
    dmsPassport* o = t->object;
    const int y = SlotType(o, index);
    if (y == typecode::FLAG && o->TypeCode() != typecode::FLAG && value_->text().isEmpty())
        return true;
    std::string text = value_->text().trimmed().toStdString();
    dmsPassport* v = t->params[index];
    const bool declared = index < DeclaredCount(o);
    if (TakesArgumentList(o)) {
        // The name field's head and the typed body are read as one definition of the object.
        const std::string head = Trimmed(name_->text().toStdString());
        if (text == DefinitionBody(o) && head == t->Caption() + t->argumentText)
            return true;
        // Read under the object's own name; a new name in the head is given when the entry is finished.
        std::string definition = head + " = " + text;
        if (const std::size_t open = head.find('('); open != std::string::npos && !o->IsUnnamed())
            definition = o->GetName() + head.substr(open) + " = " + text;
        if (!Redefine(o, definition))
            return false;
        t->params[index] = o->GetParamRaw(index);
        t->changed[index] = 1;
        t->modified = true;
        t->argumentText = ArgumentText(o);
        RefreshCell(index);
        return true;
    }
    if (text.empty() && o->TypeCode() == typecode::LIST) {
        // An emptied element of a list is deleted once the user agrees.
        logErrorArg(4, 89, std::to_string(index + 1));
        if (vdShell_0E::Instance() && showMessageBox(kBoxYesNo | kBoxIconQuestion, nullptr) == kAnswerYes) {
            truncateMessages(messageCount() - 1);
            return ListEdit(204);
        }
        truncateMessages(messageCount() - 1);
        value_->setText(QString::fromUtf8(ValueText(*t, index, v)));
        return false;
    }
    if (text.empty()) {
        if (y == typecode::STRING || y == typecode::LIST)
            return true;
        if (declared) {
            logError(4, 3);
            return false;
        }
        SetCellValue(index, nullptr, false);
        return true;
    }
    if (text == kSystemMark) {
        if (declared) {
            logError(4, 7);
            return false;
        }
        return true;
    }
    if (text == kUnnamedMark) {
        if (!v || !v->IsUnnamed() || v->TypeCode() == typecode::VALUE) {
            logError(4, 7);
            return false;
        }
        return true;
    }
    if (text == ValueText(*t, index, v))
        return true;
    // A value shown in another unit is read back in that unit.
    if (!displayUnit_.empty() && text.find('[') == std::string::npos)
        text += " " + displayUnit_;
    const int limit = OrderLimit();
    dmsPassport* result = nullptr;
    const bool valueLike = Vocabulary().IsValueLikeType(y);
    if (IsIdentifier(text) ||
        (!valueLike && text.find('.') != std::string::npos && text.find_first_of(" [(\"") == std::string::npos)) {
        result = FindDotted(text);
        if (!result && !valueLike) {
            logError(4, 7);
            return false;
        }
    }
    std::vector<dmsPassport*> made;
    if (!result) {
        int line = 0, column = 0;
        dmsObjectVector journal;
        dmsObjectVector* before = dmsPassport::SetCreationJournal(&journal);
        dmsPassport* context = o->GetAssembly(true);
        result = ParseInModel(y, limit, text, line, column, context ? context : Root(), -1);
        dmsPassport::SetCreationJournal(before);
        made.assign(journal.begin(), journal.end());
        if (!result) {
            // The reader has freed what the refused text made.
            value_->setFocus();
            value_->setSelection(std::max(0, column - 2), 1);
            return false;
        }
    }
    auto dropMade = [&made] {
        dmsObjectStore* store = dmsObjectStore::Current();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (store && store->dependencyGraph.IsLive(*it) && !(*it)->HasUsers() && (*it)->IsUnnamed())
                store->DeleteObject(*it);
    };
    // The same quoted text as the unnamed string the slot holds keeps that string.
    if (y == typecode::STRING && text.find('"') != std::string::npos && v && v->IsUnnamed() &&
        v->TypeCode() == typecode::STRING && result != v && result->TypeCode() == typecode::STRING &&
        result->GetValueText() == v->GetValueText()) {
        dropMade();
        return true;
    }
    // A flag text for a flag the object holds by value changes that flag's value.
    auto* held = dynamic_cast<dmsFLAG*>(v);
    auto* typed = dynamic_cast<dmsFLAG*>(result);
    if (y == typecode::FLAG && text.find(':') != std::string::npos && held && typed && typed != held &&
        held->MethodCode() != methodcode::REFERENCE) {
        const int before = held->FlagValue();
        const int value = typed->FlagValue();
        dropMade();
        if (value == before)
            return true;
        held->SetFlag(value);
        t->changed[index] = 1;
        if (!TryEntry(*t)) {
            held->SetFlag(before);
            return false;
        }
        t->flagValues.emplace_back(held, before);
        t->modified = true;
        RefreshCell(index);
        return true;
    }
    if (!Accepts(y, result)) {
        logError(4, 12);
        dropMade();
        return false;
    }
    Renumber();
    if (result != v && result->IsListed() && limit > 0 && Ordinal(result) > limit - (o->IsListed() ? 1 : 0) &&
        std::find(made.begin(), made.end(), result) == made.end()) {
        logError(4, 8);
        return false;
    }
    if (result == v)
        return true;
    t->made.insert(t->made.end(), made.begin(), made.end());
    if (!SetCellValue(index, result, true)) {
        dropMade();
        return false;
    }
    return true;
}

bool Desktop::ApplyBindingText()
{
    EditEntry* t = Top();
    if (!t || !t->bindingMode)
        return true;
    const std::string text = value_->text().trimmed().toStdString();
    if (text.empty())
        return true;
    if (text.find(';') != std::string::npos) {
        logErrorArg(4, 6, text);
        flushMessages();
        return false;
    }
    if (t->bindingTarget && text == FullDottedName(t->bindingTarget))
        return true;
    Renumber();
    dmsPassport* target = FindDotted(text);
    if (!target) {
        logError(4, 7);
        flushMessages();
        return false;
    }
    // Only a named object defined before the edited one.
    const int limit = OrderLimit();
    if (target->IsUnnamed() || (target->IsListed() && limit > 0 && Ordinal(target) > limit)) {
        logError(4, 8);
        flushMessages();
        return false;
    }
    t->bindingTarget = target;
    return true;
}

// What finishing writes: the binding of a bound parameter, else the declared values (the index of the first
// declared slot without an object, 1 for a refused binding, -1 when all is well).
int Desktop::CommitParameters(EditEntry& entry)
{
    dmsPassport* o = entry.object;
    if (entry.bindingMode) {
        if (entry.bindingTarget == o->Partner())
            return -1;
        if (!dmsPassport::BindAsParameter(o, entry.bindingTarget, nullptr, true))
            return 1;
        entry.modified = true;
        return -1;
    }
    if (IsRootAssemblyParameter(entry)) {
        if (!o->Partner())
            return -1;
        if (!dmsPassport::ClearBinding(o, true))
            return -1;
        entry.modified = true;
    }
    if (o->TypeCode() == typecode::LIST || o->TypeCode() == typecode::STRING)
        return -1;
    const int declared = DeclaredCount(o);
    for (int i = 0; i < declared && i < entry.SlotCount(); ++i)
        if (!entry.params[i])
            return i;
    return -1;
}

bool Desktop::ApplyObjectName()
{
    EditEntry* t = Top();
    if (!t)
        return false;
    dmsPassport* o = t->object;
    if (name_->isReadOnly() || (!name_->isModified() && !t->IsChanged() && !t->isNew))
        return true;
    std::string name = name_->text().trimmed().toStdString();
    if (TakesArgumentList(o))
        name = Trimmed(name.substr(0, name.find('(')));
    if (!name.empty() && !vdtree::IsValidObjectName(name)) {
        logErrorArg(4, 52, name);
        flushMessages();
        return false;
    }
    if (name.empty() && !t->mayStayUnnamed) {
        logError(4, 4);
        flushMessages();
        return false;
    }
    if (name.empty()) {
        if (!o->IsUnnamed())
            o->ClearName(false);
        return true;
    }
    if (!o->IsUnnamed() && o->GetName() == name)
        return true;
    const bool hadName = !o->IsUnnamed();
    if (!o->Rename(name)) {
        // The table reports why (a used or reserved name); the old name stays.
        flushMessages();
        return false;
    }
    if (!hadName && !o->GetName().empty())
        t->nameText = name;
    // A function keeps its source text: its head takes the new name.
    if (auto* function = dynamic_cast<dmsFuncExpression*>(o)) {
        std::string& source = function->expression.text;
        if (const std::size_t open = source.find('('); open != std::string::npos)
            source = name + source.substr(open);
    }
    return true;
}

bool Desktop::ListEdit(int command)
{
    EditEntry* t = Top();
    if (!t || t->object->TypeCode() != typecode::LIST || t->SlotCount() == 0)
        return false;
    const int i = t->current;
    if (i < 0 || i >= t->SlotCount())
        return false;
    const auto oldParams = t->params;
    const auto oldChanged = t->changed;
    int select = i;
    if (command == 204) {
        t->params.erase(t->params.begin() + i);
        t->changed.erase(t->changed.begin() + i);
        t->modified = true;
        select = std::max(0, i - 1);
    } else {
        const int j = command == 215 ? i - 1 : i + 1;
        if (j < 0 || j >= t->SlotCount())
            return false;  // the first element does not go left, nor the last right
        std::swap(t->params[i], t->params[j]);
        t->changed[i] = t->changed[j] = 1;
        select = j;
    }
    if (!TryEntry(*t)) {
        t->params = oldParams;
        t->changed = oldChanged;
        flushMessages();
        return false;
    }
    FillCells();
    if (t->SlotCount())
        SelectParameter(std::min(select, t->SlotCount() - 1));
    else
        SelectParameter(-1);
    return true;
}

bool Desktop::InsertListElement(dmsPassport* object, int at)
{
    EditEntry* t = Top();
    const int i = std::max(0, t->current);
    if (at < 0 || at > t->SlotCount())
        at = before_->isChecked() ? i : std::min(i + 1, t->SlotCount());
    t->params.insert(t->params.begin() + at, object);
    t->changed.insert(t->changed.begin() + at, 1);
    if (!TryEntry(*t)) {
        t->params.erase(t->params.begin() + at);
        t->changed.erase(t->changed.begin() + at);
        return false;
    }
    FillCells();
    SelectParameter(at);
    return true;
}

bool Desktop::SetParameterValue(dmsPassport* object)
{
    EditEntry* t = Top();
    if (!t)
        return true;
    // A new element of a list goes before, instead of or after the selected one (radio buttons).
    if (t->object->TypeCode() == typecode::LIST && object && !instead_->isChecked())
        return InsertListElement(object);
    const int i = t->current;
    if (i < 0 || i >= t->SlotCount())
        return true;
    const bool ok = SetCellValue(i, object, true);
    value_->setText(QString::fromUtf8(ValueText(*t, i, t->params[i])));
    button(414)->setEnabled(object && object->TypeCode() != typecode::VALUE &&
                            object->TypeCode() != typecode::EXPRESSION);
    return ok;
}

// ---------------------------------------------------------------- finishing and cancelling

void Desktop::RestoreSaved(EditEntry& entry)
{
    if (!entry.hasSaved)
        return;
    dmsPassport* o = entry.object;
    bool changedAny = o->SlotCount() != static_cast<int>(entry.saved.size());
    for (int i = 0; i < static_cast<int>(entry.saved.size()) && i < o->SlotCount() && !changedAny; ++i)
        changedAny = o->GetParamRaw(i) != entry.saved[i];
    if (changedAny)
        WriteSlots(o, entry.saved);
    if (changedAny) {
        UpdateEditedObject(o);
        ReportObjectChange(o);
    }
    Send(6051, 0, AsParam(o));
}

void Desktop::DropUnused(EditEntry& entry)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    auto inUse = [this, &entry](dmsPassport* x) {
        if (x->HasUsers() || Contains(x) || x == entry.object)
            return true;
        for (const auto& e : stack_)
            if (std::find(e->params.begin(), e->params.end(), x) != e->params.end())
                return true;
        return false;
    };
    for (auto it = entry.made.rbegin(); it != entry.made.rend(); ++it)
        if (store->dependencyGraph.IsLive(*it) && (*it)->IsUnnamed() && !inUse(*it)) {
            Send(6050, 0, AsParam(*it));  // the windows let go of it first
            store->DeleteObject(*it);
        }
    entry.made.clear();
    // Values the object held when it was opened and nobody uses any more (literals replaced in the editor).
    for (dmsPassport* x : entry.saved)
        if (x && x != entry.object && store->dependencyGraph.IsLive(x) && x->IsUnnamed() && !inUse(x) &&
            (x->TypeCode() == typecode::VALUE || x->TypeCode() == typecode::EXPRESSION ||
             x->TypeCode() == typecode::SCALAR)) {
            Send(6050, 0, AsParam(x));
            store->DeleteObject(x);
        }
}

bool Desktop::PlaceObject(dmsPassport* o, bool changed, bool fromInput)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !o)
        return false;
    if (o->IsListed())
        return true;  // it stays where it is
    Renumber();
    EditEntry* p = Top();
    auto isParameterOf = [o](const dmsPassport* x) {
        for (int i = 0; i < o->SlotCount(); ++i)
            if (o->GetParamRaw(i) == x)
                return true;
        return false;
    };
    // The touched anchor: the first list met in a list parameter that is not a parameter of the object; the
    // limit anchor: the object that bounds the references, unless the object refers to it or is it.
    dmsPassport* a = nullptr;
    for (dmsPassport* x : touched_)
        if (x != o && IsLive(x) && x->IsListed() && !isParameterOf(x)) {
            a = x;
            break;
        }
    dmsPassport* b = IsLive(referenceLimit_) && referenceLimit_->IsListed() && !isParameterOf(referenceLimit_)
                         ? referenceLimit_
                         : nullptr;
    if (o == referenceLimit_) {
        referenceLimit_ = nullptr;
        b = nullptr;
    }
    auto before = [store](dmsPassport* anchor, dmsPassport* x) { store->objectList.InsertBefore(anchor, x); };
    // Without a better anchor: before the first listed object of the stack (what the object is given to comes
    // after it), else at the store's insertion anchor, else at the end.
    auto atAnchor = [this, store, before](dmsPassport* x) {
        dmsPassport* anchor = nullptr;
        for (auto it = stack_.rbegin(); it != stack_.rend() && !anchor; ++it)
            if ((*it)->object->IsListed() && (*it)->object != x)
                anchor = (*it)->object;
        if (!anchor)
            anchor = store->objectList.InsertionAnchor();
        if (anchor && anchor->IsListed())
            before(anchor, x);
        else
            store->objectList.Append(x);
    };
    dmsList* list = nullptr;
    if (p)
        list = p->object->TypeCode() == typecode::LIST ? dynamic_cast<dmsList*>(p->object) : HeldList(*p, p->current);
    if (!p) {
        dmsPassport* anchor = store->objectList.InsertionAnchor();
        if (anchor && anchor->IsListed())
            before(anchor, o);
        else
            store->objectList.Append(o);
    } else if (list && list != o) {
        // An element goes just before its list, which is placed first when it is not listed yet.
        if (!list->IsListed()) {
            if (p->object != list && p->object->IsListed())
                before(p->object, list);
            else if (b)
                before(b, list);
            else
                atAnchor(list);
        }
        before(list, o);
    } else {
        // Order numbers; a missing object (-1) never stands in the way.
        const int op = Ordinal(p->object);
        const int oa = Ordinal(a);
        const int ob = Ordinal(b);
        auto notAfter = [](int x, int y) { return x < 0 || y < 0 || x <= y; };
        if (a && notAfter(oa, op) && notAfter(oa, ob)) {
            before(a, o);
        } else {
            dmsPassport* limit = b && (op < 0 || op >= ob) ? b : nullptr;
            if (!fromInput && limit)
                before(limit, o);
            else if (fromInput && p->object->IsListed() && p->object != o)
                before(p->object, o);
            else if (limit)
                before(limit, o);
            else
                atAnchor(o);
        }
    }
    if (p && changed && !store->IsFixed())
        SetModified();
    if (!o->GetOwner())
        PlaceInRootChildren(*store, o);
    return true;
}

bool Desktop::AddToDesktop(dmsPassport* object, bool changed)
{
    if (!object)
        return false;
    if (EditEntry* t = Top())
        if (std::find(t->made.begin(), t->made.end(), object) == t->made.end())
            t->made.push_back(object);
    if (!PlaceObject(object, changed, false))
        return false;
    if (changed && object->IsListed()) {
        Send(6038, AsParam(this), AsParam(object));
        SetModified();
    }
    return true;
}

bool Desktop::FinishEdit(bool cancel, dmsPassport** finished)
{
    *finished = nullptr;
    EditEntry* t = Top();
    if (!t)
        return true;
    dmsPassport* o = t->object;
    bool fillDefaults = false;
    button(421)->setEnabled(false);
    if (!cancel) {
        if ((t->SlotCount() || t->bindingMode) && !ApplyParameterText(t->current)) {
            flushMessages();
            return false;
        }
        if (CommitParameters(*t) != -1) {
            logError(4, 3);
            flushMessages();
            return false;
        }
        if (t->isNew && !o->GetOwner())
            if (dmsObjectStore* store = dmsObjectStore::Current())
                PlaceInRootChildren(*store, o);
        const bool hadName = !o->IsUnnamed() && !t->isNew;
        if (!ApplyObjectName())
            return false;
        WriteSlots(o, t->params);
        fillDefaults =
            !hadName && !o->IsUnnamed() && o->TypeCode() != typecode::LIST && o->TypeCode() != typecode::BODY;
        // The object becomes a formal parameter of its model, or stops being one.
        if (IsItemEditable(*t) && t->assemblyParameter != o->IsAssemblyParameter()) {
            if (t->assemblyParameter) {
                if (o->IsUnnamed()) {
                    logError(35, 1);
                    flushMessages();
                    return false;
                }
                if (!o->DeclareParameter(true)) {
                    flushMessages();
                    return false;
                }
            } else {
                o->Unbind();
            }
            t->modified = true;
        }
    }
    const bool changed = t->IsChanged() || t->isNew;
    std::unique_ptr<EditEntry> entry = std::move(stack_.back());
    stack_.pop_back();
    EditEntry* p = Top();
    Send(6050, 0, 0);
    std::erase_if(touched_, [&entry](dmsPassport* x) {
        return std::find(entry->params.begin(), entry->params.end(), x) != entry->params.end();
    });
    *finished = o;
    if (cancel) {
        for (auto it = entry->flagValues.rbegin(); it != entry->flagValues.rend(); ++it)
            if (auto* flag = dynamic_cast<dmsFLAG*>(it->first))
                flag->SetFlag(it->second);
        bool listsBack = false;
        for (auto it = entry->listValues.rbegin(); it != entry->listValues.rend(); ++it)
            if (auto* list = IsLive(it->first) ? dynamic_cast<dmsList*>(it->first) : nullptr) {
                SetElements(list, it->second);
                listsBack = true;
            }
        if (listsBack) {
            UpdateEditedObject(o);
            ReportObjectChange(o);
        }
        if (!entry->isNew)
            RestoreSaved(*entry);
        if (!entry->definition.empty() && DefinitionText(o) != entry->definition) {
            Redefine(o, entry->definition);
            UpdateEditedObject(o);
            ReportObjectChange(o);
        }
        if (p && p->current < p->SlotCount() && p->params[p->current] == o && entry->isNew)
            p->params[p->current] = nullptr;
        // A new object that nobody else uses is deleted by the caller: the values made for it go now.
        if (entry->isNew &&
            std::none_of(o->Users().begin(), o->Users().end(), [](dmsPassport* u) { return !u->IsInternal(); }))
            for (int i = 0; i < o->SlotCount(); ++i)
                if (o->GetParamRaw(i))
                    o->SetParam(i, nullptr);
        DropUnused(*entry);
        if (referenceLimit_ == o || (referenceLimit_ && referenceLimit_ == o->GetOwner()))
            referenceLimit_ = nullptr;
        if (p)
            ShowTop();
        return true;
    }
    // Finishing: place and update the object; a refusal opens it again for correction.
    auto reopen = [this, &entry] {
        flushMessages();
        stack_.push_back(std::move(entry));
        ShowTop();
        SelectParameter(Top()->current);
        return false;
    };
    if (entry->isNew)
        PlaceObject(o, changed, true);
    // An object that receives its first name takes its default objects for the key parameters it lacks.
    if (fillDefaults)
        FillKeyDefaults(*entry);
    if (changed) {
        if (!UpdateEditedObject(o) || !ReportObjectChange(o))
            return reopen();
        SetModified();
    }
    DropUnused(*entry);
    if (p) {
        // A changed binding target changes the formal parameter bound to it.
        if (changed && p->object->IsAssemblyParameter() && p->object->Partner() == o)
            p->modified = true;
        ShowTop();
        guard_ = true;
        cells_->setCurrentRow(p->current);
        guard_ = false;
        if (p->object->TypeCode() == typecode::LIST && entry->listInsertAt >= 0 &&
            std::find(p->params.begin(), p->params.end(), o) == p->params.end()) {
            InsertListElement(o, std::min(entry->listInsertAt, p->SlotCount()));
        } else if (p->current < p->SlotCount() && p->params[p->current] != o) {
            SetParameterValue(o);
        } else if (p->current < p->SlotCount()) {
            p->changed[p->current] = 1;
            TryEntry(*p);
            RefreshCell(p->current);
        }
        SelectParameter(p->current);
    }
    if (referenceLimit_ == o || (referenceLimit_ && referenceLimit_ == o->GetOwner()))
        referenceLimit_ = nullptr;
    return true;
}

void Desktop::CloseWhenEmpty()
{
    if (Top())
        return;
    name_->clear();
    value_->clear();
    newObject_ = true;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->EnableClose(true);
    Close();
    if (!IsModalActive())
        Send(6039, 1, -1);
}

bool Desktop::FinishCommand()
{
    SavePosition();
    if (!Top()) {
        CloseWhenEmpty();
        return true;
    }
    const bool wasNew = Top()->isNew;
    dmsPassport* finished = nullptr;
    if (!FinishEdit(false, &finished))
        return false;
    // A new model goes on to its form-parameter dialog, where its formal parameters are chosen.
    const bool newModel = finished && finished->TypeCode() == typecode::ASSEMBLY && (Top() ? Top()->isNew : wasNew);
    if (!Top()) {
        // The desktop closes, then the object is announced to every window.
        CloseWhenEmpty();
        if (finished)
            Send(6038, 0, AsParam(finished));
        // A new body goes on to the body worker, where the objects it carries are fixed on it.
        if (wasNew && finished && dynamic_cast<dmsBodyAbstract*>(finished))
            OpenBodyWorkerDialog(finished);
    }
    if (newModel)
        objmenu::OpenFormParameterDialogWindow(finished);
    return true;
}

bool Desktop::CancelCommand()
{
    SavePosition();
    if (!Top()) {
        CloseWhenEmpty();
        return true;
    }
    EditEntry* t = Top();
    const bool wasNew = t->isNew;
    dmsPassport* o = t->object;
    dmsPassport* finished = nullptr;
    FinishEdit(true, &finished);
    if (wasNew && o) {
        dmsObjectStore* store = dmsObjectStore::Current();
        const bool usedElsewhere =
            std::any_of(o->Users().begin(), o->Users().end(), [](dmsPassport* u) { return !u->IsInternal(); });
        Send(6033, 0, AsParam(o));
        if (usedElsewhere) {
            o->ClearName(false);
        } else if (store) {
            store->DeleteObject(o);
            Send(6032, 0, 0);
        }
    } else if (o) {
        Send(6051, 0, AsParam(o));
    }
    if (Top()) {
        ShowTop();
        SelectParameter(Top()->current);
    } else {
        CloseWhenEmpty();
    }
    return true;
}

// ---------------------------------------------------------------- entry points

namespace {

std::unique_ptr<EditEntry> MakeEntry(dmsPassport* o, bool isNew)
{
    auto entry = std::make_unique<EditEntry>();
    entry->object = o;
    entry->isNew = isNew;
    int n = ParamCount(o);
    n = std::max(n, o->TypeCode() == typecode::LIST ? o->SlotCount() : 0);
    entry->params.resize(n);
    entry->changed.assign(n, 0);
    for (int i = 0; i < n; ++i)
        entry->params[i] = i < o->SlotCount() ? o->GetParamRaw(i) : nullptr;
    if (!isNew || o->IsListed()) {
        entry->nameText = o->IsUnnamed() ? std::string() : o->GetName();
    } else if (dmsObjectStore* store = dmsObjectStore::Current()) {
        dmsPassport* root = Root();
        entry->nameText = store->MakeUniqueName(root ? root->GetNameTable() : nullptr, o->TypeCode());
    }
    if (TakesArgumentList(o)) {
        entry->argumentText = isNew && !o->IsListed() ? "(  )" : ArgumentText(o);
        if (!isNew)
            entry->definition = DefinitionText(o);
    }
    entry->assemblyParameter = o->IsAssemblyParameter();
    // A bound parameter opens in binding mode.
    entry->bindingTarget = o->Partner();
    entry->bindingMode = entry->bindingTarget != nullptr;
    return entry;
}

}  // namespace

bool Desktop::EditParameterObject()
{
    EditEntry* t = Top();
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    if (t->changed[t->current] && !ApplyParameterText(t->current)) {
        flushMessages();
        return false;
    }
    dmsPassport* v = t->params[t->current];
    if (!v || v->IsVerified() || v->TypeCode() == typecode::VALUE || v->TypeCode() == typecode::EXPRESSION) {
        button(414)->setEnabled(false);
        return false;
    }
    // An object whose class has an edit dialog of its own is edited there; what the dialog refers to must
    // come before it. The object then goes into the cell again and is tried.
    const ValueEditDialog dialog = GetValueEditDialog();
    if (dialog && v->TypeCode() != typecode::LIST && Dict() &&
        Dict()->EditsOnCreation(v->TypeCode(), v->MethodCode())) {
        const int index = t->current;
        const bool limit = !referenceLimit_;
        if (limit)
            referenceLimit_ = v;
        openingObject_ = v;
        bool handled = false;
        dialog(v, handled);
        openingObject_ = nullptr;
        if (!isEnabled())
            setEnabled(true);
        if (referenceLimit_ == v)
            referenceLimit_ = nullptr;
        if (handled && Top() == t) {
            // Put back in its own place (a list element is not inserted again) and tried.
            SelectParameter(index);
            if (index < t->SlotCount() && t->params[index] == v)
                t->changed[index] = 1;
            if (!SetCellValue(index, v, true))
                flushMessages();
            SelectParameter(index);
            return true;
        }
        if (handled)
            return true;
    }
    PushEditItem(MakeEntry(v, false), true);
    SelectParameter(0);
    return true;
}

bool Desktop::CreateForParameter()
{
    EditEntry* t = Top();
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    const int type = SlotType(t->object, t->current);
    const int method = DefaultClass(type);
    if (type == typecode::ANY || method <= 0)
        return false;
    NewObjectOfType(type, method);
    return true;
}

void Desktop::NewObjectOfType(int type, int method)
{
    EditEntry* t = Top();
    if (t && t->object->IsListed() && !referenceLimit_)
        referenceLimit_ = t->object;
    dmsPassport* o = CreateModelObject(type, method);
    if (!o) {
        const dmsDictionary* d = Dict();
        logErrorArg(4, 51, d ? d->GetTypeKeyword(type) : std::string());
        ShowLastMessage();
        if (!Top())
            CloseWhenEmpty();
        return;
    }
    if (t)
        o->ClearName(false);
    // A new list of objects made while the selected parameter holds one takes that list's element type.
    if (type == typecode::OBJ_LIST && method == methodcode::DEFINE && t && t->current >= 0 &&
        t->current < t->SlotCount())
        if (auto* held = dynamic_cast<dmsObjList*>(t->params[t->current]))
            if (auto* list = dynamic_cast<dmsEnumList*>(o); list && held->GetTargetType() > 1)
                list->SetElementType(held->GetTargetType());
    // A new object for a list parameter becomes the last element of the list: the list is opened first.
    int position = -1;
    if (dmsList* list = t ? HeldList(*t, t->current) : nullptr) {
        PushEditItem(MakeEntry(list, false), true);
        position = list->Size();
        SelectParameter(std::max(0, position - 1));
    }
    auto entry = MakeEntry(o, true);
    entry->listInsertAt = position;
    PushEditItem(std::move(entry), true);
    SelectParameter(0);
}

bool Desktop::NewFlag(int value)
{
    EditEntry* t = Top();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!t || !store || t->current < 0 || t->current >= t->SlotCount() || !IsItemEditable(*t))
        return false;
    const int index = t->current;
    // An unnamed flag of the model, placed before the object it is given to.
    auto* flag = new dmsFLAG(value);
    flag->ClearName(false);
    PlaceObject(flag, false, false);
    t->made.push_back(flag);
    if (!SetParameterValue(flag)) {
        flushMessages();
        t->made.pop_back();
        if (!flag->HasUsers())
            store->DeleteObject(flag);
        SelectParameter(index);
        return false;
    }
    const int declared = DeclaredCount(t->object);
    SelectParameter(index + 1 < declared ? index + 1 : index);
    return true;
}

bool Desktop::TakeObject(dmsPassport* object, std::intptr_t sender)
{
    if (!isEnabled() || sender == AsParam(this))
        return true;
    if (!object) {
        EnableNewObjectCommand(true);
        return true;
    }
    EditEntry* t = Top();
    if (!t) {
        PushEditItem(MakeEntry(object, false), true);
        SelectParameter(0);
        return true;
    }
    const int expected = ExpectedParameterType();
    if (!Accepts(expected, object))
        return true;
    dmsPassport* o = t->object;
    if (o->SlotCount() == 0 && o->TypeCode() != typecode::LIST && t->SlotCount() == 0)
        return true;
    if (object == o || object == o->GetTarget() || (object == openingObject_ && openingObject_))
        return true;
    if (!t->bindingMode && (o->IsInternal() || !IsItemEditable(*t))) {
        logError(4, 1);
        ShowLastMessage();
        return false;
    }
    Renumber();
    const int limit = OrderLimit();
    if (object->IsListed() && limit > 0 && Ordinal(object) >= limit && o->IsListed()) {
        logError(4, 8);
        flushMessages();
        return false;
    }
    if (t->bindingMode)
        return true;
    if (!SetParameterValue(object)) {
        flushMessages();
        return false;
    }
    // On to the next declared parameter, unless a list parameter may take more.
    if (o->TypeCode() != typecode::LIST && !IsListSlot(o, t->current) && t->current + 1 < DeclaredCount(o))
        SelectParameter(t->current + 1);
    else
        SelectParameter(t->current);
    return true;
}

void Desktop::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case 6024:
        value_->setReadOnly(false);
        show();
        return;
    case 6025:
    case 6026: hide(); return;
    case 6028:
        // Research mode: nothing may be edited; the open objects are cancelled.
        while (Top())
            CancelCommand();
        return;
    case 6037: {
        // The method in the high word; for a flag that is not a reference, its value in the low word.
        const int type = static_cast<int>(wParam);
        const int method = static_cast<int>((lParam >> 16) & 0xFFFF);
        if (type == typecode::FLAG && method != methodcode::REFERENCE) {
            NewFlag(static_cast<int>(lParam & 0xFFFF));
            return;
        }
        NewObjectOfType(type, method);
        return;
    }
    case 6038:
    case 6040: TakeObject(reinterpret_cast<dmsPassport*>(lParam), message == 6038 ? wParam : 0); return;
    case 6033:
        // An object is going: it must not stay in any cell.
        for (auto& e : stack_)
            for (auto& p : e->params)
                if (p == reinterpret_cast<dmsPassport*>(lParam))
                    p = nullptr;
        return;
    default: return;
    }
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
        if (t->SlotCount() > 1 && !ApplyParameterText(t->current)) {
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
            value_->text().toStdString() != ValueText(*t, t->current, t->params[t->current])) {
            value_->setText(QString::fromUtf8(ValueText(*t, t->current, t->params[t->current])));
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

// ---------------------------------------------------------------- free entry points and queries

void EditInDesktop(dmsPassport* object)
{
    if (!object || BodyWorkerOpenCount() > 0)
        return;
    Desktop* desktop = Desktop::Open();
    if (!desktop)
        return;
    if (desktop->Top()) {
        // An object already open is not opened a second time from elsewhere.
        if (desktop->Contains(object)) {
            logError(4, 1);
            ShowLastMessage();
        }
        return;
    }
    desktop->PushEditItem(MakeEntry(object, false), true);
    desktop->SelectParameter(0);
}

bool EditObject(dmsPassport* object)
{
    if (!object)
        return false;
    object->Edit();
    return true;
}

void CreateObjectOfType(int type, int method)
{
    if (!CanCreateObjects())
        return;
    const dmsDictionary* d = Dict();
    if (method <= 0 && d)
        method = DefaultClass(type);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !d)
        return;
    // Every object the class refers to must exist in the model first.
    const int declared = std::max(0, d->GetDeclaredParamCount(type, method));
    for (int i = 0; i < declared; ++i) {
        const int kind = d->GetParamKind(type, method, i);
        const int r = d->GetParamRefType(type, method, i);
        if (kind != 4 || r <= 1)
            continue;
        bool found = false;
        for (dmsPassport* x : store->objectList.Objects())
            if (!x->IsVerified() && d->IsCompatible(r, x->TypeCode(), x)) {
                found = true;
                break;
            }
        if (!found) {
            logErrorArgs3(4, 55, d->GetTypeKeyword(type), d->GetClassKeyword(type, method), d->GetTypeKeyword(r));
            ShowLastMessage();
            if (Desktop::Instance() && !Desktop::Instance()->Top())
                Desktop::Close();
            Send(6039, r, -1);
            return;
        }
    }
    if (type == typecode::ASSEMBLY || type == typecode::STRING || d->EditsOnCreation(type, method)) {
        // Models, file names and the classes with an edit dialog of their own are made by the store's
        // new-object operation (a file to choose, the class's dialog); the desktop gets no entry. While an
        // object listed in the model is being edited, what the dialog refers to must come before it.
        Desktop* desktop = Desktop::Instance();
        const bool limit = desktop && desktop->SetReferenceLimitToTop();
        NewObject(*store, type, method);
        if ((desktop = Desktop::Instance())) {
            if (limit)
                desktop->ClearReferenceLimit();
            if (!desktop->isEnabled())
                desktop->setEnabled(true);
        }
        return;
    }
    Desktop* desktop = Desktop::Open();
    if (desktop)
        desktop->NewObjectOfType(type, method);
}

dmsPassport* LastObject()
{
    Desktop* d = Desktop::Instance();
    return d && d->Top() ? d->Top()->object : nullptr;
}

int DesktopObjectType()
{
    if (Desktop* d = Desktop::Instance())
        return d->ExpectedParameterType();
    return vdbars::InstalledTypeBar() ? vdbars::InstalledTypeBar()->CurrentType() : typecode::ANY;
}

bool DesktopAccepts(const dmsPassport* object)
{
    Desktop* d = Desktop::Instance();
    const EditEntry* top = d ? d->Top() : nullptr;
    if (!top || !object || object == top->object)
        return false;
    if (!object->IsUnnamed() || object->TypeCode() != typecode::STRING)
        return true;
    return std::find(top->params.begin(), top->params.end(), object) == top->params.end();
}

std::vector<dmsPassport*> DesktopObjectsFromLast()
{
    std::vector<dmsPassport*> objects;
    if (Desktop* d = Desktop::Instance())
        for (auto it = d->Stack().rbegin(); it != d->Stack().rend(); ++it)
            objects.push_back((*it)->object);
    return objects;
}

bool DesktopContains(const dmsPassport* object)
{
    Desktop* d = Desktop::Instance();
    return d && d->Contains(object);
}

bool DesktopBottomIs(int type)
{
    Desktop* d = Desktop::Instance();
    return d && !d->Stack().empty() && d->Stack().front()->object->TypeCode() == type;
}

bool IsItemEditable(const EditEntry& entry)
{
    dmsPassport* o = entry.object;
    if (!o)
        return false;
    if (IsModelFixedOrRunning())
        return !o->IsListed();
    if (o->IsVerified() || o->IsInternal() || !BelongsToCurrentModel(o))
        return false;
    // The test-project state of the project manager is not kept by this program: the "__test_project"
    // string of the root is never held back.
    return true;
}

bool IsRootAssemblyParameter(const EditEntry& entry)
{
    dmsPassport* o = entry.object;
    assembly* model = o ? o->GetAssembly(false) : nullptr;
    return model && model != Root() && model->GetOwner() == Root() && model->IsFormalParameter(o);
}

bool HasDefaultObjectMenu()
{
    Desktop* d = Desktop::Instance();
    EditEntry* t = d ? d->Top() : nullptr;
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    dmsPassport* o = t->object;
    if (t->bindingMode)
        return IsRootAssemblyParameter(*t) && o->Partner();
    if ((!IsItemEditable(*t) && !IsRootAssemblyParameter(*t)) || o->TypeCode() == typecode::LIST)
        return false;
    dmsPassport* v = t->params[t->current];
    if (!v || v->TypeCode() == typecode::LIST)
        return false;
    // Key parameters only, holding an object that is not internal or has a name.
    return t->current >= DeclaredCount(o) && (!v->IsInternal() || !v->IsUnnamed());
}

void SetDefaultObjectMenu(DefaultObjectMenu menu) { defaultObjectMenu() = std::move(menu); }

void SetObjectMenu(ObjectMenu menu) { objectMenu() = std::move(menu); }

void ShowObjectMenu(dmsPassport* object, const std::string& context)
{
    if (object && objectMenu())
        objectMenu()(object, context);
}

void SetTextDialog(TextDialog dialog) { textDialog() = std::move(dialog); }

bool CreateFlagInDesktop(int value)
{
    const bool existed = Desktop::Instance() != nullptr;
    Desktop* desktop = Desktop::Open();
    if (!desktop)
        return false;
    if (!desktop->Top()) {
        // Nothing is being edited: there is no parameter to take the flag.
        if (!existed)
            Desktop::Close();
        return false;
    }
    return desktop->NewFlag(value);
}

int ReferenceOrderLimit()
{
    Desktop* d = Desktop::Instance();
    return d ? d->ReferenceOrderLimit() : -1;
}

int ExpectedParameterType()
{
    Desktop* d = Desktop::Instance();
    if (d)
        return d->ExpectedParameterType();
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    return bar ? bar->CurrentType() : typecode::ANY;
}

dmsNameTable* CurrentNameTable()
{
    dmsPassport* root = Root();
    return root ? root->GetNameTable() : nullptr;
}

void HelpControlAtPoint(QWidget* window, const QPoint& global, QWidget* helpItem,
                        const std::function<void(int id)>& callback)
{
    if (!window || !callback)
        return;
    const QPoint local = window->mapFromGlobal(global);
    if (local.x() <= 0 || local.y() <= 0 || local.x() >= window->width() - 1 || local.y() >= window->height() - 1)
        return;  // strictly inside only
    auto idOf = [](const QWidget* w) {
        const QString name = w ? w->objectName() : QString();
        bool ok = false;
        const int id = name.startsWith('c') ? name.mid(1).toInt(&ok) : 0;
        return ok ? id : -1;
    };
    // The help item when it is the control under the point; else the window's own child there.
    QWidget* deepest = window->childAt(local);
    if (helpItem && helpItem == deepest) {
        callback(idOf(helpItem));
        return;
    }
    QWidget* child = deepest;
    while (child && child->parentWidget() != window)
        child = child->parentWidget();
    callback(child ? idOf(child) : -1);
}

namespace {

// The frame's request to open an object in the editor (6049, posted by the windows that show objects).
struct EditRequestListener : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        if (message != 6049)
            return;
        // An object that refers to another one asks which of the two to open.
        if (dmsPassport* object = EditRequestTarget(reinterpret_cast<dmsPassport*>(lParam)))
            EditInDesktop(object);
    }
};

void ListenForEditRequests()
{
    static EditRequestListener listener;
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->RemoveBroadcastListener(&listener);
        shell->AddModelessWindow(&listener, "dmsDesktopRequests");
    }
}

}  // namespace

void InstallDesktopCommands()
{
    ListenForEditRequests();
    AddFrameExtension([] { ListenForEditRequests(); });
    InstallFrameCommandHandler(1413, [](vdFrameWindow&) { OpenBodyWorkerDialog(nullptr); });
    // A new builder object through the desktop, unless the model comes from a file of a read-only kind.
    InstallFrameCommandHandler(1417, [](vdFrameWindow&) {
        const dmsObjectStore* store = dmsObjectStore::Current();
        const assembly* root = store ? store->Root() : nullptr;
        if (!root || (!root->sourcePath.empty() && ProjectFilePath(root->sourcePath).IsReadOnlyKind()))
            return;
        CreateObjectOfType(1805, 116);
    });
    // The units typed into the unit lists are remembered until the frame goes.
    static bool clearedAtShutdown = false;
    if (!clearedAtShutdown) {
        clearedAtShutdown = true;
        AddFrameShutdownStep([] { ClearUnitTextHistory(); });
    }
    objmenu::SetPointCellInput(&RunInlineInput);
    // The reference book's unit list shares the unit entry and the typed units of the object editor.
    vdtree::SetUnitEntryHooks({[](Unit& unit, QWidget* parent) {
                                   Unit typed;
                                   SelectUnitsDialog dialog(typed, parent);
                                   if (vdwin::runModal(dialog) != QDialog::Accepted)
                                       return false;
                                   unit = typed;
                                   return true;
                               },
                               []() -> std::vector<std::string>& { return UnitTextHistory(); },
                               []() -> int& { return LastUnitSelection(); }});
    DesktopHooks hooks;
    hooks.isOpen = [] { return Desktop::Instance() != nullptr; };
    hooks.add = [](dmsPassport* object, int) {
        Desktop* d = Desktop::Instance();
        return d && d->AddToDesktop(object, false);
    };
    hooks.contains = [](const dmsPassport* object) { return DesktopContains(object); };
    hooks.lastObject = [] { return LastObject(); };
    hooks.edit = [](dmsPassport* object) {
        if (BodyWorkerOpenCount() > 0)
            return true;
        EditInDesktop(object);
        // The caller waits until the editor has closed.
        while (Desktop::Instance())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        return true;
    };
    InstallDesktopHooks(std::move(hooks));
    // While a dialog holds the modal flag the desktop takes no input; it is enabled again when the flag clears.
    SetModalFlagObserver([](bool modal) {
        if (Desktop* desktop = Desktop::Instance())
            desktop->setEnabled(!modal);
    });
    // The object menus edit and create objects in the desktop; the desktop offers their default-object menu.
    objmenu::SetObjectEditor([](dmsPassport* object) { return EditObject(object); });
    objmenu::SetObjectCreator([](int type, int method) { CreateObjectOfType(type, method); });
    SetDefaultObjectMenu([](dmsPassport* object, int index) { objmenu::ShowDefaultValueMenu(object, index); });
    // The object menus: a right click in the desktop or the body worker opens an object's menu, their command
    // 10019 opens the body worker, and a flag value or a default object chosen while the desktop is open goes
    // into its selected parameter.
    SetObjectMenu(
        [](dmsPassport* object, const std::string& context) { objmenu::ShowObjectPopupMenu(object, context); });
    objmenu::SetCommandClassTest(10019, [](dmsPassport* object) { return MayBeWorkedOn(object); });
    objmenu::SetCommandSeam(10019, [](int, dmsPassport* object) {
        if (!object || object->TypeCode() != typecode::BODY)
            return false;
        OpenBodyWorkerDialog(object);
        return true;
    });
    objmenu::SetMenuAnchor([]() -> std::optional<QPoint> {
        Desktop* desktop = Desktop::Instance();
        if (!desktop || !desktop->isVisible())
            return std::nullopt;
        return desktop->SelectedCellPosition();
    });
    objmenu::SetDesktopFlagSink([](int value) {
        if (!Desktop::Instance())
            return false;
        CreateFlagInDesktop(value);
        return true;
    });
    objmenu::SetDesktopPickSink([](dmsPassport* object) {
        Desktop* desktop = Desktop::Instance();
        if (!desktop || !desktop->isEnabled())
            return false;
        desktop->TakeObject(object, 0);
        return true;
    });
    vdbars::SetNewObjectHandler([](int type) {
        if (Desktop* d = Desktop::Instance(); d && d->Top()) {
            d->CreateForParameter();
            return;
        }
        CreateObjectOfType(type, -1);
    });
}

}  // namespace vddesk
