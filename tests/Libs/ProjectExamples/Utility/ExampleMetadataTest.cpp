// The example metadata reader on a table of small files: language choice, missing and extra keys,
// comments, syntax the parser refuses, path resolution and the point where a broken file stops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"
#include "tests/Libs/ProjectExamples/Utility/ExamplesTestEnvironment.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace {

using GeneratedExamples::ExampleMetadata;

// The record as plain strings; "$D" in an expectation stands for the metadata file's folder.
struct Fields {
    // The member order matters, because asFields and the case table fill this record by position:
    // {"N", "", "", "$D/doc.pdf"} sets name and documentation. Members left out of a list become
    // empty strings, so a short expectation also asserts that everything after it was not read.
    std::string name{}, previewImage{}, annotation{}, documentation{}, project{}, mainFile{}, autor{}, version{},
        modules{}, time{}, creationDate{}, modificationDate{};
};

Fields asFields(const ExampleMetadata& m)
{
    // Copies each text into its own string, so the result no longer depends on the storage behind
    // the record.
    auto s = [](std::string_view v) { return std::string(v); };
    return {s(m.name),    s(m.previewImage), s(m.annotation),   s(m.documentation),
            s(m.project), s(m.mainFile),     s(m.autor),        s(m.version),
            s(m.modules), s(m.time),         s(m.creationDate), s(m.modificationDate)};
}

std::string replaced(std::string text, const std::string& folder)
{
    // The search resumes behind the inserted folder, so a "$D" inside the folder name itself is
    // not expanded again and the loop ends. With folder /tmp/a, "$D/doc.pdf" becomes
    // /tmp/a/doc.pdf and the next search starts at position 6.
    for (auto at = text.find("$D"); at != std::string::npos; at = text.find("$D", at + folder.size()))
        text.replace(at, 2, folder);
    return text;
}

// The expectation is taken by value because its placeholders are expanded in place. The checks are
// non-fatal, so one run shows all the fields that differ, each tagged with the case label.
void expectFields(const Fields& actual, Fields expected, const std::string& folder, const std::string& label)
{
    // A member added to Fields needs an entry here and a comparison below, or its "$D" stays
    // unexpanded and its value goes unchecked.
    std::string* e[] = {&expected.name,    &expected.previewImage, &expected.annotation,   &expected.documentation,
                        &expected.project, &expected.mainFile,     &expected.autor,        &expected.version,
                        &expected.modules, &expected.time,         &expected.creationDate, &expected.modificationDate};
    for (std::string* field : e)
        *field = replaced(*field, folder);
    EXPECT_EQ(actual.name, expected.name) << label;
    EXPECT_EQ(actual.previewImage, expected.previewImage) << label;
    EXPECT_EQ(actual.annotation, expected.annotation) << label;
    EXPECT_EQ(actual.documentation, expected.documentation) << label;
    EXPECT_EQ(actual.project, expected.project) << label;
    EXPECT_EQ(actual.mainFile, expected.mainFile) << label;
    EXPECT_EQ(actual.autor, expected.autor) << label;
    EXPECT_EQ(actual.version, expected.version) << label;
    EXPECT_EQ(actual.modules, expected.modules) << label;
    EXPECT_EQ(actual.time, expected.time) << label;
    EXPECT_EQ(actual.creationDate, expected.creationDate) << label;
    EXPECT_EQ(actual.modificationDate, expected.modificationDate) << label;
}

// The label names the generated test and tags its failures. Both json and expected may contain
// "$D"; the test expands them with the same folder.
struct MetadataCase {
    std::string label;
    std::string json;
    Fields expected;
};

// Files every case may name: preview.png, notes.txt, doc.pdf, the folder Proj and Proj/main.mlr.
const std::string kAllKeys = R"("annotation": "notes.txt", "preview_image": "preview.png", "documentation": "doc.pdf",
  "project": "Proj", "main": "Proj/main.mlr")";

// What a reader must produce from kAllKeys, with the name left for the case to fill in. The two
// constants have to change together.
const Fields kAllPaths = {"", "$D/preview.png", "$D/notes.txt", "$D/doc.pdf", "$D/Proj", "$D/Proj/main.mlr"};

// Works on a copy, so the shared kAllPaths stays as it is for the other cases.
Fields with(Fields f, const std::string& name)
{
    f.name = name;
    return f;
}

// The first cases fix the choice of element: the one whose language equals the request wins,
// otherwise the first is used. A file the parser refuses yields an entirely empty record even when
// a readable name comes before the fault, as with the trailing comma. The nesting case puts 40
// arrays inside an object inside the outer array, 42 levels against the limit of 32.
std::vector<MetadataCase> metadataCases()
{
    // The later cases fix how far reading gets. With time given as the number 63, autor, version
    // and modules survive while the creation date and annotation stay empty. A missing annotation
    // file clears the paths but not the time, whereas an empty path is merely skipped. In the raw
    // strings the JSON escapes reach the parser undecoded, so "Proj\\" is the text Proj with one
    // backslash, expected back as a forward slash.
    return {
        {"second element in the requested language",
         R"([{"language": "en", "name": "Engine"}, {"language": "ru", "name": "Двигатель", )" + kAllKeys + "}]",
         with(kAllPaths, "Двигатель")},
        {"language codes compare byte for byte",
         R"([{"language": "en", "name": "Engine"}, {"language": "RU", "name": "Двигатель"}])",
         {"Engine"}},
        {"an element without language is still the first",
         R"([{"name": "Один", "autor": "А. Автор", "version": "1.0", "modules": "M", "time": "5[s]",
             "creation date": "2024", "modification date": "2025"}])",
         {"Один", "", "", "", "", "", "А. Автор", "1.0", "M", "5[s]", "2024", "2025"}},
        {"extra keys are ignored",
         R"([{"name": "N", "colour": 5, "nested": {"a": [1, 2]}, "author": "not read"}])",
         {"N"}},
        {"comments before the array and between elements",
         "// line comment\n/* block */ [ {\"name\": \"A\"} /* between */ , // more\n {\"language\": \"ru\", \"name\": "
         "\"Б\"} ]",
         {"Б"}},
        {"empty array", "[]", {}},
        {"trailing comma", R"([{"name": "A"},])", {}},
        {"byte-order mark", "\xEF\xBB\xBF[{\"name\": \"A\"}]", {}},
        {"invalid UTF-8", "[{\"name\": \"\xC3\x28\"}]", {}},
        {"not an array", R"({"name": "A"})", {}},
        {"an element that is not an object", R"([{"language": "en", "name": "A"}, 5])", {}},
        {"language that is not a string", R"([{"language": 1, "name": "A"}])", {}},
        {"name missing", R"([{"language": "ru", "autor": "X"}])", {}},
        {"name not a string", R"([{"name": 7}])", {}},
        {"nesting deeper than 32 levels",
         "[{\"name\": \"A\", \"deep\": " + std::string(40, '[') + std::string(40, ']') + "}]",
         {}},
        {"escaped NUL cuts the text", R"([{"name": "ab\u0000cd", "autor": "\u0000"}])", {"ab"}},
        {"a number where a text belongs stops the reading there",
         R"([{"name": "N", "autor": "A", "version": "V", "modules": "M", "time": 63, "creation date": "D",
             "annotation": "notes.txt"}])",
         {"N", "", "", "", "", "", "A", "V", "M"}},
        {"an empty path is skipped and reading goes on",
         R"([{"name": "N", "preview_image": "", "documentation": "doc.pdf"}])",
         {"N", "", "", "$D/doc.pdf"}},
        {"a missing annotation file leaves every path empty",
         R"([{"name": "N", "time": "1", "annotation": "missing.txt", "preview_image": "preview.png",
             "project": "Proj"}])",
         {"N", "", "", "", "", "", "", "", "", "1"}},
        {"a missing main file leaves only it empty",
         R"([{"name": "N", "annotation": "notes.txt", "preview_image": "preview.png", "documentation": "doc.pdf",
             "project": "Proj", "main": "Proj/absent.mlr"}])",
         with({"", "$D/preview.png", "$D/notes.txt", "$D/doc.pdf", "$D/Proj"}, "N")},
        {"a path that is not a text stops before it",
         R"([{"name": "N", "annotation": "notes.txt", "preview_image": 3, "project": "Proj"}])",
         {"N", "", "$D/notes.txt"}},
        {"backslashes and doubled separators",
         R"([{"name": "N", "project": "Proj\\", "main": "Proj\\\\main.mlr"}])",
         {"N", "", "", "", "$D/Proj/", "$D/Proj/main.mlr"}},
        {"absolute path", R"([{"name": "N", "documentation": "$D/doc.pdf"}])", {"N", "", "", "$D/doc.pdf"}},
    };
}

class MetadataTest : public testing::TestWithParam<MetadataCase> {};

TEST_P(MetadataTest, ReadsWhatTheFileAllows)
{
    const MetadataCase& c = GetParam();
    mekvora::test::TempDir dir;
    // The expectations are written with forward slashes, so the folder is taken in the same form.
    const std::string folder = dir.path().generic_string();
    // The named files must exist before the load, since the reader leaves a path empty when its
    // target is missing. The Proj folder comes into being only through the write of main.mlr.
    examples_test::write(dir / "preview.png", "png");
    examples_test::write(dir / "notes.txt", "notes");
    examples_test::write(dir / "doc.pdf", "pdf");
    examples_test::write(dir / "Proj" / "main.mlr", "model");
    // Expanding "$D" in the file as well lets a case hand the reader a truly absolute path, which
    // must come back without the folder prefixed a second time.
    examples_test::write(dir / "example.json", replaced(c.json, folder));

    std::filesystem::path path = dir / "example.json";
    ExampleMetadata record;
    // Every case asks for "ru", so elements marked "en" or "RU" can only be reached as the
    // fallback to the first element.
    GeneratedExamples::loadExampleMetadata(path, "ru", record);
    expectFields(asFields(record), c.expected, folder, c.label);
}

INSTANTIATE_TEST_SUITE_P(Files, MetadataTest, testing::ValuesIn(metadataCases()),
                         [](const testing::TestParamInfo<MetadataCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, while the labels contain
                             // spaces and hyphens. Labels must therefore still differ after the
                             // conversion.
                             return mekvora::test::caseName(info.param.label);
                         });

TEST(Metadata, MissingFileReadsNothingAndKeepsTheRecord)
{
    mekvora::test::TempDir dir;
    std::filesystem::path path = dir / "absent.json";
    ExampleMetadata record;
    // A preset value tells an untouched record from one that was cleared; an empty name could not
    // show the difference.
    record.name = "kept";
    GeneratedExamples::loadExampleMetadata(path, "ru", record);
    EXPECT_EQ(record.name, "kept");
    EXPECT_TRUE(record.project.empty());
}

TEST(Metadata, PathWithoutFolderResolvesAgainstTheCurrentFolder)
{
    mekvora::test::TempDir dir;
    examples_test::write(dir / "Proj" / "main.mlr", "model");
    examples_test::write(dir / "example.json", R"([{"name": "N", "project": "Proj", "main": "Proj/main.mlr"}])");
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // checks. Leaving it inside the temporary folder would affect later tests and could hinder the
    // removal of that folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::filesystem::path path = "example.json";
    ExampleMetadata record;
    GeneratedExamples::loadExampleMetadata(path, "ru", record);
    std::filesystem::current_path(previous);
    EXPECT_EQ(record.name, "N");
    // With no folder in the metadata path the results stay relative, without a leading "./" or an
    // absolute prefix.
    EXPECT_EQ(record.project, "Proj");
    EXPECT_EQ(record.mainFile, "Proj/main.mlr");
}

TEST(Metadata, TextsOfEarlierLoadsStayValid)
{
    mekvora::test::TempDir dir;
    std::vector<ExampleMetadata> records(50);
    for (int i = 0; i < 50; ++i) {
        const std::string name = "Пример " + std::to_string(i);
        // The same file is overwritten on each pass, so the records can only keep their own names
        // if a later load does not reuse the text storage of an earlier one.
        examples_test::write(dir / "m.json", "[{\"name\": \"" + name + "\"}]");
        std::filesystem::path path = dir / "m.json";
        GeneratedExamples::loadExampleMetadata(path, "ru", records[i]);
    }
    // The checks wait until all 50 loads are done. Checking right after each load would pass even
    // if the next one destroyed the text.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(records[i].name, "Пример " + std::to_string(i));
}

TEST(ExamplesLibrary, LoadsTheOneExampleNamedOnTheCommandLine)
{
    // The first argument stands for the program name, so an example is opened only when exactly
    // one more follows. A missing file still gives one node, whose metadata exists but has an
    // empty name.
    struct Case {
        std::string label;
        QStringList arguments;
        std::size_t nodes;
        std::string name;
    };
    const QString metadata = QString::fromStdString(examples_test::exampleMetadata().string());
    const Case cases[] = {
        {"no argument", {"prog"}, 0, ""},
        {"two arguments", {"prog", metadata, metadata}, 0, ""},
        {"a complete file", {"prog", metadata}, 1, "Маятник"},
        {"a missing file", {"prog", "/nonexistent/example.json"}, 1, ""},
    };
    for (const Case& c : cases) {
        GeneratedExamples::ExamplesLibrary library;
        const auto roots = library.rootNodes(c.arguments);
        // Fatal on purpose: the lines below index roots[0], which must not happen on an empty
        // result.
        ASSERT_EQ(roots.size(), c.nodes) << c.label;
        if (c.nodes == 0)
            continue;
        EXPECT_FALSE(roots[0].isCategory);
        // The node's own name stays empty even for a complete file; the title is found in its
        // metadata.
        EXPECT_TRUE(roots[0].name.empty());
        ASSERT_NE(roots[0].metadata, nullptr);
        EXPECT_EQ(roots[0].metadata->name, c.name) << c.label;
        // A second call hands back the same nodes: copies taken earlier stay valid.
        const GeneratedExamples::ExampleNode copy = roots[0];
        const auto again = library.rootNodes(c.arguments);
        ASSERT_EQ(again.size(), 1u);
        // Comparing the pointers, not the contents, shows that the second call did not load a new
        // record.
        EXPECT_EQ(again[0].metadata, copy.metadata);
    }
}

}  // namespace

namespace {

TEST(ShippedExamples, EveryExampleReadsCompletelyInRussian)
{
    const std::filesystem::path root = MEKVORA_EXAMPLES_FOLDER;
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        // An example counts only if its folder holds a JSON file of the same name, such as
        // Pendulum/Pendulum.json; other entries are passed over.
        const std::filesystem::path metadata = entry.path() / (entry.path().filename().string() + ".json");
        if (!std::filesystem::exists(metadata))
            continue;
        ++examples;
        std::filesystem::path path = metadata;
        // A fresh record for each example keeps a field from the previous one from hiding a gap in
        // this one.
        ExampleMetadata record;
        GeneratedExamples::loadExampleMetadata(path, "ru", record);
        const std::string label = metadata.string();
        EXPECT_FALSE(record.name.empty()) << label;
        // A non-empty path also tells that its target was found, because the reader leaves the
        // path of a missing file empty.
        EXPECT_FALSE(record.previewImage.empty()) << label;
        EXPECT_FALSE(record.annotation.empty()) << label;
        EXPECT_FALSE(record.documentation.empty()) << label;
        EXPECT_FALSE(record.project.empty()) << label;
        EXPECT_FALSE(record.mainFile.empty()) << label;
        EXPECT_TRUE(std::filesystem::is_directory(std::string(record.project))) << label;
        // Russian texts: the name holds Cyrillic letters (two-byte UTF-8 sequences from 0xD0).
        EXPECT_NE(std::string(record.name).find('\xD0'), std::string::npos) << label;
    }
    // Without this count the test would pass when the folder held no examples at all, since the
    // loop would check nothing.
    EXPECT_GE(examples, 2);
}

}  // namespace
