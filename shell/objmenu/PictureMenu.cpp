/*
 * Opens the popup menus of the object shell and passes the user's choice on to whoever acts on it.
 * Each Show function gathers candidates from the dictionary, turns them into entries, lets one
 * popup run at the anchor or the cursor, and then creates an object, broadcasts a message or calls
 * a callback. The receivers are std::function objects kept in function-local statics; the setters
 * replace them, and each is tested for being empty before it is called. A popup answers the id of
 * the chosen entry, not its position in the grid, so an entry's id must be what its Show function
 * expects back.
 */
#include "shell/objmenu/PictureMenu.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogRules.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectImages.h"
#include "shell/vdShell_0E.h"

namespace objmenu {
namespace {

// The accessor hands out a reference to a static made on first use, so the setter can assign
// through it and a setter that runs during another file's static initialisation still finds a
// constructed object. The accessors below work the same way.
PicturePopupHook& Hook()
{
    static PicturePopupHook hook;
    return hook;
}
std::function<void(int, int)>& Creator()
{
    static std::function<void(int, int)> creator;
    return creator;
}
std::function<bool(int)>& DesktopSink()
{
    static std::function<bool(int)> sink;
    return sink;
}
std::function<std::optional<QPoint>()>& Anchor()
{
    static std::function<std::optional<QPoint>()> anchor;
    return anchor;
}

// The top-left corner of a popup of the size placed at the point, moved left and up (or down) as far as needed to
// stand wholly on the screen that holds the point (a menu opened at the right or the bottom edge of the screen, as
// the type bar's at the frame's right edge, would otherwise be cut off there). A corner on no screen (a menu placed
// above its anchor at the top of a screen) takes the screen of the popup's lower left corner, then the cursor's.
QPoint KeptOnScreen(QPoint at, const QSize& size)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::screenAt(at + QPoint(0, size.height()));
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return at;
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside the area, hence the + 1. On an area from 0 to 1919 a
    // popup 300 wide asked for at x = 1800 goes to min(1800, 1620) = 1620. The outer max is
    // applied last, so a popup larger than the screen keeps its left and top edges visible and is
    // cut off at the right or bottom.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    return at;
}

// The place of a menu of the given height: just above the anchor, else at the cursor.
QPoint MenuPlace(int height)
{
    // Two things can be absent here: the callback itself, and the point it returns when it has no
    // place to offer. Both lead to the cursor. With an anchor at y = 500 and a height of 120 the
    // menu's top goes to 380, so its lower edge touches the anchor.
    if (Anchor())
        if (const std::optional<QPoint> at = Anchor()())
            return *at - QPoint(0, height);
    return QCursor::pos();
}

std::function<void(const QString&)>& StatusSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Hands the class to the registered creator. Without one nothing is created; a note goes to the
// message log instead and is flushed at once, so callers need not test for a creator.
void BeginObjectCreation(int type, int method)
{
    if (Creator()) {
        Creator()(type, method);
        return;
    }
    logUtf8Message("I: Окно создания объекта пока недоступно");
    flushMessages();
}

// The popup must be sized first, because its height decides where its top goes. A hook gets the
// popup already placed but not shown, and its return value stands in for the one of exec, so it
// too must be an entry id or -1.
int TrackPicturePopup(PicturePopup& popup)
{
    popup.adjustSize();
    const QPoint at = KeptOnScreen(MenuPlace(popup.height()), popup.size());
    popup.move(at);
    if (Hook())
        return Hook()(popup);
    return popup.exec(at);
}

// The id of an entry is the flag value itself, so the popup's answer can be used without a lookup.
// The caption falls back in three steps: the dictionary's caption, the keyword with its colons
// removed, and the bare number. A value 42 that has neither text is shown as "42", so an item is
// not left blank.
std::vector<PictureEntry> FlagValueEntries(const std::vector<int>& values)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    std::vector<PictureEntry> entries;
    for (int value : values) {
        PictureEntry entry;
        entry.id = value;
        entry.caption = dictionary ? qt(dictionary->GetFlagCaption(value)) : QString();
        if (entry.caption.isEmpty() && dictionary)
            entry.caption = qt(dictionary->GetFlagKeyword(value)).remove(QLatin1Char(':'));
        if (entry.caption.isEmpty())
            entry.caption = QString::number(value);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

void SetPicturePopupHook(PicturePopupHook hook) { Hook() = std::move(hook); }
void SetObjectCreator(std::function<void(int, int)> creator) { Creator() = std::move(creator); }
void SetDesktopFlagSink(std::function<bool(int)> sink) { DesktopSink() = std::move(sink); }
void SetMenuAnchor(std::function<std::optional<QPoint>()> anchor) { Anchor() = std::move(anchor); }
void SetStatusTextSink(std::function<void(const QString&)> sink) { StatusSink() = std::move(sink); }

// Builds one button per entry, column by column, and remembers the buttons in entry order, so that
// the same index serves entries_ and buttons_. The entries are moved into the member before the
// body runs; the body must read entries_, not the parameter.
PicturePopup::PicturePopup(std::vector<PictureEntry> entries, int collected, int itemsPerColumn, QWidget* parent)
    : QFrame(parent, Qt::Popup), entries_(std::move(entries))
{
    setObjectName("picturePopup");
    setFrameShape(QFrame::StyledPanel);
    std::vector<bool> groups;
    for (const PictureEntry& entry : entries_)
        groups.push_back(entry.startsGroup);
    // A fixed height fills the columns one after the other: 7 entries at 3 per column give the
    // counts 3, 3 and 1. The first entry has remainder 0, so a column exists before back() is
    // used.
    if (itemsPerColumn > 0) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (i % static_cast<std::size_t>(itemsPerColumn) == 0)
                columns_.push_back(1);
            else
                ++columns_.back();
    } else {
        // The number of collected items may be larger than the number of entries shown, since a
        // caller can filter some out. The resulting counts must still add up to the number of
        // entries, because the loop below walks entries_ with one index running on from column to
        // column.
        columns_ = PictureMenuColumns(collected, groups);
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    std::size_t index = 0;
    for (std::size_t column = 0; column < columns_.size(); ++column)
        for (int row = 0; row < columns_[column]; ++row, ++index) {
            const PictureEntry& entry = entries_[index];
            auto* button = new QToolButton(this);
            const QPixmap picture = entry.picture.isNull() ? CaptionPicture(entry.caption) : entry.picture;
            button->setIcon(QIcon(picture));
            button->setIconSize(picture.size());
            button->setAutoRaise(true);
            button->setObjectName(QStringLiteral("pictureItem%1").arg(entry.id));
            button->installEventFilter(this);
            // The index is copied for the lambda because the loop variable moves on. It is a
            // position in entries_; exec turns it into the entry's id.
            const int chosen = static_cast<int>(index);
            connect(button, &QToolButton::clicked, this, [this, chosen] { choose(chosen); });
            grid->addWidget(button, row, static_cast<int>(column));
            buttons_.push_back(button);
        }
    // The hint window: a small yellow window of its own, above the popup.
    hint_ = new QLabel(nullptr, Qt::ToolTip);
    hint_->setObjectName("pictureHint");
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid black; padding: 1px 4px; }");
    hint_->hide();
}

// The hint is a top-level window without a parent, so Qt's ownership of children does not cover it
// and it has to be deleted here.
PicturePopup::~PicturePopup() { delete hint_; }

QToolButton* PicturePopup::button(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

// An index out of range hides the hint but leaves the status text as it was. For a valid index the
// label is resized before it is moved, since its height and width go into the position.
void PicturePopup::hover(int index)
{
    if (index < 0 || index >= count()) {
        hint_->hide();
        return;
    }
    const QString text = entries_[static_cast<std::size_t>(index)].caption;
    hint_->setText(text);
    hint_->adjustSize();
    // Left edge at the popup's first item, bottom at the popup's top, kept inside the screen.
    QPoint topLeft = mapToGlobal(QPoint(0, 0));
    int x = topLeft.x();
    const int y = topLeft.y() - hint_->height();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        x = std::min(x, screen->virtualGeometry().right() - hint_->width());
    hint_->move(x, y);
    hint_->show();
    if (StatusSink())
        StatusSink()(text);
}

QString PicturePopup::hintText() const { return hint_->text(); }
bool PicturePopup::hintVisible() const { return hint_->isVisible(); }

// The popup filters the events of its buttons and looks for the one the mouse entered. The event
// is passed on afterwards, so the button still gets its own highlighting. Leaving a button does
// nothing here: the hint stays until another item is entered or the popup closes.
bool PicturePopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i] == watched)
                hover(static_cast<int>(i));
    return QFrame::eventFilter(watched, event);
}

void PicturePopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        choose(-1);
        return;
    }
    QFrame::keyPressEvent(event);
}

// Qt closes a popup window by itself when the user clicks outside it, without going through
// choose. In that case running_ is still true and result_ is still -1, so the call ends exec with
// no choice.
void PicturePopup::hideEvent(QHideEvent* event)
{
    hint_->hide();
    if (running_)
        choose(result_);
    QFrame::hideEvent(event);
}

// running_ has to be cleared before hide(), because hide() leads to hideEvent, which would
// otherwise call choose again. An index outside the entries counts as no choice.
void PicturePopup::choose(int index)
{
    result_ = index >= 0 && index < count() ? index : -1;
    running_ = false;
    hint_->hide();
    hide();
}

// Runs its own event loop until choose clears running_ or the window is no longer visible. The
// result is reset before the popup is shown, so an earlier choice cannot be returned again when
// the same popup is run twice. Size and place are worked out here as well, for callers that come
// directly.
int PicturePopup::exec(const QPoint& at)
{
    adjustSize();
    move(KeptOnScreen(at, size()));
    result_ = -1;
    running_ = true;
    show();
    QEventLoop loop;
    while (running_ && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    running_ = false;
    return result_ >= 0 ? entries_[static_cast<std::size_t>(result_)].id : -1;
}

// Collects the classes of the type, filters them for display and acts on the pick according to the
// mode. The returned number is an index into the collected classes, including those not shown. A
// FLAG in mode 0 returns -1 although its creation has been started.
int ShowObjectClassMenu(int type, int mode)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return -1;
    if (type == 1038 && mode == 0) {
        BeginObjectCreation(1038, 7);
        return -1;
    }
    dmsClassList classes;
    dictionary->CollectClasses(type, classes, false);
    // While a modal state is active, the classes of the other compatible types in the range 1000
    // to 1054 are added. The type itself is left out of that loop because its classes were
    // collected just above.
    if (IsModalActive())
        for (int code = 1000; code <= 1054; ++code)
            if (code != type && dictionary->IsCompatible(type, code, nullptr))
                dictionary->CollectClasses(code, classes, false);
    if (classes.empty())
        return -1;
    std::vector<PictureEntry> entries;
    std::vector<int> indexOf;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const dmsClassInfo& info = *classes[i];
        if (!info.inClassMenu || info.methodCode == 7)
            continue;
        PictureEntry entry;
        // The id is the index before filtering. If classes 0 and 2 of five are skipped, the
        // entries carry the ids 1, 3 and 4, and the chosen id still finds its class in the list.
        entry.id = static_cast<int>(i);
        entry.caption = qt(dictionary->GetClassCaption(info.typeCode, info.methodCode));
        if (entry.caption.isEmpty())
            entry.caption = QString::fromStdString(info.keyword);
        entry.startsGroup = info.newMenuColumn;
        entries.push_back(entry);
    }
    // Nothing to choose from, so no menu is opened, except in mode 3, where the user must still
    // pick. A single collected class is created even if the filter kept it out of the entries.
    // With several collected and none shown, method 1 is used and -1 is returned.
    if (entries.size() <= 1 && mode != 3) {
        if (classes.size() == 1)
            BeginObjectCreation(classes[0]->typeCode, classes[0]->methodCode);
        else
            BeginObjectCreation(type,
                                entries.empty() ? 1 : classes[static_cast<std::size_t>(entries[0].id)]->methodCode);
        return entries.empty() ? -1 : entries[0].id;
    }
    PicturePopup popup(entries, static_cast<int>(classes.size()), 0, vd::window::frameWidget());
    const int chosen = TrackPicturePopup(popup);
    // The answer may come from the hook, so it is checked against the list before it is used as an
    // index.
    if (chosen < 0 || chosen >= static_cast<int>(classes.size()))
        return -1;
    const dmsClassInfo& info = *classes[static_cast<std::size_t>(chosen)];
    if (mode == 3) {
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6054, info.typeCode, info.methodCode);
    } else {
        BeginObjectCreation(info.typeCode, info.methodCode);
    }
    return chosen;
}

// Tries each value from 0 to 3420 and keeps those allowed for the key in either of two classes,
// 1038/113 or 1/0. Value 0 is a valid choice, which is why the test below is >= 0.
int ShowFlagKeyValueMenu(int key, const std::function<void(int)>& notify)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return -1;
    std::vector<int> values;
    for (int v = 0; v <= 3420; ++v)
        if (dictionary->IsFlagValueAllowedFor(1038, 113, key, v) || dictionary->IsFlagValueAllowedFor(1, 0, key, v))
            values.push_back(v);
    PicturePopup popup(FlagValueEntries(values), static_cast<int>(values.size()), 0, vd::window::frameWidget());
    const int chosen = TrackPicturePopup(popup);
    if (chosen >= 0 && notify)
        notify(chosen);
    return chosen;
}

int ShowFlagValueMenu(int type, int method, int parameter)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return -1;
    std::vector<int> values;
    // A declared parameter has values of its own; a key parameter (past the declared ones) those of its key.
    const bool declared = parameter < dictionary->GetDeclaredParamCount(type, method);
    const int key = dictionary->GetParamKey(type, method, parameter);
    for (int v = 0; v <= 3420; ++v) {
        // Method 6 of type 1038 skips the dictionary's checks, so its menu lists the whole range,
        // 3421 values.
        const bool allowed =
            (type == 1038 && method == 6) || (declared ? dictionary->IsParamFlagValueAllowed(type, method, parameter, v)
                                                       : dictionary->IsFlagValueAllowedFor(type, method, key, v));
        if (allowed)
            values.push_back(v);
    }
    PicturePopup popup(FlagValueEntries(values), static_cast<int>(values.size()), 0, vd::window::frameWidget());
    const int chosen = TrackPicturePopup(popup);
    if (chosen < 0)
        return -1;
    // The desktop is asked first; the remembered flag object is changed only when there is no
    // desktop sink or it returns false.
    if (!(DesktopSink() && DesktopSink()(chosen)))
        SetPickedFlagValue(chosen);
    return chosen;
}

namespace {
std::function<bool()>& OwnValuesOnly()
{
    static std::function<bool()> query;
    return query;
}
std::function<bool(dmsPassport*)>& DesktopPick()
{
    static std::function<bool(dmsPassport*)> sink;
    return sink;
}
}  // namespace

void SetDesktopOwnValuesOnly(std::function<bool()> query) { OwnValuesOnly() = std::move(query); }
void SetDesktopPickSink(std::function<bool(dmsPassport*)> sink) { DesktopPick() = std::move(sink); }

// The list holds one object at most. It stays empty when own values only are wanted or when the
// key has no value object; the menu is then opened without items.
int ShowDefaultValueMenu(dmsPassport* object, int parameter)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!object || !dictionary)
        return -1;
    std::vector<dmsPassport*> entries;
    if (!(OwnValuesOnly() && OwnValuesOnly()())) {
        const int key = dictionary->GetParamKey(object->TypeCode(), object->MethodCode(), parameter);
        if (dmsPassport* value = object->GetKeyValue(key, true))
            entries.push_back(value);
    }
    QMenu menu(vd::window::frameWidget());
    menu.setObjectName("defaultValueMenu");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool isDefault = false;
        QAction* action =
            menu.addAction(qt(DefaultValueItemText(object, entries[i], static_cast<int>(i) + 1, isDefault)));
        action->setData(static_cast<int>(i));
        if (isDefault) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
    // The menu has not been shown yet, so its height is taken from the size hint. The answer is
    // checked against the entries, which also covers the empty menu.
    const int chosen = TrackPopup(menu, MenuPlace(menu.sizeHint().height()));
    if (chosen < 0 || chosen >= static_cast<int>(entries.size()))
        return -1;
    dmsPassport* picked = entries[static_cast<std::size_t>(chosen)];
    if (!(DesktopPick() && DesktopPick()(picked)))
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(picked));
    return chosen;
}

// The images are held by a user count for the time of the menu: AddUser must be matched by
// ReleaseUser, so no return may be put between them.
int ShowTypeIconMenu(const std::vector<int>& types, int itemsPerColumn, const std::function<void(int)>& notify)
{
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    images.AddUser();
    images.Create();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    std::vector<PictureEntry> entries;
    for (int type : types) {
        // Type 1055 ends the list: {1, 1003, 1055, 1004} gives two items, and 1004 is not looked
        // at.
        if (type == 1055)
            break;
        PictureEntry entry;
        entry.id = type;
        entry.caption = type == 1 ? QStringLiteral("Все объекты")
                                  : (dictionary ? qt(dictionary->GetTypeDisplayName(type)) : QString::number(type));
        const int index = type == 1 ? 4 : images.ComposedIndex(type, 0);
        entry.picture = images.Icon(index).pixmap(32, 32);
        entries.push_back(entry);
    }
    int chosen = -1;
    {
        // At least 1 is passed because 0 would switch the popup to its automatic column layout.
        // The inner block destroys the popup before the images are released, and the callback runs
        // only after both.
        PicturePopup popup(entries, static_cast<int>(entries.size()), std::max(1, itemsPerColumn),
                           vd::window::frameWidget());
        chosen = TrackPicturePopup(popup);
    }
    images.ReleaseUser();
    if (chosen >= 0 && notify)
        notify(chosen);
    return chosen;
}

}  // namespace objmenu
