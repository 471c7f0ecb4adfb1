/*
 * Ties an item object to each menu action it takes over, through a dynamic property on the action,
 * and lists every such object in one registry. The attach functions walk a menu, choose an image
 * index per action and replace plain or pictureless items with strip-backed ones, whose
 * constructor takes the strip from a shared cache and draws at once. Destroying such an item
 * returns its use of the strip, and the last return frees the pixmap. Item objects are not owned
 * by their actions, so they end through RemoveMenuItemAt, DestroyAllMenuItems or replacement in
 * attach.
 */
#include "shell/platform/vdMenuItem.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QVariant>

#include <algorithm>

#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"

namespace {

MenuBitmapCache& cache()
{
    static MenuBitmapCache instance;
    return instance;
}

std::vector<vdMenuItem*>& registry()
{
    static std::vector<vdMenuItem*> items;
    return items;
}

const char* const kItemProperty = "vdMenuItem";

// The strip of a resource id from the cache, its use count raised; loaded on first use.
const QPixmap* takeBitmap(int bitmapId)
{
    MenuBitmapCache& c = cache();
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        // A cleared entry has id 0 and count 0, so the count test keeps a request for id 0 from
        // matching a slot whose strip is gone.
        if (c.ids[i] == bitmapId && c.counts[i] > 0) {
            ++c.counts[i];
            return c.bitmaps[i];
        }
    }
    // Cleared slots are not reused: a strip that was freed and is wanted again gets a new entry at
    // the end. An id without a path is stored with a null bitmap, so later requests find that
    // entry and get null without another lookup.
    const QString path = vdwin::resourceLibrary().BitmapPath(bitmapId);
    auto* bitmap = path.isEmpty() ? nullptr : new QPixmap(path);
    c.ids.push_back(bitmapId);
    c.bitmaps.push_back(bitmap);
    c.counts.push_back(1);
    return bitmap;
}

void giveBack(const QPixmap* bitmap)
{
    MenuBitmapCache& c = cache();
    for (std::size_t i = 0; i < c.bitmaps.size(); ++i) {
        if (c.bitmaps[i] == bitmap && c.counts[i] > 0) {
            // With two items on one strip the count goes 2, 1, 0, and the pixmap is deleted at the
            // second return. Until then the pointer handed out by takeBitmap stays valid.
            if (--c.counts[i] == 0) {
                delete c.bitmaps[i];
                c.bitmaps[i] = nullptr;
                c.ids[i] = 0;
            }
            return;
        }
    }
}

// The first match wins when several actions carry the same id; separators are passed over because
// their data reads as 0.
QAction* actionById(QMenu* menu, int id)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == id)
            return action;
    return nullptr;
}

// The image of a cell with the transparent grey (192, 192, 192) taken out.
QPixmap cellOf(const QPixmap& strip, int index)
{
    // Index 2 copies the columns 48 to 71. The conversion to ARGB32 gives the cell an alpha
    // channel, so that writing 0 makes a pixel fully transparent, and the mask in the test below
    // ignores the alpha already there.
    QImage cell = strip.copy(index * kMenuImageCell, 0, kMenuImageCell, kMenuImageCell)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if ((cell.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0)
                cell.setPixel(x, y, 0);
    return QPixmap::fromImage(cell);
}

}  // namespace

vdMenuItem* vdMenuItem::Of(const QAction* action)
{
    return action ? static_cast<vdMenuItem*>(action->property(kItemProperty).value<void*>()) : nullptr;
}

vdMenuItem::vdMenuItem(QMenu* menu, int id, std::string text, QMenu* submenu, bool append, bool byPosition)
    : id_(id), text_(std::move(text))
{
    if (menu) {
        if (append) {
            action_ = menu->addAction(QString::fromStdString(text_));
            action_->setData(id);
        } else if (byPosition) {
            const QList<QAction*> actions = menu->actions();
            // By position, id_ holds the position and not a command id. A position out of range
            // leaves action_ null; the object is still registered, and its Draw does nothing.
            action_ = id >= 0 && id < actions.size() ? actions[id] : nullptr;
        } else {
            action_ = actionById(menu, id);
        }
        if (action_ && submenu && !append)
            action_->setMenu(submenu);
        if (action_)
            action_->setProperty(kItemProperty, QVariant::fromValue(static_cast<void*>(this)));
    }
    registry().push_back(this);
}

vdMenuItem::~vdMenuItem()
{
    // action_ clears itself when Qt destroys the action first. The comparison with this protects
    // the link of a newer item that has since claimed the same action.
    if (action_ && vdMenuItem::Of(action_) == this)
        action_->setProperty(kItemProperty, QVariant());
    if (!detached) {
        auto& items = registry();
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
}

QSize vdMenuItem::Measure(const QFontMetrics& font, int menuHeight) const
{
    int height = menuHeight;
    const int textWidth = text_.empty() ? 0 : font.horizontalAdvance(QString::fromStdString(text_));
    if (HasImage())
        height = std::max(height, kMenuImageCell + 4);
    // The picture's width is counted even for an item without an image: a text 60 wide gives 24 +
    // 60 + 5 = 89 in both cases.
    return QSize(kMenuImageCell + textWidth + 5, height);
}

vdMenuItemBitmap::vdMenuItemBitmap(QMenu* menu, int id, std::string text, QMenu* submenu, int bitmapId, int imageIndex,
                                   bool append, bool byPosition)
    : vdMenuItem(menu, id, std::move(text), submenu, append, byPosition), imageIndex_(imageIndex)
{
    if (imageIndex >= 0)
        bitmap_ = takeBitmap(bitmapId);
    // Called from here because the base constructor cannot reach a derived Draw; by now both
    // action_ and bitmap_ are set.
    Draw();
}

vdMenuItemBitmap::~vdMenuItemBitmap()
{
    if (bitmap_)
        giveBack(bitmap_);
}

void vdMenuItemBitmap::Draw()
{
    if (!action_)
        return;
    if (!text().empty())
        action_->setText(QString::fromStdString(text()));
    // The disabled look (greyed picture, embossed text) is the style's own. A picture of another size that the
    // action already has (a bar button's) stays beside the menu's cell.
    const QIcon old = action_->icon();
    QIcon icon;
    // Leaving out the old 24 x 24 picture makes a redraw replace the cell instead of adding
    // another. An action with a 16 x 16 picture ends up with that one and the new cell.
    for (const QSize& size : old.availableSizes())
        if (size != QSize(kMenuImageCell, kMenuImageCell))
            icon.addPixmap(old.pixmap(size));
    if (bitmap_)
        icon.addPixmap(cellOf(*bitmap_, imageIndex_));
    action_->setIcon(icon);
}

vdMenuItemIcon::vdMenuItemIcon(QMenu* menu, int id, std::string text, QMenu* submenu, QIcon icon, bool append)
    : vdMenuItem(menu, id, std::move(text), submenu, append, false), icon_(std::move(icon))
{
    Draw();
}

void vdMenuItemIcon::Draw()
{
    if (!action_)
        return;
    if (!text().empty())
        action_->setText(QString::fromStdString(text()));
    // Replaces the whole icon, including pictures of other sizes that the strip-backed item would
    // have kept.
    action_->setIcon(icon_);
}

const MenuBitmapCache& menuBitmapCache() { return cache(); }

const std::vector<vdMenuItem*>& menuItemRegistry() { return registry(); }

void DestroyAllMenuItems()
{
    std::vector<vdMenuItem*> items;
    // The list is emptied before the deletions, and detached tells each destructor to leave the
    // registry alone, so no erase disturbs the loop.
    items.swap(registry());
    for (vdMenuItem* item : items) {
        item->detached = true;
        delete item;
    }
}

void RemoveMenuItemAt(QMenu* menu, int position)
{
    const QList<QAction*> actions = menu->actions();
    if (position < 0 || position >= actions.size())
        return;
    QAction* action = actions[position];
    // The item object goes first: the action's property is the way to find it, and its destructor
    // still writes to the action.
    delete vdMenuItem::Of(action);
    menu->removeAction(action);
    delete action;
}

namespace {

// Turns the items of a menu into picture items; index(position, action) gives each one's image index.
void attach(QMenu* menu, int bitmapId, const std::function<int(int, QAction*)>& index, bool skipSeparators)
{
    const QList<QAction*> actions = menu->actions();
    for (int position = 0; position < actions.size(); ++position) {
        QAction* action = actions[position];
        if (action->isSeparator() && skipSeparators)
            continue;
        // An action without data reads as 0, which here means that it has no command id.
        const int id = action->data().toInt();
        const int image = index(position, action);
        const std::string text = action->text().toStdString();
        QMenu* submenu = action->menu();
        vdMenuItem* old = vdMenuItem::Of(action);
        if (old && old->HasImage())
            continue;
        // With skipSeparators set, as for toolbar menus, every command gets an item object even
        // when its image index is -1. Otherwise a plain command without an image is left as it is,
        // unless it opens a submenu.
        if (id != 0 && (old || image != -1 || skipSeparators)) {
            delete old;
            // The pointer is not kept here, since the constructor links the object to the action
            // and enters it in the registry.
            new vdMenuItemBitmap(menu, id, text, submenu, bitmapId, image, false, false);
        } else if (submenu) {
            delete old;
            // A submenu entry may have no id to search for, so it is addressed by its position and
            // gets no picture.
            new vdMenuItemBitmap(menu, position, text, submenu, bitmapId, -1, false, true);
        }
    }
}

}  // namespace

void AttachMenuBitmaps(QMenu* menu, int bitmapId, const std::vector<int>& imageIndexes)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    auto indexAt = [&imageIndexes](int position) {
        // A list shorter than the menu is allowed: with indexes {3, -1} and three plain commands,
        // the first gets cell 3 and the other two stay plain.
        return position < static_cast<int>(imageIndexes.size()) ? imageIndexes[position] : -1;
    };
    bool needed = false;
    for (int position = 0; position < actions.size() && !needed; ++position) {
        const vdMenuItem* item = vdMenuItem::Of(actions[position]);
        needed = !(item && item->HasImage()) && actions[position]->data().toInt() != 0 && indexAt(position) != -1;
    }
    if (!needed)
        return;
    attach(
        menu, bitmapId, [&indexAt](int position, QAction*) { return indexAt(position); }, false);
}

void AttachToolbarMenuBitmaps(QMenu* menu, QToolBar* bar, int bitmapId)
{
    if (!menu || !bar)
        return;
    // The image index of a command is that of its button; a bar whose buttons carry no index counts them in order.
    auto buttonIndex = [bar](int id) {
        // Separators do not count: for the buttons 10, separator, 11, 12 without an index
        // property, command 12 gives 2.
        int place = 0;
        for (QAction* button : bar->actions()) {
            if (button->isSeparator())
                continue;
            if (button->data().toInt() == id) {
                const QWidget* widget = bar->widgetForAction(button);
                const QVariant image = widget ? widget->property(kBarImageProperty) : QVariant();
                return image.isValid() ? image.toInt() : place;
            }
            ++place;
        }
        return -1;
    };
    // attach would give objects to all commands of the menu, so a menu that shares no command with
    // the bar is left untouched here.
    bool shared = false;
    for (QAction* action : menu->actions())
        shared = shared ||
                 (!action->isSeparator() && action->data().toInt() != 0 && buttonIndex(action->data().toInt()) != -1);
    if (!shared)
        return;
    attach(
        menu, bitmapId, [&buttonIndex](int, QAction* action) { return buttonIndex(action->data().toInt()); }, true);
}

int ButtonBitmapId(int controlId, bool disabled, bool pressed, bool focused, const std::function<bool(int)>& exists)
{
    const int normal = controlId + 1000;
    // Disabled outranks pressed, and pressed outranks focused. For control 200 with just 1200
    // present, focused looks for 5200 and falls back to 1200, while pressed looks for 3200 and
    // gives 0.
    int id = disabled ? controlId + 2000 : pressed ? controlId + 3000 : focused ? controlId + 5000 : normal;
    if (exists(id))
        return id;
    if ((disabled || (focused && !pressed)) && exists(normal))
        return normal;
    return 0;
}

bool IsInsideFrame(const QWidget* window)
{
    const QWidget* frame = vd::window::frameWidget();
    if (!window || !frame)
        return false;
    // The climb starts at the parent, so the frame itself does not count as inside.
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget())
        if (parent == frame)
            return true;
    return false;
}
