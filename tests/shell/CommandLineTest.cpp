// The program's command line as a user types it: options answered at once, a project named in UTF-8,
// and an exit code that says whether the named model could be opened and read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/CommandLine.h"
#include "tests/support/PendulumText.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program in a fresh user data folder, started in `folder` of it; argument is shell text.
Outcome run(const TempDir& dir, const std::string& argument, const std::string& folder = {})
{
    const std::string home = dir.path().string();
    const std::string command = "cd '" + (dir / folder).string() + "' && APPDATA='" + home + "' TMPDIR='" + home +
                                "' '" MEKVORA_PROGRAM "' " + argument + " > '" + home + "/out.txt' 2> '" + home +
                                "/err.txt'";
    const int status = std::system(command.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir / "out.txt");
    r.err = readFile(dir / "err.txt");
    return r;
}

const std::string kTitle = "MekvoraSuite 1.01.06 (Linux x64)";
const std::string kUsage = "Использование: MekvoraSuite";

// "--help" and "--version" used to be taken for model files.
TEST(CommandLine, OptionsAreAnsweredAtOnce)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        const Outcome r = run(dir, option);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.find(kTitle), 0u) << r.out;
        EXPECT_NE(r.out.find(kUsage), std::string::npos) << r.out;
        // The forms, and every exit code the program ends with.
        for (const char* form :
             {"<файл проекта>", "^<файл проекта>[hide]", "--version", "1: ", "2: ", "3: ", "4: ", "130 и 143"})
            EXPECT_NE(r.out.find(form), std::string::npos) << form;
        EXPECT_TRUE(r.err.empty()) << r.err;
        // Nothing was started: no log, no settings.
        EXPECT_FALSE(std::filesystem::exists(dir / "MekvoraSuite"));
    }
    TempDir dir;
    const Outcome r = run(dir, "--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kTitle + " (версия от 20.07.2026)\n");
}

TEST(CommandLine, WithoutArgumentTheUsageFollowsTheBanner)
{
    TempDir dir;
    const Outcome r = run(dir, "");
    EXPECT_EQ(r.code, 0);
    const std::size_t banner = r.out.find("I: Выполняется загрузка " + kTitle);
    const std::size_t usage = r.out.find(kUsage);
    ASSERT_NE(banner, std::string::npos) << r.out;
    ASSERT_NE(usage, std::string::npos) << r.out;
    EXPECT_LT(banner, usage);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

struct ModelCase {
    const char* label;
    const char* file;  // written into the test's folder when text is not null
    const char* text;
    const char* argument;
    int code;
    const char* out;  // expected on the output
    const char* err;  // expected on the error stream (empty: the stream stays empty)
};

// A Cyrillic path used to be read as Windows-1251 ("Файл <...РјР°...> не найден"), and every failure
// ended with exit code 0.
TEST(CommandLine, NamedModelIsOpenedOrTheExitCodeSaysWhyNot)
{
    const ModelCase cases[] = {
        {"a Cyrillic path", "маятник.mlr", "scalar b = 2;\n", "маятник.mlr", 0, "I: Модель прочитана: ", ""},
        {"a Cyrillic folder", "модели/m.mlr", "scalar b = 2;\n", "модели/m.mlr", 0, "I: Модель прочитана: ", ""},
        {"the hidden form", "маятник.mlr", "scalar b = 2;\n", "'^маятник.mlr[hide]'", 0, "I: Модель прочитана: ", ""},
        {"a missing file", nullptr, nullptr, "нет.mlr", 1, "I: Проект для открытия: ", "E: Файл <"},
        {"a folder", "папка/m.mlr", "scalar b = 2;\n", "папка", 1, "", "E: "},
        {"a syntax error", "ошибка.mlr", "scalar b = ;\n", "ошибка.mlr", 1, "", "E: Некорректная лексема"},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        if (c.text)
            writeFile(dir / c.file, c.text);
        const Outcome r = run(dir, c.argument);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_TRUE(r.err.empty()) << r.err;
        // The path is shown as typed, never as UTF-8 bytes read as another code page.
        EXPECT_EQ((r.out + r.err).find("\xD0\xA0\xD1\x98"), std::string::npos) << r.out << r.err;  // "Рј"
        // Error lines reach the log as well.
        if (c.code != 0) {
            const std::string log = readFile(dir / "MekvoraSuite" / "MekvoraSuite-1-01" / "Logs" / "ErrorLog.txt");
            EXPECT_NE(log.find("E: "), std::string::npos) << log;
        }
    }
}

// A packed project named on the command line used to fail in every case with "Файл результатов не удалось
// открыть": no project manager was made to open it into. A damaged archive gets its own error.
TEST(CommandLine, PackedProjectIsOpenedThroughTheProjectManager)
{
    const struct {
        const char* fixture;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"pendulum.mpp", 0, "I: Модель прочитана: ", ""},
        {"pendulum_truncated.mpp", 1, "", "не открыт: архив повреждён"},
        {"pendulum_damaged.mpp", 1, "", "не открыт: архив повреждён, модель pendulum.mlr не читается"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        std::filesystem::copy_file(std::filesystem::path(SHELL_TEST_DATA) / c.fixture, dir / "проект.mpp");
        const Outcome r = run(dir, "проект.mpp");
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(r.err.find("Файл результатов не удалось открыть"), std::string::npos) << r.err;
        // The manager lets the archive go again: no lock is left beside it, no working copy behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "проект.mpp.lock"));
        const auto working = dir / ("MekvoraSuite-" + std::to_string(::geteuid()));
        if (std::filesystem::exists(working)) {
            EXPECT_TRUE(std::filesystem::is_empty(working));
        }
    }
}

// The three parts of a command line, as the start-up takes them apart.
TEST(CommandLine, LinesAreTakenApartIntoFileOptionAndObject)
{
    const struct {
        const char* line;
        const char* file;
        const char* option;
        const char* object;
    } cases[] = {
        {"", "", "", ""},
        {"C:\\x\\m.mlr", "C:\\x\\m.mlr", "", ""},
        // the plain form is not trimmed, and "@" and "[" mean nothing in it
        {"m.mlr ", "m.mlr ", "", ""},
        {"a@b[c].mlr", "a@b[c].mlr", "", ""},
        {"^C:\\x\\m.mlr[hide]", "C:\\x\\m.mlr", "hide", ""},
        {"^C:\\x\\m.mlr[ hide ]", "C:\\x\\m.mlr", " hide ", ""},
        {"^ C:\\x\\m.mlr@comDynamics", "C:\\x\\m.mlr", "", "comDynamics"},
        {"^m.mlr[hide]@comDynamics@1", "m.mlr", "hide", "comDynamics@1"},
        {"^[hide]", "", "hide", ""},
        {"^m.mlr[", "m.mlr", "", ""},
        {"^\tm.mlr @a", "\tm.mlr ", "", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine parts = SplitCommandLine(c.line);
        EXPECT_EQ(parts.filePart, c.file);
        EXPECT_EQ(parts.optionPart, c.option);
        EXPECT_EQ(parts.objectPart, c.object);
        EXPECT_EQ(ParseCommandLine(c.line), c.file);
    }
    const struct {
        const char* part;
        const char* name;
        const char* argument;
    } objects[] = {{"comDynamics", "comDynamics", ""}, {"comDynamics@1", "comDynamics", "1"}, {"a@b@c", "a@b", "b@c"}};
    for (const auto& o : objects) {
        std::string name;
        std::string argument;
        SplitObjectPart(o.part, name, argument);
        EXPECT_EQ(name, o.name) << o.part;
        EXPECT_EQ(argument, o.argument) << o.part;
    }
    // Windows-1251 lower case: Latin and Cyrillic capitals and Io; nothing else moves.
    EXPECT_EQ(LowerCp1251("HIDE \xC0\xDF\xA8 \xE0\xFF\xB8 [1]"), "hide \xE0\xFF\xB8 \xE0\xFF\xB8 [1]");
    for (const char* e : {"mlr", ".MLR", "mbp", "mpp", "mbg", "mlf", "mct", "RGK_XML"})
        EXPECT_TRUE(IsProjectExtension(e)) << e;
    for (const char* e : {"", "txt", "mlr ", "xml", "mlrx"})
        EXPECT_FALSE(IsProjectExtension(e)) << e;
}

// A path with a character that the core's code page has not names no file of the program's: its shortened
// form would be another file. Russian letters and the other characters of the code page pass.
TEST(CommandLine, ALineWithCharactersOutsideTheCodePageOpensNothing)
{
    const struct {
        const char* utf8;
        bool unrepresentable;
    } cases[] = {
        {"", false},
        {"/модели/маятник — копия.mlr", false},
        {"^/модели/маятник.mlr[hide]@comDynamics@1", false},
        {"/models/café.mlr", true},
        {"^/models/模型.mlr[hide]@comDynamics@1", true},
    };
    for (const auto& c : cases) {
        const CommandLine parts = SplitUtf8CommandLine(c.utf8);
        EXPECT_EQ(parts.unrepresentable, c.unrepresentable) << c.utf8;
        if (!c.unrepresentable) {
            EXPECT_EQ(toUtf8(parts.filePart), toUtf8(ParseCommandLine(fromUtf8(c.utf8)))) << c.utf8;
        }
    }

    // Beside "café.mlr" lies "caf.mlr", the name the code page would leave of it: neither is read.
    TempDir dir;
    writeFile(dir / "café.mlr", "scalar b = 2;\n");
    writeFile(dir / "caf.mlr", "scalar b = 3;\n");
    for (const char* argument : {"'café.mlr'", "'^café.mlr[hide]@comDynamics@1'"}) {
        SCOPED_TRACE(argument);
        const Outcome r = run(dir, argument);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("I: Модель прочитана"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("E: Путь <caf.mlr> содержит знаки, которых нет в кодировке программы; файл не открыт"),
                  std::string::npos)
            << r.err;
    }
}

// A batch run names its command: one that is missing, or an object that is no command, ends the program
// with its own exit code and message, and leaves no cache behind.
TEST(CommandLine, BatchFormWithAnUnknownCommandExitsWithItsMessage)
{
    const struct {
        const char* argument;
        int code;
        const char* err;
    } cases[] = {
        {"'^модель.mlr[hide]@comMissing@1'", 2, "E: Команда comMissing не найдена в модели"},
        {"'^модель.mlr[hide]@b@1'", 2, "E: Объект b не является командой расчёта"},
        {"'^модель.txt[hide]@comDynamics@1'", 1, "E: Проект не удалось открыть: модель.txt"},
        {"'^нет.mlr[hide]@comDynamics@1'", 1, "E: Файл <"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TempDir dir;
        writeFile(dir / "модель.mlr", "scalar b = 2;\n");
        writeFile(dir / "модель.txt", "scalar b = 2;\n");
        const Outcome r = run(dir, c.argument);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        const std::string log = readFile(dir / "MekvoraSuite" / "MekvoraSuite-1-01" / "Logs" / "ErrorLog.txt");
        EXPECT_NE(log.find(c.err), std::string::npos) << log;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("vdCache_"), std::string::npos) << entry.path();
    }
}

// Both streams sent into one file, as a scheduler's log takes them: the lines stand in the order the program
// said them, the start-up banner before the errors that follow it.
TEST(CommandLine, OutputAndErrorsInOneFileKeepTheirOrder)
{
    const struct {
        const char* argument;
        const char* before;
        const char* after;
    } cases[] = {
        {"'^модель.mlr[hide]@comMissing@1'", "I: Модель прочитана: ", "E: Команда comMissing не найдена в модели"},
        {"'нет.mlr'", "I: Проект для открытия: ", "E: Файл <"},
        {"'модель.txt'", "I: Выполняется загрузка ", "E: Проект не удалось открыть: модель.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TempDir dir;
        writeFile(dir / "модель.mlr", "scalar b = 2;\n");
        writeFile(dir / "модель.txt", "scalar b = 2;\n");
        const std::string home = dir.path().string();
        const std::string command = "cd '" + home + "' && APPDATA='" + home + "' TMPDIR='" + home + "' '" +
                                    MEKVORA_PROGRAM + "' " + c.argument + " > '" + home + "/both.txt' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::string both = readFile(dir / "both.txt");
        const auto before = both.find(c.before);
        const auto after = both.find(c.after);
        ASSERT_NE(before, std::string::npos) << both;
        ASSERT_NE(after, std::string::npos) << both;
        EXPECT_LT(before, after) << both;
    }
}

// The pendulum run in the batch form: the command runs, the program closes with 0, and the results
// stay beside the model in the cache the output names, with one frame per output instant and the
// command in "results.info".
TEST(CommandLine, BatchFormRunsTheCommandAndKeepsItsResultsBesideTheModel)
{
    const std::string pendulum = testmodels::Pendulum().Text();
    // 1 s at 0.01 s: the start and every step, or every third step and the start.
    const struct {
        const char* command;
        std::uint64_t frames;
    } cases[] = {{"constRK4(1 [s], 0.01 [s])", 101}, {"constRK4(1 [s], 0.01 [s], stepOut = 3)", 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        writeFile(dir / "маятник.mlr", pendulum + "command run1 = " + c.command + ";\n");
        const Outcome r = run(dir, "'^маятник.mlr[hide]@run1@1'");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        std::vector<std::filesystem::path> caches;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("vdCache_"))
                caches.push_back(e.path());
        ASSERT_EQ(caches.size(), 1u);
        EXPECT_NE(r.out.find("I: Результаты расчёта сохранены: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(caches[0].filename().string()), std::string::npos) << r.out;
        // Nothing of the run is left behind but the cache.
        EXPECT_FALSE(std::filesystem::exists(caches[0].string() + ".lock"));

        ProjectDirectory saved;
        ASSERT_TRUE(saved.Open(caches[0].string(), 1));
        ProjectFolder* folder = saved.GetFolder(fromUtf8("маятник"));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->results.EntryCount(), c.frames);
        const auto info = folder->ReadResultsInfo();
        ASSERT_TRUE(info);
        ResultEntry entry;
        ASSERT_EQ(ParseEntryRecord(info->data(), info->size(), entry), info->size());
        EXPECT_EQ(entry.name, "run1");
        EXPECT_EQ(entry.firstFrame, 0u);
        EXPECT_EQ(entry.frameCount, c.frames);
        EXPECT_EQ(entry.type, methodcode::DYNAMICS_CRK4);
    }
}

// The wheel example with a short run (0.01 s at 0.0005 s: the start and 20 steps) and its tire's property file,
// in the folder "src" of the test's folder; the text of the property file.
std::string WriteShortWheelRun(const TempDir& dir)
{
    std::filesystem::create_directories(dir / "src");
    std::string model = readFile(std::filesystem::path(MEKVORA_EXAMPLES) / "wheel-pac89.mlr");
    const std::string command = "constRK4(2 [s], 0.0005 [s])";
    const auto at = model.find(command);
    if (at != std::string::npos)
        model.replace(at, command.size(), "constRK4(0.01 [s], 0.0005 [s])");
    writeFile(dir / "src" / "wheel-pac89.mlr", model);
    const std::string tire = readFile(std::filesystem::path(MEKVORA_EXAMPLES) / "wheel-pac89.tir");
    writeFile(dir / "src" / "wheel-pac89.tir", tire);
    return tire;
}

std::vector<std::filesystem::path> CachesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> caches;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with("vdCache_"))
            caches.push_back(e.path());
    return caches;
}

// The cache of a finished run holds its frames and, under the name the model gives it, the file its tire read.
void ExpectWheelRunKept(const std::filesystem::path& cache, const std::string& folderName, const std::string& tire)
{
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache.string(), 1));
    ProjectFolder* folder = saved.GetFolder(fromUtf8(folderName));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->results.EntryCount(), 21u);
    const ByteVector stored = folder->Read("wheel-pac89.tir");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), tire);
}

// A model named on the command line by a path relative to the current folder, as a user types it, keeps the
// results of its run when its objects read files beside it: those files were resolved against the relative
// path to no full path ("E: Внутренняя ошибка при получении полного пути к объекту <wheel-pac89.tir>."), the
// results cache could not take the model, and the run kept no frames.
TEST(CommandLine, ARunOfAModelNamedByARelativePathKeepsItsResults)
{
    const struct {
        const char* label;
        const char* folder;  // where the program starts, within the test's folder
        const char* argument;
    } cases[] = {
        {"named from its folder", "src", "'^wheel-pac89.mlr[hide]@run@1'"},
        {"named with its folder", "", "'^src/wheel-pac89.mlr[hide]@run@1'"},
        {"named with steps up and down", "src", "'^../src/wheel-pac89.mlr[hide]@run@1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string tire = WriteShortWheelRun(dir);
        const Outcome r = run(dir, c.argument, c.folder);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
        const auto caches = CachesIn(dir / "src");
        ASSERT_EQ(caches.size(), 1u) << r.out;
        ExpectWheelRunKept(caches[0], "wheel-pac89", tire);
        // The model is named by its full path, as a file dialog gives it.
        EXPECT_NE(r.out.find("I: Модель прочитана: " + (dir / "src" / "wheel-pac89.mlr").string() + " "),
                  std::string::npos)
            << r.out;
    }
}

// A packed project keeps the files its model reads inside it: a run of one whose tire reads its property file
// from the archive records its results like a run of the model file, and the new cache holds that file. (The
// results snapshot looked for the file beside the archive, no cache was made and the run kept no frames.)
TEST(CommandLine, ARunOfAPackedProjectWhoseModelReadsAFileKeepsItsResults)
{
    TempDir dir;
    const std::string tire = WriteShortWheelRun(dir);
    const std::string model = (dir / "src" / "wheel-pac89.mlr").string();
    const Outcome first = run(dir, "'^" + model + "[hide]@run@1'");
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    const auto packed = CachesIn(dir / "src");
    ASSERT_EQ(packed.size(), 1u) << first.out;
    // The packed project lies where no file of its model does.
    const std::filesystem::path project = dir / "колесо.mpp";
    std::filesystem::copy_file(packed[0], project);

    const Outcome r = run(dir, "'^" + project.string() + "[hide]@run@1'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
    const auto caches = CachesIn(dir.path());
    ASSERT_EQ(caches.size(), 1u) << r.out;
    ExpectWheelRunKept(caches[0], "колесо", tire);
}

// The results of a run of a model of the model library name that model in their information and keep no
// model file of their own. Opened again they were refused as damaged ("модель :moduleW/wheel не читается"),
// and past that check the packed file itself was read as model text; a model the library does not know is
// refused without reading it so.
TEST(CommandLine, APackedProjectOfALibraryModelOpensAndRunsThatModel)
{
    const struct {
        const char* model;
        int code;
        const char* err;
    } cases[] = {{":moduleW/wheel", 0, ""}, {":moduleW/none", 1, "не открыт: модель :moduleW/none не читается"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TempDir dir;
        const std::string project = (dir / "колесо.mpp").string();
        {
            ProjectArchiveFile archive;
            ASSERT_TRUE(OpenArchiveFileForEditing(archive, fromUtf8(project)));
            const std::string info = c.model;
            ASSERT_TRUE(archive.AddFile("model/INFO/project.info", ByteVector(info.begin(), info.end()), true, false));
            ASSERT_TRUE(archive.Close());
        }
        const Outcome r = run(dir, "'^" + project + "[hide]@run@1'");
        ASSERT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(r.err.find("Некорректный тип объекта"), std::string::npos) << r.err;
        if (c.code != 0) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_TRUE(CachesIn(dir.path()).empty());
            continue;
        }
        EXPECT_NE(r.out.find("I: Модель прочитана: "), std::string::npos) << r.out;
        const auto caches = CachesIn(dir.path());
        ASSERT_EQ(caches.size(), 1u) << r.out;
        ProjectDirectory saved;
        ASSERT_TRUE(saved.Open(caches[0].string(), 1));
        ASSERT_FALSE(saved.folderNames.empty());
        ProjectFolder* folder = saved.GetFolder(*saved.folderNames.begin());
        ASSERT_NE(folder, nullptr);
        // The wheel's own command: 1 s at steps of 0.0005 s, the start and every step kept.
        EXPECT_EQ(folder->results.EntryCount(), 2001u);
    }
}

// The example pendulum declares no command: the batch form runs the model's own system command
// "comDynamics" with its standing settings (1 s at steps of 0.01 s, every step kept: 1 / 0.01 + 1
// frames), and the cache stays beside the model.
TEST(CommandLine, TheExamplePendulumRunsByItsSystemCommand)
{
    TempDir dir;
    std::filesystem::copy_file(MEKVORA_EXAMPLES "/pendulum.mlr", dir / "pendulum.mlr");
    const Outcome r = run(dir, "'^pendulum.mlr[hide]@comDynamics@1'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::filesystem::path> caches;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("vdCache_"))
            caches.push_back(e.path());
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_NE(r.out.find(caches[0].filename().string()), std::string::npos) << r.out;

    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(caches[0].string(), 1));
    ProjectFolder* folder = saved.GetFolder("pendulum");
    ASSERT_NE(folder, nullptr);
    const auto info = folder->ReadResultsInfo();
    ASSERT_TRUE(info);
    ResultEntry entry;
    ASSERT_EQ(ParseEntryRecord(info->data(), info->size(), entry), info->size());
    EXPECT_EQ(entry.name, "comDynamics");
    EXPECT_EQ(entry.frameCount, 101u);
    EXPECT_EQ(folder->results.EntryCount(), 101u);
}

}  // namespace

namespace {

// The main job runs a pendulum let go at 0.05 rad whose event on the hinge angle stops it at the lowest
// point, T/4 = 0.501931 s of the compound pendulum: the run counts as a success and the log tells when
// the event happened and that the run was stopped.
TEST(CommandLine, AnEventStopsTheBatchRunAtAQuarterPeriod)
{
    const std::string pendulum = "body base = body();\n"
                                 "body arm = body();\n"
                                 "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector axis = vector(0, 1, 0);\n"
                                 "body base < (pivot, axis);\n"
                                 "point centre = point(-0.049979169270678331 [m], 0 [m], -0.99875026039496628 [m]);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                 "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                                 "body arm < (centre, cm, bob);\n"
                                 "joint hinge = rotational(base, arm, pivot, axis);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n"
                                 "reform halt = stop();\n"
                                 "event bottom = reformsBySensor(list(halt), hinge.gamma, -0.05 [rad]);\n"
                                 "command run1 = constRK4(2 [s], 0.001 [s]);\n";
    TempDir dir;
    writeFile(dir / "pendulum.mlr", pendulum);
    const Outcome r = run(dir, "'^pendulum.mlr[hide]@run1@1'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("произошло в момент времени 0.5019"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("I: Расчет движения остановлен"), std::string::npos) << r.out;
}

}  // namespace
