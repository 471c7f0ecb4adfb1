/*
 * Edits the points of a piece-line function in a modal table of X and Y cells with a unit field
 * for each axis. While the dialog is open the table holds only text; OK parses each cell into a
 * model object, checks its unit, wraps each row in a pair and puts the pairs into the list under
 * the function. EditPieceLineFunction surrounds this: it swaps in a fresh list that at first
 * shares the old pairs, runs the dialog, and then drops either the old points or the new ones.
 * Unnamed values made by parsing belong to this code until a pair uses them, so each failure path
 * must delete them.
 */
#include "shell/objmenu/PointDialog.h"

#include <algorithm>
#include <set>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsPieceLine.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsPair.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogControls.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

namespace {

constexpr int kPairType = 1053;

PointCellInput& CellInput()
{
    static PointCellInput input = nullptr;
    return input;
}

// Without a shell the message is dropped, so the callers need no check of their own.
void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

void ShowLast() { showMessageBox(0, nullptr); }

// A unit that formats to nothing is shown as empty brackets, which ParseUnitText reads back as the
// dimensionless unit. An empty field would be refused there.
std::string UnitFieldText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    return blank ? std::string("[  ]") : text;
}

// Text of blanks alone fails, while brackets around blanks succeed: "" gives false, "[  ]" gives
// Unit{}. The text in other cases goes to parseUnit whole, with its leading blanks.
bool ParseUnitText(const std::string& text, Unit& unit)
{
    const std::string_view trimmed = text;
    const auto first = trimmed.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    // "[  ]" is the dimensionless unit.
    const std::string_view inside = stripUnitBrackets(trimmed.substr(first));
    if (inside.find_first_not_of(' ') == std::string_view::npos) {
        unit = Unit{};
        return true;
    }
    return parseUnit(unit, text);
}

// A Latin letter, '_', '$' or a Cyrillic letter first, then those or digits.
bool IsIdentifier(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        // 0x0410 to 0x044F are the Cyrillic letters А to я; Ё (0x0401) and ё (0x0451) lie outside
        // that range and are listed separately. "x1" passes, "1x" and the dotted "a.b" do not.
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$' ||
                            c == 0x0401 || c == 0x0451 || (c >= 0x0410 && c <= 0x044F);
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// The text must be readable again by the parser when OK is pressed: an unnamed object has only its
// own text, a named one is given by its full dotted name.
std::string ObjectText(dmsPassport* object)
{
    if (!object)
        return {};
    if (object->IsUnnamed())
        return object->GetRefText();
    return FullDottedName(object);
}

Unit UnitOf(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable ? variable->VariableUnit() : Unit{};
}

void LogUnitMismatch(const Unit& axis, const Unit& value)
{
    std::string a, b;
    formatUnit(axis, a);
    formatUnit(value, b);
    logErrorArgs2(5, 12, a, b);
}

// Deletes an object only if it is unnamed, has no users and is still live in the store. A value
// the user referred to by name therefore survives, as does a literal that something else uses.
// Null is accepted for both arguments.
void DeleteIfLoose(dmsObjectStore* store, dmsPassport* object)
{
    if (store && object && object->IsUnnamed() && !object->HasUsers() && store->dependencyGraph.IsLive(object))
        store->DeleteObject(object);
}

// Deletes the pairs of the list that are not kept, and then their unnamed members nothing else uses.
void DeletePairs(dmsObjectStore* store, const std::vector<dmsPassport*>& pairs, const std::set<dmsPassport*>& keep)
{
    for (dmsPassport* pair : pairs) {
        // A pair that is still in use, for example by another list, is left alone. Lists must
        // therefore let go of their pairs before this is called, or nothing is deleted.
        if (!pair || keep.count(pair) || !store || !store->dependencyGraph.IsLive(pair) || pair->HasUsers())
            continue;
        dmsPassport* x = pair->GetParamRaw(0);
        dmsPassport* y = pair->SlotCount() > 1 ? pair->GetParamRaw(1) : nullptr;
        // The members are read first and then detached, so that the pair no longer counts as their
        // user when DeleteIfLoose looks. If both coordinates are the same object, it is tried only
        // once, since the first call may have deleted it.
        pair->SetParam(0, nullptr);
        pair->SetParam(1, nullptr);
        store->DeleteObject(pair);
        DeleteIfLoose(store, x);
        if (y != x)
            DeleteIfLoose(store, y);
    }
}

// A copy of the pointers, so the list can be emptied while the pairs are still to be handled. A
// null list gives an empty result, and empty slots appear as null.
std::vector<dmsPassport*> Elements(dmsPassport* list)
{
    std::vector<dmsPassport*> out;
    for (int i = 0; list && i < list->SlotCount(); ++i)
        out.push_back(list->GetParamRaw(i));
    return out;
}

// Empties the slots without deleting the elements; whoever calls it has to keep the pairs
// elsewhere if they are to be deleted later. An object that is not a dmsList is left unchanged.
void EmptyList(dmsPassport* list)
{
    if (auto* plain = dynamic_cast<dmsList*>(list))
        plain->ClearParameters();
}

// The same point object: the same object, or two unnamed literals of the same text.
bool SameMember(dmsPassport* a, dmsPassport* b)
{
    if (a == b)
        return true;
    if (!a || !b || !a->IsUnnamed() || !b->IsUnnamed())
        return false;
    // Equal numbers are not enough: the text must match as well. Named objects never get this far,
    // they are the same only if they are identical.
    auto* va = dynamic_cast<dmsValue*>(a);
    auto* vb = dynamic_cast<dmsValue*>(b);
    return va && vb && va->Value() == vb->Value() && va->GetRefText() == vb->GetRefText();
}

std::string MethodKeyword(int value)
{
    if (value == 1)
        return "[system]";
    const dmsDictionary* d = dmsDictionary::Instance();
    return d ? d->GetFlagKeyword(value) : std::string();
}

}  // namespace

void SetPointCellInput(PointCellInput input) { CellInput() = input; }

// Builds the controls, fills them from the function, and connects the signals only after that, so
// the initial setting of the check boxes does not run the handlers. The function is not changed
// here; the fields and rows are text copies that accept reads back.
PointDialog::PointDialog(PointDialogRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), function_(request.function)
{
    setObjectName("PAIR_XY");
    const bool editable = request.editable;
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    QPushButton* ok = AddEditToolButton(this, bar, 1, "OK");
    QPushButton* cancel = AddEditToolButton(this, bar, 2, "Отмена");
    QPushButton* comment = AddEditToolButton(this, bar, 101, "Комментарий");
    unitMenu_ = AddEditToolButton(this, bar, 106, "[ ]");
    QPushButton* unused = AddEditToolButton(this, bar, 302, "…");
    unused->setEnabled(false);
    parameter_ = AddParameterToggle(this, bar, "c102");
    bar->addStretch();
    layout->addLayout(bar);
    name_ = AddNameRow(this, layout, "c200", 1);

    QFont mono;
    mono.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    mono.setStyleHint(QFont::Monospace);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("X:"), this));
    xUnit_ = new QLineEdit(this);
    xUnit_->setObjectName("c401");
    unitRow->addWidget(xUnit_, 1);
    unitRow->addWidget(new QLabel(QStringLiteral("Y:"), this));
    yUnit_ = new QLineEdit(this);
    yUnit_->setObjectName("c402");
    unitRow->addWidget(yUnit_, 1);
    for (QLineEdit* field : {xUnit_, yUnit_}) {
        field->setFont(mono);
        InstallUnitMenu(field);
        field->installEventFilter(this);
    }
    layout->addLayout(unitRow);

    auto* methodRow = new QHBoxLayout;
    ownMethod_ = new QCheckBox(QString::fromUtf8("Свой метод"), this);
    ownMethod_->setObjectName("c405");
    methodRow->addWidget(ownMethod_);
    methodText_ = new QLineEdit(this);
    methodText_->setObjectName("c404");
    methodText_->setReadOnly(true);
    methodRow->addWidget(methodText_, 1);
    methodMenu_ = new QPushButton(QStringLiteral("…"), this);
    methodMenu_->setObjectName("c406");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // could then press one of them. The row buttons below are treated the same way.
    methodMenu_->setAutoDefault(false);
    methodRow->addWidget(methodMenu_);
    layout->addLayout(methodRow);

    auto* rowButtons = new QHBoxLayout;
    const auto rowButton = [this, rowButtons](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QStringLiteral("c%1").arg(id));
        b->setAutoDefault(false);
        rowButtons->addWidget(b);
        return b;
    };
    QPushButton* add = rowButton(201, "Добавить");
    QPushButton* remove = rowButton(202, "Удалить");
    QPushButton* order = rowButton(203, "Упорядочить");
    QPushButton* duplicate = rowButton(204, "Дублировать");
    rowButtons->addStretch();
    layout->addLayout(rowButtons);

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName("c100");
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setShowGrid(true);
    list_->verticalHeader()->setVisible(false);
    const int titles[3] = {223, 363, 364};
    const char* fallback[3] = {"#", "X", "Y"};
    for (int i = 0; i < 3; ++i) {
        std::string caption;
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->LoadMessage(titles[i], caption);
        list_->setHorizontalHeaderItem(
            i, new QTableWidgetItem(FieldString(caption.empty() ? std::string(fallback[i]) : caption)));
    }
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    resize(520, 420);
    list_->setColumnWidth(0, 50);
    // The first column takes 50 pixels and the other two share the rest: a viewport of 470 gives
    // 210 each. The minimum of 60 keeps the columns usable when the viewport has not got its real
    // width yet.
    const int half = std::max(60, (list_->viewport()->width() - 50) / 2);
    list_->setColumnWidth(1, half);
    list_->setColumnWidth(2, half);
    list_->horizontalHeader()->setStretchLastSection(true);
    ApplyEditDialogSizing(this, "PAIR_XY");

    auto* f = dynamic_cast<dmsFunction*>(function_);
    // A piece-line function always has its argument unit: both axes are known from the start.
    if (f && f->ArgumentCount() > 0) {
        // With both units known, the first value typed has to agree with them. For a function
        // without arguments they stay unknown, and the first value committed in a column sets its
        // unit.
        xUnitValue_ = f->ArgumentUnit(0);
        yUnitValue_ = f->ValueUnit();
        xKnown_ = yKnown_ = true;
        xUnit_->setText(QString::fromUtf8(UnitFieldText(xUnitValue_)));
        yUnit_->setText(QString::fromUtf8(UnitFieldText(yUnitValue_)));
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    // A new function without arguments is offered a free name. An existing name is shown only when
    // the full name is a plain identifier; for a dotted name the field stays empty.
    if (function_->IsUnnamed() && !(f && f->ArgumentCount() > 0)) {
        if (store && store->Root())
            name_->setText(FieldString(store->MakeUniqueName(store->Root()->GetNameTable(), typecode::FUNCTION)));
    } else if (!function_->IsUnnamed()) {
        const QString full = FieldString(FullDottedName(function_));
        if (IsIdentifier(full))
            name_->setText(full);
    }
    parameter_->setChecked(function_->IsAssemblyParameter());
    if (!editable) {
        xUnit_->setReadOnly(true);
        yUnit_->setReadOnly(true);
        name_->setReadOnly(true);
        for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove), static_cast<QWidget*>(duplicate),
                           static_cast<QWidget*>(ownMethod_), static_cast<QWidget*>(parameter_)})
            w->setEnabled(false);
    }
    // The unit menu needs a unit field to write to, so its button is enabled only while one of
    // them has the focus; eventFilter switches it.
    unitMenu_->setEnabled(false);
    if (!function_->IsModifiable())
        name_->setReadOnly(true);
    // Slot 1 holds the method flag. A missing flag, an internal unnamed one, or the value 1 all
    // count as the system method; an object that is not a flag holder is also read as 1.
    dmsPassport* flag = function_->SlotCount() > 1 ? function_->GetParamRaw(1) : nullptr;
    auto* holderOfFlag = dynamic_cast<dmsFlagHolder*>(flag);
    const int flagValue = holderOfFlag ? holderOfFlag->FlagValue() : 1;
    if (!flag || (flag->IsInternal() && flag->IsUnnamed()) || flagValue == 1) {
        methodMenu_->setEnabled(false);
        ownMethod_->setChecked(false);
        methodText_->setText(QStringLiteral("[system]"));
    } else {
        methodMenu_->setEnabled(editable);
        ownMethod_->setChecked(true);
        methodText_->setText(QString::fromStdString(MethodKeyword(flagValue)));
    }
    // The points lie two levels down: slot 0 of the function is the holder, slot 0 of the holder
    // is the list, and its elements are the pairs. Each level may be missing, which leaves the
    // table empty.
    dmsPassport* holder = function_->SlotCount() > 0 ? function_->GetParamRaw(0) : nullptr;
    dmsPassport* points = holder && holder->SlotCount() > 0 ? holder->GetParamRaw(0) : nullptr;
    for (dmsPassport* pair : Elements(points))
        AddPointRow(pair);
    setWindowTitle(QString::fromUtf8("Точки функции"));

    // In a view-only dialog OK closes like Cancel, so the caller does not see an accepted answer.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (request_.editable)
            accept();
        else
            reject();
    });
    connect(cancel, &QPushButton::clicked, this, &PointDialog::reject);
    connect(comment, &QPushButton::clicked, this, [this] { EditObjectComment(function_); });
    connect(unitMenu_, &QPushButton::clicked, this, [this] {
        QLineEdit* field = yUnit_;
        if (xUnit_->hasFocus())
            field = xUnit_;
        LineEditField text(field);
        ShowUnitMenu(field, text, field->mapToGlobal(field->rect().bottomLeft()));
    });
    connect(add, &QPushButton::clicked, this, [this] { AddEmptyRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelectedRows(); });
    connect(order, &QPushButton::clicked, this, [this] { OrderRows(); });
    connect(duplicate, &QPushButton::clicked, this, [this] {
        std::vector<int> rows;
        for (const QModelIndex& index : list_->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // The rows are handled from the bottom up, because an inserted row shifts those below it.
        // With rows 1 and 3 selected, 3 is copied to 4 first, and row 1 is still row 1 when its
        // turn comes.
        std::sort(rows.rbegin(), rows.rend());
        for (int row : rows)
            DuplicatePointRow(row);
    });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) { OrderRows(); });
    connect(ownMethod_, &QCheckBox::toggled, this, [this](bool on) { methodMenu_->setEnabled(on); });
    connect(methodMenu_, &QPushButton::clicked, this, [this] {
        const dmsDictionary* d = dmsDictionary::Instance();
        if (!d)
            return;
        const int key = d->GetParamKey(function_->TypeCode(), function_->MethodCode(), 1);
        // The chosen value takes the same way as a 6055 message broadcast by the shell, so the
        // method text is set in one place.
        ShowFlagKeyValueMenu(key, [this](int value) { OnBroadcast(6055, value, 0); });
    });
    // Among the frame's listener windows, once.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

// The listener leaves the frame's list as every listener does (BroadcastListener's destructor).
PointDialog::~PointDialog() { xKnown_ = yKnown_ = false; }

void PointDialog::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t)
{
    if (message == 6055 && methodText_)
        methodText_->setText(QString::fromStdString(MethodKeyword(static_cast<int>(wParam))));
}

// Appends a row and returns its number. A null pair, or one with fewer than two slots, gives blank
// cells; AddEmptyRow and OrderRows use that to get a row they fill or leave to the user.
int PointDialog::AddPointRow(dmsPassport* pair)
{
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(QStringLiteral("#")));
    std::string x, y;
    if (pair && pair->SlotCount() >= 2) {
        x = ObjectText(pair->GetParamRaw(0));
        y = ObjectText(pair->GetParamRaw(1));
    }
    list_->setItem(row, 1, new QTableWidgetItem(FieldString(x)));
    list_->setItem(row, 2, new QTableWidgetItem(FieldString(y)));
    return row;
}

// Copies text only. No model objects are made for the copy until the rows are applied, so it can
// be changed or removed freely. A row out of range is ignored.
void PointDialog::DuplicatePointRow(int row)
{
    if (row < 0 || row >= list_->rowCount())
        return;
    list_->insertRow(row + 1);
    list_->setItem(row + 1, 0, new QTableWidgetItem(QStringLiteral("#")));
    for (int c = 1; c <= 2; ++c) {
        const QTableWidgetItem* item = list_->item(row, c);
        list_->setItem(row + 1, c, new QTableWidgetItem(item ? item->text() : QString()));
    }
}

void PointDialog::AddEmptyRow()
{
    const int row = AddPointRow(nullptr);
    list_->clearSelection();
    list_->selectRow(row);
}

void PointDialog::DeleteSelectedRows()
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Highest row first, as each removal moves the rows below it up and would make larger stored
    // numbers point to the wrong row.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        list_->removeRow(row);
}

// Gives the bracket part of the axis' unit field, to be appended to a number typed without a unit,
// and empty text as long as the unit is not known.
std::string PointDialog::ReducedUnitText(int axis) const
{
    if (!UnitKnown(axis))
        return {};
    const std::string text = unitField(axis)->text().toStdString();
    const auto open = text.find('[');
    return open == std::string::npos ? std::string("[") : text.substr(open);
}

// Parses the cell text in up to two passes. The first looks for an existing variable or an
// expression; a bare literal found there is thrown away, because it has not got the axis' unit
// yet. The second pass adds the unit and applies the limit. The flag `made` is set only by the
// second pass, for an unnamed result, and tells the caller that it must delete the object if it
// does not use it.
dmsPassport* PointDialog::LookUpValue(const std::string& text, const std::string& unitText, int limit, bool& made)
{
    made = false;
    int line = 0, column = 0;
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* root = store ? store->Root() : nullptr;
    const std::uint64_t before = messageCount();
    dmsPassport* found = ParseInModel(typecode::SCALAR, -1, text, line, column, root, -1);
    if (found && found->TypeCode() == typecode::VALUE) {
        DeleteIfLoose(store, found);
        found = nullptr;
    }
    if (found && !AsVariable(found))
        found = nullptr;
    if (found)
        return found;
    // Messages from the first pass are removed, so that a text which only needed its unit leaves
    // no error behind. What remains in the log comes from the second pass.
    truncateMessages(before);
    // "5" with the unit text "[m]" is parsed as "5 [m]", while "5 [km]" has a bracket and keeps
    // its own unit.
    const std::string again = text.find('[') == std::string::npos ? text + " " + unitText : text;
    found = ParseInModel(typecode::SCALAR, limit, again, line, column, root, -1);
    if (found && !AsVariable(found)) {
        DeleteIfLoose(store, found);
        return nullptr;
    }
    made = found && found->IsUnnamed();
    return found;
}

// Checks a cell as soon as its inline editor is committed. The parsed object serves only as a
// probe: the cell keeps text, so a value made here is deleted at the end, after its unit and text
// have been read. Refusal is reported by clearing record.accept.
void PointDialog::OnInlineCellCommit(int, int column, vddesk::InlineCellText& record)
{
    if (column != 1 && column != 2)
        return;
    const int axis = column;
    // References to the members of the chosen axis, so the assignments below change the dialog's
    // state and not copies.
    Unit& axisUnit = axis == 1 ? xUnitValue_ : yUnitValue_;
    bool& known = axis == 1 ? xKnown_ : yKnown_;
    const std::string unitText = ReducedUnitText(axis);
    bool made = false;
    dmsPassport* value = LookUpValue(record.text, unitText, -1, made);
    if (!value) {
        record.accept = false;
        return;
    }
    const Unit unit = UnitOf(value);
    if (known) {
        // Only the dimension must agree, not the unit itself, so a length in another length unit
        // is accepted on a length axis.
        if (!unit.sameDimension(axisUnit)) {
            LogUnitMismatch(axisUnit, unit);
            record.accept = false;
        }
    } else {
        // The first value fixes the axis' unit and fills its field.
        axisUnit = unit;
        // If the text had its own bracket, that part is shown as typed: "5 [m]" puts "[m]" into
        // the field. For an existing object the unit is formatted from the object.
        known = true;
        const auto open = record.text.find('[');
        std::string shown = open != std::string::npos && made ? record.text.substr(open) : UnitFieldText(unit);
        unitField(axis)->setText(QString::fromUtf8(shown));
    }
    // A literal is put back in the form the object itself gives, so cells show one notation. Names
    // and expressions stay as typed.
    if (record.accept && value->TypeCode() == typecode::VALUE)
        record.text = value->GetRefText();
    if (made)
        DeleteIfLoose(dmsObjectStore::Current(), value);
}

// Reads both unit fields before the rows are applied and stops at the first that does not parse.
// That axis is marked unknown; a unit already read for X stays stored when Y fails.
bool PointDialog::ReadPointUnits()
{
    for (int axis = 1; axis <= 2; ++axis) {
        Unit unit;
        if (!ParseUnitText(unitField(axis)->text().toStdString(), unit)) {
            (axis == 1 ? xKnown_ : yKnown_) = false;
            logErrorArg(3, 53, CodePageText(unitField(axis)->text()));
            ShowLast();
            return false;
        }
        (axis == 1 ? xUnitValue_ : yUnitValue_) = unit;
        (axis == 1 ? xKnown_ : yKnown_) = true;
    }
    return true;
}

// Turns the table into pairs in the holder's list. It is all or nothing: on a failure the list is
// emptied and the pairs made so far are deleted, while the table keeps its text so the user can
// correct it. The previous elements are only detached here; deleting them is up to the caller.
// Both units must have been read before.
bool PointDialog::ApplyPointRows(dmsPassport* holder, dmsPassport* function)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* list = holder && holder->SlotCount() > 0 ? holder->GetParamRaw(0) : nullptr;
    if (!store || !list)
        return false;
    EmptyList(list);
    store->objectList.Renumber();
    // The limit is the function's place in the object list and goes to the second parsing pass; a
    // function that is not listed has none. The ordinals have to be renewed just before, or the
    // number could be out of date.
    const int limit = function->IsListed() ? function->ListOrdinal() : -1;
    std::vector<dmsPassport*> made;
    const auto fail = [&] {
        ShowLast();
        EmptyList(list);
        DeletePairs(store, made, {});
        return false;
    };
    for (int row = 0; row < list_->rowCount(); ++row) {
        // Holds the row's values until the pair takes them over. If X was parsed and Y turns out
        // to be blank, no pair exists yet, so failRow has to delete X itself before it calls fail.
        dmsPassport* members[2] = {nullptr, nullptr};
        // A failure within the row also drops the values the row made so far.
        const auto failRow = [&] {
            for (dmsPassport* member : members)
                DeleteIfLoose(store, member);
            return fail();
        };
        for (int axis = 1; axis <= 2; ++axis) {
            const QTableWidgetItem* item = list_->item(row, axis);
            const std::string text = item ? CodePageText(item->text().trimmed()) : std::string();
            if (text.empty()) {
                logError(4, 3);
                return failRow();
            }
            bool fresh = false;
            dmsPassport* value = LookUpValue(text, unitField(axis)->text().toStdString(), limit, fresh);
            if (!value)
                return failRow();
            // Stored before the unit check, so that a value with the wrong dimension is also
            // dropped by failRow.
            members[axis - 1] = value;
            const Unit& axisUnit = axis == 1 ? xUnitValue_ : yUnitValue_;
            if (!UnitOf(value).sameDimension(axisUnit)) {
                LogUnitMismatch(axisUnit, UnitOf(value));
                return failRow();
            }
        }
        auto* pair = new dmsPair();
        store->objectList.Insert(pair);
        if (dmsPassport* root = store->Root())
            root->AddChild(pair, false, true);
        pair->ClearName(false);
        pair->SetParam(0, members[0]);
        pair->SetParam(1, members[1]);
        // From here on fail finds the pair through this list and deletes its members with it,
        // which is why the failure just below calls fail and not failRow.
        made.push_back(pair);
        if (!pair->Update())
            return fail();
        if (auto* plain = dynamic_cast<dmsList*>(list))
            plain->SetElement(row, pair);
    }
    // The holder is updated before the function, which takes its points from it.
    if (!holder->Update() || !function->Update())
        return fail();
    flushMessages();
    return true;
}

// Sorts by letting a temporary function do it: the table is applied to objects on the stack, and
// the rows are written back in the order that function gives. The edited function is not touched.
// Returns false, with the rows unchanged, if a unit or a cell is invalid or a point cannot be
// matched.
bool PointDialog::OrderRows()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    dmsPieceLineF scratch;
    dmsEnumList holder;
    holder.SetDirectElements();
    dmsList points;
    holder.SetParam(0, &points);
    scratch.SetParam(0, &holder);
    bool ordered = false;
    if (ReadPointUnits() && ApplyPointRows(&holder, &scratch)) {
        std::vector<std::pair<dmsPassport*, dmsPassport*>> rows;
        // The pair of each ordered point: the one whose members stand for it.
        const std::vector<dmsPassport*> pairs = Elements(&points);
        // Each pair may be taken once only, so two rows with the same members are both found again
        // instead of the first one twice.
        std::vector<bool> used(pairs.size(), false);
        for (const dmsPieceLineF::Point& p : scratch.OrderedPoints())
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (!used[i] && AsVariable(pairs[i]->GetParamRaw(0)) == p.x &&
                    AsVariable(pairs[i]->GetParamRaw(1)) == p.y) {
                    used[i] = true;
                    rows.emplace_back(pairs[i]->GetParamRaw(0), pairs[i]->GetParamRaw(1));
                    break;
                }
        // The table is cleared only when each pair has been matched; otherwise rewriting it would
        // lose rows.
        if (rows.size() == pairs.size()) {
            list_->setRowCount(0);
            for (const auto& [x, y] : rows) {
                const int row = AddPointRow(nullptr);
                list_->item(row, 1)->setText(FieldString(ObjectText(x)));
                list_->item(row, 2)->setText(FieldString(ObjectText(y)));
            }
            ordered = true;
        }
    }
    // The scratch pairs and their values go again; the scratch objects are on the stack.
    const std::vector<dmsPassport*> pairs = Elements(&points);
    // The list lets go of the pairs first, since DeletePairs skips those in use. The links between
    // the stack objects are cut afterwards, because `points` is destroyed before `holder` and
    // `scratch`, which would otherwise still refer to it.
    points.ClearParameters();
    DeletePairs(store, pairs, {});
    scratch.SetParam(0, nullptr);
    holder.SetParam(0, nullptr);
    return ordered;
}

// A text that does not parse is reported, but the unit last read stays in force; ReadPointUnits is
// stricter and marks the axis unknown.
void PointDialog::ParseUnitOnLeave(int axis)
{
    Unit unit;
    if (ParseUnitText(unitField(axis)->text().toStdString(), unit)) {
        (axis == 1 ? xUnitValue_ : yUnitValue_) = unit;
        (axis == 1 ? xKnown_ : yKnown_) = true;
    } else {
        logErrorArg(3, 53, CodePageText(unitField(axis)->text()));
        ShowLast();
    }
}

// First offers the click to the cell input, if one is set, then decides whether the click asks for
// a new row. The restriction passed on is the function's ordinal less one, so ordinal 12 gives 11;
// an unlisted function gives -1.
void PointDialog::ClickCell(QPoint globalPoint)
{
    if (!request_.editable)
        return;
    if (PointCellInput input = CellInput()) {
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Renumber();
        const int restriction = function_->IsListed() ? function_->ListOrdinal() - 1 : -1;
        input(list_, {vddesk::CellNone, vddesk::CellSensor, vddesk::CellSensor}, true, nullptr, restriction,
              globalPoint);
    }
    const QPoint at = list_->viewport()->mapFromGlobal(globalPoint);
    // An open inline editor means the click was used for a cell. Otherwise a new row is added when
    // the table is empty or when the click is in the first column below the last row, where rowAt
    // gives -1.
    const bool boxOpen = list_->viewport()->findChild<QLineEdit*>(QStringLiteral("InlineInput")) != nullptr;
    if (!boxOpen && (list_->rowCount() == 0 || (list_->columnAt(at.x()) == 0 && list_->rowAt(at.y()) < 0)))
        AddEmptyRow();
}

// Watches the table, its viewport and the two unit fields. Mouse events of a table arrive at the
// viewport but keys at the table itself, so both need the filter. Delete and Insert are consumed
// here, so the table does not handle them too; the other events are passed on.
bool PointDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            ClickCell(mouse->globalPosition().toPoint());
    } else if (watched == list_ && event->type() == QEvent::KeyPress && request_.editable) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            DeleteSelectedRows();
            return true;
        }
        if (key->key() == Qt::Key_Insert) {
            AddEmptyRow();
            return true;
        }
    } else if ((watched == xUnit_ || watched == yUnit_) && request_.editable) {
        if (event->type() == QEvent::FocusIn)
            unitMenu_->setEnabled(true);
        else if (event->type() == QEvent::FocusOut) {
            ParseUnitOnLeave(watched == xUnit_ ? 1 : 2);
            unitMenu_->setEnabled(false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Applies the dialog to the model step by step: parameter, name, method flag, units, points,
// verification. A failing step returns without closing, and what the earlier steps changed stays
// changed; EditPieceLineFunction puts the old state back if the user then cancels.
void PointDialog::accept()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!request_.editable || !store) {
        reject();
        return;
    }
    if (parameter_->isChecked() && !function_->IsAssemblyParameter() && !function_->DeclareParameter(true)) {
        ShowLast();
        return;
    }
    bool renamed = false;
    if (!ApplyNameFromText(CodePageText(name_->text()), function_, renamed))
        return;
    if (function_->SlotCount() > 1) {
        // Code 0 stands for no method of its own. It stays 0 if the box is off or there is no
        // dictionary, and then, as with code 1, slot 1 is cleared.
        int code = 0;
        if (ownMethod_->isChecked())
            if (const dmsDictionary* d = dmsDictionary::Instance())
                code = d->FindFlagCodeForParam(methodText_->text().toStdString(), function_->TypeCode(),
                                               function_->MethodCode(), 1);
        if (code > 0 && code != 1) {
            // An existing flag object is changed in place, so its pointer stays the same while its
            // value differs. That is why the caller remembers both. A new flag is created only
            // when slot 1 holds none.
            auto* flag = dynamic_cast<dmsFLAG*>(function_->GetParamRaw(1));
            if (!flag) {
                flag = new dmsFLAG(1);
                if (dmsPassport* root = store->Root())
                    root->AddChild(flag, false, true);
                flag->ClearName(false);
                store->objectList.Insert(flag);
                function_->SetParam(1, flag);
            }
            flag->SetFlag(code);
        } else {
            function_->SetParam(1, nullptr);
        }
    }
    dmsPassport* holder = function_->GetParamRaw(0);
    if (!ReadPointUnits() || !ApplyPointRows(holder, function_))
        return;
    if (!store->VerifyChangedObject(function_, false) || !store->VerifyChangedObject(holder, false)) {
        ShowLast();
        return;
    }
    done(QDialog::Accepted);
}

void PointDialog::reject() { done(0); }

// The viewport has its laid-out width only once the dialog is shown, so the widths from the
// constructor are worked out again. The last column needs no width here, as it stretches.
void PointDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // 50 for the row marks, half each of the rest.
    const int half = std::max(60, (list_->viewport()->width() - 50) / 2);
    list_->setColumnWidth(0, 50);
    list_->setColumnWidth(1, half);
}

// Returns true after OK, and also when a listed function's holder is of the wrong kind and only a
// message is shown; false after Cancel, after viewing, or when there is nothing to edit. The
// function needs at least two slots, for the points and the flag.
bool EditPieceLineFunction(dmsPassport* function)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!function || !store || function->SlotCount() < 2)
        return false;
    QWidget* owner = vdFrameWindow::instance();
    const bool listed = function->IsListed();
    dmsPassport* holder = function->GetParamRaw(0);
    const auto viewOnly = [&] {
        PointDialogRequest request{function, false};
        PointDialog dialog(request, owner);
        vdwin::runModal(dialog);
        return false;
    };
    if (!RootLetsEdit(function) || IsModelFixedOrRunning())
        return viewOnly();
    // A listed function can be edited only if its points are an enumerated list given by
    // definition, since the dialog replaces the list in the holder's slot 0.
    if (listed && (!holder || holder->MethodCode() != methodcode::DEFINE || !dynamic_cast<dmsEnumList*>(holder))) {
        logErrorArg(16, 14, FullDottedName(function));
        ShowLast();
        return true;
    }
    if (listed && !RootLetsEdit(holder))
        return viewOnly();

    // What OK compares with and Cancel puts back.
    const std::string comment = function->Caption();
    const std::string name = function->IsUnnamed() ? std::string() : function->GetName();
    const bool wasParameter = function->IsAssemblyParameter();
    dmsPassport* flag = function->GetParamRaw(1);
    const auto flagOf = [](dmsPassport* p) {
        auto* h = dynamic_cast<dmsFlagHolder*>(p);
        return h ? h->FlagValue() : 1;
    };
    const int flagValue = flagOf(flag);
    dmsPassport* anchor = store->objectList.InsertionAnchor();
    dmsPassport* root = store->Root();

    // The dialog works on a new list, so the old one remains intact for Cancel and for the
    // comparison after OK.
    auto* points = new dmsList();
    if (root)
        root->AddChild(points, false, true);
    points->ClearName(false);
    dmsPassport* oldList = nullptr;
    if (listed) {
        oldList = holder->GetParamRaw(0);
    } else {
        auto* made = new dmsEnumList();
        made->SetDirectElements();
        dmsPassport* owner = function->GetOwner() ? function->GetOwner() : root;
        if (owner)
            owner->AddChild(made, false, true);
        made->ClearName(false);
        function->ClearName(false);
        // The function goes into the object list first, then its holder before it, and further
        // down the points before the holder. The order is thus points, holder, function, with each
        // object ahead of the one that uses it.
        store->objectList.Insert(function);
        function->SetParam(0, made);
        store->objectList.InsertBefore(function, made);
        holder = made;
    }
    holder->SetParam(0, points);
    store->objectList.InsertBefore(holder, points);
    store->objectList.SetInsertionAnchor(points);
    // The old pairs are put into the new list as well, so both share them until OK empties the new
    // one. The dialog shows them as its first rows.
    const std::vector<dmsPassport*> oldPairs = Elements(oldList);
    for (std::size_t i = 0; i < oldPairs.size(); ++i)
        points->SetElement(static_cast<int>(i), oldPairs[i]);

    store->objectList.Renumber();
    PointDialogRequest request{function, true};
    int answer = 0;
    {
        PointDialog dialog(request, owner);
        answer = vdwin::runModal(dialog);
    }
    ResetProgressWindow();
    store->objectList.SetInsertionAnchor(anchor);
    const std::set<dmsPassport*> keepOld(oldPairs.begin(), oldPairs.end());

    if (answer == QDialog::Accepted) {
        const std::vector<dmsPassport*> newPairs = Elements(points);
        vdManager_5s* manager = vdManager_5s::Current();
        // Decides whether OK changed anything, so an untouched function does not mark the project
        // as modified. The flag is compared by pointer and by value, as it may have been changed
        // in place. If the project is modified already, or the function was not listed before, the
        // comparison is skipped and the change is taken as real.
        bool same = listed && manager && !manager->IsModified() && function->IsAssemblyParameter() == wasParameter &&
                    newPairs.size() == oldPairs.size() && function->Caption() == comment &&
                    (function->IsUnnamed() ? std::string() : function->GetName()) == name &&
                    function->GetParamRaw(1) == flag && flagOf(flag) == flagValue;
        // Looks for a new pair equal to each old one wherever it stands, so a different order of
        // the rows alone does not count as a change: (1,2),(3,4) equals (3,4),(1,2).
        for (std::size_t i = 0; same && i < oldPairs.size(); ++i) {
            bool matched = false;
            for (dmsPassport* p : newPairs)
                if (p && oldPairs[i] && SameMember(p->GetParamRaw(0), oldPairs[i]->GetParamRaw(0)) &&
                    SameMember(p->GetParamRaw(1), oldPairs[i]->GetParamRaw(1)))
                    matched = true;
            same = matched;
        }
        if (same) {
            // Nothing changed: the old points stay as they were.
            holder->SetParam(0, oldList);
            // The new list must be empty before its pairs can go. The old pairs are exempt, as
            // they are back in use through the old list.
            points->ClearParameters();
            DeletePairs(store, newPairs, keepOld);
            store->DeleteObject(points);
            holder->Update();
            function->Update();
            return true;
        }
        // The old points are no one's any more.
        if (oldList) {
            // Pairs that the new list still holds are kept. The old list is emptied first so that
            // it no longer counts as a user of the others, and it is deleted itself only if
            // nothing else refers to it.
            const std::set<dmsPassport*> keepNew(newPairs.begin(), newPairs.end());
            EmptyList(oldList);
            if (!oldList->HasUsers())
                store->DeleteObject(oldList);
            DeletePairs(store, oldPairs, keepNew);
        }
        Send(6038, 0, reinterpret_cast<std::intptr_t>(function));
        MarkProjectModified(true);
        Send(6039, 0, typecode::FUNCTION);
        Send(6038, 0, reinterpret_cast<std::intptr_t>(function));
        return true;
    }

    // Cancel: the function as it was.
    const std::vector<dmsPassport*> newPairs = Elements(points);
    // The holder was made above for a function that was not listed, so it is detached on both
    // sides and deleted. In the other case the holder existed before and only gets its old list
    // back.
    if (!listed) {
        function->SetParam(0, nullptr);
        holder->SetParam(0, nullptr);
        store->DeleteObject(holder);
    } else {
        function->SetCaption(comment);
        holder->SetParam(0, oldList);
        // First the flag object that was in the slot, then its value: accept may have replaced the
        // one or changed the other.
        function->SetParam(1, flag);
        if (dmsFLAG* f = dynamic_cast<dmsFLAG*>(flag))
            f->SetFlag(flagValue);
        if (!name.empty() && function->GetName() != name)
            function->Rename(name);
        // The parameter state is compared with the one at the start and changed only if it
        // differs, in whichever direction is needed.
        if (wasParameter && !function->IsAssemblyParameter())
            function->DeclareParameter(false);
        else if (!wasParameter && function->IsAssemblyParameter())
            function->Unbind();
        holder->Update();
        function->Update();
    }
    // Same order as after an unchanged OK: empty the list, delete the pairs that are new, then the
    // list itself.
    points->ClearParameters();
    DeletePairs(store, newPairs, keepOld);
    store->DeleteObject(points);
    return false;
}

// Puts the editing into a modal frame: commands are disabled and the modal flag is set before, and
// both are undone in reverse order after. The inner function has many returns, so the restoring is
// done here, at one place. The ordinals are renewed before the function's own is sent with the
// 6039 message.
bool EditPieceLine(dmsPassport* function)
{
    if (!function)
        return false;
    DisableEditCommands(true);
    SetModalFlag(true);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    Send(6039, 1021, function->ListOrdinal());
    const bool result = EditPieceLineFunction(function);
    SetModalFlag(false);
    DisableEditCommands(false);
    Send(6039, 1, -1);
    return result;
}

}  // namespace objmenu
