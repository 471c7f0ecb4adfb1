/*
 * Shows a Table as a grid of formatted numbers, with commands to export it, edit its header lines
 * and change its number format. An editor opened through OpenTableEditor is listed in the global
 * registry and in the table's Views, and the table reaches it through the installed hooks to add a
 * row, refill or close. Closing can start from the window (closeEvent, then Close) or from the
 * table (deleteViews); both end in Destroy, which does its work once. The window is released with
 * deleteLater and so can briefly outlive its editor.
 */
#include "shell/journal/TableEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/language/dmsLexer.h"
#include "model/tables/Table.h"
#include "shell/MessageArgs.h"
#include "shell/journal/TextDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

std::vector<TableEditor*>& registry()
{
    static std::vector<TableEditor*> editors;
    return editors;
}

// The minimum size of table editor windows, taken from the first one measured.
QSize g_minimumSize;

// Where the export dialog starts when no usable folder is remembered: HOME, or the temporary
// folder if that is not set.
std::string AppDocumentsFolder()
{
    if (const char* home = std::getenv("HOME"))
        return home;
    return std::filesystem::temp_directory_path().string();
}

}  // namespace

TableEditor::TableEditor(QWidget* parent, Table* table, std::string title, bool ownsTable, ColumnNameText names)
    : table_(table), title_(std::move(title)), ownsTable_(ownsTable), names_(names)
{
    // The title is the first of the lines written at the head of an exported file; EditTextLines
    // changes the same list.
    textLines_.push_back(title_);
    // The argument column is left out by counting one less, so the grid shows columns from 0 up to
    // the last but one. The table pointer is used unchecked and must not be null.
    columnCount_ = table_->HasArgumentColumn() ? table_->ColumnCount() - 1 : table_->ColumnCount();
    for (int i = 0; i < columnCount_; ++i) {
        const std::string name = table_->ColumnName(i);
        // Headings are numbered from 1, as in "1.name". They are kept in the code page, so UTF-8
        // names are converted here and back again by qt.
        titles_.push_back(std::to_string(i + 1) + "." + (names_ == ColumnNameText::Utf8 ? fromUtf8(name) : name));
        labels_.push_back(table_->ColumnLabel(i));
    }
    registry().push_back(this);
    window_ = new vdjournal::TableEditorWindow(*this, parent ? parent : vd::window::frameWidget());
    window_->setWindowTitle(qt(title_));
    QTableWidget* list = window_->list();
    list->setColumnCount(columnCount_);
    QStringList headers;
    for (int i = 0; i < columnCount_; ++i)
        headers << qt(titles_[static_cast<std::size_t>(i)] + " " + labels_[static_cast<std::size_t>(i)]);
    list->setHorizontalHeaderLabels(headers);
    // Measured once per process, so later editors open at the size of the first.
    if (g_minimumSize.isEmpty())
        g_minimumSize = window_->sizeHint().expandedTo(QSize(420, 300));
    window_->resize(g_minimumSize);
    window_->setMinimumSize(g_minimumSize);
    Fill();
    // Half the list's client width as it shows: the dialog laid out, less the frame, the row numbers and the
    // vertical scroll bar that the rows bring, so that two columns end inside the list.
    if (QLayout* layout = window_->layout())
        layout->activate();
    // A list 400 wide with a frame of 1, row numbers of 30 and a scroll bar of 16 leaves 352, so
    // columns of 176. The lower limit of 2 keeps a column at least one pixel wide.
    const int client = list->width() - 2 * list->frameWidth() - list->verticalHeader()->sizeHint().width() -
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int columnWidth = std::max(client, 2) / 2;
    for (int i = 0; i < columnCount_; ++i)
        list->setColumnWidth(i, columnWidth);
    // Three or four columns are shown whole by widening the window. With the widths above, three
    // columns need 2 + 16 + 30 + 528 + 24 = 600.
    if (columnCount_ == 3 || columnCount_ == 4) {
        const int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() +
                          list->verticalHeader()->sizeHint().width() + columnWidth * columnCount_ + 24;
        window_->resize(width, window_->height());
    } else if (!window_->parentWidget() || !window_->parentWidget()->isVisible()) {
        // Has to come before show, because changing window flags hides a visible window.
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    window_->show();
    // The rows were filled before the window had its size, when the list could not scroll yet: bring the last
    // row into view now that the list shows.
    if (list->rowCount() > 0)
        list->scrollToItem(list->item(list->rowCount() - 1, 0));
}

TableEditor::~TableEditor()
{
    if (!destroyed_)
        Destroy();
}

const std::vector<TableEditor*>& TableEditor::Registry() { return registry(); }

void TableEditor::Destroy()
{
    // Makes a second call harmless, whether it comes from the destructor or from a hook after
    // Close has begun.
    if (destroyed_)
        return;
    destroyed_ = true;
    auto& all = registry();
    // Drops the editor from the global registry only. The table's Views entry is removed by Close,
    // by the deleteViews hook or, for an owned table, further down.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    titles_.clear();
    labels_.clear();
    textLines_.clear();
    if (QWidget* frame = vd::window::frameWidget())
        frame->activateWindow();
    if (window_) {
        window_->detach();
        window_->hide();
        // Not a plain delete: Close gets here from the window's own closeEvent, which is still
        // running.
        window_->deleteLater();
        window_ = nullptr;
    }
    if (ownsTable_) {
        Table* table = table_;
        // Cleared before the deletion, so the editor no longer points at a table that is being
        // destroyed.
        table_ = nullptr;
        // The table's destructor closes its views; this one is gone from its list already.
        if (table) {
            auto& views = table->Views();
            views.erase(std::remove(views.begin(), views.end(), this), views.end());
            delete table;
        }
    }
}

QDialog* TableEditor::window() const { return window_; }
QTableWidget* TableEditor::list() const { return window_ ? window_->list() : nullptr; }

std::string TableEditor::CellText(int column, std::int64_t row) const
{
    // Columns may differ in length; rows past the end of a shorter one show as blanks.
    if (row >= table_->ColumnLength(column))
        return "  ";
    const NumberFormat& format = table_->Format();
    char buffer[128];
    const double value = table_->Cell(column, row);
    if (format.form == 1)
        FormatExponent(static_cast<short>(format.width), static_cast<short>(format.precision), value, buffer,
                       sizeof buffer);
    else
        FormatFixed(static_cast<short>(format.width), static_cast<short>(format.precision), value, buffer,
                    sizeof buffer);
    return buffer;
}

void TableEditor::AddRow(std::int64_t r)
{
    QTableWidget* view = list();
    // The grid row is always the next free one, while r selects the row of the table that fills
    // it.
    const int at = view->rowCount();
    view->insertRow(at);
    for (int c = 0; c < columnCount_; ++c) {
        auto* item = new QTableWidgetItem(QString::fromStdString(CellText(c, r)));
        // Editable only in the sense of the read-only cell editor: nothing typed is taken.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        view->setItem(at, c, item);
    }
}

void TableEditor::Fill()
{
    QTableWidget* view = list();
    if (!view || !table_)
        return;
    // Repainting is held back while rows are added one by one. Everything is rebuilt because a
    // changed number format alters every cell's text.
    view->setUpdatesEnabled(false);
    view->setRowCount(0);
    for (std::int64_t r = 0; r < table_->RowCount(); ++r)
        AddRow(r);
    view->setUpdatesEnabled(true);
    if (view->rowCount() > 0)
        view->scrollToItem(view->item(view->rowCount() - 1, 0));
    view->viewport()->update();
}

void TableEditor::AppendLastRow()
{
    QTableWidget* view = list();
    // Adds just the table's last row, so it has to be called once for each row appended. After
    // several additions at once only Fill brings the grid level with the table.
    if (!view || !table_ || table_->RowCount() == 0)
        return;
    AddRow(table_->RowCount() - 1);
    view->scrollToItem(view->item(view->rowCount() - 1, 0));
}

bool TableEditor::ExportTo(const std::string& path)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The path arrives in the code page, while the file functions take UTF-8.
    const std::string native = toUtf8(path);
    bool written = false;
    if (names_ == ColumnNameText::Utf8 && table_->HasNames()) {
        // Table files hold code-page names: a copy of the table carries them so.
        Table copy;
        // Renaming is done on a copy, so the open table and its other views keep their UTF-8
        // names.
        copy = *table_;
        for (std::int32_t i = 0; i < copy.ValueColumnCount(); ++i)
            copy.SetColumnName(i, fromUtf8(table_->ColumnName(i)));
        written = copy.Write(native, textLines_);
    } else {
        written = table_->Write(native, textLines_);
    }
    // Remembered only after a successful write; Export starts from this folder next time.
    if (written)
        PathSettings::instance().data_export_dir = textFromPath(std::filesystem::path(native).parent_path());
    QGuiApplication::restoreOverrideCursor();
    return written;
}

bool TableEditor::Export()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return false;
    const std::string title = frame->LoadResourceString(288);
    const std::string filter = frame->LoadResourceString(26) + "|*.tbl";
    // The remembered folder is in the code page, as the picture export of the monitors leaves it too.
    std::filesystem::path folder = pathFromText(PathSettings::instance().data_export_dir);
    // With an error code, is_directory reports a missing or unreadable folder as false instead of
    // throwing.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = AppDocumentsFolder();
    // Joining with an empty name adds a trailing separator, so "/home/u" becomes "/home/u/" and is
    // read as a folder, not as a file name.
    std::string start = textFromPath(folder / "");
    for (;;) {
        const std::string chosen = frame->ChooseFile(start, filter, 2, title);
        if (chosen.empty())
            return false;
        std::string extension = std::filesystem::path(toUtf8(chosen)).extension().string();
        // The comparison is exact, so a name ending in ".TBL" or having no extension is refused.
        if (extension != ".tbl") {
            QApplication::beep();
            vdShell_0E::MessageBoxWithCaption(frame->LoadResourceString(22), kBoxOk | kBoxIconWarning, 288);
            // The refused name is offered again for correction; the loop ends on a cancel or after
            // an attempt to write.
            start = chosen;
            continue;
        }
        if (!ExportTo(chosen)) {
            logErrorArg(3, 18, chosen);
            showMessageBox(kBoxOk, nullptr);
            flushMessages();
            return false;
        }
        return true;
    }
}

void TableEditor::EditTextLines() { vdjournal::RunTextBlockDialog(textLines_, window_); }

void TableEditor::EditNumberFormat()
{
    const NumberFormat& format = table_->Format();
    // The dialog works on this copy, so cancelling leaves the table's format alone. Any form other
    // than 1 is shown as fixed point.
    vdjournal::NumberFormatRecord record{format.form == 1 ? 1 : 0, format.width, format.precision, 20};
    vdjournal::NumberFormatDialog dialog(record, window_);
    if (vdwin::runModal(dialog) != QDialog::Accepted || dialog.result() != QDialog::Accepted)
        return;
    table_->Format().form = record.style == 1 ? 1 : 0;
    table_->Format().width = record.width;
    table_->Format().precision = record.precision;
    Fill();
}

void TableEditor::Close()
{
    // The table must forget the editor before it is deleted, or the next hook would call a dead
    // view.
    if (table_) {
        auto& views = table_->Views();
        if (auto at = std::find(views.begin(), views.end(), this); at != views.end())
            views.erase(at);
    }
    Destroy();
    // The editor must have been created with new, and callers may not touch it after Close.
    delete this;
}

namespace vdjournal {

namespace {

// A click on a cell opens a read-only editor over it, so its text can be selected and copied; nothing is
// written back.
class ReadOnlyCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The base class still copies the cell's text into the line edit; read-only keeps
        // selection and copying working.
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

}  // namespace

TableEditorWindow::TableEditorWindow(TableEditor& editor, QWidget* parent) : QDialog(parent), editor_(&editor)
{
    setObjectName(QStringLiteral("dmsTable"));
    setModal(false);
    setWindowFlag(Qt::Tool, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    struct ButtonSpec {
        int id;
        const char* text;
        const char* tip;
    };
    const ButtonSpec specs[] = {
        {105, "Экспорт…", "Записать таблицу в файл *.tbl"},
        {103, "Заголовок…", "Строки в начале файла таблицы"},
        {106, "Формат чисел…", "Формат чисел таблицы"},
        {503, "Закрыть", "Закрыть окно таблицы"},
    };
    for (const ButtonSpec& s : specs) {
        auto* b = new QPushButton(QString::fromUtf8(s.text), this);
        b->setObjectName(QString::number(s.id));
        b->setToolTip(QString::fromUtf8(s.tip));
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, id = s.id] {
            // The editor may already be gone while the window waits for its deferred deletion.
            if (!editor_)
                return;
            switch (id) {
            case 105: editor_->Export(); break;
            case 103: editor_->EditTextLines(); break;
            case 106: editor_->EditNumberFormat(); break;
            // Goes through closeEvent, so the button and the title bar close the editor in the
            // same way.
            case 503: close(); break;
            default: break;
            }
        });
    }
    row->addStretch();
    layout->addLayout(row);
    list_ = new QTableWidget(this);
    list_->setObjectName(QStringLiteral("130"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setShowGrid(true);
    // The cell editor opens as soon as a cell becomes current, or on a click on a selected one.
    list_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    list_->setItemDelegate(new ReadOnlyCellDelegate(list_));
    layout->addWidget(list_, 1);
}

void TableEditorWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (TableEditor* editor = editor_) {
        // Cleared before Close, which deletes the editor, so nothing handled later by this window
        // can reach it.
        editor_ = nullptr;
        editor->Close();
    }
}

// The record is held by reference and has to outlive the dialog; accept alone writes to it.
NumberFormatDialog::NumberFormatDialog(NumberFormatRecord& record, QWidget* parent) : QDialog(parent), record_(record)
{
    setObjectName(QStringLiteral("dmsDigitalFormat"));
    setWindowTitle(QStringLiteral("Формат чисел"));
    auto* layout = new QVBoxLayout(this);
    exponent_ = new QRadioButton(QStringLiteral("С порядком"), this);
    exponent_->setObjectName(QStringLiteral("101"));
    fixed_ = new QRadioButton(QStringLiteral("С фиксированной точкой"), this);
    fixed_->setObjectName(QStringLiteral("102"));
    (record.style == 1 ? exponent_ : fixed_)->setChecked(true);
    layout->addWidget(exponent_);
    layout->addWidget(fixed_);
    auto* grid = new QHBoxLayout;
    auto* widthLabel = new QLabel(QStringLiteral("Длина числа:"), this);
    width_ = new QLineEdit(QString::number(record.width), this);
    width_->setObjectName(QStringLiteral("103"));
    widthLabel->setBuddy(width_);
    auto* precisionLabel = new QLabel(QStringLiteral("Знаков после точки:"), this);
    precision_ = new QLineEdit(QString::number(record.precision), this);
    precision_->setObjectName(QStringLiteral("104"));
    precisionLabel->setBuddy(precision_);
    grid->addWidget(widthLabel);
    grid->addWidget(width_);
    grid->addWidget(precisionLabel);
    grid->addWidget(precision_);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("506"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("507"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &NumberFormatDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

void ReportNumber(int group, int code, int number)
{
    logError(group, code);
    // A negative number means that the message takes no argument.
    if (number >= 0)
        addMessageIntArg(number);
    showMessageBox(kBoxOk, nullptr);
    flushMessages();
}

}  // namespace

void NumberFormatDialog::accept()
{
    bool ok = false;
    // Blank, negative and non-numeric text all fail the conversion. A failed check returns without
    // closing, so the dialog stays open with the text as typed.
    const unsigned width = width_->text().trimmed().toUInt(&ok);
    if (!ok) {
        ReportNumber(4, 35, -1);
        return;
    }
    if (width > static_cast<unsigned>(record_.maxWidth)) {
        ReportNumber(4, 33, record_.maxWidth);
        return;
    }
    const bool exponentStyle = exponent_->isChecked();
    // The exponent form reserves 8 characters of the width and the fixed form 2: width 12 allows a
    // precision of up to 4 or 10.
    const int largest = static_cast<int>(width) - (exponentStyle ? 8 : 2);
    const unsigned precision = precision_->text().trimmed().toUInt(&ok);
    if (!ok) {
        ReportNumber(4, exponentStyle ? 36 : 37, -1);
        return;
    }
    // Compared as signed numbers because the limit can fall below zero: width 5 in exponent form
    // gives -3, which as unsigned would let any precision through. Here even 0 is refused.
    if (static_cast<long long>(precision) > largest) {
        ReportNumber(4, exponentStyle ? 38 : 39, largest);
        return;
    }
    // Reached once both numbers have passed, so the record never receives half of a refused entry.
    record_.style = exponentStyle ? 1 : 0;
    record_.width = static_cast<int>(width);
    record_.precision = static_cast<int>(precision);
    QDialog::accept();
}

TableEditor* OpenTableEditor(Table& table, const std::string& title, QWidget* parent, ColumnNameText names)
{
    const int shown = table.HasArgumentColumn() ? table.ColumnCount() - 1 : table.ColumnCount();
    // A table with nothing besides its argument column gets no editor, and the caller receives
    // null.
    if (shown <= 0)
        return nullptr;
    // The table stays with its owner (ownsTable is false), and the editor deletes itself when its
    // window is closed. Listing it in Views is what lets the hooks find it.
    auto* editor = new TableEditor(parent, &table, title, false, names);
    table.Views().push_back(editor);
    return editor;
}

void InstallTableViewHooks()
{
    TableViewHooks hooks;
    hooks.deleteViews = [](Table& table) {
        std::vector<TableEditor*> views;
        // Swapping empties the table's own list first, so the loop runs over a private copy that
        // closing the editors cannot change.
        views.swap(table.Views());
        for (TableEditor* editor : views) {
            editor->Destroy();
            delete editor;
        }
    };
    hooks.refreshViews = [](Table& table) {
        // Adds one row per call, so the table has to call this hook after each appended row; other
        // changes go through rebuildViews.
        for (TableEditor* editor : table.Views())
            editor->AppendLastRow();
    };
    hooks.rebuildViews = [](Table& table) {
        for (TableEditor* editor : table.Views())
            editor->Fill();
    };
    SetTableViewHooks(hooks);
}

}  // namespace vdjournal
