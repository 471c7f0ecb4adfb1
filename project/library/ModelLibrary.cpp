#include "project/library/ModelLibrary.h"

#include "base/AppPaths.h"
#include "base/TextCodec.h"
#include "platform/MappedFile.h"
#include "project/library/BuiltinModels.h"

#include <yaml-cpp/yaml.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace {

std::vector<LibraryModule>& moduleList()
{
    static std::vector<LibraryModule> modules;
    return modules;
}

// A structurally bad index; caught in ReadModuleIndex, which then gives nothing.
struct InvalidIndex {};

std::string scalarText(const YAML::Node& node) { return node && node.IsScalar() ? node.Scalar() : std::string(); }

bool isNonEmptyScalar(const YAML::Node& node) { return node && node.IsScalar() && !node.Scalar().empty(); }

// Guards the walk against alias blow-ups and cyclic aliases.
struct ItemBudget {
    std::size_t used = 0;
    std::size_t nameBytes = 0;
    void take()
    {
        if (++used > ModelLibrary::kMaxIndexItems)
            throw InvalidIndex{};
    }
    void takeName(const std::string& fullName)
    {
        nameBytes += fullName.size();
        if (nameBytes > ModelLibrary::kMaxIndexNameBytes)
            throw InvalidIndex{};
    }
};

LibraryClass readClass(const YAML::Node& element, ItemBudget& budget)
{
    if (!element.IsMap() || element.begin() == element.end())
        throw InvalidIndex{};
    const auto first = element.begin();
    if (!first->second.IsMap())
        throw InvalidIndex{};
    LibraryClass cls;
    cls.name = scalarText(first->first);
    const YAML::Node body = first->second;
    const YAML::Node docLink = body["DOC_LINK"];
    if (isNonEmptyScalar(docLink))
        cls.docLink = docLink.Scalar();
    const YAML::Node tests = body["TESTS"];
    if (tests && tests.IsSequence()) {
        for (const YAML::Node& test : tests) {
            budget.take();
            if (!test.IsMap() || test.begin() == test.end())
                throw InvalidIndex{};
            const auto member = test.begin();
            if (!member->first.IsScalar() || !isNonEmptyScalar(member->second))
                throw InvalidIndex{};
            const std::string key = member->first.Scalar();
            if (key == "DOC_LINK")
                cls.docLink = member->second.Scalar();
            else
                cls.tests.emplace(key, member->second.Scalar());
        }
    }
    return cls;
}

void addEntry(LibraryModule& module, const std::string& folder, const std::string& name, ModelLibraryEntry entry)
{
    module.entries.emplace(name, std::move(entry));
    module.children[folder].push_back(name);
}

void readModels(const YAML::Node& models, LibraryModule& module,
                std::unordered_map<std::string, std::string>& fileValues, const std::string& rootName,
                ItemBudget& budget)
{
    ModelLibraryEntry folderEntry;
    folderEntry.isFolder = true;
    module.entries.emplace(rootName, folderEntry);
    std::deque<std::pair<std::string, YAML::Node>> queue;
    queue.emplace_back(rootName, models);
    bool atRoot = true;
    while (!queue.empty()) {
        const std::string head = queue.front().first;
        const YAML::Node items = queue.front().second;
        for (const YAML::Node& element : items) {
            budget.take();
            if (!element.IsMap() || element.begin() == element.end())
                throw InvalidIndex{};
            const auto member = element.begin();
            const std::string key = scalarText(member->first);
            const YAML::Node value = member->second;
            const std::string fullName = atRoot ? head + key : head + "/" + key;
            budget.takeName(fullName);
            if (value.IsSequence()) {
                queue.emplace_back(fullName, value);
                addEntry(module, head, fullName, folderEntry);
            } else if (key == "DOC_LINK" && isNonEmptyScalar(value)) {
                module.entries[head].docLink = value.Scalar();
            } else if (isNonEmptyScalar(value)) {
                fileValues.emplace(fullName, fromUtf8(value.Scalar()));
                addEntry(module, head, fullName, ModelLibraryEntry{});
            } else {
                throw InvalidIndex{};
            }
        }
        queue.pop_front();
        atRoot = false;
    }
}

// A name reaches the library in two spellings: in the program's 8-bit code page from model texts and
// project paths, and in the index's own UTF-8 from the chooser's lists. The index keeps UTF-8, so an 8-bit
// name that is not found as given is looked for again in UTF-8; an ASCII name has one spelling only.
template <typename Find>
auto findInEitherSpelling(const std::string& name, Find find) -> decltype(find(name))
{
    auto found = find(name);
    if (found)
        return found;
    const std::string utf8 = toUtf8(name);
    return utf8 == name ? found : find(utf8);
}

}  // namespace

namespace ModelLibrary {

std::optional<LibraryModule> ReadModuleIndex(const std::string& path,
                                             std::unordered_map<std::string, std::string>& fileValues,
                                             const std::string& rootName)
{
    MappedFile file;
    file.open(pathFromText(path));
    if (file.state() != MappedFile::Read)
        return std::nullopt;
    std::string_view text = file.text();
    text = text.substr(0, text.find('\0'));
    try {
        const YAML::Node root = YAML::Load(std::string(text));
        if (!root.IsMap())
            return std::nullopt;
        LibraryModule module;
        module.name = scalarText(root["NAME"]);
        module.docLink = scalarText(root["DOC_LINK"]);
        const YAML::Node included = root["INCLUDED"];
        if (!included || !included.IsMap())
            return std::nullopt;
        const YAML::Node classes = included["CLASSES"];
        const YAML::Node models = included["MODELS"];
        if (!classes || !models)
            return std::nullopt;
        ItemBudget budget;
        if (classes.IsSequence())
            for (const YAML::Node& element : classes) {
                budget.take();
                module.classes.push_back(readClass(element, budget));
            }
        if (models.IsSequence())
            readModels(models, module, fileValues, rootName, budget);
        return module;
    } catch (const InvalidIndex&) {
        return std::nullopt;
    } catch (const YAML::Exception&) {
        return std::nullopt;
    }
}

bool Load(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = pathFromText(folder);
    if (!fs::is_directory(root, ec))
        return false;
    const fs::path modulesDir = root / "!_modules";
    if (!fs::is_directory(modulesDir, ec))
        return false;
    std::vector<LibraryModule> modules;
    for (fs::directory_iterator it(modulesDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".yaml")
            continue;
        std::unordered_map<std::string, std::string> fileValues;
        std::optional<LibraryModule> module = ReadModuleIndex(textFromPath(it->path()), fileValues, "::");
        if (!module)
            return false;
        for (auto& [name, entry] : module->entries)
            if (!entry.isFolder)
                entry.filePath = textFromPath(root / pathFromText(fileValues[name]));
        modules.push_back(std::move(*module));
    }
    if (ec)
        return false;
    moduleList() = std::move(modules);
    return true;
}

const std::vector<LibraryModule>& Modules() { return moduleList(); }

std::optional<ModelLibraryEntry> FindLibraryEntry(const std::string& name)
{
    if (name == "::") {
        ModelLibraryEntry root;
        root.isFolder = true;
        return root;
    }
    return findInEitherSpelling(name, [](const std::string& spelling) -> std::optional<ModelLibraryEntry> {
        for (const LibraryModule& module : moduleList())
            if (auto it = module.entries.find(spelling); it != module.entries.end())
                return it->second;
        return std::nullopt;
    });
}

std::vector<std::string> ListLibraryChildren(const std::string& folder)
{
    const auto list = [](const std::string& spelling) -> std::optional<std::vector<std::string>> {
        std::optional<std::vector<std::string>> names;
        for (const LibraryModule& module : moduleList())
            if (auto it = module.children.find(spelling); it != module.children.end()) {
                if (!names)
                    names.emplace();
                names->insert(names->end(), it->second.begin(), it->second.end());
            }
        return names;
    };
    return findInEitherSpelling(folder, list).value_or(std::vector<std::string>{});
}

std::optional<ModelLibraryEntry> FindBuiltinEntry(const std::string& name)
{
    if (name == ":") {
        ModelLibraryEntry root;
        root.isFolder = true;
        return root;
    }
    const auto& table = BuiltinModelTable();
    if (auto it = table.find(name); it != table.end())
        return it->second;
    return std::nullopt;
}

std::vector<std::string> ListBuiltinChildren(const std::string& folder)
{
    const auto& children = BuiltinModelChildren();
    if (auto it = children.find(folder); it != children.end())
        return it->second;
    return {};
}

}  // namespace ModelLibrary
