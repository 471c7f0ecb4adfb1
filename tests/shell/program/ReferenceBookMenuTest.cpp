// The menu item that docks the reference book, as the user sees it in the whole program: its check mark shows
// whether the book stands in the frame's dock, when the menu opens after the start, after the item moved the book
// out and back, and after a restart with the book's place read from the saved settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/tree/ReferenceBook.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

class ReferenceBookMenu : public ProgramTest {};

// The menu that holds the item itself (a top menu or one of its submenus).
QMenu* MenuHolding(vdFrameWindow& frame, int id)
{
    std::function<QMenu*(QMenu*)> find = [&](QMenu* menu) -> QMenu* {
        for (QAction* item : menu->actions()) {
            if (QMenu* submenu = item->menu()) {
                if (QMenu* found = find(submenu))
                    return found;
            } else if (item->data().toInt() == id) {
                return menu;
            }
        }
        return nullptr;
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            if (QMenu* found = find(top->menu()))
                return found;
    return nullptr;
}

// Opens the menu as the user does and reads the item's check mark while it shows: "checked", "unchecked" or
// what is missing.
std::string CheckShown(vdFrameWindow& frame, int id)
{
    QMenu* menu = MenuHolding(frame, id);
    if (!menu)
        return "no menu holds the item";
    menu->popup(QPoint(10, 10));
    QApplication::processEvents();
    std::string shown = "the menu does not hold the item";
    for (QAction* item : menu->actions())
        if (!item->menu() && item->data().toInt() == id)
            shown = item->isCheckable() && item->isChecked() ? "checked" : "unchecked";
    menu->hide();
    QApplication::processEvents();
    return shown;
}

std::string Expected(bool docked) { return docked ? "checked" : "unchecked"; }

}  // namespace

TEST_F(ReferenceBookMenu, TheDockItemIsCheckedExactlyWhileTheBookIsDocked)
{
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "fourbar.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", model);
    const std::string path = fromUtf8(model.string());
    const fs::path saved = dir.path() / "VisualSettings.json";

    VisualSettings& settings = VisualSettings::instance();
    const VisualSettings before = settings;
    settings.refbook_show = true;
    settings.refbook_docked = true;
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();

    startQt();
    std::vector<std::string> faults;
    auto expect = [&](vdFrameWindow& frame, const std::string& when) {
        if (!book.isOpen()) {
            faults.push_back(when + ": the book is not open");
            return;
        }
        const std::string shown = CheckShown(frame, 2206);
        if (shown != Expected(book.docked()))
            faults.push_back(when + ": the book is " + (book.docked() ? "docked" : "undocked") + ", the item " + shown);
    };

    // First session: docked from the start, then moved out and back by the item; it ends undocked.
    int code = RunOnceShown(path, [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        if (!frame) {
            faults.push_back("no frame");
            EndThroughTheMenu();
            return;
        }
        expect(*frame, "after the start");
        for (const char* when :
             {"after the item undocked it", "after the item docked it again", "after the item undocked it once more"}) {
            frame->action(2206)->trigger();
            QApplication::processEvents();
            expect(*frame, when);
        }
        EndThroughTheMenu();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(settings.refbook_docked);
    ASSERT_TRUE(settings.saveTo(saved));

    // Second session: the place comes from the saved settings, undocked; the item docks it.
    settings.refbook_docked = true;
    settings.loadFrom(saved);
    startQt();
    code = RunOnceShown(path, [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        if (!frame) {
            faults.push_back("no frame after the restart");
            EndThroughTheMenu();
            return;
        }
        if (book.docked())
            faults.push_back("after the restart: the saved place (undocked) was not taken");
        expect(*frame, "after the restart");
        frame->action(2206)->trigger();
        QApplication::processEvents();
        expect(*frame, "after the restart and the item docked it");
        EndThroughTheMenu();
    });
    EXPECT_EQ(code, 0);
    settings = before;

    std::string all;
    for (const std::string& fault : faults)
        all += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << all;
}
