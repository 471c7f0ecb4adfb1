// The in-place cell editor of the tables that show values: a small edit box laid over the cell under the
// mouse cursor. The kind of the cell's column decides whether a box opens, how it looks and how the typed
// text is checked and written back. One box exists at a time.
#pragma once

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QTableWidget;
class QToolButton;
class dmsPassport;

namespace vddesk {

enum CellKind {
    CellNone = 0,
    CellNumber = 1,
    CellUnitChange = 2,
    CellText = 3,
    CellDigits = 4,
    CellSensor = 5,
    CellUnit = 6,
    CellFunction = 7,
    CellReadOnly = 8,
};

// The commit notice (message 6052) the table's parent gets before a value is taken: it may refuse it by
// clearing accept, and for sensor and function cells put another text in its place. Texts are in the model's code
// page, as the names they may hold.
struct InlineCellText {
    std::string text;
    bool accept = true;
};

// A widget that holds a table with in-place editing and wants to check the values (the notice goes to the
// nearest such parent of the table).
class InlineCellParent {
public:
    virtual ~InlineCellParent() = default;
    virtual void OnInlineCellCommit(int row, int column, InlineCellText& record) = 0;
};

// Opens the box over the cell at the screen point (the cursor by default). Answers the column under the
// point (-1 when none), also when no box opens; -1 and nothing while a box is open.
int RunInlineInput(QTableWidget* table, const std::vector<int>& kinds, bool notifyParent, std::string* cellText,
                   int restriction, QPoint screenPoint);
// Checks the box's text and writes the cell; false when refused (the box stays, the reason is shown).
bool CommitInlineInput();
// Commits an open box (refused: false, the box stays) and closes it; true without a box.
bool CloseInlineInput();
// The open box, or null; its "..." button for sensor and function cells.
QLineEdit* InlineInputBox();
QToolButton* InlineInputButton();
// (row << 32) | column of the cell at the screen point, each -1 when none.
std::int64_t HitTestListCell(QTableWidget* table, int columnCount, QPoint screenPoint);
// Columns captioned from the resource strings, each a equal share of the width.
void InsertListColumns(QTableWidget* table, int count, const int* captionIds);
// A model object for a value text of the type in the root model, or null (the reader's messages logged).
dmsPassport* ParseValueText(int typeCode, int restriction, const std::string& text);

}  // namespace vddesk
