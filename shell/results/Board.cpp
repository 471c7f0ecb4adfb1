#include "shell/results/Board.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsLexer.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsSensor.h"
#include "shell/ShellRunServices.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/tree/ObjectImages.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"

namespace vdboard {
namespace {

int g_boardNumber = 0;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

std::string resourceText(int id, const char* fallbackUtf8)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string text = shell ? shell->LoadResourceString(id) : std::string();
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

bool modelFixed()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

std::string unitText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text;
}

// Finds the objects of many names at once: the first step of a name is looked up among the root model's children
// by an index made in one pass over them (the first child of a name, as FindChild takes it), where each FindChild
// would walk the children again; the rest of a dotted name is found from that child as FindChild goes on. A name
// with an index and a step through an alias are left to FindChild.
class NameFinder {
public:
    NameFinder()
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        root_ = store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
        if (!root_)
            return;
        const auto& children = root_->GetChildren();
        byName_.reserve(children.size());
        for (dmsPassport* child : children)
            if (child)
                byName_.emplace(child->GetName(), child);
    }
    dmsPassport* Find(const std::string& name) const
    {
        if (!root_ || name.empty())
            return nullptr;
        if (name.front() == '[' || name.find('[', 0) < name.find('.'))
            return root_->FindChild(name);
        const std::size_t dot = name.find('.');
        const auto found = byName_.find(dot == std::string::npos ? name : name.substr(0, dot));
        if (found == byName_.end())
            return nullptr;
        if (dot == std::string::npos)
            return found->second;
        if (found->second->TypeCode() == typecode::DMS_ALIAS)
            return root_->FindChild(name);
        return found->second->FindChild(std::string_view(name).substr(dot + 1));
    }

private:
    dmsPassport* root_ = nullptr;
    std::unordered_map<std::string, dmsPassport*> byName_;
};

// The first entry of each sensor the board holds, so that the rows find their entries in one look-up each.
std::unordered_map<const dmsSensor*, int> entriesOf(const board& b)
{
    std::unordered_map<const dmsSensor*, int> entries;
    entries.reserve(b.sensors.size());
    for (std::size_t i = 0; i < b.sensors.size(); ++i)
        if (b.sensors[i])
            entries.emplace(b.sensors[i], static_cast<int>(i));
    return entries;
}

int entryIn(const std::unordered_map<const dmsSensor*, int>& entries, const dmsSensor* sensor)
{
    const auto found = sensor ? entries.find(sensor) : entries.end();
    return found == entries.end() ? -1 : found->second;
}

// The entry that holds the sensor; -1 when none.
int entryOf(const board& b, const dmsSensor* sensor)
{
    for (std::size_t i = 0; i < b.sensors.size(); ++i)
        if (sensor && b.sensors[i] == sensor)
            return static_cast<int>(i);
    return -1;
}

dmsSensor* rowSensor(const board& b, int row)
{
    QTableWidgetItem* item = b.listView ? b.listView->item(row, 0) : nullptr;
    return item ? static_cast<dmsSensor*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// The value text of an entry, its stored value updated; the unavailable value shows text 27.
std::string valueText(board& b, std::size_t entry)
{
    double value = 0;
    ValueFormat& format = b.formats[entry];
    if (!b.sensors[entry] || !b.sensors[entry]->Value(value)) {
        format.lastValue = 0;
        flushMessages();
        return resourceText(27, "нет значения");
    }
    format.lastValue = value * b.unitFactors[entry];
    return FormatBoardValue(format, format.lastValue);
}

}  // namespace

std::string FormatBoardValue(const ValueFormat& format, double value)
{
    char buffer[128];
    if (format.fixed)
        FormatFixed(format.width, format.precision, value, buffer, sizeof buffer);
    else
        FormatExponent(format.width, format.precision, value, buffer, sizeof buffer);
    return buffer;
}

board::board(std::vector<std::string> names_, const std::string& title_, QTableWidget* list)
    : title(title_), names(std::move(names_)), listView(list)
{
    ++g_boardNumber;
    if (title.empty())
        title = resourceText(119, "Табло") + " " + std::to_string(g_boardNumber);
    // The shared object pictures live while a window uses them.
    vdtree::ObjectImages::instance().AddUser();
    vdtree::ObjectImages::instance().Create();
    formats.resize(names.size());
    sensors.assign(names.size(), nullptr);
    unitFactors.assign(names.size(), 1.0);
    SetupBoardColumns(*this);
}

board::~board()
{
    ClearBoard(*this);
    vdtree::ObjectImages::instance().ReleaseUser();
}

void SetupBoardColumns(board& b)
{
    QTableWidget* list = b.listView;
    if (!list)
        return;
    list->setRowCount(0);
    list->setColumnCount(3);
    list->setHorizontalHeaderLabels(
        {qt(resourceText(126, "Имя")), qt(resourceText(82, "Значение")), qt(resourceText(122, "Ед. изм."))});
    FitBoardColumns(b);
}

void FitBoardColumns(board& b)
{
    QTableWidget* list = b.listView;
    if (!list)
        return;
    // The width inside the list's frame, as the list stands now: its viewport is laid out only once it shows.
    const int w = std::max(list->maximumViewportSize().width(), 0);
    // A sixth of the board's width is too narrow for the unit column's title in the list's font: it takes
    // what its title needs from the value column, which keeps room for its own title.
    QHeaderView* header = list->horizontalHeader();
    const int unit = std::max(w / 6, header->sectionSizeHint(2));
    const int value = std::max(w * 3 / 6 - (unit - w / 6), header->sectionSizeHint(1));
    // The values the rows show are never cut: their column takes the room they need from the names, which
    // keep at least their title's width.
    const int shown = list->rowCount() > 0 ? static_cast<QAbstractItemView*>(list)->sizeHintForColumn(1) : 0;
    const int name = std::max(w - unit - std::max(value, shown), std::min(w / 3, header->sectionSizeHint(0)));
    list->setColumnWidth(0, std::min(w / 3, name));
    list->setColumnWidth(1, std::max(value, std::min(shown, w - unit - std::min(w / 3, name))));
    list->setColumnWidth(2, unit);
}

void FillBoard(board& b)
{
    QTableWidget* list = b.listView;
    if (!list)
        return;
    list->setRowCount(0);
    const NameFinder finder;
    for (std::size_t i = 0; i < b.names.size(); ++i) {
        dmsPassport* object = finder.Find(b.names[i]);
        auto* sensor = object ? dynamic_cast<dmsSensor*>(object->GetTarget()) : nullptr;
        b.sensors[i] = sensor;
        if (!sensor)
            continue;
        const Unit unit = sensor->VariableUnit();
        const double factor = unit.valueInCurrentSystem(1.0);
        b.unitFactors[i] = factor == factor ? factor : 1.0;
        const int row = list->rowCount();
        list->insertRow(row);
        // A name bound to another sensor shows that sensor's name too.
        std::string shown = b.names[i];
        if (static_cast<dmsPassport*>(sensor) != object) {
            std::string target;
            sensor->GetFullName(target, '.', nullptr);
            shown += "=" + target;
        }
        auto* name = new QTableWidgetItem(qt(shown));
        name->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(sensor)));
        vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
        if (const int image = images.ObjectImageIndex(sensor); image >= 0)
            name->setIcon(images.Icon(image));
        list->setItem(row, 0, name);
        list->setItem(row, 1, new QTableWidgetItem(qt(valueText(b, i))));
        list->setItem(row, 2, new QTableWidgetItem(qt(unitText(unit))));
    }
}

void RefreshBoardValues(board& b)
{
    QTableWidget* list = b.listView;
    if (!list)
        return;
    const auto entries = entriesOf(b);
    for (int row = 0; row < list->rowCount(); ++row) {
        const int entry = entryIn(entries, rowSensor(b, row));
        if (entry < 0)
            continue;
        if (QTableWidgetItem* item = list->item(row, 1))
            item->setText(qt(valueText(b, static_cast<std::size_t>(entry))));
    }
}

void ClearBoard(board& b)
{
    if (b.listView)
        b.listView->setRowCount(0);
}

void ApplyBoardFormat(board& b, const ValueFormat& format)
{
    if (!b.listView || b.listView->rowCount() == 0)
        return;
    const auto entries = entriesOf(b);
    for (int row = 0; row < b.listView->rowCount(); ++row) {
        const int entry = entryIn(entries, rowSensor(b, row));
        if (entry < 0)
            continue;
        ValueFormat& f = b.formats[static_cast<std::size_t>(entry)];
        f.fixed = format.fixed;
        f.width = format.width;
        f.precision = format.precision;
    }
    RefreshBoardValues(b);
}

bool SetBoardRowUnit(board& b, dmsSensor* sensor, const std::string& typed, int row)
{
    const int entry = entryOf(b, sensor);
    if (entry < 0)
        return false;
    Unit unit;
    if (!parseUnit(unit, typed))
        return false;
    // Units are compared by their exponents: a sensor's unit made up of others (a body's displacement) names
    // no quantity, and a length typed for it is still a length.
    const Unit own = sensor->VariableUnit();
    if (!unit.sameDimension(own)) {
        logErrorArgs2(5, 12, unitText(own), typed);
        return false;
    }
    b.unitFactors[static_cast<std::size_t>(entry)] = unit.factor != 0 ? 1.0 / unit.factor : 1.0;
    RefreshBoardValues(b);
    if (b.listView)
        if (QTableWidgetItem* item = b.listView->item(row, 2))
            item->setText(qt(typed));
    return true;
}

void RemoveBoardSensor(board& b, const std::string& fullName)
{
    for (std::size_t i = 0; i < b.names.size(); ++i) {
        if (b.names[i] != fullName)
            continue;
        // Not fixed: the row stays and only the pointer goes; the next fill finds the sensor by its name,
        // or leaves the row out when the name finds nothing.
        b.sensors[i] = nullptr;
        if (modelFixed()) {
            b.names[i].clear();
            ClearBoard(b);
            FillBoard(b);
        }
        return;
    }
}

bool ChooseBoardFormat(board& b)
{
    if (!b.listView || b.listView->rowCount() == 0)
        return false;
    const int entry = entryOf(b, rowSensor(b, 0));
    const ValueFormat first = entry >= 0 ? b.formats[static_cast<std::size_t>(entry)] : ValueFormat{};
    QDialog dialog(b.listView->window());
    dialog.setObjectName(QStringLiteral("dmsDigitalFormat"));
    dialog.setWindowTitle(QStringLiteral("Формат чисел"));
    auto* form = new QFormLayout(&dialog);
    auto* fixed = new QCheckBox(QStringLiteral("С фиксированной точкой"), &dialog);
    fixed->setObjectName(QStringLiteral("fixed"));
    fixed->setChecked(first.fixed);
    auto* width = new QSpinBox(&dialog);
    width->setObjectName(QStringLiteral("width"));
    width->setRange(1, 60);
    width->setValue(first.width);
    auto* precision = new QSpinBox(&dialog);
    precision->setObjectName(QStringLiteral("precision"));
    precision->setRange(0, 30);
    precision->setValue(first.precision);
    form->addRow(fixed);
    form->addRow(QStringLiteral("Ширина поля:"), width);
    form->addRow(QStringLiteral("Число знаков:"), precision);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return false;
    ValueFormat chosen;
    chosen.fixed = fixed->isChecked();
    chosen.width = static_cast<short>(width->value());
    chosen.precision = static_cast<short>(precision->value());
    ApplyBoardFormat(b, chosen);
    return true;
}

std::pair<int, int> HitTestBoard(const board& b, QPoint point)
{
    const QTableWidget* list = b.listView;
    if (!list || list->rowCount() == 0)
        return {-1, -1};
    const int top = list->rowViewportPosition(0);
    const int height = list->rowHeight(0);
    int row = -1;
    for (int r = 0; r < list->rowCount(); ++r) {
        if (top + (r + 1) * height > point.y()) {
            row = r;
            break;
        }
    }
    int column = -1;
    const int right0 = list->columnViewportPosition(0) + list->columnWidth(0);
    if (point.x() < right0) {
        column = 0;
    } else {
        for (int c = 1; c < 3; ++c) {
            const int left = list->columnViewportPosition(c);
            if (point.x() > left && point.x() < left + list->columnWidth(c))
                column = c;
        }
    }
    return {column, row};
}

std::string BoardText(const board& b)
{
    std::string text;
    const QTableWidget* list = b.listView;
    for (int row = 0; list && row < list->rowCount(); ++row) {
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = list->item(row, c);
            text += item ? cp(item->text()).substr(0, 1024) : std::string();
            text += c < 2 ? ' ' : '\n';
        }
    }
    return text;
}

// ---- the window ----

namespace {
std::vector<BoardWindow*>& liveBoards()
{
    static std::vector<BoardWindow*> boards;
    return boards;
}
}  // namespace

BoardWindow::BoardWindow(std::vector<std::string> names, const std::string& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("digitalboard"));
    list_ = new QTableWidget(this);
    list_->setObjectName(QStringLiteral("boardList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionsClickable(false);
    list_->setShowGrid(false);
    QFont font = list_->font();
    font.setPointSize(10);
    list_->setFont(font);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    resize(250, 120);
    list_->setGeometry(rect());
    board_ = std::make_unique<board>(std::move(names), title, list_);
    setWindowTitle(qt(board_->title));
    FillBoard(*board_);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
    AddRunFollower();
    liveBoards().push_back(this);
}

BoardWindow::~BoardWindow()
{
    std::erase(liveBoards(), this);
    RemoveRunFollower();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    vdwin::dropWindowData(parentWidget(), board_.get());
}

int BoardWindow::FittingHeight() const
{
    const int rowHeight = list_->rowCount() > 0 ? list_->rowHeight(0) : list_->verticalHeader()->defaultSectionSize();
    const int frame = 2 * list_->frameWidth();
    return frame + list_->horizontalHeader()->sizeHint().height() + rowHeight * (list_->rowCount() + 1);
}

void BoardWindow::resizeEvent(QResizeEvent* event)
{
    list_->setGeometry(0, 0, event->size().width(), event->size().height());
    // The columns share the list's width as it is now: a board shown maximised beside the project's windows kept
    // the widths of its 250 pixels, and cut the sensors' names short beside an empty stretch.
    if (board_)
        FitBoardColumns(*board_);
}

QWidget* BoardWindow::outerWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void BoardWindow::CloseBoard()
{
    QWidget* outer = outerWindow();
    outer->setAttribute(Qt::WA_DeleteOnClose);
    outer->close();
}

bool BoardWindow::CopyToClipboard()
{
    if (list_->rowCount() == 0)
        return false;
    QApplication::clipboard()->setText(qt(BoardText(*board_)));
    QApplication::beep();
    return true;
}

bool BoardWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier))) {
            // The menu of the object of the row under the mouse cursor.
            const auto [column, row] = HitTestBoard(*board_, list_->viewport()->mapFromGlobal(QCursor::pos()));
            if (dmsSensor* sensor = row >= 0 ? rowSensor(*board_, row) : nullptr)
                objmenu::ShowObjectPopupMenu(sensor, "");
            return true;
        }
        if (key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ControlModifier)) {
            // Only with the mouse cursor over a row, as every notification of the list.
            const auto [column, row] = HitTestBoard(*board_, list_->viewport()->mapFromGlobal(QCursor::pos()));
            if (row >= 0)
                CopyToClipboard();
            return true;
        }
    }
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto [column, row] = HitTestBoard(*board_, mouse->position().toPoint());
        if (row >= 0 && column == 0 && mouse->button() == Qt::RightButton) {
            if (dmsSensor* sensor = rowSensor(*board_, row))
                objmenu::ShowObjectPopupMenu(sensor, "");
            return true;
        }
        if (row >= 0 && column == 2 && mouse->button() == Qt::LeftButton) {
            vddesk::RunInlineInput(list_, {vddesk::CellReadOnly, vddesk::CellReadOnly, vddesk::CellUnitChange}, true,
                                   nullptr, -1, list_->viewport()->mapToGlobal(mouse->position().toPoint()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BoardWindow::OnInlineCellCommit(int row, int column, vddesk::InlineCellText& record)
{
    if (column != 2) {
        record.accept = false;
        return;
    }
    record.accept = SetBoardRowUnit(*board_, rowSensor(*board_, row), record.text, row);
    if (!record.accept)
        showMessageBox(0, nullptr);
}

bool BoardWindow::OnFrameCommand(int id)
{
    switch (id) {
    case 2419: CloseBoard(); return true;
    case 2420: CloseProjectBoards(); return true;
    case 2421: ChooseBoardFormat(*board_); return true;
    default: return false;
    }
}

void BoardWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    board& b = *board_;
    if (b.manager && vdManager_5s::Current() != b.manager)
        return;
    switch (message) {
    case 6025: CloseBoard(); break;
    case 6028:
        if (wParam)
            break;
        outerWindow()->setEnabled(true);
        outerWindow()->show();
        FillBoard(b);
        list_->setFocus();
        break;
    case 6029:
        if (wParam)
            break;
        ClearBoard(b);
        outerWindow()->hide();
        outerWindow()->setEnabled(false);
        break;
    case 6033: {
        auto* object = reinterpret_cast<dmsPassport*>(lParam);
        if (!object)
            break;
        std::string name;
        object->GetFullName(name, '.', nullptr);
        // The pointer goes in any case: a later fill finds the sensor by its name.
        for (dmsSensor*& sensor : b.sensors)
            if (sensor && static_cast<dmsPassport*>(sensor) == object)
                sensor = nullptr;
        RemoveBoardSensor(b, name);
        if (modelFixed() && list_->rowCount() == 0)
            CloseBoard();
        break;
    }
    case 6034:
    case 6035:
    case 6036:
    case 6038:
        if (modelFixed())
            RefreshBoardValues(b);
        break;
    case 6057:
        SetupBoardColumns(b);
        FillBoard(b);
        break;
    default: break;
    }
}

BoardWindow* OpenObjectsBoard(const std::vector<std::string>& names, const std::string& title)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area) {
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно"), kBoxOk | kBoxIconError, 44);
        return nullptr;
    }
    auto* window = new BoardWindow(names, title);
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The board's project hides and shows it with its other windows.
    vdwin::setWindowData(sub, &window->Board());
    sub->setWindowTitle(window->windowTitle());
    // 250 wide; tall enough for the rows and one more besides the frame and the caption. The size is given before
    // the window shows as well: beside a maximised window it shows maximised, and restored it takes the size it
    // had then (it came back as a caption without rows).
    const auto fit = [sub, window] {
        if (QLayout* layout = sub->layout())
            layout->activate();
        const int chrome = sub->height() - window->height();
        sub->resize(250, window->FittingHeight() + std::max(chrome, 0));
    };
    sub->resize(250, window->FittingHeight());
    fit();
    sub->show();
    // The system menu starts with "Copy" (777) and a separator; the window's position (888) follows it, before
    // the standard items.
    if (QMenu* system = sub->systemMenu()) {
        QAction* first = system->actions().isEmpty() ? nullptr : system->actions().front();
        auto* copy = new QAction(QStringLiteral("Copy"), system);
        copy->setData(777);
        QObject::connect(copy, &QAction::triggered, window, [window] { window->CopyToClipboard(); });
        system->insertAction(first, copy);
        system->insertSeparator(first);
        vdmon::AddWindowPositionItem(sub, first);
    }
    fit();
    // The columns share the list's width as the window opens (they were set for the list before its frame and
    // the window's own frame were known, and ran past its right edge behind a scroll bar).
    FitBoardColumns(window->Board());
    return window;
}

std::string& SharedBoardTitle()
{
    static std::string title;
    return title;
}

BoardWindow* OpenBoardDialog()
{
    // A new choice each time: no objects and no title carried over from the last board.
    std::vector<dmsPassport*> chosen;
    SharedBoardTitle().clear();
    objmenu::ObjectListDialogIds ids;
    ids.title = true;
    ids.pictureButton = true;
    ids.kind = kBoardObjectKind;
    objmenu::ObjectListDialog dialog(QStringLiteral("BoardDialog"), ids, chosen, SharedBoardTitle(),
                                     vd::window::frameWidget());
    // The window is named as its menu item is, not by its template.
    dialog.setWindowTitle(QString::fromUtf8("Табло датчиков"));
    dialog.setProperty("helpKey", QStringLiteral("!#@WINDOW_SENSOR_VALUES@#!"));
    if (vdwin::runModal(dialog) != QDialog::Accepted || chosen.empty())
        return nullptr;
    std::vector<std::string> names;
    names.reserve(chosen.size());
    for (const dmsPassport* object : chosen)
        names.push_back(FullDottedName(object));
    return OpenObjectsBoard(names, SharedBoardTitle());
}

std::vector<BoardWindow*> OpenBoards()
{
    std::vector<BoardWindow*> boards;
    for (BoardWindow* b : liveBoards())
        if (b->Board().manager == vdManager_5s::Current())
            boards.push_back(b);
    return boards;
}

void CloseProjectBoards()
{
    for (BoardWindow* b : OpenBoards())
        b->CloseBoard();
}

}  // namespace vdboard
