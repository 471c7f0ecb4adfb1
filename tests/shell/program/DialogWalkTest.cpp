// The next level of a first session: every dialog the menus and the object menus of the project tree open, and
// every button of each pressed once. The frame is made as the program makes it, the four-bar opened (with a
// sensor and a command added to the copy); the object menus are those of a body, a joint, a force, the sensor,
// the command, a point, a solid, a vector, a mass, a node, a tensor, the gravity and the ground. For each dialog
// the walk opens it, lists its push and tool buttons, cancels it; then opens it again once for each button
// (those that may keep a change last), presses that button, answers whatever it opens by Cancel or escape, and
// cancels the dialog if it stays; a dialog with tables is opened once more and the first cells of each opened
// by a double click. Each dialog fits the 1366 x 768 screen the walk runs on, has a title that is not its template's
// name and no button that shows neither a word nor a picture. After each press: no crash, no
// hang, the dialog still whole, no "not available" answer, no error in place of a command's dialog; after a
// cancel: no editing lock or open-edit flag, the model's text and its modified mark as before. Every dialog and button
// walked is printed, and the presses that changed nothing to be seen are listed at the end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QLabel>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/CommandLine.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProgramSetup.h"
#include "shell/ShellRunServices.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/PaletteSwatches.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// Commands that end the program or its project, run the model or replay it: they open no dialog of their own and
// the menu walk covers them.
const std::set<int> kNotWalked{1111, 1113, 1699, 1204, 1205, 1206, 1207, 1208, 1212};

std::string WindowName(const QWidget* window)
{
    return window->metaObject()->className() + std::string(" \"") + Text(window->windowTitle()) + "\"";
}

// The buttons of a window a user can press: its push and tool buttons, shown and enabled; the scroll arrows
// of tab bars, spin boxes and scroll bars are parts of those controls, not buttons of the window.
std::vector<QAbstractButton*> Pressables(QWidget* window)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
            continue;
        if (!button->isVisibleTo(window) || !button->isEnabled())
            continue;
        bool part = false;
        for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget())
            if (qobject_cast<QTabBar*>(up) || qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QScrollBar*>(up) ||
                qobject_cast<QMdiSubWindow*>(up))
                part = true;
        if (!part)
            buttons.push_back(button);
    }
    return buttons;
}

std::string ButtonName(QAbstractButton* button)
{
    QString label = button->text().remove('&');
    if (label.isEmpty())
        label = button->toolTip();
    if (label.isEmpty())
        label = button->objectName();
    if (label.isEmpty())
        label = QStringLiteral("(%1)").arg(button->metaObject()->className());
    return Text(label);
}

// The button that cancels a window: its button box's reject button, or a button called so.
QAbstractButton* CancelButton(QWidget* window)
{
    for (auto* box : window->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::RejectRole && button->isVisible() && button->isEnabled())
                return button;
    // The edit dialogs of value objects: their cancel is the pictured button of command 301.
    if (auto* cancel = window->findChild<QPushButton*>(QStringLiteral("c301"));
        cancel && cancel->isVisible() && cancel->isEnabled())
        return cancel;
    for (auto* button : window->findChildren<QPushButton*>()) {
        const QString text = button->text().remove('&');
        if ((text == QStringLiteral("Отмена") || text == QStringLiteral("Отменить") ||
             text == QStringLiteral("Cancel")) &&
            button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// Whether pressing the button may rightly keep what the dialog changed: its OK, apply, yes, save or choice.
bool Accepts(QAbstractButton* button)
{
    if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget())) {
        const auto role = box->buttonRole(button);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole ||
            role == QDialogButtonBox::YesRole)
            return true;
        if (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::HelpRole)
            return false;
    }
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault())
        return true;
    // The OK of the edit dialogs of value objects, a pictured button of command 300.
    if (button->objectName() == QStringLiteral("c300"))
        return true;
    const QString text = QString::fromStdString(ButtonName(button));
    return text == QStringLiteral("OK") || text == QStringLiteral("ОК") || text.startsWith(QStringLiteral("Примен")) ||
           text.startsWith(QStringLiteral("Принять")) || text.startsWith(QStringLiteral("Выбрать")) ||
           text.startsWith(QStringLiteral("Да")) || text.startsWith(QStringLiteral("Сохран")) ||
           text.startsWith(QStringLiteral("Удал")) || text.startsWith(QStringLiteral("Добав")) ||
           text.startsWith(QStringLiteral("Созда")) || text.startsWith(QStringLiteral("Выполн")) ||
           text.startsWith(QStringLiteral("Вставить")) || text.startsWith(QStringLiteral("Заменить"));
}

template <class Answer>
void Later(QObject* target, Answer answer)
{
    QTimer::singleShot(0, target, std::move(answer));
}

// Answers a window opened over the walked dialog: a message box by its escape button, a file dialog and any
// other dialog by Cancel; after a few tries it is closed outright.
void AnswerNested(QWidget* top, int tries, std::vector<std::string>& boxes)
{
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
        if (tries == 1)
            boxes.push_back(Text(box->text()));
        QAbstractButton* button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().last();
        if (button && tries < 4)
            Later(button, [button] { button->click(); });
        else
            Later(box, [box] { box->done(0); });
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(top);
    if (!dialog) {
        Later(top, [top] { top->close(); });
        return;
    }
    QAbstractButton* cancel = qobject_cast<QFileDialog*>(dialog) ? nullptr : CancelButton(dialog);
    if (cancel && tries < 3)
        Later(cancel, [cancel] { cancel->click(); });
    else
        Later(dialog, [dialog, tries] { tries > 4 ? dialog->done(QDialog::Rejected) : dialog->reject(); });
}

// What a dialog shows: its fields' texts, its buttons' states, its lists' lengths, which of its parts are
// shown. A press that changes none of it, opens nothing, says nothing and changes no model did nothing visible.
std::string Snapshot(QWidget* dialog)
{
    std::ostringstream out;
    out << Text(dialog->windowTitle()) << '|';
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        out << child->isVisibleTo(dialog) << child->isEnabled();
        if (auto* edit = qobject_cast<QLineEdit*>(child))
            out << Text(edit->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            out << button->isChecked() << Text(button->text());
        else if (auto* view = qobject_cast<QAbstractItemView*>(child))
            out << (view->model() ? view->model()->rowCount() : -1) << ','
                << (view->model() ? view->model()->columnCount() : -1) << ',' << view->currentIndex().row();
        else if (auto* combo = qobject_cast<QComboBox*>(child))
            out << combo->currentIndex() << combo->count();
        else if (auto* label = qobject_cast<QLabel*>(child))
            out << Text(label->text());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(child))
            out << Text(text->toPlainText());
        else if (auto* tabs = qobject_cast<QTabWidget*>(child))
            out << tabs->currentIndex();
        out << ';';
    }
    return out.str();
}

// One opening of a dialog: the plan says which of its buttons to press (none: it is listed and cancelled).
struct Opening {
    int press = -1;
    std::string expected;  // the pressed button's name, as the listing found it
    int occurrence = 0;    // which of the buttons so called
    bool skipped = false;  // not enabled at this opening
    QPointer<QWidget> dialog;
    std::string dialogName;
    std::vector<std::string> buttons;
    std::vector<std::string> accepts;  // per button: "1" when it may keep what the dialog changed
    bool pressed = false;
    int tables = 0;
    bool walkingCells = false;
    bool cells = false;  // the cells of its tables are opened, and the buttons they show pressed
    std::vector<std::string> cellButtons;
    bool pressAccepts = false;
    int nested = 0;             // windows opened over the dialog
    std::string before, after;  // what the dialog showed before and after the press
    bool stayed = false;        // the dialog was still open after the press
    bool cancelled = false;
    std::vector<std::string> boxes;
    std::vector<std::string> faults;
};

// Handles the modal windows of one opening, from a timer, and so inside the nested loops of their exec.
class ModalWalker {
public:
    ModalWalker()
    {
        timer_.setInterval(15);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    Opening* opening = nullptr;  // null: every modal window is answered by Cancel (between openings)
    std::vector<std::string> stray;

    void Tick()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* top = QApplication::activeModalWidget();
        // The object editor is not modal, but the object menu's Edit waits until it has closed; so does the edit
        // dialog of a value object (a scalar, a sensor).
        if (!top && opening && vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->isVisible())
            top = vddesk::Desktop::Instance();
        if (!top && opening && objmenu::CurrentEditDialog() && objmenu::CurrentEditDialog()->isVisible())
            top = objmenu::CurrentEditDialog();
        if (!top)
            return;
        auto& [watched, tries] = tries_[top];
        if (watched != top) {
            watched = top;
            tries = 0;
        }
        ++tries;
        if (!opening) {
            AnswerNested(top, tries, stray);
            return;
        }
        const bool system = qobject_cast<QFileDialog*>(top) || top->inherits("QPrintDialog") ||
                            top->inherits("QPageSetupDialog") || qobject_cast<QMessageBox*>(top) ||
                            !qobject_cast<QDialog*>(top);
        if (opening->dialogName.empty() && !system) {
            // The dialog of the opening: listed, then cancelled or one of its buttons pressed.
            opening->dialog = top;
            opening->dialogName = WindowName(top);
            // It fits a screen of 1366 x 768 below its title bar, and may be made to fit.
            const QSize least = top->minimumSizeHint().expandedTo(top->minimumSize());
            if (top->width() > 1366 || top->height() > 738 || least.width() > 1366 || least.height() > 738)
                opening->faults.push_back("larger than a 1366 x 768 screen: " + std::to_string(top->width()) + " x " +
                                          std::to_string(top->height()) + ", at least " +
                                          std::to_string(least.width()) + " x " + std::to_string(least.height()));

            Act(*opening, top);
            return;
        }
        if (top == opening->dialog && opening->walkingCells)
            return;
        if (top == opening->dialog) {
            // Still open after the press (or after a cancel that did not close it).
            if (opening->pressed && !opening->stayed) {
                opening->stayed = true;
                Check(*opening, top);
            }
            if (tries > 6) {
                if (tries == 7)
                    opening->faults.push_back("Cancel does not close it");
                auto* dialog = qobject_cast<QDialog*>(top);
                Later(top, [dialog] { dialog->done(QDialog::Rejected); });
                return;
            }
            if (tries % 2 == 0)
                Cancel(*opening, top);
            return;
        }
        if (tries == 1)
            ++opening->nested;
        AnswerNested(top, tries, opening->boxes);
    }

    // Lists the dialog's buttons, or presses the planned one; from the loop, after the call that found it.
    static void Act(Opening& opening, QWidget* dialog)
    {
        const std::vector<QAbstractButton*> buttons = Pressables(dialog);
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            if (view->isVisibleTo(dialog))
                ++opening.tables;
        opening.buttons.clear();
        for (QAbstractButton* button : buttons) {
            opening.buttons.push_back(ButtonName(button));
            opening.accepts.push_back(Accepts(button) ? "1" : "");
        }
        if (opening.cells) {
            QPointer<QWidget> pointer(dialog);
            opening.walkingCells = true;
            Later(dialog, [&opening, pointer] {
                WalkCells(opening, pointer);
                opening.walkingCells = false;
                if (pointer)
                    Cancel(opening, pointer);
            });
            return;
        }
        if (opening.press < 0) {
            CheckTexts(opening, dialog);
            Cancel(opening, dialog);
            return;
        }
        // The button of that name (the same one of several so called); the dialog's state may have changed
        // which buttons are enabled.
        QAbstractButton* button = nullptr;
        for (std::size_t i = 0, seen = 0; i < buttons.size() && !button; ++i)
            if (opening.buttons[i] == opening.expected && int(seen++) == opening.occurrence)
                button = buttons[i];
        if (!button) {
            opening.skipped = true;
            Cancel(opening, dialog);
            return;
        }
        opening.pressed = true;
        opening.pressAccepts = Accepts(button);
        QPointer<QAbstractButton> pointer(button);
        QPointer<QWidget> window(dialog);
        Later(button, [pointer, window, &opening] {
            if (window)
                opening.before = Snapshot(window);
            if (!pointer)
                return;
            // A button with a menu opens it (and the walk closes it again); the others are clicked.
            if (auto* tool = qobject_cast<QToolButton*>(pointer.data()); tool && tool->menu()) {
                ++opening.nested;
                tool->showMenu();
            } else if (auto* push = qobject_cast<QPushButton*>(pointer.data()); push && push->menu()) {
                ++opening.nested;
                push->showMenu();
            } else {
                pointer->click();
            }
        });
    }

    static void Cancel(Opening& opening, QWidget* dialog)
    {
        opening.cancelled = true;
        if (QAbstractButton* cancel = CancelButton(dialog)) {
            QPointer<QAbstractButton> pointer(cancel);
            Later(cancel, [pointer] {
                if (pointer)
                    pointer->click();
            });
            return;
        }
        // As its user leaves it: by the escape key.
        QPointer<QWidget> pointer(dialog);
        Later(dialog, [pointer] {
            if (!pointer)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(pointer, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            if (pointer)
                QApplication::sendEvent(pointer, &release);
        });
    }

    // Each cell of the dialog's tables (the first rows and columns) opened as its user opens it, by a double
    // click; the "..." button that an open cell shows is pressed, and the cell's editor left by escape.
    static void WalkCells(Opening& opening, const QPointer<QWidget>& dialog)
    {
        const auto isCellButton = [](QAbstractButton* button) {
            const QString text = button->text();
            return (text == QStringLiteral("...") || text == QStringLiteral("…")) && button->isVisible() &&
                   button->isEnabled();
        };
        // Empty tables get a row first, through the dialog's own buttons that add one.
        for (QAbstractButton* button : Pressables(dialog)) {
            const QString name = QString::fromStdString(ButtonName(button));
            if (!name.startsWith(QStringLiteral("Добав")) && !name.startsWith(QStringLiteral("Новая строка")))
                continue;
            QPointer<QAbstractButton> pointer(button);
            pointer->click();
            for (int i = 0; i < 2; ++i)
                QApplication::processEvents();
            if (!dialog)
                return;
        }
        int opened = 0;
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
            if (!dialog || !view->isVisible() || !view->model())
                continue;
            QPointer<QAbstractItemView> viewPointer(view);
            const int rows = std::min(view->model()->rowCount(), 6);
            const int columns = std::min(view->model()->columnCount(), 6);
            for (int row = 0; row < rows && dialog && viewPointer && opened < 80; ++row)
                for (int column = 0; column < columns && dialog && viewPointer && opened < 80; ++column) {
                    const QModelIndex index = view->model()->index(row, column);
                    const QRect rect = view->visualRect(index);
                    if (!rect.isValid() || !view->viewport()->rect().contains(rect.center()))
                        continue;
                    ++opened;
                    std::set<QAbstractButton*> before;
                    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                        before.insert(button);
                    QWidget* viewport = view->viewport();
                    const QPointF at(rect.center());
                    const QPointF global(viewport->mapToGlobal(rect.center()));
                    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                        QMouseEvent event(type, at, global, Qt::LeftButton,
                                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                          Qt::NoModifier);
                        if (viewPointer)
                            QApplication::sendEvent(viewPointer->viewport(), &event);
                    }
                    for (int i = 0; i < 2; ++i)
                        QApplication::processEvents();
                    if (!dialog || !viewPointer)
                        break;
                    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                        if (!before.count(button) && isCellButton(button)) {
                            opening.cellButtons.push_back(
                                Text(view->model()->headerData(column, Qt::Horizontal).toString()) + " " +
                                std::to_string(row + 1));
                            QPointer<QAbstractButton> pointer(button);
                            pointer->click();
                            for (int i = 0; i < 2; ++i)
                                QApplication::processEvents();
                            break;
                        }
                    if (!dialog || !viewPointer)
                        break;
                    // The open cell's editor is left by escape; nothing else gets the key.
                    QWidget* focus = QApplication::focusWidget();
                    if (focus && viewPointer && viewPointer->viewport()->isAncestorOf(focus)) {
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(focus, &escape);
                        QApplication::processEvents();
                    }
                }
        }
        qDebug().noquote() << "  cells opened" << opened;
        if (!dialog)
            opening.faults.push_back("the dialog closed while its cells were opened");
    }

    // What a user reads of a dialog: a title that is not the name of its template ("BoardDialog", "ObjectManager"),
    // and every button saying what it does by its text, its picture or its tooltip (a colour swatch shows its
    // colour, a table's corner button is the table's own).
    static void CheckTexts(Opening& opening, QWidget* dialog)
    {
        const QString title = dialog->windowTitle().trimmed();
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_]+[A-Z_0-9][A-Za-z0-9_]*$"));
        if (identifier.match(title).hasMatch())
            opening.faults.push_back("its title reads \"" + title.toStdString() + "\"");
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            const bool swatch = dynamic_cast<objmenu::ColourSwatch*>(button) != nullptr;
            const bool tableCorner = qstrcmp(button->metaObject()->className(), "QTableCornerButton") == 0;
            if (button->isVisibleTo(dialog) && !swatch && !tableCorner && button->text().trimmed().isEmpty() &&
                button->icon().isNull() && button->toolTip().trimmed().isEmpty())
                opening.faults.push_back("the button " + button->objectName().toStdString() + " (" +
                                         button->metaObject()->className() + ") shows no word and no picture");
        }
    }

    // The dialog after a press: still shown, its buttons still there.
    static void Check(Opening& opening, QWidget* dialog)
    {
        opening.after = Snapshot(dialog);
        if (!dialog->isVisible())
            opening.faults.push_back("the dialog is hidden but still modal");
        if (Pressables(dialog).empty())
            opening.faults.push_back("the dialog has no button left");
    }

    void Reset() { tries_.clear(); }

private:
    QTimer timer_;
    std::map<QWidget*, std::pair<QPointer<QWidget>, int>> tries_;
};

// The enabled commands of an object's menu, as the project tree opens it.
std::vector<MenuCommand> ObjectMenuCommands(dmsPassport* object, std::vector<std::string>& unnamed)
{
    std::vector<MenuCommand> commands;
    objmenu::SetPopupHook([&](QMenu& menu) {
        std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& path) {
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const std::string text = Text(item->text().remove('&'));
                // An item must say what it does: a bare number says nothing.
                bool bare = false;
                item->text().toInt(&bare);
                if (bare)
                    unnamed.push_back(path + text);
                if (!item->isEnabled())
                    continue;
                if (item->menu()) {
                    walk(item->menu(), path + text + " > ");
                    continue;
                }
                bool numbered = false;
                const int id = item->data().toInt(&numbered);
                if (numbered && id >= 0)
                    commands.push_back({id, path + text});
            }
        };
        walk(&menu, "");
        return -1;
    });
    objmenu::ShowObjectPopupMenu(object, "refBook");
    objmenu::SetPopupHook({});
    return commands;
}

std::string ModelText()
{
    std::ostringstream out;
    modeltext::WriteRootModelText(out, false);
    return out.str();
}

class DialogWalk : public program_walk::ProgramTest {};

}  // namespace

TEST_F(DialogWalk, EveryButtonOfEveryDialogDoesItsWorkOrSaysHonestlyWhyNot)
{
    mekvora::test::TempDir dir;
    const fs::path copy = dir.path() / "fourbar-solids.mlr";
    {
        std::ifstream in(fs::path(MEKVORA_EXAMPLES) / "fourbar-solids.mlr");
        std::ostringstream text;
        text << in.rdbuf();
        std::ofstream out(copy);
        out << text.str() << "\nsensor crankAngle = crankPin.gamma;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
    }
    const std::string path = fromUtf8(copy.string());
    VisualSettings::instance().main_window_maximized = false;
    std::vector<std::string> log;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { log.push_back(toUtf8(entry.text)); });
    std::vector<std::string> faults;
    std::vector<std::string> suspects;
    std::vector<std::string> notPressed;
    std::vector<std::string> idle;  // presses that changed nothing to be seen
    std::size_t dialogsWalked = 0;
    std::size_t buttonsPressed = 0;
    std::size_t cellButtonsPressed = 0;
    bool started = false;
    bool ended = false;

    startQt();
    ModalWalker walker;
    const auto walkAll = [&] {
        QElapsedTimer clock;
        clock.start();
        vdFrameWindow* frame = vdFrameWindow::instance();
        if (!frame || !vdManager_5s::Current()) {
            faults.push_back("the model did not open");
            return;
        }
        const std::string modelPath = vdManager_5s::Current()->projectFileText;
        // What the opening left open is closed as its user closes it; twice, for a window that a posted
        // message of the opening opens afterwards.
        const auto closeNewWindows = [&](const QWidgetList& before) {
            for (int round = 0; round < 2; ++round) {
                QCoreApplication::sendPostedEvents();
                for (int i = 0; i < 50 && vdShell_0E::Instance() && vdShell_0E::Instance()->PostedCount() > 0; ++i)
                    vdShell_0E::Instance()->PumpMessage();
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                if (vddesk::Desktop::Instance())
                    vddesk::Desktop::Close();
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && !before.contains(window) && window != vdFrameWindow::instance() &&
                        !qobject_cast<QMenu*>(window))
                        window->close();
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
            }
        };
        const auto backToTheProject = [&] {
            MekvoraDoc* document = nullptr;
            if (vdShell_0E* shell = vdShell_0E::Instance())
                for (MekvoraDoc* each : shell->Documents())
                    if (each->Manager() && each->Manager()->projectFileText == modelPath)
                        document = each;
            if (!document) {
                faults.push_back("the project was closed");
                return false;
            }
            if (vdManager_5s::Current() != document->Manager())
                vdFrameWindow::instance()->OnFrameCommand(document->Number());
            return true;
        };
        // One opening of a dialog through `open`; its findings checked.
        const auto openOnce = [&](const std::string& name, const std::function<void()>& open, Opening& opening) {
            const QWidgetList before = QApplication::topLevelWidgets();
            const std::size_t logBefore = log.size();
            const std::string textBefore = ModelText();
            const bool modifiedBefore = vdManager_5s::Current() && vdManager_5s::Current()->IsModified();
            walker.Reset();
            walker.opening = &opening;
            bool overdue = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                overdue = true;
                SetStopRequested(true);
                walker.opening = nullptr;  // everything still open is cancelled
                vddesk::Desktop::Close();
                if (QDialog* edit = objmenu::CurrentEditDialog())
                    edit->close();
            });
            watchdog.start(8000);
            open();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // A window of its own (not modal): found among the new top-level windows.
            if (opening.dialogName.empty() && !overdue) {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && !before.contains(window) && window != vdFrameWindow::instance() &&
                        qobject_cast<QDialog*>(window) && !qobject_cast<QMessageBox*>(window)) {
                        opening.dialog = window;
                        opening.dialogName = WindowName(window);
                        ModalWalker::Act(opening, window);
                        for (int i = 0; i < 5; ++i)
                            QApplication::processEvents();
                        if (opening.cells && opening.dialog && opening.dialog->isVisible()) {
                            // Act left the walk of the cells to the loop.
                            for (int i = 0; i < 3; ++i)
                                QApplication::processEvents();
                        }
                        if (opening.pressed && opening.dialog && opening.dialog->isVisible()) {
                            opening.stayed = true;
                            ModalWalker::Check(opening, opening.dialog);
                            ModalWalker::Cancel(opening, opening.dialog);
                            for (int i = 0; i < 5; ++i)
                                QApplication::processEvents();
                        }
                        if (opening.dialog && opening.dialog->isVisible() && opening.cancelled) {
                            // A window without Cancel closes as its user closes it.
                            opening.dialog->close();
                            for (int i = 0; i < 3; ++i)
                                QApplication::processEvents();
                        }
                        break;
                    }
            }
            watchdog.stop();
            walker.opening = nullptr;
            closeNewWindows(before);
            SetStopRequested(false);
            const std::string label = name + (opening.press != -1 ? " [" + opening.expected + "]" : " [Cancel]");
            if (overdue)
                faults.push_back(label + ": no answer within 8 s");
            for (const std::string& fault : opening.faults)
                faults.push_back(label + ": " + fault);
            for (const std::string& box : opening.boxes)
                qDebug().noquote() << "    box" << QString::fromStdString(box);
            // A command's own answer (before any of its buttons is pressed) is its window, not an error.
            for (const std::string& box : opening.boxes)
                if (opening.press == -1 && box.rfind("E:", 0) == 0)
                    faults.push_back(label + ": error box \"" + box + "\"");
            for (const std::string& box : opening.boxes)
                if (SaysNotAvailable(box))
                    faults.push_back(label + ": box \"" + box + "\"");
            for (std::size_t i = logBefore; i < log.size(); ++i)
                if (SaysNotAvailable(log[i]))
                    faults.push_back(label + ": log \"" + log[i] + "\"");
            vdFrameWindow* now = vdFrameWindow::instance();
            vdShell_0E* shell = vdShell_0E::Instance();
            if (!now || !shell) {
                faults.push_back(label + ": the frame is gone");
                return false;
            }
            if (!now->isEnabled())
                faults.push_back(label + ": the frame stays disabled");
            if (!shell->CanEditModel())
                faults.push_back(label + ": an editing lock stays");
            if (IsModalActive() && !vddesk::Desktop::Instance())
                faults.push_back(label + ": the flag of an open edit stays set");
            if (!backToTheProject())
                return false;
            if (opening.pressed && opening.stayed && opening.nested == 0 && opening.boxes.empty() &&
                log.size() == logBefore && !opening.before.empty() && opening.before == opening.after &&
                ModelText() == textBefore)
                idle.push_back(label);
            // What a cancelled dialog leaves: the model as it was.
            if (!opening.pressAccepts && !opening.dialogName.empty()) {
                const bool modifiedAfter = vdManager_5s::Current() && vdManager_5s::Current()->IsModified();
                const bool changed = ModelText() != textBefore;
                std::string what = changed ? "the model changed" : "";
                if (modifiedAfter && !modifiedBefore)
                    what += std::string(what.empty() ? "" : ", ") + "the project is marked modified";
                if (!what.empty())
                    (opening.press < 0 ? faults : suspects).push_back(label + ": " + what + " after Cancel");
            }
            return true;
        };
        std::set<std::string> seenDialogs;
        // The dialog opened through `open`, then each of its buttons.
        const auto walkDialog = [&](const std::string& name, const std::function<void()>& open) {
            std::fprintf(stderr, "opening %s at %.1f s\n", name.c_str(), double(clock.elapsed()) / 1000);
            Opening listing;
            if (!openOnce(name, open, listing))
                return false;
            if (!listing.dialog && listing.dialogName.empty())
                return true;
            if (!seenDialogs.insert(listing.dialogName).second)
                return true;
            // Qt's own dialogs (colour, font, file) are Qt's to test: they are cancelled only.
            const std::string kind = listing.dialogName.substr(0, listing.dialogName.find(' '));
            if (kind != "QDialog" && kind.rfind("Q", 0) == 0 && kind.find("::") == std::string::npos) {
                qDebug().noquote() << "standard dialog" << QString::fromStdString(listing.dialogName) << "from"
                                   << QString::fromStdString(name);
                return true;
            }
            ++dialogsWalked;
            qDebug().noquote() << "dialog" << QString::fromStdString(listing.dialogName) << "from"
                               << QString::fromStdString(name) << "buttons" << int(listing.buttons.size());
            // The buttons that may keep a change (OK, apply, delete) are pressed last.
            std::vector<std::size_t> order;
            for (const bool accepting : {false, true})
                for (std::size_t i = 0; i < listing.buttons.size(); ++i)
                    if (listing.accepts[i].empty() != accepting)
                        order.push_back(i);
            for (const std::size_t i : order) {
                Opening press;
                press.press = int(i);
                press.expected = listing.buttons[i];
                press.occurrence =
                    int(std::count(listing.buttons.begin(), listing.buttons.begin() + long(i), listing.buttons[i]));
                qDebug().noquote() << "  press" << QString::fromStdString(listing.dialogName) << "/"
                                   << QString::fromStdString(press.expected);
                if (!openOnce(name, open, press))
                    return false;
                if (press.dialogName != listing.dialogName)
                    qDebug().noquote() << "    opened" << QString::fromStdString(press.dialogName) << "instead";
                if (press.skipped)
                    notPressed.push_back(name + " [" + press.expected + "]: not enabled when opened again (" +
                                         press.dialogName + " opened)");
                else
                    ++buttonsPressed;
            }
            if (listing.tables > 0) {
                Opening cells;
                cells.cells = true;
                cells.press = -2;
                cells.expected = "cells";
                if (!openOnce(name, open, cells))
                    return false;
                for (const std::string& cell : cells.cellButtons)
                    qDebug().noquote() << "  cell button" << QString::fromStdString(listing.dialogName) << "/"
                                       << QString::fromStdString(cell);
                cellButtonsPressed += cells.cellButtons.size();
            }
            return true;
        };

        // The deletions of the walked objects come last, the objects others depend on after those.
        std::vector<std::pair<std::string, std::function<void()>>> deletions;
        for (const int mode : {1210, 1201}) {
            frame = vdFrameWindow::instance();
            frame->OnFrameCommand(mode);
            for (const MenuCommand& command : MenuCommands(*frame)) {
                if (kNotWalked.count(command.id) || kUnbuiltOnPurpose.count(command.id))
                    continue;
                frame = vdFrameWindow::instance();
                if (vdManager_5s::Current() && vdManager_5s::Current()->Store() &&
                    vdManager_5s::Current()->Store()->IsFixed() != (mode == 1201))
                    frame->OnFrameCommand(mode);
                if (!EnabledNow(*frame, command.id))
                    continue;
                const int id = command.id;
                if (!walkDialog(command.path + " (" + std::to_string(id) + ")", [id] {
                        if (vdFrameWindow* now = vdFrameWindow::instance())
                            now->action(id)->trigger();
                    }))
                    return;
            }
            // The object menus of the project tree, for an object of each kind.
            for (const char* objectName : {"crank", "crankPin", "holder", "crankAngle", "run", "B", "crankRod", "axis",
                                           "crankMass", "crankCm", "rod", "earth", "base"}) {
                dmsPassport* object = vdManager_5s::Current()->Store()->FindByName(objectName);
                if (!object) {
                    faults.push_back(std::string("the object ") + objectName + " is not in the model");
                    continue;
                }
                std::vector<std::string> unnamed;
                const std::vector<MenuCommand> items = ObjectMenuCommands(object, unnamed);
                for (const std::string& item : unnamed)
                    faults.push_back(std::string(objectName) + ": the menu item " + item + " has no text");
                for (const MenuCommand& item : items) {
                    const std::string name = std::string(objectName) + " > " + item.path;
                    const int id = item.id;
                    const std::string objectKey = objectName;
                    const auto open = [id, objectKey] {
                        dmsPassport* now =
                            vdManager_5s::Current() ? vdManager_5s::Current()->Store()->FindByName(objectKey) : nullptr;
                        if (!now)
                            return;
                        objmenu::SetPopupHook([id](QMenu&) { return id; });
                        objmenu::ShowObjectPopupMenu(now, "refBook");
                        objmenu::SetPopupHook({});
                    };
                    if (item.path.rfind("Удалить", 0) == 0)
                        deletions.insert(deletions.begin(), {name, open});
                    else if (!walkDialog(name, open))
                        return;
                }
            }
        }
        frame = vdFrameWindow::instance();
        frame->OnFrameCommand(1210);
        for (const auto& [name, open] : deletions)
            if (!walkDialog(name, open))
                return;
        ended = true;
    };
    const auto walk = [&] {
        started = true;
        QElapsedTimer clock;
        clock.start();
        walkAll();
        std::fprintf(stderr, "walked %zu dialogs, pressed %zu buttons and %zu cell buttons in %.1f s\n", dialogsWalked,
                     buttonsPressed, cellButtonsPressed, double(clock.elapsed()) / 1000);
        walker.opening = nullptr;
        EndThroughTheMenu();
    };
    const int code = RunOnceShown(path, walk);
    MessageLog::instance().setEntryObserver(nullptr);
    SetRunServices(nullptr);

    const auto lines = [](const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts)
            all += "\n  " + text;
        return all;
    };
    std::fprintf(stderr, "changed after a button and Cancel:%s\nnot pressed:%s\nno visible effect:%s\n",
                 lines(suspects).c_str(), lines(notPressed).c_str(), lines(idle).c_str());
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, 0);
    EXPECT_GT(dialogsWalked, 30u);
    EXPECT_GT(buttonsPressed, 150u);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}
