// Picture popups: one grid popup whose items are pictures (drawn from their captions where the art has none),
// laid out in columns, with a small yellow hint window above it naming the hovered item (the same text goes
// to the status line). It serves the class menus (create an object, choose a class), the flag-value menus
// and the type-icon menu. Every popup is tracked through one hook that tests answer without blocking.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QToolButton;
class dmsPassport;

namespace objmenu {

struct PictureEntry {
    int id = 0;       // what the popup answers when the item is chosen
    QString caption;  // the hint text and the picture's caption
    bool startsGroup = false;
    QPixmap picture;  // empty: drawn from the caption
};

class PicturePopup : public QFrame {
    Q_OBJECT
public:
    // collected: the count the rows per column are taken from; itemsPerColumn > 0 overrides it.
    PicturePopup(std::vector<PictureEntry> entries, int collected, int itemsPerColumn = 0, QWidget* parent = nullptr);
    ~PicturePopup() override;

    const std::vector<int>& columns() const { return columns_; }
    int count() const { return static_cast<int>(entries_.size()); }
    // Hovering over an item: the hint window shows its caption above the popup.
    void hover(int index);
    QString hintText() const;
    bool hintVisible() const;
    QLabel* hintWindow() const { return hint_; }
    QToolButton* button(int index) const;
    // Shows the popup at the point and waits for a choice; the chosen id, -1 when closed without one.
    int exec(const QPoint& at);
    // Ends a running exec with that index (-1: nothing chosen).
    void choose(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<PictureEntry> entries_;
    std::vector<QToolButton*> buttons_;
    std::vector<int> columns_;
    QLabel* hint_ = nullptr;
    int result_ = -1;
    bool running_ = false;
};

using PicturePopupHook = std::function<int(PicturePopup& popup)>;
void SetPicturePopupHook(PicturePopupHook hook);
// Where the menus of a parameter open while the object editor is open: the top-left corner of its selected cell
// (screen coordinates); the menus then stand just above it. Without an anchor (or none given) at the cursor.
void SetMenuAnchor(std::function<std::optional<QPoint>()> anchor);

// The class menu of a type. Mode 0 creates an object of the chosen class (a single collected class is created
// without a menu, and a FLAG gets method 7 at once); mode 3 broadcasts 6054 with the class. Returns the
// chosen class's index, -1 when none was chosen.
int ShowObjectClassMenu(int type, int mode);
// The allowed values of a flag key; the chosen value goes to the notify callback (as 6055 would).
int ShowFlagKeyValueMenu(int key, const std::function<void(int value)>& notify);
// The values a class allows at a parameter; the choice goes to the desktop's flag parameter or to the flag
// object remembered by SetPickedFlag.
int ShowFlagValueMenu(int type, int method, int parameter);
// The default value object of a parameter as a one-entry text menu (none while the desktop's own-values switch is
// on); the chosen object goes to the desktop when it is open, else it is broadcast as picked (6040).
int ShowDefaultValueMenu(dmsPassport* object, int parameter);
void SetDesktopOwnValuesOnly(std::function<bool()> query);
void SetDesktopPickSink(std::function<bool(dmsPassport*)> sink);

// The type-icon menu: one item per type code (1: any), items per column as given; the chosen type goes to
// the notify callback (as 6056 would).
int ShowTypeIconMenu(const std::vector<int>& types, int itemsPerColumn, const std::function<void(int type)>& notify);

// The creation of an object of a class (the type bar and the desktop do it); without one it is noted.
void SetObjectCreator(std::function<void(int type, int method)> creator);
// The desktop's flag parameter (its flag-value menu): true when the desktop took the value; otherwise the
// picked flag object gets it.
void SetDesktopFlagSink(std::function<bool(int value)> sink);
// The status line text of the hint.
void SetStatusTextSink(std::function<void(const QString&)> sink);

}  // namespace objmenu
