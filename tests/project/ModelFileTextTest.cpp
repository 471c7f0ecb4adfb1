/*
 * Checks how a model's text is read by name, how its parameter block is found, and how a model
 * instance is saved and joined with its typical model again. An instance file holds a modelName
 * line and a parameter block; opening it takes the rest of the text from the typical model that
 * the line names. The tests write small files to a temporary folder and compare what comes back
 * byte for byte, CR LF included.
 */
#include "project/library/ModelFileText.h"

#include "base/TextCodec.h"
#include "project/library/ModelLibrary.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <iterator>

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

std::string block(std::string_view text)
{
    // The second part of the pair is a length, not an end position, as substr takes it.
    const auto found = FindParameterBlock(text);
    return found ? std::string(text.substr(found->first, found->second)) : std::string("<none>");
}

std::string readAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

// The block starts right after the opening mark and its trailing blanks, and it includes the
// closing mark. In the first case the opening mark ends at byte 7 and the block runs 20 bytes.
// Marks inside strings and comments do not count, a later opening mark replaces an earlier one,
// and an unclosed string or comment gives no block.
TEST(FindParameterBlock, Cases)
{
    struct Case {
        const char* text;
        const char* block;
    } cases[] = {
        {"a;\r\n//{\r\nscalar x = 1;\r\n//}\r\nb;", "\r\nscalar x = 1;\r\n//}"},
        {"\"//{\" /* //{ */ //{\nx\n//}", "\nx\n//}"},
        {"//{\n\"//}\" /* //} */ y\n//}\nz", "\n\"//}\" /* //} */ y\n//}"},
        {"//{\na\n//{\nb\n//}", "\nb\n//}"},
        {"//}\n//{\na\n//}", "<none>"},
        {"//  {  \na\n//\t}", "\na\n//\t}"},
        {"//{x\na\n//}", "<none>"},
        {"//{\n\"open", "<none>"},
        {"//{\n/* open", "<none>"},
        {"a / b //{\nc\n//}", "\nc\n//}"},
        {"", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block(c.text), c.block) << c.text;
}

TEST(ModelFileText, OpensByEveryKindOfName)
{
    TempDir dir;
    writeFile(dir / "m.mlr", "set class = \"wheel\";\r\n");
    writeFile(dir / "empty.mlr", "");
    ModelFileText text;
    EXPECT_TRUE(ReadModelFileText(text, (dir / "m.mlr").string()));
    EXPECT_TRUE(text.isMapped);
    EXPECT_EQ(text.text, "set class = \"wheel\";\r\n");
    // The text must stay readable through the new owner after the move.
    ModelFileText other = std::move(text);
    EXPECT_EQ(other.text, "set class = \"wheel\";\r\n");

    ModelFileText none;
    // An empty file on disk is refused like a missing one, while the built-in folder below is read
    // successfully with an empty text.
    EXPECT_FALSE(ReadModelFileText(none, (dir / "empty.mlr").string()));
    EXPECT_FALSE(ReadModelFileText(none, (dir / "missing.mlr").string()));
    EXPECT_FALSE(ReadModelFileText(none, dir.path().string()));
    EXPECT_FALSE(ReadModelFileText(none, "::unknown"));
    EXPECT_FALSE(ReadModelFileText(none, ":unknown"));

    ModelFileText builtin;
    EXPECT_TRUE(ReadModelFileText(builtin, ":moduleW/wheel"));
    EXPECT_FALSE(builtin.isMapped);
    EXPECT_TRUE(builtin.text.starts_with("set class"));
    ModelFileText folder;
    EXPECT_TRUE(ReadModelFileText(folder, ":moduleW"));
    EXPECT_TRUE(folder.text.empty());

    EXPECT_EQ(ReadClassNameFromFile((dir / "m.mlr").string()), "wheel");
    EXPECT_EQ(ReadClassNameFromFile(":moduleW/spring"), "SDE");
    // An empty name and no name are different results: the built-in spring gives "", the disk file
    // without a modelName line gives nullopt.
    EXPECT_EQ(ReadModelNameFromFile(":moduleW/spring"), "");
    EXPECT_EQ(ReadModelNameFromFile((dir / "m.mlr").string()), std::nullopt);
    EXPECT_EQ(ReadClassNameFromFile((dir / "missing.mlr").string()), std::nullopt);
}

// The model's name and class in a file's header come back in the program's code page whichever way the file
// was saved, as the model reader reads them; from a file saved in UTF-8 they came back as its bytes.
TEST(ModelFileText, HeaderNamesOfAFileSavedInUtf8ComeBackInTheProgramsCodePage)
{
    TempDir dir;
    const std::string header = "set modelName = \"Подвеска\";\nset class = \"колесо\";\nscalar k = 1;\n";
    writeFile(dir / "utf8.mlr", header);
    writeFile(dir / "marked.mlr", "\xEF\xBB\xBF" + header);
    // Here the same header is stored in the 8-bit code page, so the reader has to tell the two
    // encodings apart by content, with no byte order mark to help.
    writeFile(dir / "cp1251.mlr", fromUtf8(header));
    for (const char* file : {"utf8.mlr", "marked.mlr", "cp1251.mlr"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadModelNameFromFile((dir / file).string()), fromUtf8("Подвеска"));
        EXPECT_EQ(ReadClassNameFromFile((dir / file).string()), fromUtf8("колесо"));
    }
}

TEST(ModelInstance, WriteAndReadBack)
{
    TempDir dir;
    const std::string typical =
        "set class = \"c\";\r\n//{\r\n// H\r\nscalar a \"A\" = 1 [mm];\r\n//}\r\nbody b = body();\r\n";
    writeFile(dir / "typ.mlr", typical);
    const std::string typName = (dir / "typ.mlr").string();
    // Differs from the typical text inside the block alone (7 for 1), so a correct join of the
    // saved block with the typical text gives exactly this string.
    const std::string changed =
        "set class = \"c\";\r\n//{\r\n// H\r\nscalar a \"A\" = 7 [mm];\r\n//}\r\nbody b = body();\r\n";

    const std::string instance = (dir / "inst.mlt").string();
    ASSERT_TRUE(WriteModelInstanceHeader(instance, typName, changed));
    // The first and last lines of the changed text are not saved, and the file ends at the closing
    // mark without a line break.
    EXPECT_EQ(readFile(instance),
              "set modelName=\"" + typName + "\";\r\n//{\r\n// H\r\nscalar a \"A\" = 7 [mm];\r\n//}");
    EXPECT_FALSE(std::filesystem::exists(instance + ".tmp"));

    auto stream = OpenModelInstance(instance);
    ASSERT_TRUE(stream);
    const std::string joined = readAll(*stream);
    EXPECT_EQ(joined, changed);

    // Saving what was read and reading it again changes no byte, however often.
    const std::string firstFile = readFile(instance);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WriteModelInstanceHeader(instance, typName, joined));
        EXPECT_EQ(readFile(instance), firstFile);
        auto again = OpenModelInstance(instance);
        ASSERT_TRUE(again);
        EXPECT_EQ(readAll(*again), joined);
    }
    EXPECT_FALSE(WriteModelInstanceHeader((dir / "no/such/dir/x.mlt").string(), typName, changed));
}

TEST(ModelInstance, RefusedJoins)
{
    TempDir dir;
    writeFile(dir / "noname.mlt", "//{\n//}");
    writeFile(dir / "emptyname.mlt", "set modelName=\"\";\n//{\n//}");
    writeFile(dir / "tire.mlt", "set modelName=\":moduleW/tire\";\r\n//{\r\n//}");
    writeFile(dir / "missing.mlt", "set modelName=\"::none\";\r\n//{\r\n//}");
    // In turn: no modelName line, an empty name, a typical model without an opening mark, a
    // typical model that is not found, and no instance file.
    for (const char* name : {"noname.mlt", "emptyname.mlt", "tire.mlt", "missing.mlt", "absent.mlt"})
        EXPECT_FALSE(OpenModelInstance((dir / name).string())) << name;

    // The tire text has a closing mark and no opening one: the instance holds the header only.
    ModelFileText tire;
    ASSERT_TRUE(ReadModelFileText(tire, ":moduleW/tire"));
    EXPECT_FALSE(FindParameterBlock(tire.text));
    ASSERT_TRUE(WriteModelInstanceHeader((dir / "t.mlt").string(), ":moduleW/tire", tire.text));
    EXPECT_EQ(readFile(dir / "t.mlt"), "set modelName=\":moduleW/tire\";\r\n");

    // A built-in typical model joined with an instance of it.
    writeFile(dir / "w.mlt", "set modelName=\":moduleW/wheel\";\r\n//{\r\n// X\r\n//}");
    auto joined = OpenModelInstance((dir / "w.mlt").string());
    ASSERT_TRUE(joined);
    const std::string text = readAll(*joined);
    // The line break after the closing mark comes from the wheel text, since the instance file
    // ends at its mark.
    EXPECT_NE(text.find("//{\r\n// X\r\n//}\r\n"), std::string::npos);
    // The wheel's own parameter declarations must have been replaced by the instance's block, not
    // kept beside it.
    EXPECT_EQ(text.find("wheelMass \""), std::string::npos);
}

}  // namespace
