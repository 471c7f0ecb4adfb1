#include "model/loading/ModelLoading.h"

#include <algorithm>
#include <istream>
#include <memory>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/SubModelFile.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFilePath.h"

namespace {

constexpr int kFlagDefMethod = 113;

// The text cache is on only while the root model reads; whatever happens it goes off again.
struct TextCacheSwitch {
    TextCacheSwitch() { saMapFile::SetCacheEnabled(true); }
    ~TextCacheSwitch()
    {
        saMapFile::ClearCache();
        saMapFile::SetCacheEnabled(false);
    }
};

}  // namespace

void InstallModelReader()
{
    ModelFileReader reader;
    reader.read = [](assembly& model, const std::string& fileName) {
        return modelfiles::ReadModelFile(model, fileName);
    };
    reader.verify = [](assembly& model) { return modelfiles::VerifyModelFile(model); };
    SetModelFileReader(reader);
    SetModelTextParser(&ParseText);
}

bool OpenPackedProject(ProjectDirectory& directory, const std::string& path, int mode)
{
    if (!directory.OpenArchive(path, mode))
        return false;
    // The archive's project folders live in a private working copy: made once, when the archive is first opened.
    if (directory.workingFolder.empty() && !directory.CreateWorkingFolder())
        return false;
    return directory.IndexFolders();
}

ProjectFolder* FindPackedProject(ProjectDirectory& directory, const std::string& name)
{
    if (!directory.IsOpen() || !directory.folderNames.count(name))
        return nullptr;
    return directory.GetFolder(name);
}

namespace {

// Old structure files are no longer read directly: the user is told to convert them.
void RefuseOldStructureFile()
{
    const char* text = "Прямая загрузка MBG файлов больше не поддерживается. "
                       "Воспользуйтесь конвертором для конвертации их в MCT.";
    logUtf8Message(text);
    Frame().ShowMessageBox(fromUtf8(text), 0x30, 44);
    flushMessages();
}

// Opens a packed project into the directory and switches the manager to the model file of its first
// project; false when there is no such file or project.
bool OpenPackedRoot(const ProjectFilePath& file, const std::string& path, ProjectDirectory* directory,
                    ModelManager* manager)
{
    if (!file.Exists() || !file.IsRegularFile()) {
        logUtf8Message("E: Файл не существует");
        return false;
    }
    if (!directory || !OpenPackedProject(*directory, path, 2)) {
        logUtf8Message("E: Файл результатов не удалось открыть");
        return false;
    }
    if (directory->folderNames.empty())
        return false;
    const std::string first = *directory->folderNames.begin();
    if (ProjectFolder* entry = FindPackedProject(*directory, first)) {
        const auto modelFile = entry->ReadProjectInfo();
        if (!modelFile || modelFile->empty())
            return false;
        // A model file whose stored bytes fail their control sum reads as nothing: the project must not open as
        // a model without objects. A library model named by the information is not a file of the archive, and
        // one the library does not know must not leave the root to read the packed file as model text.
        bool readable = false;
        if (modelFile->front() == ':') {
            std::unique_ptr<std::istream> source;
            OpenModelSource(false, source, *modelFile, std::ios::in | std::ios::binary);
            readable = source != nullptr;
        } else {
            readable = !entry->Read(*modelFile).empty();
        }
        if (!readable) {
            logUtf8Message("E: Файл результатов не удалось открыть");
            return false;
        }
        if (manager)
            manager->SetArchiveMode(true, *modelFile);
    }
    return true;
}

// Gives the store the root the file's kind calls for: a structure-file model, or a new model of the
// project (a reload keeps the root it has).
bool MakeRoot(dmsObjectStore& store, const ProjectFilePath& file, const std::string& path, int kind, int loadMode,
              ProjectDirectory* directory, ModelManager* manager)
{
    if (kind == filekind::RGK_XML || kind == filekind::MCT) {
        dmsPassport* made =
            CreateModelObject(typecode::STRUCTURE, kind == filekind::MCT ? methodcode::DEFINE : methodcode::RGK_XML);
        auto* fileModel = dynamic_cast<assembly*>(made);
        if (!fileModel) {
            delete made;
            return false;  // no reader of structure files is built in here
        }
        fileModel->editable = true;
        store.SetRoot(fileModel);
        return true;
    }
    if (store.Root())
        return true;
    if (kind == filekind::MPP) {
        if (!OpenPackedRoot(file, path, directory, manager))
            return false;
    } else if (manager) {
        manager->SetArchiveMode(false, {});
    }
    store.SetRoot(new assembly2(loadMode));
    return true;
}

// The root's file name and flag parameters name the project file; a fresh root gets them made and
// listed, a reloaded one keeps its own.
bool SetRootFileParameters(dmsObjectStore& store, assembly& root, const std::string& path, bool reload)
{
    const int last = root.SlotCount() - 1;
    dmsStringDef* name = nullptr;
    dmsFLAG* flag = nullptr;
    if (reload) {
        name = dynamic_cast<dmsStringDef*>(root.GetParamRaw(0));
        flag = last > 0 ? dynamic_cast<dmsFLAG*>(root.GetParamRaw(last)) : nullptr;
    }
    const bool fresh = !name;
    if (fresh) {
        name = new dmsStringDef();
        flag = new dmsFLAG(1);
    }
    name->SetText(path);
    if (flag)
        flag->SetFlag(8);
    if (!fresh) {
        if (!store.objectList.Contains(name))
            store.objectList.InsertBefore(&root, name);
        return true;
    }
    root.SetParam(0, name);
    if (last > 0)
        root.SetParam(last, flag);
    else
        delete flag;
    name->ClearName(true);
    if (last > 0)
        flag->ClearName(true);
    if (!root.EnsureModelNameTable())
        return false;
    store.objectList.Insert(name);
    if (last > 0)
        store.objectList.Insert(flag);
    if (!store.objectList.Contains(&root))
        store.objectList.Insert(&root);
    return true;
}

// An MCT project's structure stands on the root's own node system, the global frame: made once,
// listed next to the root, and given as the structure's placement node (parameter 1).
void PlaceOnGlobalNodeSystem(assembly& root)
{
    if (root.GetParamRaw(1) || !Nodes().MakeNodeSystem)
        return;
    if (!root.nodeSystem)
        root.nodeSystem = Nodes().MakeNodeSystem(&root);
    if (root.nodeSystem)
        root.SetParam(1, root.nodeSystem);
}

ReadingBodyPoolHooks g_body_pool;

// The geometry's body pool while one reading runs (a pooled reading is not nested in another).
class PooledReading {
public:
    explicit PooledReading(bool wanted) : open_(wanted && g_body_pool.open && g_body_pool.close)
    {
        if (open_)
            g_body_pool.open();
    }
    ~PooledReading() { (void)close(); }
    PooledReading(const PooledReading&) = delete;
    PooledReading& operator=(const PooledReading&) = delete;
    // Joins every body; true when one was refused.
    bool close()
    {
        if (!open_)
            return false;
        open_ = false;
        return g_body_pool.close();
    }

private:
    bool open_;
};

// Reads the project file into the root with the text cache on; an error in the root's own text is
// reported here, and the load goes on when the user mended it in the editor. With `pooled`, kernel bodies may
// be built beside the reading; a refused one leaves refused set and nothing reported (the reading is made again).
bool ReadRoot(dmsObjectStore& store, assembly& root, const std::string& path, bool pooled, bool& refused)
{
    TextCacheSwitch cache;
    PooledReading pool(pooled);
    const bool read = modelfiles::ReadModelFile(root, path);
    refused = pool.close();
    if (refused) {
        modelfiles::PendingError().reset();
        return false;
    }
    if (read)
        return true;
    auto& pending = modelfiles::PendingError();
    const bool goOn = pending && !pending->reportedByRead && ReportParseError(&store, pending->error, false);
    pending.reset();
    return goOn;
}

}  // namespace

void SetReadingBodyPoolHooks(ReadingBodyPoolHooks hooks) { g_body_pool = hooks; }

bool LoadRootModel(dmsObjectStore& store, const std::string& path, int loadMode, ProjectDirectory* directory)
{
    const ProjectFilePath file(path);
    const int kind = file.isLibraryName ? 0 : file.kind;
    ModelManager* manager = CurrentManager();
    // A packed project is opened into the current manager's own directory unless the caller gives one.
    if (!directory && manager)
        directory = manager->Directory();
    if (kind == filekind::MBG) {
        RefuseOldStructureFile();
        return false;
    }
    const bool reload = store.Root() != nullptr;
    // A structure file is read by its own model object, not as model text.
    const bool structureFile = kind == filekind::RGK_XML || kind == filekind::MCT;
    // Bodies are built beside the reading of a model text into an empty store only: a refused one sends the
    // reading back to an empty store, to be made again with each body built at its statement.
    const bool pooled = !reload && !structureFile && kind != filekind::MPP;
    const std::uint64_t firstMessage = messageCount();
    for (int pass = 0; pass < 2; ++pass) {
        if (!MakeRoot(store, file, path, kind, loadMode, directory, manager))
            return false;
        assembly* root = store.Root();
        if (manager)
            manager->SetProjectFile(path);
        if (!SetRootFileParameters(store, *root, path, reload))
            return false;
        if (kind == filekind::MCT)
            PlaceOnGlobalNodeSystem(*root);
        // The drawings of what is read finish together once the reading is done.
        const Mekvora::Graphics::DrawingBatch drawings;
        bool refused = false;
        if (structureFile ? root->Update() : ReadRoot(store, *root, path, pooled && pass == 0, refused))
            break;
        if (!refused)
            return false;
        truncateMessages(firstMessage);
        while (!store.savedObjectLists.empty())
            store.PopObjectList();
        store.DeleteAllObjects(true);
    }
    flushMessages();
    store.PublishActiveSettings();
    return true;
}

assembly* NewSubAssembly(dmsObjectStore& store, const std::string& fileName, int methodCode, dmsPassport* mountNode,
                         int typeCode)
{
    assembly* root = store.Root();
    if (!root)
        return nullptr;
    dmsPassport* made = CreateModelObject(typeCode, methodCode);
    auto* model = dynamic_cast<assembly*>(made);
    if (!model) {
        delete made;
        return nullptr;
    }
    auto* name = new dmsStringDef(fileName);
    name->ClearName(false);
    store.objectList.Insert(name);
    store.objectList.Insert(model);
    root->AddChild(name, true, true);
    root->AddChild(model, true, true);
    model->SetParam(0, name);
    if (mountNode)
        model->SetParam(1, mountNode);
    const std::string unique = store.MakeUniqueName(root->EnsureModelNameTable(), typeCode);
    dmsNameTable::Register(root->EnsureModelNameTable(), unique, model, true);

    if (!modelfiles::ReadModelFile(*model, fileName)) {
        Frame().Broadcast(wm::ObjectsDeleted, 0, model);
        store.DeleteObject(model);
        store.DeleteObject(name);
        Frame().Broadcast(wm::ModelChanged, 0, nullptr);
        flushMessages();
        return nullptr;
    }
    if (typeCode != typecode::COMPLEX)
        Frame().Broadcast(wm::ObjectChanged, 0, model);
    return model;
}

dmsStringDef* MakeFileNameString(int methodCode)
{
    if (methodCode != methodcode::TYPE1 && methodCode != methodcode::TYPE2)
        return nullptr;
    const std::string chosen = Frame().ChooseFile({}, {}, 2);
    if (chosen.empty())
        return nullptr;
    auto* text = new dmsStringDef(chosen);
    text->ClearName(false);
    return text;
}

void PlaceInRootChildren(dmsObjectStore& store, dmsPassport* object)
{
    assembly* root = store.Root();
    if (!object || !root)
        return;
    ModelFrame& frame = Frame();
    const bool desktop = frame.IsDesktopOpen();
    dmsPassport* anchor = desktop ? frame.DesktopLastObject() : store.objectList.InsertionAnchor();
    // A second placing must not list the object twice.
    auto& children = root->GetChildrenForEdit();
    if (std::find(children.begin(), children.end(), object) != children.end())
        return;
    if (!desktop && !anchor) {
        root->AddChild(object, true, true);
        return;
    }
    root->AddChild(object, true, true);
    if (!anchor || std::find(children.begin(), children.end(), anchor) == children.end())
        return;
    children.erase(std::find(children.begin(), children.end(), object));
    children.insert(std::find(children.begin(), children.end(), anchor), object);
}

dmsPassport* NewObject(dmsObjectStore& store, int typeCode, int methodCode)
{
    dmsPassport* object = nullptr;
    if (typeCode == typecode::ASSEMBLY) {
        object = CreateModelObject(typeCode, methodCode);
    } else if (typeCode == typecode::STRING) {
        if (methodCode == methodcode::VOIDdms) {
            object = CreateModelObject(typeCode, methodCode);
            if (auto* text = dynamic_cast<dmsStringDef*>(object)) {
                text->SetText(Frame().ChooseFile({}, {}, 2));
            }
        } else if (methodCode == methodcode::TYPE1 || methodCode == methodcode::TYPE2) {
            object = MakeFileNameString(methodCode);
        } else {
            object = CreateModelObject(typeCode, methodCode);
        }
    } else {
        object = CreateModelObject(typeCode, methodCode);
        if (!object) {
            logErrorArg(4, 51, dmsDictionary::Prepare(false)->GetTypeKeyword(typeCode));
            flushMessages();
            return nullptr;
        }
    }
    if (!object)
        return nullptr;
    PlaceInRootChildren(store, object);
    // The store's list holds every object of the model: it is what is written, and what is freed
    // when the model closes. While the desktop is open the desktop takes the new object instead.
    if (!object->IsListed() && !Frame().IsDesktopOpen())
        store.objectList.Insert(object);
    if ((typeCode == typecode::ASSEMBLY && methodCode == methodcode::COPY) ||
        !dmsDictionary::Prepare(false)->EditsOnCreation(typeCode, methodCode))
        return object;
    if (object->Edit())
        return object;
    store.DeleteObject(object);
    Frame().Broadcast(wm::ModelChanged, 0, nullptr);
    return nullptr;
}
