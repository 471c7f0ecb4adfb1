/*
 * Runs a single in-place edit box over a table cell, from opening through checking to writing the
 * text back. RunInlineInput finds the cell, fills a shared state object and installs that object
 * as the box's event filter; Enter or loss of focus then leads to CommitInlineInput, which picks a
 * check by the column's kind. Each check ends either in Write, which changes the cell, or in
 * Refuse, which shows a message and keeps the box open. Sensor and function texts are parsed into
 * real model objects, so unnamed leftovers are removed after each commit. Text is UTF-8 on the Qt
 * side and converted at the edges.
 */
#include "shell/desktop/CellEditor.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/loading/ModelLoading.h"
#include "model/variables/dmsBaseVariable.h"
#include "project/TryParseDouble.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SelectObjectDialog.h"
#include "shell/vdShell_0E.h"

namespace vddesk {
namespace {

// The one box and what it edits.
struct InlineInputState : QObject {
    // QPointer turns null when Qt deletes the widget, for instance together with its table, so
    // later calls see a closed box and no dangling pointer.
    QPointer<QLineEdit> box;
    QPointer<QTableWidget> table;
    // Indexed by column; its size is also the number of columns that can be edited.
    std::vector<int> kinds;
    bool notifyParent = false;
    int restriction = -1;
    int row = -1;
    int column = -1;
    QPointer<QToolButton> button;
    // Set while a message box or the selection dialog is up: these take the focus, and the
    // resulting FocusOut must not commit or close the box.
    bool busy = false;
    bool cancelled = false;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

InlineInputState& State()
{
    // Never deleted, so no QObject destructor runs during static teardown.
    static auto* state = new InlineInputState;
    return *state;
}

void DestroyBox()
{
    InlineInputState& s = State();
    if (s.box) {
        // The filter comes off before hide(), because hiding a focused widget sends FocusOut,
        // which would start another commit. deleteLater() is needed since this can run inside the
        // box's own event handling.
        s.box->removeEventFilter(&s);
        s.box->hide();
        s.box->deleteLater();
    }
    s.box = nullptr;
    s.button = nullptr;
    s.cancelled = false;
}

bool InlineInputState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (CommitInlineInput())
                DestroyBox();
            // Consumed even after a refusal, so Enter doesn't travel on to the table or a
            // surrounding dialog.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancelled = true;
            DestroyBox();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The box's own button and the boxes it shows keep it open.
        if (busy || (button && button->hasFocus()))
            return false;
        // A refused commit leaves the box in place, and Refuse has already returned the focus to
        // it.
        if (cancelled || CommitInlineInput())
            DestroyBox();
    }
    return false;
}

InlineCellParent* NoticeParent(QWidget* table)
{
    // Climbs from the table's parent, so the innermost match wins. The cast has to be dynamic
    // because InlineCellParent is not a QWidget but a second base of the widget.
    for (QWidget* w = table ? table->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* parent = dynamic_cast<InlineCellParent*>(w))
            return parent;
    return nullptr;
}

// The parent's notice; false when it refused.
bool Notify(InlineCellText& record)
{
    // Without notification, or with no matching ancestor, accept keeps its initial true and the
    // value counts as accepted.
    InlineInputState& s = State();
    if (!s.notifyParent)
        return true;
    if (InlineCellParent* parent = NoticeParent(s.table))
        parent->OnInlineCellCommit(s.row, s.column, record);
    return record.accept;
}

bool Refuse()
{
    InlineInputState& s = State();
    s.busy = true;
    if (vdShell_0E::Instance())
        showMessageBox(0, nullptr);
    // Tested again here because the box may have been deleted while the message was showing.
    if (s.box) {
        s.box->selectAll();
        s.box->setFocus();
    }
    s.busy = false;
    return false;
}

void Write(const std::string& text)
{
    InlineInputState& s = State();
    if (!s.table)
        return;
    QTableWidgetItem* item = s.table->item(s.row, s.column);
    // A cell that was never filled has no item; the table takes ownership of the one created here.
    if (!item) {
        item = new QTableWidgetItem;
        s.table->setItem(s.row, s.column, item);
    }
    item->setText(QString::fromStdString(toUtf8(text)));
}

std::string CellTextNow()
{
    InlineInputState& s = State();
    const QTableWidgetItem* item = s.table ? s.table->item(s.row, s.column) : nullptr;
    // Cut to 255 characters, the same limit used when the box is filled, so the "previous" value
    // matches what the user was shown.
    return item ? fromUtf8(item->text().left(255).toStdString()) : std::string();
}

// Deletes the unnamed objects a commit parsed (named objects the text referred to stay).
struct Temporaries {
    // May hold nulls from failed parses. They are walked backwards, and an object still used by
    // another one is kept.
    std::vector<dmsPassport*> objects;
    ~Temporaries()
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (store && *it && (*it)->IsUnnamed() && !(*it)->HasUsers() && store->dependencyGraph.IsLive(*it))
                store->DeleteObject(*it);
    }
};

bool SameUnit(dmsPassport* a, dmsPassport* b)
{
    Unit ua, ub;
    const bool ha = a->GetTarget()->GetUnit(ua);
    const bool hb = b->GetTarget()->GetUnit(ub);
    // Two values without units match; otherwise dimensions decide, so different units of one
    // quantity are accepted.
    if (!ha && !hb)
        return true;
    return ua.sameDimension(ub);
}

}  // namespace

QLineEdit* InlineInputBox() { return State().box; }
QToolButton* InlineInputButton() { return State().button; }

std::int64_t HitTestListCell(QTableWidget* table, int columnCount, QPoint screenPoint)
{
    if (!table)
        return (std::int64_t(-1) << 32) | std::uint32_t(-1);
    const QPoint at = table->viewport()->mapFromGlobal(screenPoint);
    const int row = table->rowAt(at.y());
    int column = table->columnAt(at.x());
    // Columns past the editable ones count as no hit, while the row is still reported.
    if (column >= columnCount)
        column = -1;
    // The unsigned cast stops a column of -1 from sign-extending over the row: row 2, column -1
    // packs as 0x00000002FFFFFFFF and unpacks to 2 and -1.
    return (std::int64_t(row) << 32) | std::uint32_t(column);
}

void InsertListColumns(QTableWidget* table, int count, const int* captionIds)
{
    if (!table || count <= 0)
        return;
    table->setColumnCount(count);
    // Integer division leaves the remainder unused: 500 pixels over 3 columns gives 166 each and 2
    // spare. captionIds must hold at least count entries.
    const int width = table->viewport()->width() / count;
    for (int i = 0; i < count; ++i) {
        std::string caption;
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->LoadMessage(captionIds[i], caption);
        table->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromStdString(toUtf8(caption))));
        table->setColumnWidth(i, width);
    }
}

int RunInlineInput(QTableWidget* table, const std::vector<int>& kinds, bool notifyParent, std::string* cellText,
                   int restriction, QPoint screenPoint)
{
    InlineInputState& s = State();
    // An open box keeps its state untouched, since a pending commit still depends on the stored
    // row, column and kinds.
    if (s.box || !table)
        return -1;
    s.table = table;
    s.notifyParent = notifyParent;
    s.restriction = restriction;
    s.kinds = kinds;
    const std::int64_t hit = HitTestListCell(table, static_cast<int>(kinds.size()), screenPoint);
    const int row = static_cast<int>(hit >> 32);
    const int column = static_cast<int>(static_cast<std::int32_t>(hit & 0xffffffff));
    if (row < 0 || column < 0 || column >= static_cast<int>(kinds.size()))
        return column;
    const int kind = kinds[column];
    if (kind == CellNone)
        return column;
    s.row = row;
    s.column = column;
    const QRect cell = table->visualRect(table->model()->index(row, column));
    // Narrow cells get a box of at least 100 pixels, shifted left if it would overrun the
    // viewport: a 60-pixel cell at 250 in a 300-pixel viewport gives x = 200.
    const int width = std::max(cell.width(), 100);
    int x = cell.left();
    if (x + width > table->viewport()->width())
        x = table->viewport()->width() - width;
    auto* box = new QLineEdit(table->viewport());
    box->setObjectName(QStringLiteral("InlineInput"));
    box->setGeometry(x, cell.top(), width, cell.height());
    if (kind == CellDigits)
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    if (kind == CellReadOnly)
        box->setReadOnly(true);
    if (kind == CellSensor || kind == CellFunction) {
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("c100"));
        button->setText(QStringLiteral("..."));
        // A square as high as the cell, at the right end of the box.
        button->setGeometry(width - cell.height(), 0, cell.height(), cell.height());
        button->setToolTip(QString::fromUtf8("Выбрать объект"));
        const bool sensors = kind == CellSensor;
        QObject::connect(button, &QToolButton::clicked, button, [box, sensors] {
            // The chosen object's name replaces the box's selection; the box stays open, uncommitted.
            InlineInputState& state = State();
            state.busy = true;
            objmenu::LineEditField field(box);
            objmenu::ShowSelectObjectDialog(field, typecode::FUNCTION, sensors, state.restriction, false, box);
            state.busy = false;
        });
        s.button = button;
    }
    table->setCurrentCell(row, column);
    const QTableWidgetItem* item = table->item(row, column);
    const QString text = item ? item->text().left(255) : QString();
    box->setText(text);
    box->selectAll();
    // The filter and s.box are set before setFocus(), so the first FocusOut is already handled;
    // the early returns above leave s.box null, meaning closed.
    box->installEventFilter(&s);
    s.box = box;
    box->show();
    box->setFocus();
    if (cellText)
        *cellText = fromUtf8(text.toStdString());
    return column;
}

dmsPassport* ParseValueText(int typeCode, int restriction, const std::string& text)
{
    // The result stays in the store, so a caller that needs it only briefly must delete it, as
    // Temporaries does.
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return nullptr;
    int line = 0, column = 0;
    dmsPassport* result = nullptr;
    try {
        result = ParseInModel(typeCode, restriction, text, line, column, nullptr, -1);
    } catch (...) {
        result = nullptr;
    }
    if (!result)
        return nullptr;
    // A text that just names an object parses to a reference wrapper. The target is fetched first,
    // then the unused wrapper is deleted and the named object itself returned.
    if (result->MethodCode() == methodcode::REFERENCE && result->GetParamRaw(0)) {
        dmsPassport* referred = result->GetParamRaw(0);
        if (result->IsUnnamed() && !result->HasUsers())
            store->DeleteObject(result);
        return referred;
    }
    // An unnamed result with no owner is put among the root's children, then listed, before
    // Update() runs on it.
    if (result->IsUnnamed() && !result->GetOwner())
        PlaceInRootChildren(*store, result);
    if (result->IsUnnamed() && !result->IsListed())
        store->objectList.Insert(result);
    if (result->TypeCode() != typecode::VALUE && !result->Update())
        return nullptr;
    return result;
}

namespace {

// A new unit text of the same dimension as the cell's; shown formatted unless typed in brackets.
bool CommitUnitChange(const std::string& text, InlineCellText& record)
{
    Unit typed, previous;
    int line = 0, column = 0;
    // Empty text reaches this point too, unlike for the other kinds, and is judged by
    // ReadUnitText.
    if (!ReadUnitText(text, typed, line, column))
        return Refuse();
    if (!ReadUnitText(CellTextNow(), previous, line, column))
        return Refuse();
    if (!typed.sameDimension(previous)) {
        logErrorArg(5, 8, text);
        return Refuse();
    }
    // Only accept is used from the record here; a replacement text set by the parent has no
    // effect.
    if (!Notify(record))
        return Refuse();
    std::string shown = text;
    if (text.find('[') == std::string::npos)
        formatUnit(typed, shown);
    Write(shown);
    return true;
}

// A sensor or function text: parsed (a sensor must measure a value), then passed to the owner of the list, or
// else held to the unit of the cell's previous value; a plain value is shown as its reference text.
bool CommitValueText(int kind, const std::string& text, InlineCellText& record)
{
    InlineInputState& s = State();
    // Declared before any parsing so that every return below, refusals included, cleans up.
    Temporaries temporaries;
    const int type = kind == CellSensor ? typecode::SENSOR : typecode::FUNCTION;
    dmsPassport* typed = ParseValueText(type, s.restriction, text);
    temporaries.objects.push_back(typed);
    if (!typed || (kind == CellSensor && !dynamic_cast<dmsBaseVariable*>(typed->GetTarget())))
        return Refuse();
    dmsPassport* previous = nullptr;
    const std::string before = CellTextNow();
    if (!before.empty()) {
        // The old text of a function cell is parsed with restriction -1 instead of the one applied
        // to new input.
        previous = ParseValueText(type, kind == CellFunction ? -1 : s.restriction, before);
        temporaries.objects.push_back(previous);
        if (!previous)
            return Refuse();
    }
    std::string shown = text;
    // With notification on, the parent decides and may replace the text; the unit comparison below
    // is then skipped.
    if (s.notifyParent) {
        if (!Notify(record))
            return Refuse();
        shown = record.text;
    } else {
        if (previous && !SameUnit(typed, previous)) {
            logErrorArg(5, 8, text);
            return Refuse();
        }
        if (typed->TypeCode() == typecode::VALUE)
            shown = typed->GetRefText();
    }
    Write(shown);
    return true;
}

// A text the owner of the list accepts, written as typed; a number or digits cell first checks that it reads as
// a number ((4,45)), a unit cell that it reads as a unit.
bool CommitPlainText(int kind, const std::string& text, InlineCellText& record)
{
    if (kind == CellUnit) {
        Unit typed;
        int line = 0, column = 0;
        if (!ReadUnitText(text, typed, line, column))
            return Refuse();
    } else if (kind == CellNumber || kind == CellDigits) {
        // The number serves only as a check and is dropped, so "12.50" is written as "12.50".
        double value = 0;
        if (!TryParseDouble(text, value)) {
            logError(4, 45);
            return Refuse();
        }
    }
    if (!Notify(record))
        return Refuse();
    Write(text);
    return true;
}

}  // namespace

bool CommitInlineInput()
{
    InlineInputState& s = State();
    // True here means only that nothing was refused: the text has been neither checked nor
    // written.
    if (s.busy)
        return true;
    if (!s.box || s.column < 0 || s.column >= static_cast<int>(s.kinds.size()))
        return false;
    const int kind = s.kinds[s.column];
    const std::string text = fromUtf8(s.box->text().toStdString());
    // Empty input clears an editable cell directly, without parsing or notifying the parent. A
    // unit change is excepted and goes through its own check.
    if (text.empty() && kind != CellUnitChange) {
        if (kind != CellNone && kind != CellReadOnly && kind <= CellReadOnly)
            Write({});
        return kind <= CellReadOnly;
    }
    if (kind == CellNone || kind == CellReadOnly)
        return true;
    if (kind > CellReadOnly)
        return false;
    InlineCellText record{text, true};
    switch (kind) {
    case CellUnitChange: return CommitUnitChange(text, record);
    case CellSensor:
    case CellFunction: return CommitValueText(kind, text, record);
    case CellUnit:
    case CellText:
    case CellNumber:
    case CellDigits: return CommitPlainText(kind, text, record);
    default: return false;
    }
}

bool CloseInlineInput()
{
    InlineInputState& s = State();
    if (!s.box)
        return true;
    // A read-only box has nothing to commit and closes straight away.
    if (!s.box->isReadOnly() && !CommitInlineInput())
        return false;
    DestroyBox();
    return true;
}

}  // namespace vddesk
