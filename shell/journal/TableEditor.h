// The table editor: a modeless window ("dmsTable") that lists a result table's columns row by row, exports the
// table to a "*.tbl" file with head lines, edits those lines and the table's number format
// ("dmsDigitalFormat"). A table keeps the list of editors open on it; the frame closes them when the table is
// cleared and refills them when rows are added or the table is replaced.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTableWidget;
class Table;

namespace vdjournal {
class TableEditorWindow;
}

// How a table holds its column names: the model's tables and the table files hold code-page text
// (Windows-1251), the monitors' diagrams UTF-8. The editor shows and writes the names in the code page.
enum class ColumnNameText { CodePage, Utf8 };

class TableEditor {
public:
    // Opens the window at once (modeless). With ownsTable the editor deletes the table when it goes. The title
    // is code-page text.
    TableEditor(QWidget* parent, Table* table, std::string title, bool ownsTable,
                ColumnNameText names = ColumnNameText::CodePage);
    ~TableEditor();
    TableEditor(const TableEditor&) = delete;
    TableEditor& operator=(const TableEditor&) = delete;

    // Takes the editor out of the registry, frees what it holds, closes its window and, when it owns its
    // table, deletes the table. The caller deletes the editor object.
    void Destroy();
    // Rebuilds all rows.
    void Fill();
    // Adds the table's last row.
    void AppendLastRow();
    // The save dialog for a "*.tbl" file and the write with the head lines; false when cancelled or failed.
    bool Export();
    // Writes the table with the head lines into the file (Windows-1251 path); the export folder follows. The
    // column names go into the file in the code page whatever the table holds.
    bool ExportTo(const std::string& path);
    // The text lines dialog ("dmsEditText") on the head lines.
    void EditTextLines();
    // The number format dialog; on OK the table takes the format and the rows are filled again.
    void EditNumberFormat();
    // Removes the editor from its table's list, destroys and deletes it (the window's close).
    void Close();

    QDialog* window() const;
    QTableWidget* list() const;
    Table* table() const { return table_; }
    int columnCount() const { return columnCount_; }
    const std::vector<std::string>& columnTitles() const { return titles_; }
    std::vector<std::string>& textLines() { return textLines_; }
    // The text of a cell as the list shows it: the stored value in the table's number format, or two blanks
    // below the end of a shorter column.
    std::string CellText(int column, std::int64_t row) const;

    // The live editors.
    static const std::vector<TableEditor*>& Registry();

private:
    void AddRow(std::int64_t r);

    vdjournal::TableEditorWindow* window_ = nullptr;
    Table* table_;
    int columnCount_ = 0;
    std::vector<std::string> titles_;
    std::vector<std::string> labels_;
    std::string title_;
    std::vector<std::string> textLines_;
    bool ownsTable_ = false;
    ColumnNameText names_ = ColumnNameText::CodePage;
    bool destroyed_ = false;
};

namespace vdjournal {

// The monitors' entry to the table editor: opens an editor on any table with columns to show (null for a
// table without) and enters it in the table's list of editors. The title is code-page text; a diagram's table
// is opened with ColumnNameText::Utf8.
TableEditor* OpenTableEditor(Table& table, const std::string& title, QWidget* parent = nullptr,
                             ColumnNameText names = ColumnNameText::CodePage);

// The frame's part of the table views: closing them all, appending the last row, refilling.
void InstallTableViewHooks();

// The number format of "dmsDigitalFormat".
struct NumberFormatRecord {
    int style = 1;  // 1 exponent, else fixed
    int width = 13;
    int precision = 5;
    int maxWidth = 20;
};

// "dmsDigitalFormat": OK checks the width and the precision and reports (4,33) … (4,39); the dialog stays then.
class NumberFormatDialog : public QDialog {
    Q_OBJECT
public:
    NumberFormatDialog(NumberFormatRecord& record, QWidget* parent);
    void accept() override;
    QRadioButton* exponent() const { return exponent_; }
    QRadioButton* fixed() const { return fixed_; }
    QLineEdit* widthEdit() const { return width_; }
    QLineEdit* precisionEdit() const { return precision_; }

private:
    NumberFormatRecord& record_;
    QRadioButton* exponent_;
    QRadioButton* fixed_;
    QLineEdit* width_;
    QLineEdit* precision_;
};

class TableEditorWindow : public QDialog {
    Q_OBJECT
public:
    TableEditorWindow(TableEditor& editor, QWidget* parent);
    QTableWidget* list() const { return list_; }
    void detach() { editor_ = nullptr; }

    // Esc closes the window as its close button does.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TableEditor* editor_;
    QTableWidget* list_;
};

}  // namespace vdjournal
