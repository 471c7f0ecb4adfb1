/*
 * Gathers a model and the files it names into one set that a result store can keep, with the names
 * in the texts changed to fit. Prepare runs the whole job: Describe fixes modelPath and
 * modelFolder, and BuildEntries then collects the files, names them and loads their contents. The
 * steps pass along one ModelFileMap, keyed by path, whose references tell which text mentions a
 * file and under what name. Naming has to come before loading, because it writes the newName
 * values that the loading step puts into the texts.
 */
#include "model/sources/ResultsSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "base/AppPaths.h"
#include "base/PathSettings.h"
#include "model/writer/ModelTextWriter.h"

namespace {

namespace fs = std::filesystem;

std::string Generic(const std::string& path) { return fs::path(path).generic_string(); }

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A relative name that does not stay below the folder it is taken from.
bool LeavesFolder(const std::string& name)
{
    // Only the front counts: "../a" leaves the folder, while "..a/b" is an ordinary name inside
    // it.
    return name.empty() || name == "." || name == ".." || StartsWith(name, "../") || name.front() == '/';
}

std::string FileNamePart(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<FileReference>& ModelFileMap::operator[](const std::string& path)
{
    auto found = index_.find(path);
    if (found != index_.end())
        return entries_[found->second].second;
    // The size before the push is the position of the new entry. Entries stay in the order of
    // first use, so the model's own path, asked for first by CollectModelFiles, comes first.
    index_.emplace(path, entries_.size());
    entries_.push_back({path, {}});
    return entries_.back().second;
}

// Finds the nearest model around an object by climbing its owners, then looks closer: when an
// included text of that model holds the object, the included text is returned instead. Repeated
// calls on the result climb outward until null. A null object gives null.
dmsPassport* InnermostModel(const dmsPassport* object)
{
    for (const dmsPassport* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner()) {
        if (o->TypeCode() != typecode::ASSEMBLY)
            continue;
        auto* model = dynamic_cast<const assembly*>(o);
        if (!model)
            continue;
        for (dmsPassport* inlined : model->inlineAssemblies)
            if (auto* included = dynamic_cast<InlineAssembly*>(inlined); included && included->HoldsMember(object))
                return included;
        return const_cast<dmsPassport*>(o);
    }
    return nullptr;
}

void ResultsSnapshot::Describe(dmsObjectStore* theStore, const std::string& defaultFolder)
{
    store = theStore;
    if (!store)
        return;
    const std::string source = store->Root() ? store->Root()->sourcePath : std::string();
    std::error_code ec;
    if (source.empty() || fs::is_directory(pathFromText(source), ec)) {
        modelFolder = Generic(defaultFolder);
        modelPath = (fs::path(defaultFolder) / "unsaved.mlr").generic_string();
    } else {
        // "/p/m.mlr" gives the folder "/p"; a bare "m.mlr" gives an empty folder, which
        // ModelSnapshotName handles on its own.
        modelFolder = fs::path(source).parent_path().generic_string();
        modelPath = Generic(source);
    }
}

std::string ResultsSnapshot::ModelSnapshotName() const
{
    // A model named without a folder (read from the current one) is its own name: there is no separator to
    // drop after an empty folder.
    if (modelFolder.empty())
        return modelPath;
    return modelPath.size() > modelFolder.size() ? modelPath.substr(modelFolder.size() + 1) : modelPath;
}

// Walks all objects of the store and lists each file they name under its resolved path, together
// with the text that mentions it. The returned references have no newName yet; AssignSnapshotNames
// fills it in.
ModelFileMap ResultsSnapshot::CollectModelFiles(bool skipLibraries) const
{
    ModelFileMap map;
    // Makes the entry even when nothing refers to the model, so that the model itself is part of
    // the snapshot.
    map[modelPath];
    if (!store)
        return map;
    for (dmsPassport* object : store->objectList.Objects()) {
        if (!object->GetOwner())
            continue;
        std::vector<std::string> names;
        object->GetFileNames(names);
        if (names.empty())
            continue;
        // Files named inside a library model, or a model without a file, are not the project's.
        bool skip = false;
        // The walk starts with the object itself when it is a model, so a model taken from a
        // library drops its own file as well. It goes on through all enclosing models, because one
        // library model anywhere above is enough to exclude the name.
        for (dmsPassport* model = object->TypeCode() == typecode::ASSEMBLY ? object : InnermostModel(object); model;
             model = InnermostModel(model)) {
            const dmsPassport* file = model->GetParamRaw(0);
            if (!file || file->TypeCode() != typecode::STRING || StartsWith(StringTextOf(file), ":")) {
                skip = true;
                break;
            }
        }
        if (skip)
            continue;
        // The walk above has already visited this holder and found a string as its first
        // parameter, which the last fallback below relies on.
        dmsPassport* holder = InnermostModel(object);
        std::string referring = modelPath;
        if (holder && holder != store->Root()) {
            // An included file is where the reader found it: a relative name is taken beside the file that
            // holds its statement, which need not be the model's folder.
            if (auto* model = dynamic_cast<assembly*>(holder); model && !model->sourcePath.empty())
                referring = Generic(model->sourcePath);
            else if (const std::string read = IncludedFileReadPath(holder); !read.empty())
                referring = Generic(read);
            else
                referring = Generic(StringTextOf(holder->GetParamRaw(0)));
        }
        // A recorded read path stands for one file, so it is asked for only when the object names
        // exactly one.
        const std::string readPath = names.size() == 1 ? IncludedFileReadPath(object) : std::string();
        for (const auto& name : names) {
            if (skipLibraries && name.size() >= 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
                continue;
            // A text that a library holds (an included library text) is no file of the project.
            if (StartsWith(name, ":"))
                continue;
            // A name that can not be resolved lands under the empty path. GatherFileContents can
            // then take it only from a packed project; otherwise the whole snapshot fails.
            const std::string path = Generic(!readPath.empty() ? readPath : ResolveReferencedFilePath(object, name));
            FileReference reference{name, std::nullopt, referring};
            auto& list = map[path];
            // One entry per mention is enough, since ReplaceFileNameLiterals changes all matching
            // literals of a text in one pass.
            if (std::find(list.begin(), list.end(), reference) == list.end())
                list.push_back(reference);
        }
    }
    return map;
}

bool AnyPathContains(const ModelFileMap& map, const std::string& text)
{
    for (const auto& [path, references] : map.Entries())
        if (path.find(text) != std::string::npos)
            return true;
    return false;
}

// Picks a folder name for files from outside that no collected path can clash with. The test is a
// plain substring search and so rather strict: with the folder "/p", a file "/p/globals.txt"
// already rules out "global", and the result is "global(1)".
std::string ChooseOutsideFolderName(const std::string& modelFolder, const ModelFileMap& map)
{
    if (!AnyPathContains(map, modelFolder + "/global"))
        return "global";
    for (int counter = 1;; ++counter) {
        const std::string candidate = "global(" + std::to_string(counter) + ")";
        if (!AnyPathContains(map, modelFolder + "/" + candidate))
            return candidate;
    }
}

// Gives each path its name in the snapshot, in map order: files below the model's folder keep
// their relative name, others go into the outside folder. It also changes the map by setting
// newName wherever a text has to be rewritten.
SnapshotNames ResultsSnapshot::AssignSnapshotNames(ModelFileMap& map) const
{
    SnapshotNames result;
    const std::string outside = ChooseOutsideFolderName(modelFolder, map);
    // Holds outside names only; they are cut down to the bare file name, so two files from
    // different folders can meet.
    std::set<std::string> used;
    for (auto& [path, references] : map.Entries()) {
        std::string name;
        if (path == modelPath) {
            name = ModelSnapshotName();
        } else {
            std::error_code ec;
            const std::string absolute = fs::absolute(fs::path(path), ec).generic_string();
            bool inside = false;
            if (StartsWith(absolute, modelFolder + "/")) {
                // Both sides are resolved, so links on the way to the model's folder do not make
                // its own files look foreign.
                const fs::path file = fs::weakly_canonical(absolute, ec);
                const fs::path folder = fs::weakly_canonical(modelFolder, ec);
                name = file.lexically_relative(folder).generic_string();
                if (name.empty())
                    name = absolute.substr(modelFolder.size() + 1);
                // A link in the model's folder that leads out of it keeps the name it has in the folder; a name
                // that climbs out of the folder by itself is a file from outside.
                if (LeavesFolder(name))
                    name = fs::path(absolute)
                               .lexically_normal()
                               .lexically_relative(fs::path(modelFolder).lexically_normal())
                               .generic_string();
                // With the folder "/p" and a link "/p/data" to "/q", "/p/data/x.dat" first gives
                // "../q/x.dat" and then, by its spelling, "data/x.dat", which is inside.
                // "/p/../q/x.dat" gives "../q/x.dat" both times and counts as outside.
                inside = !LeavesFolder(name);
            }
            if (!inside) {
                name = outside + "/" + FileNamePart(absolute);
                // A second "global/x.dat" becomes "global/x(1).dat", the next "global/x(2).dat";
                // without a dot the number goes at the end. The first file in map order keeps the
                // plain name.
                if (used.count(name)) {
                    const auto dot = name.find_last_of('.');
                    const bool hasDot = dot != std::string::npos && dot > outside.size();
                    const std::string stem = hasDot ? name.substr(0, dot) : name;
                    const std::string extension = hasDot ? name.substr(dot) : std::string();
                    for (int counter = 1;; ++counter) {
                        const std::string candidate = stem + "(" + std::to_string(counter) + ")" + extension;
                        if (!used.count(candidate)) {
                            name = candidate;
                            break;
                        }
                    }
                }
                used.insert(name);
            }
        }
        result.push_back({path, name});
        // A name that already matches the snapshot leaves newName empty, and the text is not
        // touched for it.
        for (auto& reference : references)
            if (reference.writtenName != name)
                reference.newName = name;
    }
    return result;
}

// The path is a text of the model (8-bit); the system takes its file name.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::error_code ec;
    if (path.empty())
        return std::nullopt;
    // Folders and missing files are turned away here; the error code keeps the test from throwing.
    if (!fs::is_regular_file(pathFromText(path), ec))
        return std::nullopt;
    return readFileBytes(path);
}

// Copies the text and swaps each quoted literal that equals writtenName as a whole. Comments are
// copied unread, so a quote inside one can neither be renamed nor upset the pairing of quotes
// after it. For "a.dat" renamed to "global/a.dat", the literal "b/a.dat" stays as it is.
std::string ReplaceFileNameLiterals(const std::string& text, const std::string& writtenName, const std::string& newName)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Copies from the current position up to end and moves there; end must not lie before i.
    auto copyUntil = [&](std::size_t end) {
        out.append(text, i, end - i);
        i = end;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const auto close = text.find('"', i + 1);
            if (close == std::string::npos) {
                copyUntil(text.size());
                break;
            }
            // A literal runs to the next quote, as there is no escape character. The comparison is
            // exact, including case and the kind of slash.
            if (text.compare(i + 1, close - i - 1, writtenName) == 0) {
                out += '"' + newName + '"';
                i = close + 1;
            } else {
                copyUntil(close + 1);
            }
        } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '\\')) {
            // The line break itself is left for the next round, which copies it as an ordinary
            // character.
            const auto end = text.find_first_of("\n\r", i);
            copyUntil(end == std::string::npos ? text.size() : end);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            copyUntil(end == std::string::npos ? text.size() : end + 2);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '#') {
            copyUntil(text.size());
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Loads the text or bytes of each mapped file and puts the new names into the texts. One file that
// can not be read fails the whole call, with contents left empty. When leftOnDisk is given, files
// that need no change are only listed there instead of being loaded, which spares memory for large
// data.
bool GatherFileContents(const std::string& modelPath, const ModelFileMap& map, FileContents& contents,
                        std::set<std::string>* leftOnDisk)
{
    contents.clear();
    if (leftOnDisk)
        leftOnDisk->clear();
    FileContents work;
    std::ostringstream model;
    if (!modeltext::WriteRootModelText(model, false))
        return false;
    // The model comes from memory, not from its file, so unsaved changes are included and the
    // lookup below finds it already loaded.
    work[modelPath] = std::move(model).str();
    // A model opened from a packed project reads its files from the archive, under the names its texts give
    // them, before it looks beside the archive; the snapshot takes them from the same places.
    const ModelManager* manager = CurrentManager();
    const auto& packedFile = GetModelSourceServices().packedFile;
    const bool packed = manager && manager->IsArchiveMode() && packedFile;
    // The texts whose mentions of files may be renamed: only these need their bytes at hand.
    std::set<std::string> referring;
    if (leftOnDisk)
        for (const auto& [path, references] : map.Entries())
            for (const auto& reference : references)
                referring.insert(reference.referringFile);
    // Makes sure a file is at hand: already taken, then from the archive under any name the texts
    // use, then left on disk, and last read into work. True means it is in work or in leftOnDisk.
    auto have = [&](const std::string& path, const std::vector<FileReference>& references, bool mayStayOnDisk) {
        if (work.count(path) || (leftOnDisk && leftOnDisk->count(path)))
            return true;
        if (packed)
            for (const auto& reference : references)
                if (auto bytes = packedFile(reference.writtenName)) {
                    work[path] = std::move(*bytes);
                    return true;
                }
        // A text that mentions other files must not stay on disk: the renaming below works on
        // work[...], which would create an empty text in its place.
        if (mayStayOnDisk && leftOnDisk && !referring.count(path)) {
            std::error_code ec;
            if (path.empty() || !fs::is_regular_file(pathFromText(path), ec))
                return false;
            leftOnDisk->insert(path);
            return true;
        }
        auto bytes = ReadWholeFile(path);
        if (!bytes)
            return false;
        work[path] = std::move(*bytes);
        return true;
    };
    // Clears the list, so a failed call does not hand back half of it.
    const auto fail = [&] {
        if (leftOnDisk)
            leftOnDisk->clear();
        return false;
    };
    for (const auto& [path, references] : map.Entries()) {
        if (!have(path, references, true))
            return fail();
        for (const auto& reference : references) {
            // The mentioning text may come later in the map, so it is loaded now, before its
            // literals are changed. Later renames work on the already changed text.
            if (!have(reference.referringFile, map.ReferencesOf(reference.referringFile), false))
                return fail();
            if (reference.newName) {
                auto& text = work[reference.referringFile];
                text = ReplaceFileNameLiterals(text, reference.writtenName, *reference.newName);
            }
        }
    }
    // Each text is handed over, not copied: a large file is held once.
    for (const auto& [path, references] : map.Entries())
        if (const auto found = work.find(path); found != work.end())
            contents[path] = std::move(found->second);
    return true;
}

bool ResultsSnapshot::BuildEntries(std::vector<std::pair<std::string, std::string>>& entries, bool skipLibraries) const
{
    entries.clear();
    // A model from the built-in library has no files to store: the result is true with no entries.
    // Without a store it is false.
    if (!store || StartsWith(modelPath, ":"))
        return store != nullptr;
    ModelFileMap map = CollectModelFiles(skipLibraries);
    // Has to run before GatherFileContents, which reads the newName values set here.
    const SnapshotNames names = AssignSnapshotNames(map);
    FileContents contents;
    if (!GatherFileContents(modelPath, map, contents))
        return false;
    for (const auto& [path, name] : names)
        entries.push_back({name, std::move(contents[path])});
    return true;
}

// Works like the other overload, but files that need no rewriting are given by their path on disk
// instead of their bytes.
bool ResultsSnapshot::BuildEntries(std::vector<SnapshotEntry>& entries, bool skipLibraries) const
{
    entries.clear();
    if (!store || StartsWith(modelPath, ":"))
        return store != nullptr;
    ModelFileMap map = CollectModelFiles(skipLibraries);
    const SnapshotNames names = AssignSnapshotNames(map);
    FileContents contents;
    std::set<std::string> leftOnDisk;
    if (!GatherFileContents(modelPath, map, contents, &leftOnDisk))
        return false;
    for (const auto& [path, name] : names) {
        // Each entry carries either a disk path or contents, never both.
        if (leftOnDisk.count(path))
            entries.push_back({name, {}, pathFromText(path)});
        else
            entries.push_back({name, std::move(contents[path]), {}});
    }
    return true;
}

// Registers the result under its bare file name and stores the model's files with it. Failures
// before the registration just return false; later ones go through undo, which takes the name
// back. An access that is already open is used as it is.
bool ResultsSnapshot::Prepare(const std::string& path, dmsObjectStore* theStore, int skipLibraries,
                              ResultStoreAccess& access)
{
    resultsPath = path;
    store = theStore;
    if (!store)
        return false;
    // Must precede BuildEntries and the test for a built-in model, since both depend on modelPath.
    Describe(store, defaultFileFolder());
    if (!access.IsOpen() && !access.OpenForResults(resultsPath))
        return false;
    const std::string name = FileNamePart(resultsPath);
    if (!access.RegisterResultName(name))
        return false;
    auto undo = [&]() {
        access.UnregisterResultName(name);
        return false;
    };
    if (!access.HasResultStore(name))
        return undo();
    // For a built-in model the name alone is recorded, as its text comes from the library.
    if (StartsWith(modelPath, ":")) {
        if (!access.WriteProjectInfo(name, modelPath, false))
            return undo();
    } else {
        std::vector<std::pair<std::string, std::string>> entries;
        // Only the value 1 leaves out the ".dll" files; any other value keeps them.
        if (!BuildEntries(entries, skipLibraries == 1))
            return undo();
        if (!access.AddFiles(name, entries) || !access.WriteProjectInfo(name, ModelSnapshotName(), true))
            return undo();
    }
    // Reached only when all steps have succeeded, so a half-written result never becomes the
    // current one.
    access.MakeCurrent(name);
    return true;
}
