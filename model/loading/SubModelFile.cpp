#include "model/loading/SubModelFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/ModelUnits.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/sources/HeaderAssignment.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/writer/ModelTextWriter.h"
#include "model/writer/TextFileSave.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFilePath.h"

namespace modelfiles {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_openFiles;

std::string FullName(const assembly& model)
{
    std::string out;
    model.GetFullName(out, '.', nullptr);
    return out;
}

bool IsRoot(const assembly& model)
{
    auto* store = dmsObjectStore::Current();
    return store && store->Root() == &model;
}

bool ArchiveMode()
{
    const ModelManager* manager = CurrentManager();
    return manager && manager->IsArchiveMode();
}

// Gives the kept unit system back; a sub-model's units never leak into the model that reads it. A read
// that fails leaves the model the units it had.
struct UnitGuard {
    assembly& model;
    UnitSystem kept;
    std::shared_ptr<const UnitSystem> keptOfModel;
    bool restore;
    bool failed = true;
    UnitGuard(assembly& reading, bool restoreAtEnd)
        : model(reading), keptOfModel(reading.unitSystem), restore(restoreAtEnd)
    {
        if (const UnitSystem* current = currentUnitSystem())
            kept = *current;
    }
    ~UnitGuard()
    {
        if (restore)
            setCurrentUnitSystem(kept);
        if (failed)
            model.unitSystem = keptOfModel;
    }
};

// Takes the path back out of the chain of open files however the read ends.
struct OpenFileEntry {
    explicit OpenFileEntry(std::string path) { g_openFiles.push_back(std::move(path)); }
    ~OpenFileEntry()
    {
        if (!g_openFiles.empty())
            g_openFiles.pop_back();
    }
};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The text a model reads in place of its file's own (an instance joined with its typical model), under the
// file's name: messages and the text editor point at the model's file, and files it includes are found
// beside it.
class JoinedModelSource : public saMapFile {
public:
    JoinedModelSource(std::string name, std::string text) : saMapFile(std::move(name))
    {
        bytes_ = std::move(text);
        lines_ = static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1;
    }
    bool Open() override
    {
        position_ = 0;
        return true;
    }
    bool Close() override
    {
        position_ = 0;
        return true;
    }
    int LineCount() const override { return lines_; }

private:
    int lines_ = 1;
};

// The model name that the text's first statement sets ("set modelName = \"...\";"): an instance file names
// its typical model so. None when the text opens with any other statement or names no model.
std::optional<std::string> FirstStatementModelName(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string_view::npos)
                return std::nullopt;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos)
                return std::nullopt;
            i += 2;
        } else {
            break;
        }
    }
    std::size_t end = i;
    for (bool quoted = false; end < text.size(); ++end) {
        if (text[end] == '"')
            quoted = !quoted;
        else if (!quoted && text[end] == ';')
            break;
    }
    if (end >= text.size())
        return std::nullopt;
    auto name = FindHeaderAssignment(text.substr(i, end + 1 - i), "modelName");
    if (!name || name->empty())
        return std::nullopt;
    return name;
}

// A model name that names a model file: a library name or a path of a model text kind. Any other name
// ("wheel") is the model's own name and makes no instance.
bool NamesAModelFile(const std::string& name)
{
    if (StartsWith(name, ":"))
        return true;
    const int kind = ProjectFilePath(name).kind;
    return kind == filekind::MLR || kind == filekind::MLT || kind == filekind::MLF;
}

// The typical model that an instance names, a relative path taken beside the instance's file (for a module
// of the user library, beside the file the library records for it).
std::string TypicalModelName(const std::string& instance, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (StartsWith(name, ":") || pathFromText(name).is_absolute())
        return StartsWith(name, ":") ? name : NormalisedPath(name);
    std::string base = instance;
    if (StartsWith(instance, "::")) {
        const auto& services = GetModelSourceServices();
        const auto file = services.moduleFile ? services.moduleFile(instance) : std::nullopt;
        if (!file)
            return name;
        base = *file;
    } else if (StartsWith(instance, ":")) {
        return name;
    }
    base = NormalisedPath(base);
    const auto slash = base.find_last_of('/');
    return NormalisedPath(slash == std::string::npos ? name : base.substr(0, slash + 1) + name);
}

// The bytes of the typical model as they are stored; none, said, when there is no such model.
std::optional<std::string> TypicalModelBytes(const assembly& model, const std::string& name)
{
    const auto& services = GetModelSourceServices();
    if (StartsWith(name, "::")) {
        if (const auto file = services.moduleFile ? services.moduleFile(name) : std::nullopt) {
            if (auto bytes = readFileBytes(*file))
                return bytes;
            logErrorArg(3, 2, *file);
            return std::nullopt;
        }
        const bool folder =
            services.libraryEntry && services.libraryEntry(name).found && services.libraryEntry(name).isDirectory;
        logErrorArgs2(3, folder ? 115 : 114, FullName(model), name);
        return std::nullopt;
    }
    if (StartsWith(name, ":")) {
        if (auto text = services.builtinText ? services.builtinText(name) : std::nullopt)
            return text;
        const bool folder =
            services.builtinEntry && services.builtinEntry(name).found && services.builtinEntry(name).isDirectory;
        logErrorArgs2(3, folder ? 112 : 111, FullName(model), name);
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path file = pathFromText(name);
    if (!fs::exists(file, ec)) {
        logErrorArg(3, 2, name);
        return std::nullopt;
    }
    if (!fs::is_regular_file(file, ec)) {
        logErrorArg(34, 2, name);
        return std::nullopt;
    }
    if (auto bytes = readFileBytes(name))
        return bytes;
    logErrorArg(3, 2, name);
    return std::nullopt;
}

// The typical model's text with the instance's parameter block in place of its own, as the reader takes it
// (code page 1251, LF); none when either text has no block. The block goes in in the typical text's own
// encoding, so that a typical model saved as UTF-8 is converted whole.
std::optional<std::string> JoinedText(const std::string& instanceText, const std::string& typical,
                                      const std::string& typicalBytes)
{
    const auto& services = GetModelSourceServices();
    if (!services.mergedModel)
        return std::nullopt;
    const bool utf8 = ModelFileText(typicalBytes) != typicalBytes;
    auto joined = services.mergedModel(utf8 ? toUtf8(instanceText) : instanceText, typical);
    if (!joined)
        return std::nullopt;
    return FoldLineEnds(ModelFileText(std::move(*joined)));
}

// The text that a model file reads as. An instance file (its first statement names a typical model file)
// reads as its typical model with its block in place; a typical model that is an instance itself is
// followed in turn. Any other text, and one whose blocks cannot be joined, reads as it stands. typical is
// the model whose text was taken; failed is set, after a message, when the typical model is missing.
std::optional<std::string> InstanceText(const assembly& model, const std::string& path, const std::string& text,
                                        std::string& typical, bool& failed)
{
    failed = false;
    std::vector<std::string> chain{CanonicalModelPath(path)};
    std::optional<std::string> result;
    std::string current = text;
    std::string currentName = path;
    for (;;) {
        const auto named = FirstStatementModelName(current);
        if (!named || !NamesAModelFile(*named))
            return result;
        const std::string name = TypicalModelName(currentName, *named);
        const std::string canonical = CanonicalModelPath(name);
        // A model that names its own file (or one of the chain) is read as it stands.
        if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
            return result;
        const auto bytes = TypicalModelBytes(model, name);
        if (!bytes) {
            failed = true;
            return std::nullopt;
        }
        auto joined = JoinedText(current, name, *bytes);
        if (!joined)
            return result;
        chain.push_back(canonical);
        typical = name;
        current = *joined;
        currentName = name;
        result = std::move(joined);
    }
}

// The text source of the model's file: the file itself, or a text of a packed project or library; an
// instance file gives its typical model's text with its block. Null when the text cannot be had (after a
// message when the typical model is missing).
std::unique_ptr<saFile> OpenSource(assembly& model, const std::string& path, bool archive)
{
    const bool library = !path.empty() && path.front() == ':';
    if (archive) {
        std::unique_ptr<std::istream> stream;
        OpenModelSource(archive, stream, path, std::ios_base::in);
        if (!stream)
            return nullptr;
        std::string text(std::istreambuf_iterator<char>(*stream), {});
        return std::make_unique<saSFile>(std::move(text));
    }
    std::unique_ptr<saFile> source;
    std::string text;
    if (!library) {
        // The models of a file take their folder for the files they name, unless the file is an instance.
        model.libraryModelName.clear();
        auto file = std::make_unique<saMapFile>(path);
        if (!file->Open() || file->Text().empty())
            return std::make_unique<saMapFile>(path);  // the reader says why, or reads the empty text
        text = std::string(file->Text());
        source = std::move(file);
    } else {
        std::unique_ptr<std::istream> stream;
        OpenModelSource(false, stream, path, std::ios_base::in);
        if (!stream)
            return nullptr;
        text.assign(std::istreambuf_iterator<char>(*stream), {});
        source = std::make_unique<saSFile>(text);
        text = ModelFileText(std::move(text));
    }
    std::string typical;
    bool failed = false;
    auto joined = InstanceText(model, path, text, typical, failed);
    if (failed)
        return nullptr;
    if (!joined)
        return source;
    // The model is its typical model's: saved as an instance it names it, and its objects find the files
    // they name beside it.
    model.libraryModelName = typical;
    if (library)
        return std::make_unique<saSFile>(std::move(*joined));
    return std::make_unique<JoinedModelSource>(path, std::move(*joined));
}

// A model reads project kinds, temporary files and the x-forms; any other kind of file is refused.
bool IsModelFileKind(const assembly& model, const std::string& path, const ProjectFilePath& file)
{
    if (path.empty() || file.IsProjectKind())
        return true;
    const std::string extension = file.Extension();
    if (extension == "tmp" || (!extension.empty() && (extension.front() == 'x' || extension.front() == 'X')))
        return true;
    logErrorArgs2(34, 34, path, FullName(model));
    return false;
}

// A library model is known by the name its text records, or by its library name; a model file on
// disk outside the library records none that counts.
void RecordLibraryModelName(assembly& model, const std::string& path)
{
    if (path.empty() || path.front() != ':')
        return;
    std::unique_ptr<std::istream> stream;
    OpenModelSource(false, stream, path, std::ios_base::in);
    std::optional<std::string> name;
    if (stream) {
        const std::string text(std::istreambuf_iterator<char>(*stream), {});
        name = FindHeaderAssignment(text, "modelName");
    }
    model.libraryModelName = name && !name->empty() ? *name : path;
}

// A model may not read a file that one of the models around it is read from, however the path is
// spelled: true (and said) when one does.
bool IsReadByAnOuterModel(assembly& model, const dmsObjectStore& store, const std::string& path,
                          const std::string& canonical)
{
    if (path.empty())
        return false;
    for (assembly* outer = model.GetAssembly(true); outer && outer != &model; outer = outer->GetAssembly(true)) {
        if (outer == store.Root())
            break;
        if (!outer->sourcePath.empty() && CanonicalModelPath(outer->sourcePath) == canonical) {
            logErrorArg(0, 41, path);
            return true;
        }
        if (outer->GetAssembly(true) == outer)
            break;
    }
    return false;
}

// A file on disk must be there and be a regular file; packed projects and libraries find their texts
// themselves.
bool IsReadableModelFile(const std::string& path, const ProjectFilePath& file, bool archive)
{
    const bool library = !path.empty() && path.front() == ':';
    // A text kept in memory under the name is read in place of a file.
    if (archive || library || saMapFile::HasMemoryText(path))
        return true;
    if (!file.Exists()) {
        logErrorArg(3, 2, path);
        return false;
    }
    if (!file.IsRegularFile()) {
        logErrorArg(34, 2, path);
        return false;
    }
    return true;
}

// Reading again after the user mended the text in the editor: the model is emptied, keeping what was
// bound to its formal parameters, and starts again from "SI".
void PrepareReadingAgain(assembly& model)
{
    Frame().BeginWaitCursor();
    model.isLoaded = true;
    model.SaveBindings();
    model.Clear(false);
    model.isLoaded = false;
    model.inlineFiles.clear();
    saMapFile::ClearCache();
    SelectModelUnitSystem(model, "SI");
    Frame().EndWaitCursor();
}

// A failed read leaves nothing of the model's text behind.
void DropFailedRead(assembly& model)
{
    model.isLoaded = true;
    const bool massDeletion = IsMassDeletion();
    SetMassDeletion(true);
    model.Clear(true);
    SetMassDeletion(massDeletion);
    saMapFile::ClearCache();
}

// Reads the model text into the model: false when the source does not open or the text is wrong. The
// reader's error is left in PendingError; an error in another file than the root's own is reported
// here, and when the user mends the text in the editor it is read anew.
bool ReadModelText(assembly& model, dmsObjectStore& store, const std::string& readPath, bool archive, bool root)
{
    // A sub-model met in an included file owns what its own file defines: the included file's operator
    // takes only the objects of that file, so it is set aside while the sub-model reads.
    struct ExpansionOwnerAside {
        dmsPassport* saved = CurrentExpansionOwner();
        ExpansionOwnerAside() { SetCurrentExpansionOwner(nullptr); }
        ~ExpansionOwnerAside() { SetCurrentExpansionOwner(saved); }
    } aside;
    for (;;) {
        std::unique_ptr<saFile> source = OpenSource(model, readPath, archive);
        if (!source)
            return false;
        store.PushObjectList(&model);
        try {
            dmsTF reader;
            reader.ReadModel(*source, &model);
            store.PopObjectList();
            return true;
        } catch (const dmsFileError& error) {
            store.PopObjectList();
            return error.code != TF_FILE;
        } catch (const dmsErrorTF& error) {
            store.PopObjectList();
            if (error.code == 0)
                return true;
            const bool ownFile = root && error.source == source->Name();
            PendingError() = std::make_unique<PendingSourceError>(PendingSourceError{&model, error, !ownFile});
            if (!ownFile && ReportParseError(&store, error, false)) {
                PrepareReadingAgain(model);
                continue;
            }
            DropFailedRead(model);
            return false;
        }
    }
}

// Whether the packed project the manager opened holds stored results: the results information of its project,
// or frames in its results archive.
bool PackedProjectHoldsResults()
{
    ModelManager* manager = CurrentManager();
    ProjectDirectory* directory = manager ? manager->Directory() : nullptr;
    if (!directory || !directory->IsOpen() || directory->folderNames.empty())
        return false;
    ProjectFolder* folder = directory->GetFolder(*directory->folderNames.begin());
    return folder && (folder->ReadResultsInfo().has_value() || folder->results.EntryCount() != 0);
}

// The model's filter follows its filter parameter; a sub-model without one filters.
void ApplyFilterParameter(assembly& model, bool root)
{
    if (dmsPassport* flag = model.FilterParameter()) {
        auto* holder = dynamic_cast<dmsFlagHolder*>(flag->GetTarget());
        model.filter.enabled = holder && holder->FlagValue() == 416;
    } else if (!root) {
        model.filter.enabled = true;
    }
}

}  // namespace

std::string LibraryModelFileText(const std::string& modelName, const std::string& modelText)
{
    std::string text = "set modelName=\"" + modelName + "\";\n";
    if (!modelText.empty())
        text += "//{\n" + modelText;
    return text;
}

std::unique_ptr<PendingSourceError>& PendingError()
{
    static std::unique_ptr<PendingSourceError> pending;
    return pending;
}

const std::vector<std::string>& OpenFiles() { return g_openFiles; }

std::string CanonicalModelPath(const std::string& path)
{
    if (path.empty() || path.front() == ':')
        return path;
    // The path is a text of the model (8-bit): links are followed on the system's file names, and the answer
    // is the model's text again.
    std::error_code ec;
    fs::path absolute = fs::absolute(pathFromText(path), ec);
    if (ec)
        return path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    const fs::path& found = ec ? absolute.lexically_normal() : canonical;
    return textFromPath(fs::path(found.generic_u8string()));
}

std::string UpperCp1251(std::string text)
{
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || u >= 0xE0)
            c = static_cast<char>(u - 0x20);
        else if (u == 0xB8)
            c = static_cast<char>(0xA8);
    }
    return text;
}

bool UsesFile(const assembly& model, const std::string& text)
{
    const std::string wanted = UpperCp1251(text);
    if (UpperCp1251(model.sourcePath) == wanted)
        return true;
    for (const auto& file : model.inlineFiles)
        if (UpperCp1251(file) == wanted)
            return true;
    return false;
}

void UpdateSourcePath(assembly& model, const std::string& fileName)
{
    model.sourcePath = fileName.empty() ? std::string() : model.ResolvePath(fileName);
}

void UpdateSourcePath(assembly& model) { UpdateSourcePath(model, StringTextOf(model.GetParam(0))); }

bool ReadModelFile(assembly& model) { return ReadModelFile(model, StringTextOf(model.GetParam(0))); }

bool ReadModelFile(assembly& model, const std::string& fileName)
{
    auto* store = dmsObjectStore::Current();
    if (!store)
        return false;
    std::string oldPath = model.sourcePath;
    // Read for the first time, the model takes the bindings its defining statement gives; a name that its
    // file does not define is left to that statement's reader, which names it.
    const bool firstRead = oldPath.empty() && !model.isLoaded;
    UpdateSourcePath(model, fileName);
    const std::string path = model.sourcePath;
    const ProjectFilePath file(path);
    if (!IsModelFileKind(model, path, file))
        return false;
    RecordLibraryModelName(model, path);
    if (oldPath.empty())
        oldPath = path;
    const bool archive = ArchiveMode();
    const bool root = IsRoot(model);
    const std::string canonical = CanonicalModelPath(path);
    if (IsReadByAnOuterModel(model, *store, path, canonical))
        return false;

    bool changed = false;
    if (model.isLoaded) {
        changed = path != oldPath;
    } else if (oldPath.empty()) {
        logErrorArg(34, 2, "");
        return false;
    }
    if (changed) {
        if (!store->IsSelfContained(&model, false)) {
            logErrorArg(34, 0, FullName(model));
            return false;
        }
        model.SaveBindings();
        model.Clear(true);
        model.isLoaded = false;
    }
    if (model.isLoaded)
        return model.PlaceOnBaseNode();

    if (!IsReadableModelFile(path, file, archive))
        return false;
    const bool pushedRoot = g_openFiles.empty() && store->Root() && !root;
    if (pushedRoot)
        g_openFiles.push_back(CanonicalModelPath(store->Root()->sourcePath));
    struct RootEntry {
        bool pushed;
        ~RootEntry()
        {
            if (pushed && g_openFiles.size() == 1)
                g_openFiles.pop_back();
        }
    } rootEntry{pushedRoot};
    for (const auto& open : g_openFiles) {
        if (!canonical.empty() && open == canonical) {
            logErrorArg(0, 41, path);
            return false;
        }
    }

    dmsPassport* anchor = store->objectList.InsertionAnchor();
    store->objectList.SetInsertionAnchor(nullptr);
    store->objectList.SetLoading(true);
    {
        // The model's units start as "SI"; its "set units" statements change them as they are read.
        UnitGuard units(model, !root);
        SelectModelUnitSystem(model, "SI");
        model.inlineFiles.clear();
        OpenFileEntry entry(canonical);
        model.sourceMode = 0;
        // A packed project holds its sub-model files under the names the models give them.
        std::string readPath = path;
        if (archive && !root) {
            const auto& services = GetModelSourceServices();
            if (services.packedFile && services.packedFile(fileName))
                readPath = fileName;
        }
        if (!ReadModelText(model, *store, readPath, archive, root)) {
            store->objectList.SetLoading(false);
            store->objectList.SetInsertionAnchor(anchor);
            model.isLoaded = false;
            return false;
        }
        // The model keeps the units its file ends with; a sub-model gives the reader's units back.
        units.failed = false;
        if (ModelUnitSystemOf(model))
            model.isLoaded = true;
        if (root || g_openFiles.size() < 2)
            store->objectList.SetLoading(false);
    }
    store->objectList.SetInsertionAnchor(anchor);

    if (const int r = model.ApplySavedBindings(); r != 0 && !(r == 50 && firstRead)) {
        logErrorArg(34, r == 50 ? 1 : 23, FullName(model));
        return false;
    }
    ApplyFilterParameter(model, root);
    model.isLoaded = true;
    if (!model.PlaceOnBaseNode())
        return false;
    // A packed project that holds the results of its runs opens with them, in research mode.
    if (root && archive && PackedProjectHoldsResults()) {
        store->CollectModelLists();
        ModelManager* manager = CurrentManager();
        if (!manager || !manager->OpenStoredResults()) {
            store->ClearModelLists();
            return false;
        }
    }
    return true;
}

bool VerifyModelFile(assembly& model)
{
    if (!model.isLoaded)
        return model.Update();
    std::string oldPath = model.sourcePath;
    UpdateSourcePath(model);
    std::string newPath = model.sourcePath;
    // A packed project may be saved under another extension without becoming another file.
    if (ProjectFilePath(newPath).kind == filekind::MPP) {
        for (std::string* text : {&oldPath, &newPath})
            if (const auto dot = text->rfind('.'); dot != std::string::npos)
                text->resize(dot);
    }
    auto* store = dmsObjectStore::Current();
    if (!ArchiveMode() && newPath != oldPath) {
        if (store && !store->IsSelfContained(&model, true)) {
            logErrorArg(34, 0, FullName(model));
            return false;
        }
        if (store && model.GetOwner() != store->Root() && model.HasRedefinedParameters()) {
            logErrorArg(34, 22, FullName(model));
            return false;
        }
        model.SaveBindings();
        model.Clear(false);
        model.isLoaded = false;
        return model.Update();
    }
    return model.PlaceOnBaseNode();
}

bool SaveModelFile(assembly& model, const std::string& path, bool makeBackup)
{
    std::string text;
    if (!modeltext::WriteModelText(text, model, false))
        return false;  // the writer said why; the file is not touched
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".mlt") == 0) {
        // A library model file: its model name first, then the model text as its body.
        const std::string name =
            model.libraryModelName.empty() ? StringTextOf(model.GetParam(0)) : model.libraryModelName;
        if (name.find('"') != std::string::npos) {
            logErrorArg(34, 2, name);  // the name could not be read back from the header
            return false;
        }
        text = LibraryModelFileText(name, text);
    }
    // The path is a text of the model (8-bit): the files are written under the system's names for it.
    const std::string file = pathFromText(path).string();
    if (makeBackup && !modeltext::MakeCheckedBackup(file, pathFromText(modeltext::BackupPathFor(path)).string())) {
        logErrorArg(3, 2, modeltext::BackupPathFor(path));
        flushMessages();
        return false;
    }
    // Model files keep the line ends of text files of their home system.
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    if (!modeltext::SaveFileReplacing(file, bytes)) {
        const auto slash = path.find_last_of("/\\");
        ModelFrame& frame = Frame();
        const std::string message =
            frame.FormatMessage(319, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        frame.ShowMessageBox(message, 0x30, 44);
        return false;
    }
    if (model.sourceMode == 0) {
        if (auto* name = dynamic_cast<dmsStringDef*>(model.GetParamRaw(0)); name && name->IsInternal())
            name->SetText(path);
    } else if (model.sourceMode == 1) {
        model.sourceMode = 0;
    }
    return true;
}

}  // namespace modelfiles
