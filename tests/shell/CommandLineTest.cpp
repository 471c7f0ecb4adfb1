// The program's command line as a user types it: options answered at once, a project named in UTF-8,
// and an exit code that says whether the named model could be opened and read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

// Runs the program in a fresh user data folder; argument is shell text.
Outcome run(const TempDir& dir, const std::string& argument)
{
    const std::string home = dir.path().string();
    const std::string command = "cd '" + home + "' && APPDATA='" + home + "' TMPDIR='" + home +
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
        for (const char* form : {"<файл проекта>", "^<файл проекта>[hide]", "--version"})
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

}  // namespace
