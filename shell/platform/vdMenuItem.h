// Menu items with pictures: each item of a menu can carry a vdMenuItem object (its text and, for bitmap items,
// a 24 x 24 cell of a bitmap strip of the resources, shared through a use-counted cache) that measures the item
// and gives it its picture. Also the choice of a button's state bitmap and the frame test of a window.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QAction>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QFontMetrics;
class QMenu;
class QToolBar;
class QWidget;

inline constexpr int kMenuImageCell = 24;
// The property of a bar's button widget that holds the button's image index in the bar's picture list.
inline constexpr const char* kBarImageProperty = "barImage";

class vdMenuItem {
public:
    // With append the item is added at the end of the menu with the id; otherwise the item of that id (a
    // position when byPosition) becomes this object's, taking the submenu when one is given.
    vdMenuItem(QMenu* menu, int id, std::string text, QMenu* submenu, bool append, bool byPosition);
    virtual ~vdMenuItem();
    vdMenuItem(const vdMenuItem&) = delete;
    vdMenuItem& operator=(const vdMenuItem&) = delete;

    virtual bool HasImage() const = 0;
    bool IsSame(const vdMenuItem* other) const { return other == this; }
    // Width 24 + text width + 5; height the menu height, at least 28 with an image.
    QSize Measure(const QFontMetrics& font, int menuHeight) const;
    // Gives the item its text, picture and look.
    virtual void Draw() = 0;

    QAction* action() const { return action_; }
    int id() const { return id_; }
    const std::string& text() const { return text_; }
    bool detached = false;

    // The item object of a menu item; null for a plain item.
    static vdMenuItem* Of(const QAction* action);

protected:
    QPointer<QAction> action_;

private:
    int id_;
    std::string text_;
};

class vdMenuItemBitmap : public vdMenuItem {
public:
    // imageIndex < 0: no image and no cache entry.
    vdMenuItemBitmap(QMenu* menu, int id, std::string text, QMenu* submenu, int bitmapId, int imageIndex, bool append,
                     bool byPosition);
    ~vdMenuItemBitmap() override;
    bool HasImage() const override { return bitmap_ != nullptr; }
    void Draw() override;
    const QPixmap* bitmap() const { return bitmap_; }
    int imageIndex() const { return imageIndex_; }

private:
    const QPixmap* bitmap_ = nullptr;
    int imageIndex_ = -1;
};

class vdMenuItemIcon : public vdMenuItem {
public:
    vdMenuItemIcon(QMenu* menu, int id, std::string text, QMenu* submenu, QIcon icon, bool append);
    bool HasImage() const override { return !icon_.isNull(); }
    void Draw() override;

private:
    QIcon icon_;
};

// The cache of bitmap strips: resource id, bitmap and use count per entry; an entry whose count falls to zero
// is cleared and stays in place.
struct MenuBitmapCache {
    std::vector<int> ids;
    std::vector<QPixmap*> bitmaps;
    std::vector<int> counts;
};
const MenuBitmapCache& menuBitmapCache();
// The live item objects in creation order.
const std::vector<vdMenuItem*>& menuItemRegistry();
// Deletes every item object (at frame destruction).
void DestroyAllMenuItems();
// Deletes the item object at the position (when any) and the item.
void RemoveMenuItemAt(QMenu* menu, int position);

// Gives the items of a menu pictures from a strip: one image index per position (-1 none). Changes nothing when
// no item needs an image.
void AttachMenuBitmaps(QMenu* menu, int bitmapId, const std::vector<int>& imageIndexes);
// The same with each item's index taken from the bar button of the same command: its image index (the
// kBarImageProperty of its button widget; a bar whose buttons carry none counts its buttons in order), -1 when no
// button has the command.
void AttachToolbarMenuBitmaps(QMenu* menu, QToolBar* bar, int bitmapId);

// The state bitmap of an owner-drawn button: id + 2000 disabled, + 3000 pressed, + 5000 focused, else + 1000;
// a missing state bitmap falls back to + 1000 when the button is disabled, or focused and not pressed; 0 when
// nothing is to be drawn.
int ButtonBitmapId(int controlId, bool disabled, bool pressed, bool focused, const std::function<bool(int)>& exists);

// Whether the window is a descendant of the frame window.
bool IsInsideFrame(const QWidget* window);
