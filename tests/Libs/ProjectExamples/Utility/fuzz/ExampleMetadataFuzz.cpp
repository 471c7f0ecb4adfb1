// Fuzz entry point of the example metadata reader: any bytes are written as an example's metadata file
// (beside a project folder, a preview and a main file, so that path keys can resolve) and read for two
// languages. The reader never fails outward; whatever it read must be text it can hand on.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"
#include "tests/support/FuzzScratch.h"

namespace {

const std::filesystem::path& exampleFolder()
{
    static const std::filesystem::path folder = [] {
        const auto made = mekvora::test::fuzzScratchFolder() / "Example";
        std::filesystem::create_directories(made / "Example");
        const std::uint8_t bytes[] = {'x'};
        mekvora::test::fuzzWriteFile(made / "Example.png", bytes, 1);
        mekvora::test::fuzzWriteFile(made / "annotation.txt", bytes, 1);
        mekvora::test::fuzzWriteFile(made / "Example" / "Example.mlr", bytes, 1);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = exampleFolder() / "Example.json";
    mekvora::test::fuzzWriteFile(file, data, size);
    for (const char* language : {"ru", "en"}) {
        std::filesystem::path path = file;
        GeneratedExamples::ExampleMetadata record;
        GeneratedExamples::loadExampleMetadata(path, language, record);
        std::size_t total = 0;
        for (std::string_view text : {record.name, record.previewImage, record.annotation, record.documentation,
                                      record.project, record.mainFile, record.autor, record.version, record.modules,
                                      record.time, record.creationDate, record.modificationDate})
            for (char c : text)
                total += static_cast<unsigned char>(c);  // every view must point at live text
        (void)total;
    }
    return 0;
}
