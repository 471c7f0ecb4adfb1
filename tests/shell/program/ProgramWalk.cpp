#include "tests/shell/program/ProgramWalk.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

#include "analysis/commands/dmsComDynamics.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProgramSetup.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace program_walk {

bool SaysNotAvailable(const std::string& text)
{
    return text.find("Эта команда в данной версии программы пока недоступна") != std::string::npos ||
           text.find("пока недоступ") != std::string::npos || text.find("ещё не доступ") != std::string::npos ||
           text.find("еще не доступ") != std::string::npos;
}

std::vector<MenuCommand> MenuCommands(vdFrameWindow& frame)
{
    std::vector<MenuCommand> commands;
    std::function<void(QMenu*, const std::string&)> walkMenu = [&](QMenu* menu, const std::string& path) {
        emit menu->aboutToShow();
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const std::string text = item->text().remove('&').toStdString();
            if (item->menu()) {
                walkMenu(item->menu(), path + " > " + text);
                continue;
            }
            bool numbered = false;
            const int id = item->data().toInt(&numbered);
            // The window list (45000 and up) and the open projects' entries are windows, not commands.
            if (numbered && id > 0 && id < 45000)
                commands.push_back({id, path + " > " + text});
        }
        emit menu->aboutToHide();
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            walkMenu(top->menu(), top->text().remove('&').toStdString());
    return commands;
}

bool EnabledNow(vdFrameWindow& frame, int id)
{
    std::function<bool(QMenu*)> holds = [&](QMenu* menu) {
        for (QAction* item : menu->actions())
            if (item->menu() ? holds(item->menu()) : item->data().toInt() == id)
                return true;
        return false;
    };
    std::function<bool(QMenu*)> enabledIn = [&](QMenu* menu) {
        emit menu->aboutToShow();
        bool enabled = false;
        for (QAction* item : menu->actions())
            if (item->menu() ? holds(item->menu()) && enabledIn(item->menu())
                             : item->data().toInt() == id && item->isEnabled())
                enabled = true;
        emit menu->aboutToHide();
        return enabled;
    };
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && holds(menu))
            return enabledIn(menu);
    return false;
}

MekvoraDoc* DocumentOf(const std::string& path)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return nullptr;
    for (MekvoraDoc* document : shell->Documents())
        if (document->Manager() && document->Manager()->projectFileText == path)
            return document;
    return nullptr;
}

void ProgramTest::SetUpTestSuite()
{
    shell_ = new vdShell_0E;
    InstallProgramModel(*shell_, RunServices());
    InstallProgramWindows();
    SetResourceFolder(MEKVORA_BIN_DIR);
}

ShellRunServices& ProgramTest::RunServices()
{
    static ShellRunServices services{DynamicsMethodIndex};
    return services;
}

}  // namespace program_walk
