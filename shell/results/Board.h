// The sensor-value board: an MDI child ("digitalboard") listing chosen sensors with their current values
// in the current unit system and their units, one row per sensor, refreshed at every recorded frame of a
// run and whenever the results view moves to another frame. The board keeps names, not objects: a fill
// finds the sensors again by their full dotted names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "shell/desktop/CellEditor.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/vdShell_0E.h"

class QTableWidget;
class dmsSensor;
class vdManager_5s;

namespace vdboard {

// How one entry writes its value: fixed or exponent notation, width and precision, and the value last shown.
struct ValueFormat {
    bool fixed = false;
    short width = 12;
    short precision = 4;
    double lastValue = 0.0;
};

// The object behind a board window; it belongs to the project current when it was made (`manager`).
class board : public vdWindow {
public:
    // An empty title gives text 119 and the next board number (counted over the process, never reset).
    board(std::vector<std::string> names, const std::string& title, QTableWidget* listView);
    ~board();
    board(const board&) = delete;
    board& operator=(const board&) = delete;
    // The board's window takes the broadcasts itself.
    const MessageTableEntry* MessageMap() const override { return nullptr; }
    int WindowKind() const override { return 2; }

    std::string title;
    std::vector<std::string> names;
    std::vector<ValueFormat> formats;
    std::vector<dmsSensor*> sensors;
    std::vector<double> unitFactors;
    QTableWidget* listView = nullptr;
};

// The three columns (texts 126, 82, 122: a third, a half and a sixth of the width), all rows gone.
void SetupBoardColumns(board& b);
// The three columns take a third, a half and a sixth of the list's width inside its frame (the unit column at
// least its title's width, taken from the value column).
void FitBoardColumns(board& b);
// One row per entry whose name finds a sensor (entries without one get no sensor and no row).
void FillBoard(board& b);
// The values of the rows again, each in its entry's factor and format.
void RefreshBoardValues(board& b);
void ClearBoard(board& b);
// The format for every row; then the values again. Nothing without rows.
void ApplyBoardFormat(board& b, const ValueFormat& format);
// The row's sensor shows in the typed unit: refused (false) when no entry holds the sensor or the text is
// no unit; a unit of other dimensions logs (5,12) with the sensor's unit and the typed text.
bool SetBoardRowUnit(board& b, dmsSensor* sensor, const std::string& unitText, int row);
// The first entry of that name loses its sensor; while the model is fixed it loses its name too and the rows
// are made again without it.
void RemoveBoardSensor(board& b, const std::string& fullName);
// The dialog "dmsDigitalFormat" with the first row's format; on OK every row takes the chosen one. Nothing
// without rows; false when cancelled.
bool ChooseBoardFormat(board& b);
// Column (0-2, -1 outside) and row (-1 below the rows) of a point in the list's viewport.
std::pair<int, int> HitTestBoard(const board& b, QPoint viewportPoint);
// The rows as text: name, blank, value, blank, unit, line feed for each row in order (Windows-1251).
std::string BoardText(const board& b);
// The value as the entry writes it.
std::string FormatBoardValue(const ValueFormat& format, double value);

// The "digitalboard" window: the list and the broadcasts of the run.
class BoardWindow : public QWidget,
                    public BroadcastListener,
                    public vddesk::InlineCellParent,
                    public FrameCommandTarget {
public:
    BoardWindow(std::vector<std::string> names, const std::string& title, QWidget* parent = nullptr);
    ~BoardWindow() override;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    void OnInlineCellCommit(int row, int column, vddesk::InlineCellText& record) override;
    // The board's menu: 2419 close, 2420 close the project's boards, 2421 the number format.
    bool OnFrameCommand(int id) override;
    board& Board() const { return *board_; }
    QTableWidget* List() const { return list_; }
    // The height that holds one row more than the board has, with the frame and the caption.
    int FittingHeight() const;
    // Copies the rows to the clipboard (system item 777, Ctrl+Insert); false with no row.
    bool CopyToClipboard();
    // Goes away through its MDI area (or by itself without one).
    void CloseBoard();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* outerWindow();
    QTableWidget* list_ = nullptr;
    std::unique_ptr<board> board_;
};

// A board of the named objects (full dotted names) in the frame's MDI area, 250 pixels wide and high
// enough for its rows and one more; null, after message 16, when the window cannot be made.
BoardWindow* OpenObjectsBoard(const std::vector<std::string>& names, const std::string& title);
// The objects a board may show: the type its object list dialog takes.
inline constexpr unsigned kBoardObjectKind = 1049;
// The title typed for the last board (emptied when the board dialog opens).
std::string& SharedBoardTitle();
// The object list dialog "BoardDialog" (command 1312): confirmed with at least one object, a board of the chosen
// objects with the typed title; null when cancelled, nothing was chosen or the window could not be made.
BoardWindow* OpenBoardDialog();
// The boards of the current project open in the frame.
std::vector<BoardWindow*> OpenBoards();
// Closes every board of the current project (command 2420).
void CloseProjectBoards();

}  // namespace vdboard
