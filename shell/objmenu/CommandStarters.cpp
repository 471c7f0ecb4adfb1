#include "shell/objmenu/CommandStarters.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>

#include <array>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/loading/ModelLoading.h"
#include "shell/FrameProjects.h"
#include "shell/objmenu/EquilibriumSheet.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/MenuLookup.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {
namespace {

constexpr int kCommand = typecode::COMMAND;
constexpr int kCosimulation = 1054;
constexpr int kBuilder = 1805;

// The creation family of the commands menu, with the two co-simulations of its own menu.
constexpr std::array<NewObjectCommand, 24> kNewObjects{{
    {3005, kCommand, 5554, false},       // condition change
    {3002, kCommand, 5561, false},       // position trace
    {3047, kCommand, 5557, true},        // normal modes
    {3049, kCommand, 5558, true},        // vibration
    {3051, kCommand, 5559, false},       // nonlinear vibration
    {3053, kCosimulation, 5573, false},  // flow-solver co-simulation
    {3062, kCosimulation, 5577, false},  // Engee co-simulation
    {3008, kCommand, 5562, true},        // command list
    {3000, kCommand, 5564, false},       // Monte Carlo
    {3012, kCommand, 5565, false},       // Hooke-Jeeves optimisation
    {3041, kCommand, 5566, false},       // complex optimisation
    {3014, kCommand, 5563, false},       // parametric sweep
    {3020, kCommand, 5567, false},       // boundary problem
    {3022, kCommand, 5575, false},       // identification
    {3058, kCommand, 5574, false},       // sensitivity
    {3060, kCommand, 5576, false},       // sensitivity of the criteria
    {3043, kCommand, 5571, true},        // reforms
    {3019, kCommand, 5403, false},       // dynamics, the seven integration methods
    {3024, kCommand, 5404, false},      {3026, kCommand, 5406, false}, {3025, kCommand, 5407, false},
    {3018, kCommand, 5402, false},      {3028, kCommand, 5408, false}, {3027, kCommand, 5405, false},
}};

CosimulationListOpener& cosimulationList()
{
    static CosimulationListOpener opener;
    return opener;
}

StandardModelChooser& modelChooser()
{
    static StandardModelChooser chooser;
    return chooser;
}

dmsObjectStore* currentStore()
{
    vdManager_5s* manager = vdManager_5s::Current();
    return manager ? manager->Store() : nullptr;
}

// A new object whose editor could not open stays in the project: listed in the root under a free name of
// its type, the project changed.
void keepInProject(dmsObjectStore& store, dmsPassport* object)
{
    assembly* root = store.Root();
    if (!root) {
        delete object;
        return;
    }
    store.objectList.Append(object);
    root->AddChild(object, false, true);
    object->Rename(store.MakeUniqueName(root->GetNameTable(), object->TypeCode()));
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->BroadcastPost(6038, 0, object);
}

// 1419: the reference book opens (when it is not shown) on the builders.
void showBuilders()
{
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    if (!book.isOpen())
        book.Open();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6056, kBuilder, 0);
}

// The reference book's item of the frame menus: 2206 may be chosen while the book's Selector exists and is
// marked while the book is docked.
class BookMenuWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && MenuItemPosition(menu, 2206) >= 0)
                if (vdShell_0E* shell = vdShell_0E::Instance()) {
                    const vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
                    if (book.isOpen())
                        shell->EnableCommandIfAvailable(2206);
                    else
                        shell->DisableCommand(2206);
                    shell->CheckCommandButton(2206, book.isOpen() && book.docked());
                }
        return false;
    }
};

// The watcher listens to every widget of the application; one per application.
void InstallBookMenuWatcher()
{
    static QPointer<BookMenuWatcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new BookMenuWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

}  // namespace

std::span<const NewObjectCommand> NewObjectCommands() { return kNewObjects; }

const NewObjectCommand* FindNewObjectCommand(int id)
{
    for (const NewObjectCommand& row : kNewObjects)
        if (row.id == id)
            return &row;
    return nullptr;
}

dmsPassport* StartNewObject(int id)
{
    const NewObjectCommand* row = FindNewObjectCommand(id);
    dmsObjectStore* store = currentStore();
    if (!row || !store)
        return nullptr;
    dmsPassport* object = CreateModelObject(row->typeCode, row->methodCode);
    if (!object)
        return nullptr;
    // The editor lists the object when it is accepted and deletes it when it is cancelled.
    if (object->Edit())
        return object;
    flushMessages();
    if (row->deleteOnFailure) {
        delete object;
        return nullptr;
    }
    keepInProject(*store, object);
    return object;
}

bool EditProjectDynamics()
{
    dmsObjectStore* store = currentStore();
    dmsPassport* command = store ? store->FindByName("comDynamics") : nullptr;
    if (!command)
        return false;
    command->Edit();
    flushMessages();
    return true;
}

void SetCosimulationListOpener(CosimulationListOpener opener)
{
    cosimulationList() = std::move(opener);
    if (!cosimulationList()) {
        InstallFrameCommandHandler(3055, nullptr);
        return;
    }
    InstallFrameCommandHandler(3055, [](vdFrameWindow&) {
        if (currentStore() && cosimulationList())
            cosimulationList()(1);
    });
}

void SetStandardModelChooser(StandardModelChooser chooser)
{
    modelChooser() = std::move(chooser);
    if (modelChooser())
        InstallFrameCommandHandler(3056, [](vdFrameWindow&) { InsertStandardModel(); });
    else
        InstallFrameCommandHandler(3056, nullptr);
}

bool InsertStandardModel()
{
    if (!modelChooser())
        return false;
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* store = currentStore();
    bool asNewProject = false;
    const std::string path = modelChooser()(manager != nullptr && store != nullptr, asNewProject);
    if (path.empty())
        return false;
    if (asNewProject || !store || !store->Root()) {
        if (!OpenProjectFile(path))
            return false;
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->OpenNewProjectWindows();
        return true;
    }
    assembly* model = NewSubAssembly(*store, path, 6, nullptr, typecode::ASSEMBLY);
    flushMessages();
    if (!model)
        return false;
    model->Edit();
    manager->SetModified(true);
    return true;
}

void InstallCommandStarters()
{
    for (const NewObjectCommand& row : kNewObjects)
        InstallFrameCommandHandler(row.id, [id = row.id](vdFrameWindow&) { StartNewObject(id); });
    InstallFrameCommandHandler(1408, [](vdFrameWindow&) { EditProjectDynamics(); });
    InstallFrameCommandHandler(1419, [](vdFrameWindow&) { showBuilders(); });
    InstallFrameCommandHandler(1405, [](vdFrameWindow& frame) { OpenEquilibriumSheet(&frame); });
    // The program installs its commands before its application exists, and a session may start the application
    // again: the watcher goes in with every application as it starts (at once when one runs already).
    static bool atEveryStart = false;
    if (!atEveryStart) {
        atEveryStart = true;
        qAddPreRoutine(&InstallBookMenuWatcher);
    }
    InstallBookMenuWatcher();
}

}  // namespace objmenu
