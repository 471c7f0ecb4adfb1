#include "shell/tree/ReferenceBook.h"

#include <algorithm>

#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameSwitches.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

dmsPassport* RootModel()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

// The keyword of a type: the text between the first '(' and the last ')' of its display name.
QString TypeKeyword(int type)
{
    if (type == typecode::PARAMETER)
        return QStringLiteral("parameter");
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const std::string name = dictionary ? dictionary->GetTypeDisplayName(type) : std::string();
    const std::size_t open = name.find('(');
    const std::size_t close = name.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return qt(name.substr(open + 1, close - open - 1));
    return qt(name);
}

// The types that carry a unit (the unit filter applies to them).
bool IsUnitTyped(int type)
{
    return type == typecode::VALUE || type == typecode::SCALAR || type == typecode::FUNCTION ||
           type == typecode::SENSOR || type == typecode::FUNCTION_SENSOR;
}

UnitEntryHooks& unitEntryHooks()
{
    static UnitEntryHooks hooks;
    return hooks;
}

bool FrameLocked()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    return shell && shell->locked;
}

std::vector<std::string>* typedUnits() { return unitEntryHooks().history ? &unitEntryHooks().history() : nullptr; }

int* lastUnitSelection() { return unitEntryHooks().lastSelection ? &unitEntryHooks().lastSelection() : nullptr; }

}  // namespace

void SetUnitEntryHooks(UnitEntryHooks hooks) { unitEntryHooks() = std::move(hooks); }

Selector::Selector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Selector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    AddButton(100, 246, false);
    connect(AddButton(506, 51, false), &QToolButton::clicked, this, [this] { PickOrEdit(tree_->SelectedObject()); });
    connect(AddButton(510, 245, false), &QToolButton::clicked, this, [this] { tree_->DeleteSelectedObject(); });
    for (int id : {105, 106}) {
        QToolButton* b = AddButton(id, id == 105 ? 9 : 10, true);
        connect(b, &QToolButton::clicked, this, [this, id](bool on) { SetRelationMode(on ? id - 104 : 0); });
    }
    connect(AddButton(107, 6, true), &QToolButton::clicked, this, [this](bool on) { ShowWorkers(on); });
    AddButton(101, 249, false);
    QToolButton* unitButton = AddButton(307, 357, true);
    unitButton->setEnabled(false);
    connect(unitButton, &QToolButton::clicked, this, [this](bool on) { SetUnitFilter(on); });
    for (auto& [id, b] : buttons_)
        row->addWidget(b);
    row->addStretch();
    layout->addLayout(row);
    unitList_ = new QComboBox(this);
    unitList_->setObjectName(QStringLiteral("108"));
    unitList_->setEditable(true);
    unitList_->setEnabled(false);
    {
        std::string entry = vdwin::resourceLibrary().String(358).value_or(std::string());
        unitList_->addItem(entry.empty() ? QStringLiteral("Ввести единицы...") : qt(entry));
        unitList_->addItem(QStringLiteral(" [ ]"));
        if (const std::vector<std::string>* typed = typedUnits())
            for (const std::string& text : *typed)
                unitList_->addItem(QString::fromStdString(text));
        const int last = lastUnitSelection() ? *lastUnitSelection() : -1;
        unitList_->setCurrentIndex(last >= 0 && last < unitList_->count() ? last : 1);
    }
    connect(unitList_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ChooseUnitEntry(index); });
    row->addWidget(unitList_);
    typeLabel_ = new QLabel(this);
    typeLabel_->setObjectName(QStringLiteral("SelectorType"));
    layout->addWidget(typeLabel_);
    tree_ = new ReferenceTree(this);
    tree_->setObjectName(QStringLiteral("SelectorTree"));
    layout->addWidget(tree_);
    // A double click picks the object when a pick is awaited (or the model is fixed), else opens it in the
    // object editor; an item that holds others only opens or closes.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        dmsPassport* object = ReferenceTree::ItemObject(item);
        const auto& available = ReferenceTree::CommandAvailableHook();
        if (object && available && !IsModelFixedOrRunning() && !available(10023, object)) {
            if (item->childCount() == 0 && item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
                tree_->ActivateObject(object);
            return;
        }
        Pick(object);
    });
    // The delete button goes with the selected object: greyed for none, the model and what may not be deleted;
    // the workers button with whether the object is, or sits on, a body.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        UpdateDeleteButton();
        UpdateRelationButtons();
    });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "refBook");
    if (RootModel())
        SelectObjectType(InitialType(), -1);
}

int Selector::InitialType()
{
    // The type the type bar holds; while the model is fixed and a command runs (or none is ready to), the
    // commands.
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (IsModelFixedOrRunning() && (!shell || shell->RunState() != 1))
        return typecode::COMMAND;
    return std::max(vdShell_0E::SelectedTypeCode(), 1);
}

void Selector::UpdateRelationButtons()
{
    dmsPassport* object = tree_->SelectedObject();
    if (!object || object == RootModel() || type_ == typecode::ASSEMBLY || IsModelFixedOrRunning())
        return;
    for (int id : {105, 106})
        if (QToolButton* b = button(id))
            b->setEnabled(true);
    // The workers of a body: offered for a body, for a construction fixed on one, and while shown, to leave.
    bool workers = tree_->relationMode() == 3 || object->TypeCode() == typecode::BODY;
    if (!workers && object->AsBaseGeom())
        if (const IFixable* fixable = object->GetFixable())
            workers = fixable->body && fixable->body->TypeCode() == typecode::BODY;
    if (QToolButton* b = button(107))
        b->setEnabled(workers);
}

void Selector::UpdateDeleteButton()
{
    if (QToolButton* b = button(510))
        b->setEnabled(UserMayDelete(tree_->SelectedObject()));
}

Selector::~Selector()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

QToolButton* Selector::AddButton(int id, int tip, bool checkable)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("selector%1").arg(id));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    const std::string text = vdwin::resourceLibrary().String(tip).value_or(std::string());
    b->setToolTip(text.empty() ? QString::number(id) : qt(text));
    // Short captions until the buttons get their pictures.
    static const std::map<int, const char*> kCaptions = {{100, "?"},   {506, "Выбрать"}, {510, "Удалить"},
                                                         {105, "Кто"}, {106, "Что"},     {107, "На теле"},
                                                         {101, "Тип"}, {307, "Ед."}};
    if (const auto it = kCaptions.find(id); it != kCaptions.end())
        b->setText(QString::fromUtf8(it->second));
    buttons_[id] = b;
    return b;
}

QToolButton* Selector::button(int id) const
{
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void Selector::SelectObjectType(int type, int limit) { ShowType(type, limit, nullptr); }

void Selector::ShowType(int type, int limit, bool (*filter)(dmsPassport*))
{
    tree_->SetFilter(filter);
    type_ = type;
    limit_ = limit;
    tree_->setPickLimit(limit);
    const int place = ObjectTypeOrderPosition(type);
    if (QToolButton* b = button(101))
        b->setIcon(ObjectImages::instance().Icon(TypeImageIndex(place >= 0 ? type : 1000)));
    if (QToolButton* b = button(307))
        b->setEnabled(IsUnitTyped(type));
    unitList_->setEnabled(IsUnitTyped(type) && unitFilterOn_);
    // The filter goes by the unit in force, not by its printed text: a unit of its own quantity prints as that
    // quantity's unit of the system ("[%]" as "[1]"), which need not read back. A text typed into the list since
    // is taken when it reads as a unit.
    const bool filtered = unitFilterOn_ && IsUnitTyped(type);
    if (filtered)
        TakeTypedUnitText();
    tree_->SetUnitFilter(filtered ? std::optional<Unit>(filterUnit_) : std::nullopt);
    if (IsUnitTyped(type))
        FillUnitList();
    typeLabel_->setText(type == 1 ? QStringLiteral("все объекты") : TypeKeyword(type));
    const bool fixed = IsModelFixedOrRunning() || type == typecode::ASSEMBLY;
    for (int id : {105, 106, 107})
        if (QToolButton* b = button(id))
            b->setEnabled(!fixed && (id != 107 || type == typecode::BODY));
    if (dmsPassport* root = RootModel())
        tree_->FillTypeTree(root, type);
    const int mode = tree_->relationMode();
    for (int id : {105, 106, 107})
        if (QToolButton* b = button(id))
            b->setChecked(mode == id - 104);
    UpdateDeleteButton();
}

void Selector::SetUnitFilter(bool on)
{
    unitFilterOn_ = on;
    if (QToolButton* b = button(307))
        b->setChecked(on);
    SelectObjectType(type_, limit_);
}

void Selector::ApplyUnitText()
{
    Unit unit;
    if (!parseUnit(unit, unitList_->currentText().toStdString())) {
        logUtf8Message("E: Некорректная единица измерения <@1>");
        addMessageArg(fromUtf8(unitList_->currentText().toStdString()));
        flushMessages();
        // The filter keeps its unit: the list shows that unit's text again.
        RestoreShownUnitText();
        return;
    }
    filterUnit_ = unit;
    shownUnitText_ = unitList_->currentText().toStdString();
    SelectObjectType(type_, limit_);
}

void Selector::TakeTypedUnitText()
{
    const std::string text = unitList_->currentText().toStdString();
    Unit unit;
    if (text != shownUnitText_ && parseUnit(unit, text)) {
        filterUnit_ = unit;
        shownUnitText_ = text;
    }
}

void Selector::RestoreShownUnitText()
{
    const QSignalBlocker blocker(unitList_);
    const QString text = QString::fromStdString(shownUnitText_);
    const int index = shownUnitText_.empty() ? 1 : unitList_->findText(text);
    if (index > 0) {
        unitList_->setCurrentIndex(index);
        shownUnitText_ = unitList_->itemText(index).toStdString();
    } else {
        unitList_->setEditText(text);
    }
}

void Selector::ChooseUnitEntry(int index)
{
    if (index != 0) {
        if (lastUnitSelection() && index > 0)
            *lastUnitSelection() = index;
        ApplyUnitText();
        return;
    }
    // The unit entry dialog; cancelled, the list shows the unit in force.
    const Unit present = filterUnit_;
    Unit typed;
    if (unitEntryHooks().enter && unitEntryHooks().enter(typed, window()))
        ShowUnit(typed);
    else
        ShowUnit(present);
    SelectObjectType(type_, limit_);
}

void Selector::ShowUnit(const Unit& unit)
{
    filterUnit_ = unit;
    std::string text;
    formatUnit(unit, text);
    const QSignalBlocker blocker(unitList_);
    // A unit without dimension is the neutral entry, also one of its own quantity ("[%]" prints "[1]", and "1"
    // alone is no unit text): the filter compares dimensions only, so the two filter alike.
    if (unit.isDimensionless() || text.find('[') == std::string::npos) {
        unitList_->setCurrentIndex(1);
        shownUnitText_ = unitList_->itemText(1).toStdString();
        return;
    }
    // Looked up as the dialogs' unit lists look it up, blanks around the texts aside.
    const QString wanted = QString::fromStdString(text).trimmed();
    for (int i = 1; i < unitList_->count(); ++i)
        if (unitList_->itemText(i).trimmed().startsWith(wanted, Qt::CaseInsensitive)) {
            unitList_->setCurrentIndex(i);
            shownUnitText_ = unitList_->itemText(i).toStdString();
            return;
        }
    unitList_->addItem(QString::fromStdString(text));
    unitList_->setCurrentIndex(unitList_->count() - 1);
    shownUnitText_ = text;
    if (lastUnitSelection())
        *lastUnitSelection() = unitList_->count() - 1;
    if (std::vector<std::string>* typed = typedUnits())
        if (std::find(typed->begin(), typed->end(), text) == typed->end())
            typed->push_back(text);
}

// The units typed since start that the list lacks, after its two fixed entries.
void Selector::FillUnitList()
{
    const std::vector<std::string>* typed = typedUnits();
    if (!typed)
        return;
    for (const std::string& text : *typed) {
        bool listed = false;
        for (int i = kUnitListFixedEntries; i < unitList_->count() && !listed; ++i)
            listed = unitList_->itemText(i).toStdString() == text;
        if (!listed) {
            const QSignalBlocker blocker(unitList_);
            const QString current = unitList_->currentText();
            unitList_->addItem(QString::fromStdString(text));
            unitList_->setCurrentText(current);
        }
    }
}

void Selector::SetRelationMode(int mode)
{
    tree_->setRelationMode(mode);
    // The relations of the selected object are shown under its own type, and it stays selected; the model, a
    // value, an assembly and a flag keep the type shown.
    dmsPassport* object = tree_->SelectedObject();
    const int code = object ? object->TypeCode() : 0;
    if (mode != 0 && object && object != RootModel() && code != typecode::VALUE && code != typecode::ASSEMBLY &&
        code != typecode::FLAG) {
        SelectObjectType(code, limit_);
        tree_->SelectObject(object);
        return;
    }
    SelectObjectType(type_, limit_);
}

void Selector::ShowWorkers(bool on)
{
    // The workers are shown for bodies: the book turns to the bodies and tells the other windows so. The
    // selected object stays selected where the new tree lists it (turning the workers off, only a body).
    dmsPassport* kept = tree_->SelectedObject();
    const int code = kept ? kept->TypeCode() : 0;
    if (kept == RootModel() || code == typecode::VALUE || code == typecode::FLAG || (!on && code != typecode::BODY))
        kept = nullptr;
    tree_->setRelationMode(on ? 3 : 0);
    SelectObjectType(typecode::BODY, limit_);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6039, typecode::BODY, limit_);
    if (kept)
        tree_->SelectObject(kept);
}

void Selector::PickOrEdit(dmsPassport* object)
{
    if (!object)
        return;
    // No pick awaited on an editable model: the object opens in the object editor, when it may be edited there.
    const auto& available = ReferenceTree::CommandAvailableHook();
    if (available && !IsModelFixedOrRunning() && !available(10023, object)) {
        tree_->ActivateObject(object);
        return;
    }
    Pick(object);
}

bool Selector::Pick(dmsPassport* object)
{
    if (!object)
        return false;
    if (limit_ != -1) {
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Renumber();
        if (object->ListOrdinal() >= limit_) {
            logErrorArg(4, 8, FullDottedName(object));
            flushMessages();
            return false;
        }
    }
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(object));
    return true;
}

void Selector::ShowObjects(const std::vector<dmsPassport*>& objects)
{
    if (type_ == 1)
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Renumber();
    bool first = true;
    for (dmsPassport* object : objects) {
        if (!object || (type_ != 1 && !MatchesType(object, type_)))
            continue;
        if (first)
            tree_->setUpdatesEnabled(false);
        QTreeWidgetItem* item = tree_->LocateObjectItem(object);
        if (!item)
            continue;
        item->setIcon(0, ObjectImages::instance().Icon(ObjectImages::instance().ObjectImageIndex(object)));
        if (first)
            tree_->scrollToItem(item, QAbstractItemView::PositionAtTop);
        first = false;
        tree_->SelectObject(object);
    }
    tree_->setUpdatesEnabled(true);
}

void Selector::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case 6064: {
        std::vector<dmsPassport*> objects;
        if (wParam > 0) {
            auto* const* array = reinterpret_cast<dmsPassport* const*>(lParam);
            if (array)
                objects.assign(array, array + wParam);
        } else if (auto* holder = reinterpret_cast<dmsPassport*>(lParam)) {
            for (int i = 0; i < holder->SlotCount(); ++i)
                objects.push_back(holder->GetParamRaw(i));
        }
        ShowObjects(objects);
        break;
    }
    case 6066: {
        const int type = static_cast<int>(wParam);
        const auto* list = reinterpret_cast<const std::vector<dmsPassport*>*>(lParam);
        SelectObjectType(type > 1 ? type : 1, -1);
        if (dmsPassport* root = RootModel(); root && list)
            tree_->FillTreeFromList(root, *list, type_);
        break;
    }
    case 6067:
        ShowType(static_cast<int>(wParam) > 1 ? static_cast<int>(wParam) : 1, limit_,
                 reinterpret_cast<bool (*)(dmsPassport*)>(lParam));
        break;
    case 6028:
        // wParam 1: a project made current in research mode, as 6024.
        if (wParam != 1) {
            EnterResearchMode();
            break;
        }
        [[fallthrough]];
    case 6024:
        limit_ = -1;
        SelectObjectType(1, -1);
        break;
    case 6030: EnterResearchMode(); break;
    case 6029:
        // Back to editing: the type the type bar holds, unless the frame is locked.
        if (FrameLocked())
            break;
        limit_ = -1;
        SelectObjectType(std::max(vdShell_0E::SelectedTypeCode(), 1), -1);
        break;
    case 6039: {
        // The same type again refills nothing, except an alias and a type with units: the units typed since
        // and an extra filter of another window are taken up or dropped anew.
        const int type = static_cast<int>(wParam);
        int limit = static_cast<int>(lParam);
        if (type != type_ || limit != limit_ || type == typecode::DMS_ALIAS || IsUnitTyped(type)) {
            const dmsObjectStore* store = dmsObjectStore::Current();
            if (limit == -1 && store && store->objectList.InsertionAnchor())
                limit = store->objectList.InsertionAnchor()->ListOrdinal();
            SelectObjectType(type > 1 ? type : 1, limit);
        }
        break;
    }
    case 6056:
        if (static_cast<int>(wParam) != type_)
            SelectObjectType(static_cast<int>(wParam), -1);
        break;
    case 6032:
    case 6033:
        // After the tree has dropped or refilled its items.
        QTimer::singleShot(0, this, [this] { UpdateDeleteButton(); });
        break;
    case 6038:
    case 6051:
        // Following another window's object moves the book's selection: only while selections are mirrored
        // (the frame's auto-highlight switch); with it off the book keeps what the user selected. The book's own
        // messages are not followed, also those its tree posts after a label edit.
        if (wParam != reinterpret_cast<std::intptr_t>(this) && wParam != reinterpret_cast<std::intptr_t>(tree_) &&
            SyncSelectionEnabled(false))
            FollowChangedObject(reinterpret_cast<dmsPassport*>(lParam));
        break;
    default: break;
    }
}

void Selector::EnterResearchMode()
{
    // In research mode the book offers what may be done now: the commands to run, or the sensors while
    // stored results are shown.
    const vdManager_5s* manager = vdManager_5s::Current();
    const int type = manager && manager->resultsView ? typecode::SENSOR : typecode::COMMAND;
    // A locked frame keeps what it shows.
    if (type_ != type && !FrameLocked()) {
        limit_ = -1;
        SelectObjectType(type, -1);
    }
    UpdateDeleteButton();
}

void Selector::FollowChangedObject(dmsPassport* object)
{
    dmsPassport* root = RootModel();
    if (!object || !root || tree_->relationMode() != 0)
        return;
    if (object == root) {
        tree_->FillTypeTree(root, type_);
        return;
    }
    // Only an object the shown type lists: a new one gets its item, and the changed one is selected.
    if (object->IsUnnamed() || !object->IsListed() || !MatchesType(object, type_))
        return;
    if (type_ == typecode::ASSEMBLY && object->TypeCode() != typecode::ASSEMBLY)
        return;
    if (!tree_->LocateObjectItem(object))
        tree_->FillTypeTree(root, type_);
    tree_->SelectObject(object);
}

// ---- hosts ----

ReferenceBook& ReferenceBook::instance()
{
    static ReferenceBook book;
    return book;
}

void ReferenceBook::Attach(QMainWindow* frame, QMdiArea* area)
{
    frame_ = frame;
    area_ = area;
}

void ReferenceBook::Detach()
{
    Close();
    frame_ = nullptr;
    area_ = nullptr;
}

bool ReferenceBook::docked() const { return VisualSettings::instance().refbook_docked; }

QWidget* ReferenceBook::Open()
{
    VisualSettings& settings = VisualSettings::instance();
    if (!settings.refbook_show || !frame_)
        return nullptr;
    if (!selector_)
        selector_ = new Selector();
    if (settings.refbook_docked) {
        if (!dock_) {
            dock_ = new QDockWidget(frame_);
            dock_->setObjectName(QStringLiteral("RefBookDlgWnd"));
            dock_->setWindowTitle(qt(vdwin::resourceLibrary().String(110).value_or(fromUtf8("Справочник"))));
            dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
            frame_->addDockWidget(Qt::LeftDockWidgetArea, dock_);
        }
        dock_->setWidget(selector_);
        frame_->resizeDocks({dock_}, {std::max(settings.refbook_width, 120)}, Qt::Horizontal);
        dock_->show();
        selector_->show();
        ShowOpenState();
        return dock_;
    }
    if (!child_ && area_) {
        child_ = new QMdiSubWindow();
        child_->setObjectName(QStringLiteral("RefBookMDI"));
        child_->setAttribute(Qt::WA_DeleteOnClose, false);
        child_->setWindowTitle(qt(vdwin::resourceLibrary().String(110).value_or(fromUtf8("Справочник"))));
        area_->addSubWindow(child_);
        child_->setGeometry(settings.refbook_x, settings.refbook_y, std::max(settings.refbook_width, 120),
                            std::max(settings.refbook_height, 120));
    }
    if (!child_)
        return nullptr;
    child_->setWidget(selector_);
    child_->show();
    selector_->show();
    ShowOpenState();
    return child_;
}

// The frame's item and button 2205 are checked while the book is open, however it was opened or closed.
void ReferenceBook::ShowOpenState() const
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->CheckCommandButton(2205, isOpen());
}

void ReferenceBook::StorePlace()
{
    VisualSettings& settings = VisualSettings::instance();
    if (child_) {
        settings.refbook_x = child_->x();
        settings.refbook_y = child_->y();
        settings.refbook_width = child_->width();
        settings.refbook_height = child_->height();
    } else if (dock_) {
        settings.refbook_width = dock_->width();
    }
}

void ReferenceBook::Close()
{
    StorePlace();
    delete selector_.data();
    if (child_) {
        if (area_)
            area_->removeSubWindow(child_);
        delete child_.data();
    }
    delete dock_.data();
    ShowOpenState();
}

void ReferenceBook::Toggle()
{
    VisualSettings& settings = VisualSettings::instance();
    if (isOpen()) {
        settings.refbook_show = false;
        Close();
    } else {
        settings.refbook_show = true;
        Open();
    }
}

void ReferenceBook::ToggleDocking()
{
    VisualSettings& settings = VisualSettings::instance();
    StorePlace();
    settings.refbook_docked = !settings.refbook_docked;
    if (!selector_)
        return;
    // The Selector moves with its tree, selection and mode; only its host changes.
    selector_->setParent(nullptr);
    if (settings.refbook_docked) {
        if (child_) {
            if (area_)
                area_->removeSubWindow(child_);
            delete child_.data();
        }
    } else {
        delete dock_.data();
    }
    Open();
}

bool ReferenceBook::OnCommand(int id)
{
    switch (id) {
    case 2205: Toggle(); return true;
    case 2206: ToggleDocking(); return true;
    default: return false;
    }
}

int RaisePickLimit()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return -1;
    const Selector* selector = ReferenceBook::instance().selector();
    int limit = selector ? selector->pickLimit() : -1;
    if (dmsPassport* anchor = store->objectList.InsertionAnchor()) {
        store->objectList.Renumber();
        limit = std::max(limit, anchor->ListOrdinal());
    }
    return limit;
}

}  // namespace vdtree
