// Example projects: the metadata record of one example, the nodes of the example tree and the library
// that owns them, and the reader of an example's metadata file.
#pragma once

#include <QMetaType>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace GeneratedExamples {

// One example as its metadata file describes it. Views of UTF-8 text owned by the loader (or by the
// program's constant table); an empty view means the file gives no value. Path fields hold resolved
// paths with '/' separators.
struct ExampleMetadata {
    std::string_view name;
    std::string_view previewImage;
    std::string_view annotation;
    std::string_view documentation;
    std::string_view project;
    std::string_view mainFile;
    std::string_view autor;
    std::string_view version;
    std::string_view modules;
    std::string_view time;
    std::string_view creationDate;
    std::string_view modificationDate;
};

// One node of the example tree: a category with children, or an example with its record.
struct ExampleNode {
    std::string_view name;
    bool isCategory = false;
    const ExampleMetadata* metadata = nullptr;
    std::span<const ExampleNode> children;
};

// Rewrites a path whose text was made from UTF-8 bytes by the platform's narrow conversion into the path
// those bytes name. Paths are byte strings here, so nothing changes; kept so that every path built from
// UTF-8 text goes through one place.
void pathFromUtf8(std::filesystem::path& path);

// Reads the metadata file at path into record, choosing the element whose "language" equals language
// (else the first element). Never fails outward: reading stops at the first error, and the fields read
// before it keep their values; problem, when given, receives what stopped it (empty when nothing did).
// The texts stay valid until the program ends.
void loadExampleMetadata(std::filesystem::path& path, std::string_view language, ExampleMetadata& record,
                         std::string* problem = nullptr);

// The examples of the examples program: the one example named on its command line.
class ExamplesLibrary {
public:
    ExamplesLibrary() = default;
    ~ExamplesLibrary();
    ExamplesLibrary(const ExamplesLibrary&) = delete;
    ExamplesLibrary& operator=(const ExamplesLibrary&) = delete;

    // The root nodes, after loading the example named by the application's arguments on the first call.
    std::span<const ExampleNode> rootNodes();
    // The same for a given argument list (program name first); exactly one argument names the file.
    std::span<const ExampleNode> rootNodes(const QStringList& arguments);
    // What the loading could not do, one line each, for the window to show: no example named, or what
    // stopped the reading of the named one.
    const QStringList& problems() const { return problems_; }

private:
    // The first call loads; later calls hand back what is loaded, so nodes already shown stay valid
    // and the file is not read twice.
    bool loaded_ = false;
    std::vector<ExampleNode> rootNodes_;
    std::vector<std::unique_ptr<ExampleMetadata>> records_;
    QStringList problems_;
};

// The one library of the program, created on first use.
ExamplesLibrary& examplesLibrary();

// The examples built into the main program, with paths relative to its folder (each begins with '/').
std::span<const ExampleNode> builtInExamples();

}  // namespace GeneratedExamples

Q_DECLARE_METATYPE(GeneratedExamples::ExampleNode)
