/*
 * Carries a click on an object through to the command it leads to. ShowObjectPopupMenu finds the
 * menu object, stores it and the clicked one in the process-wide pointers, builds the description,
 * turns it into a QMenu, tracks it and runs the choice. The pointers must be set before the QMenu
 * is filled, because ItemText reads them, and must last until the command has run.
 * InstallObjectMenuCommands connects this path and the related handlers to the rest of the
 * program, and is called before the menus are used.
 */
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ValueEditDialogs.h"

#include <QColorDialog>
#include <QCursor>
#include <QPainter>

#include "base/TextCodec.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectManager.h"
#include "shell/objmenu/ObjectMenuTables.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/MenuLookup.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/tree/RelationWindow.h"
#include <QMenu>
#include "shell/TypePalette.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {
namespace {

// Being a function-local static, the hook exists from its first use, whichever source file asks
// first. It is empty until SetPopupHook fills it.
PopupHook& Hook()
{
    static PopupHook hook;
    return hook;
}

// Model and resource texts arrive in the program's code page and pass through here before Qt sees
// them; text that is already a QString must not.
QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// An id of 0 or below gives an empty string without asking the loader. ItemText relies on empty
// results to move on to its next source.
QString ResourceText(int id)
{
    if (id <= 0)
        return {};
    return qt(MenuText(id));
}

// Clears the menu pointers when their object is deleted (6033 comes before the object goes).
struct DeletionListener : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam) override
    {
        if (message == 6033)
            ForgetMenuObject(reinterpret_cast<const dmsPassport*>(lParam));
    }
};

void ListenForDeletions()
{
    // The frame keeps a listener once however often it is added; a new frame gets it at its first menu.
    static DeletionListener listener;
    // Without a frame nothing is registered, and the next menu tries again. The listener is static
    // because the frame holds on to its address.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(&listener);
}

// The enabled items 1104 and 1105 of the frame's menu, copied into the root model's menu.
std::vector<std::pair<int, std::string>> FrameItems()
{
    std::vector<std::pair<int, std::string>> items;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return items;
    for (int id : {1104, 1105})
        if (shell->IsCommandEnabled(id)) {
            // The tables have no row for 1104 or 1105, so the text id is 0 and the captions below
            // step in when the loader has nothing for it. They are converted with fromUtf8 because
            // qt() will later decode the item text from the code page.
            std::string text = MenuText(CommandTextId(id));
            if (text.empty())
                text = id == 1104 ? fromUtf8("Сохранить проект") : fromUtf8("Сохранить проект как...");
            items.emplace_back(id, text);
        }
    return items;
}

}  // namespace

// An empty hook brings back QMenu::exec.
void SetPopupHook(PopupHook hook) { Hook() = std::move(hook); }

// Returns -1 for a menu closed without a choice and otherwise the id stored in the action. An
// action of id 0 therefore answers 0, which is a choice and not a dismissal. The hook is not told
// the position.
int TrackPopup(QMenu& menu, const QPoint& at)
{
    if (Hook())
        return Hook()(menu);
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : -1;
}

QPixmap CaptionPicture(const QString& caption, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(240, 240, 240));
    QPainter painter(&pixmap);
    painter.setPen(QColor(120, 120, 120));
    // A one-pixel outline reaches one pixel past the width and height given to drawRect, hence the
    // -1: a 96 by 40 tile is framed with 95 by 39.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(QRect(2, 2, size.width() - 4, size.height() - 4), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return pixmap;
}

namespace {

// What the pictures of the submenus without art and without a text say they do.
QString PictureCaption(int id)
{
    // The cases are the seven rows of kSubmenuRows with text id 0. A new picture row without a
    // text needs a case here, or its tile may show only its number.
    switch (id) {
    case 10013: return QStringLiteral("Освободить соединение");
    case 10020: return QStringLiteral("Скрыть в сцене");
    case 10021: return QStringLiteral("Показать в сцене");
    case 10028: return QStringLiteral("Снять привязку");
    case 10029: return QStringLiteral("Оставить привязку");
    case 10036: return QStringLiteral("Цвет из палитры");
    case 10037: return QStringLiteral("Цвет RGB");
    default: return {};
    }
}

}  // namespace

// Text made from the model wins over everything else. The remaining sources are tried in turn
// until one is not empty, so the result depends on their order.
QString ItemText(const MenuItem& item)
{
    if (!item.text.empty())
        return qt(item.text);
    // The title line takes the type and class from the menu object but the name from the clicked
    // one, which differ when a binding was clicked. Each stands in for the other when missing;
    // with neither, or without a dictionary, the item falls through to the resource text.
    if (item.id == 10016) {
        dmsPassport* clicked = ClickedObject() ? ClickedObject() : MenuObject();
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        if (clicked && dictionary) {
            dmsPassport* object = MenuObject() ? MenuObject() : clicked;
            return qt(dictionary->GetTypeKeyword(object->TypeCode()) + " " + FullDottedName(clicked) + "=" +
                      dictionary->GetClassKeyword(object->TypeCode(), object->MethodCode()) + "(...)");
        }
    }
    if (item.kind == MenuItem::Kind::Picture) {
        // Pictures without art are drawn from their captions: a flag value's caption, else the picture's text.
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        QString caption;
        dmsPassport* object = MenuObject();
        if (item.id == 10017 && object && dictionary)
            caption = qt(dictionary->GetClassCaption(object->TypeCode(), object->MethodCode()));
        // Only ids from 1 to 3420 are looked up as flags. Command 10011 lies above that range and
        // goes on to CommandTextId, which gives text 88.
        if (caption.isEmpty() && dictionary && item.id > 0 && item.id <= 3420) {
            caption = qt(dictionary->GetFlagCaption(item.id));
            // Without a caption the value's keyword names it ("show:" gives "show").
            if (caption.isEmpty())
                caption = qt(dictionary->GetFlagKeyword(item.id)).remove(QLatin1Char(':'));
        }
        if (caption.isEmpty())
            caption = ResourceText(CommandTextId(item.id));
        if (caption.isEmpty())
            caption = ResourceText(item.picture);
        // The class picture of a class without a caption: its keyword (an expression's, which has none: its
        // type's).
        if (caption.isEmpty() && item.id == 10017 && object && dictionary)
            caption = qt(dictionary->GetClassKeyword(object->TypeCode(), object->MethodCode()));
        if (caption.isEmpty() && item.id == 10017 && object && dictionary)
            caption = qt(dictionary->GetTypeKeyword(object->TypeCode()));
        if (caption.isEmpty())
            caption = PictureCaption(item.id);
        // The bare id is the last resort, so a tile is never blank.
        return caption.isEmpty() ? QString::number(item.id) : caption;
    }
    QString text = ResourceText(item.textId);
    // A missing text shows its id, for example "#800", so the item can still be seen and chosen;
    // the closing item 187 has a caption of its own.
    if (text.isEmpty())
        text = item.textId == 187 ? QStringLiteral("Закрыть меню") : QStringLiteral("#%1").arg(item.textId);
    return text;
}

void FillQMenu(QMenu& menu, const Menu& description)
{
    for (const MenuItem& item : description) {
        if (item.kind == MenuItem::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        const QString text = ItemText(item);
        // The entry that opens a submenu takes only its text and id. The check, grey and picture
        // steps below apply to items without a submenu.
        if (item.IsSubmenu()) {
            QMenu* sub = menu.addMenu(text);
            sub->menuAction()->setData(item.id);
            FillQMenu(*sub, item.submenu);
            continue;
        }
        QAction* action = menu.addAction(text);
        action->setData(item.id);
        if (item.kind == MenuItem::Kind::Picture)
            action->setIcon(QIcon(CaptionPicture(text)));
        // Check 2 makes the item checkable but leaves it off, whereas 0 leaves it with no check
        // state at all.
        if (item.check != 0) {
            action->setCheckable(true);
            action->setChecked(item.check == 1);
        }
        action->setEnabled(!item.greyed);
    }
}

int ShowObjectPopupMenu(dmsPassport* clicked, const std::string& context)
{
    if (!clicked)
        return -1;
    // Registered before the pointers are set, so that a deletion while the menu is open clears
    // them.
    ListenForDeletions();
    SetPickedFlag(nullptr, nullptr);
    dmsPassport* object = MenuObjectFor(clicked);
    // From here on every way out must clear the pointers.
    SetMenuObjects(object, clicked);
    MenuBuildInput input;
    input.menuObject = object;
    input.clickedObject = clicked;
    input.context = context;
    input.state = CurrentAvailabilityState();
    vdManager_5s* manager = vdManager_5s::Current();
    input.projectHasFile = manager && !manager->ProjectPath().empty();
    // Without a project file the list stays empty, and the root model's menu gets no copies of the
    // frame's save items.
    if (input.projectHasFile)
        input.frameItems = FrameItems();
    Menu description = BuildObjectMenu(input);
    if (description.empty()) {
        // The early return skips the clearing at the end, so it is done here.
        ClearMenuObjects();
        return -1;
    }
    // Must come before FillQMenu, which copies the grey state into the actions.
    GreyAppliedResultItem(description, object);
    QMenu menu(vd::window::frameWidget());
    menu.setObjectName("objectPopupMenu");
    FillQMenu(menu, description);
    const int chosen = TrackPopup(menu, QCursor::pos());
    // A command chosen for an object deleted meanwhile finds no menu object and does nothing.
    if (chosen >= 0)
        RunObjectCommand(chosen);
    // Cleared only after the command has run, since the command works on the menu object.
    ClearMenuObjects();
    return chosen;
}

// The lambdas capture nothing and look up the frame, shell and store when they are called, so a
// frame replaced later is still found.
void InstallObjectMenuCommands()
{
    InstallValueEditDialogs();
    // A missing resource becomes an empty string, the signal for ItemText to try its next source.
    SetMenuTextLoader([](int id) { return vdwin::resourceLibrary().String(id).value_or(std::string()); });
    InstallFrameCommandHandler(1319, [](vdFrameWindow&) { OpenObjectManager(); });
    SetCommandSeam(10018, [](int, dmsPassport* object) { return OpenFormParameterDialog(object); });
    SetClassTest(CommandClassTest);
    // The relation windows: what uses the object, what it uses, what works on a body.
    for (int command : {10000, 10001, 10002})
        SetCommandSeam(command, [](int id, dmsPassport* object) {
            if (!object)
                return false;
            QWidget* frame = vd::window::frameWidget();
            // One handler serves three commands and tells them apart by the id; 10002 is the last
            // branch.
            if (id == 10000)
                vdtree::OpenReferencesWindow(object, frame);
            else if (id == 10001)
                vdtree::OpenUsageWindow(object, frame);
            else
                vdtree::OpenWorkersWindow(object, frame);
            return true;
        });
    // With a defining object, its workers window opens and message 6047 announces that object.
    // Without one, a one-line popup shows text 161; its choice is ignored, and the command still
    // counts as handled.
    SetCommandSeam(10004, [](int, dmsPassport* object) {
        if (dmsPassport* definition = DefiningObject(object)) {
            vdtree::OpenWorkersWindow(definition, vd::window::frameWidget());
            if (vdShell_0E* shell = vdShell_0E::Instance())
                shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(definition));
            return true;
        }
        QMenu menu(vd::window::frameWidget());
        menu.setObjectName("definitionPopupMenu");
        menu.addAction(qt(MenuText(161)))->setData(0);
        TrackPopup(menu, QCursor::pos());
        return true;
    });
    vdtree::ReferenceTree::ObjectMenuHook() = [](dmsPassport* object, const std::string& context) {
        ShowObjectPopupMenu(object, context);
    };
    vdtree::ReferenceTree::CommandAvailableHook() = [](int command, dmsPassport* object) {
        return IsCommandAvailable(command, object);
    };
    Mekvora::Graphics::WorkbenchCallbacks::default_object_menu() = [](dmsPassport* object) {
        ShowObjectPopupMenu(object, "NewWorkbench");
    };
    // The scene views read and set the type colours (0xRRGGBB) through the palette (COLORREF 0x00BBGGRR).
    Mekvora::Graphics::WorkbenchCallbacks::palette_color() = [](int type) -> std::uint32_t {
        // Swaps the red and blue bytes and keeps green: 0x00123456 becomes 0x563412. The same swap
        // undoes itself, so the setter below uses it unchanged.
        const std::uint32_t c = TypePalette::Color(type);
        return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
    };
    Mekvora::Graphics::WorkbenchCallbacks::set_palette_color() = [](int type, std::uint32_t rgb) {
        TypePalette::SetColor(type, (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu));
    };
    SetObjectDeleter([](dmsPassport* object) {
        dmsObjectStore* store = dmsObjectStore::Current();
        // Success is judged by the object count: 12 before and 11 after gives true, an unchanged
        // count gives false. Without a store the answer is false.
        const std::size_t before = store ? store->objectList.Size() : 0;
        vdtree::DeleteObjectByUser(object, vd::window::frameWidget());
        return store && store->objectList.Size() < before;
    });
    SetColourChooser([](std::uint32_t current, const std::string& title) -> std::optional<std::uint32_t> {
        QColorDialog dialog(QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF),
                            vd::window::frameWidget());
        dialog.setWindowTitle(qt(title));
        dialog.setObjectName("objectColourDialog");
        // Cancelling gives no value rather than 0, because 0 is black, a valid choice.
        if (vdwin::runModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        const QColor colour = dialog.selectedColor();
        if (!colour.isValid())
            return std::nullopt;
        return ColorRef(colour.red(), colour.green(), colour.blue());
    });
}

}  // namespace objmenu
