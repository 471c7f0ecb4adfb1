/*
 * Walks the store's objects in list order, turns the file names they give into backslashed paths,
 * then finds the folder shared by the paths marked relative. Names are resolved against the folder
 * of the nearest owning assembly. An object that names a file absolutely or with a leading ':' is
 * marked covered, and what lies inside it is not listed. Covering passes on only from objects
 * already visited, so the list order matters.
 */
#include "model/loading/ModelFileCollection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/loading/SubModelFile.h"
#include "project/PathText.h"

namespace {

std::string Backslashed(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string CutLast(const std::string& text)
{
    // Text without a backslash comes back unchanged, which the common-folder search reads as
    // nothing left to cut: "C:\a" gives "C:", and "C:" stays "C:".
    const auto slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(0, slash);
}

bool IsAbsolute(const std::string& name)
{
    if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == '\\')
        return true;
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\')
        return true;                          // a network root
    return !name.empty() && name[0] == '\\';  // a root of this system's file tree
}

// Where the reader found the file of an inclusion, '\' as separator; empty when the inclusion was not read.
// A relative name is found beside the text that holds the statement, which for an included file is not the
// model's own file.
std::string IncludedFilePath(const dmsPassport* inclusion)
{
    const std::string read = IncludedFileReadPath(inclusion);
    if (read.empty())
        return read;
    return Backslashed(projectstorage::PathToAnsi(projectstorage::AnsiToPath(read).lexically_normal()));
}

// Reads the leading "./", "../" and single separators of a relative name against the base folder.
std::string JoinRelative(std::string base, const std::string& name)
{
    std::size_t i = 0;
    // Each step takes at most three characters while four remain, so the unsigned subtraction
    // cannot wrap.
    while (name.size() - i >= 4) {
        if (name.compare(i, 2, ".\\") == 0) {
            i += 2;
        } else if (name.compare(i, 3, "..\\") == 0) {
            i += 3;
            // With base "C:\m\sub", the name "..\lib\a.mlt" cuts the base to "C:\m" and gives
            // "C:\m\lib\a.mlt".
            base = CutLast(base);
        } else if (name[i] == '\\' && name[i + 1] != '\\') {
            i += 1;
        } else {
            break;
        }
    }
    return base + "\\" + name.substr(i);
}

}  // namespace

bool InlineOperatorContains(const dmsPassport* inlineOperator, const dmsPassport* object)
{
    const auto* inlined = dynamic_cast<const InlineAssembly*>(inlineOperator);
    return inlined && inlined->HoldsMember(object);
}

void CollectModelFiles(const dmsObjectStore& store, std::vector<ModelFileEntry>& files, std::string& commonFolder)
{
    files.clear();
    commonFolder.clear();
    assembly* root = store.Root();
    if (store.objectList.Empty() || !root || root->sourcePath.empty())
        return;

    std::set<std::string> seen;
    std::vector<const dmsPassport*> covered;
    auto isCovered = [&](const dmsPassport* o) {
        return std::find(covered.begin(), covered.end(), o) != covered.end();
    };
    // Paths are compared in upper case, but the first spelling met is kept. A repeat found as
    // relative upgrades the existing entry, and the mark is never taken back.
    auto add = [&](const std::string& path, bool relative) {
        const std::string upper = modelfiles::UpperCp1251(path);
        if (seen.insert(upper).second) {
            files.push_back({path, relative});
            return true;
        }
        if (relative)
            for (auto& entry : files)
                if (modelfiles::UpperCp1251(entry.path) == upper) {
                    entry.relativeToModel = true;
                    break;
                }
        return false;
    };

    for (const dmsPassport* t : store.objectList.Objects()) {
        if (t == root) {
            add(Backslashed(root->sourcePath), true);
            continue;
        }
        const assembly* holder = nullptr;
        // The climb continues past owners that do not cast to an assembly; the root stands in when
        // none does.
        for (const dmsPassport* o = t->GetOwner(); o && !holder; o = o->GetOwner())
            if (o->IsKindOf(4))
                holder = dynamic_cast<const assembly*>(o);
        if (!holder)
            holder = root;
        if (isCovered(holder)) {
            covered.push_back(t);
            continue;
        }
        // An included file's objects can have the enclosing assembly as holder, so covering has to
        // be looked up through the inclusion that contains them.
        if (holder->TypeCode() == typecode::ASSEMBLY && !holder->inlineFiles.empty()) {
            const dmsPassport* u = nullptr;
            for (const dmsPassport* child : holder->GetChildren())
                if (child != t && child->TypeCode() == typecode::INLINE_OPERATOR && InlineOperatorContains(child, t)) {
                    u = child;
                    break;
                }
            if (u && isCovered(u)) {
                covered.push_back(t);
                continue;
            }
        }
        std::vector<std::string> names;
        t->GetFileNames(names);
        if (names.empty())
            continue;
        const std::string base = CutLast(Backslashed(holder->sourcePath));
        // An included file is listed where the reader found it.
        const std::string readFrom = t->TypeCode() == typecode::INLINE_OPERATOR ? IncludedFilePath(t) : std::string();
        for (const auto& raw : names) {
            // Skipping empty names also keeps front() below valid.
            if (raw.empty())
                continue;
            const std::string name = Backslashed(raw);
            if (name.front() == ':' || IsAbsolute(name)) {
                add(name, false);
                // An object may give several such names; checking the last entry is enough, since
                // only this object is added during this loop.
                if (covered.empty() || covered.back() != t)
                    covered.push_back(t);
            } else {
                add(readFrom.empty() ? JoinRelative(base, name) : readFrom, true);
            }
        }
    }

    for (const auto& entry : files) {
        if (!entry.relativeToModel)
            continue;
        std::string folder = CutLast(entry.path);
        if (commonFolder.empty()) {
            commonFolder = folder;
            continue;
        }
        // The longer path loses its last part until both agree: "C:\p\a" and "C:\p\lib\x" go
        // through "C:\p\lib" and meet at "C:\p".
        while (modelfiles::UpperCp1251(commonFolder) != modelfiles::UpperCp1251(folder)) {
            // Both lengths are taken before cutting, so paths of equal length are shortened in the
            // same pass.
            const std::size_t lf = folder.size(), lc = commonFolder.size();
            bool changed = false;
            if (lf >= lc) {
                const std::string cut = CutLast(folder);
                changed = changed || cut != folder;
                folder = cut;
            }
            if (lc >= lf) {
                const std::string cut = CutLast(commonFolder);
                changed = changed || cut != commonFolder;
                commonFolder = cut;
            }
            // Neither path could be shortened, as with "C:" against "D:", so there is no common
            // folder and the loop must end.
            if (!changed) {
                commonFolder.clear();
                break;
            }
        }
        // Stopping here matters: an empty folder would make the next relative entry start the
        // search afresh.
        if (commonFolder.empty())
            break;
    }
}
