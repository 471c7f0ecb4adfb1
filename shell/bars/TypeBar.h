// The type bar: a column of picture buttons, one per kind of object the user can make, from which the current
// type of the workspace is chosen (broadcast 6039). Its number of columns follows its height, which its host
// gives it: the bar fixes only its width, so that it never holds the frame taller than the screen.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "shell/vdShell_0E.h"

class QToolButton;

namespace vdbars {

inline constexpr int kTypeBarCell = 52;
inline constexpr int kTypeBarSeparator = 3;
inline constexpr int kTypeBarEnd = 1055;

// The bar's entries in display order: type codes, 3 for a group separator, 1055 at the end.
std::vector<int> DefaultTypeBarList();
// Keeps FLAG always, other types only when known, and no separator at the start or after another one.
std::vector<int> FilterTypeBarList(const std::vector<int>& list, const std::function<bool(int)>& known);
// 1, 2 or 3 columns for a bar of the given height.
int TypeBarColumns(int height, const std::vector<int>& list);
inline int TypeBarWidth(int columns) { return columns * kTypeBarCell + 6; }

// The object editor answers the bar's new-object command (419) with the current type; without it the
// command only says that the editor is not available.
void SetNewObjectHandler(std::function<void(int type)> handler);

class TypeBar : public QWidget, public BroadcastListener {
    Q_OBJECT
public:
    explicit TypeBar(QWidget* parent = nullptr);
    ~TypeBar() override;

    // Lays the buttons out for the height (the columns and the width follow it); rebuilds only when the columns or
    // rows change. Every resize places the bar again.
    void Place(int height);
    void Build();
    void ShowWholeButtons();
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const std::vector<int>& list() const { return list_; }

    QToolButton* button(int command) const;
    // The first pressed type in list order; the last type when none is pressed.
    int CurrentType() const;
    void SelectType(int type);
    // While another window edits an object, only the types that may serve as parameters are offered.
    void SetObjectEdit(bool editing);
    bool objectEdit() const { return objectEdit_; }

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    // The height the laid-out buttons take (the foot of the lowest one and a margin).
    int ContentHeight() const;
    // A bar inside a scrolling host is placed by the host for the height it shows; its own height, that of all
    // its buttons, places nothing.
    void SetPlacedByHost(bool byHost) { placedByHost_ = byHost; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTypeClicked(int type);
    void CreateObjectForType();
    void ApplyEnabling();

    std::vector<int> list_;
    std::map<int, QToolButton*> buttons_;
    int columns_ = -1;
    int rows_ = -1;
    // The height of the last placement (-1 before the first); the layout is made for it.
    int placedHeight_ = -1;
    int lastType_ = 1;
    int lastChosen_ = 1;
    int requested_ = 1;
    bool objectEdit_ = false;
    bool placedByHost_ = false;
};

// The frame's host of the type bar: the bar laid out for the host's height, scrolled up and down when its three
// columns need more height than the host has (on a 1366 x 768 screen the bodies, joints, forces and sensors
// would lie below the frame's foot), with the scroll bar beside the columns.
class TypeBarHost : public QScrollArea {
    Q_OBJECT
public:
    explicit TypeBarHost(QWidget* parent = nullptr);
    TypeBar* bar() const { return bar_; }
    // Lays the bar out for the height shown and sizes the host to the bar's width and the scroll bar it needs.
    void Fit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TypeBar* bar_ = nullptr;
};

}  // namespace vdbars
