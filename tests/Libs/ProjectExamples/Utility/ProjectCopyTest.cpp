// Copying an example's project folder from the window: new folders, replacing and renaming an existing
// one, refusals of targets inside the project, failures that leave the old folder whole, and links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTreeWidget>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"
#include "tests/Libs/ProjectExamples/Utility/ExamplesTestEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using GeneratedExamples::ExampleMetadata;
using GeneratedExamples::ExampleNode;

class CopyBrowser : public vd::window::ExamplesBrowser {
public:
    explicit CopyBrowser(std::span<const ExampleNode> nodes) : ExamplesBrowser(nullptr, FromExamplesLibrary{})
    {
        auto* tree = findChild<QTreeWidget*>("treeWidget");
        populateTree(tree, nodes, nullptr);
        tree->setCurrentItem(tree->topLevelItem(0));
    }

private:
    QString appDirPath() override { return QString(); }
};

struct Message {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// One copy run: the folder the dialog answers, the answer to the overwrite question, and what was shown.
struct CopyRun {
    QString chosen;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::vector<Message> messages;
    int questions = 0;
    int copies = 0;
    int failAtCopy = -1;  // the copy of this file number fails

    void install()
    {
        auto& hooks = vd::window::ExamplesBrowserHooks::current();
        hooks.chooseFolder = [this](QWidget*, const QString&, const QString&) { return chosen; };
        hooks.message = [this](QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                               QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            messages.push_back({icon, title, text});
            if (icon == QMessageBox::Question) {
                ++questions;
                return answer;
            }
            return QMessageBox::Ok;
        };
        hooks.copyFile = [this](const QString& from, const QString& to) {
            if (copies++ == failAtCopy)
                return false;
            return QFile::copy(from, to);
        };
    }
    ~CopyRun() { vd::window::ExamplesBrowserHooks::current() = {}; }
};

// Every entry below root, relative, '/'-separated; links are listed and not entered.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> names;
    if (!fs::exists(root))
        return names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        names.insert(fs::relative(it->path(), root).generic_string());
    return names;
}

class ProjectCopy : public testing::Test {
protected:
    void SetUp() override
    {
        examples_test::writeExample(dir.path() / "lib");
        source = (dir.path() / "lib" / "Pendulum").generic_string();
        record.name = "Маятник";
        record.project = source;
        node.metadata = &record;
        fs::create_directories(dir.path() / "out");
    }
    QString path(const fs::path& p) const { return QString::fromStdString(p.generic_string()); }
    void copy(CopyRun& run)
    {
        run.install();
        CopyBrowser window(std::span<const ExampleNode>(&node, 1));
        QMetaObject::invokeMethod(&window, "onDownloadProjectClicked", Qt::DirectConnection);
        window.setParent(nullptr);
    }
    // Copies the example into the folder, giving the answer to any question: none is asked, and the copy is said
    // to be saved in the folder "Pendulum".
    void ExpectSavedAsPendulum(const fs::path& out, QMessageBox::StandardButton answer)
    {
        CopyRun run;
        run.chosen = path(out);
        run.answer = answer;
        copy(run);
        EXPECT_EQ(run.questions, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0].text, "Проект \"Маятник\" успешно сохранен\nв папке: Pendulum");
    }

    mekvora::test::TempDir dir;
    std::string source;
    ExampleMetadata record;
    ExampleNode node;
    const std::set<std::string> projectTree = {"Pendulum.mlr", "results"};
};

TEST_F(ProjectCopy, CopiesIntoANewFolderWithoutHiddenFiles)
{
    CopyRun run;
    run.chosen = path(dir / "out");
    copy(run);
    EXPECT_EQ(tree(dir / "out" / "Pendulum"), projectTree);
    EXPECT_EQ(examples_test::read(dir / "out" / "Pendulum" / "Pendulum.mlr"), "// pendulum\n");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].title, "Успешно");
    EXPECT_EQ(run.messages[0].text, "Проект \"Маятник\" успешно сохранен\nв папке: Pendulum");
    EXPECT_EQ(tree(dir / "out"), std::set<std::string>({"Pendulum", "Pendulum/Pendulum.mlr", "Pendulum/results"}));
}

TEST_F(ProjectCopy, ExistingFolderIsReplacedRenamedOrLeftAlone)
{
    struct Case {
        std::string label;
        QMessageBox::StandardButton answer;
        std::vector<std::string> existing;  // folders already in the target folder
        std::string created;                // folder expected to hold the copy, empty for none
    };
    const Case cases[] = {
        {"yes replaces", QMessageBox::Yes, {"Pendulum"}, "Pendulum"},
        {"no saves under a new name", QMessageBox::No, {"Pendulum"}, "Pendulum_1"},
        {"no skips names in use", QMessageBox::No, {"Pendulum", "Pendulum_1"}, "Pendulum_2"},
        {"cancel does nothing", QMessageBox::Cancel, {"Pendulum"}, ""},
    };
    for (const Case& c : cases) {
        const fs::path out = dir.path() / ("out-" + std::to_string(&c - cases));
        for (const std::string& name : c.existing)
            examples_test::write(out / name / "old-only.txt", "old");
        CopyRun run;
        run.chosen = path(out);
        run.answer = c.answer;
        copy(run);
        EXPECT_EQ(run.questions, 1) << c.label;
        ASSERT_FALSE(run.messages.empty()) << c.label;
        EXPECT_EQ(run.messages[0].text,
                  "Папка 'Pendulum' уже существует.\n\nПерезаписать существующую папку?\n(Нет - сохранить с новым "
                  "именем)")
            << c.label;
        if (c.created.empty()) {
            EXPECT_EQ(run.messages.size(), 1u) << c.label;
            EXPECT_EQ(tree(out / "Pendulum"), std::set<std::string>({"old-only.txt"})) << c.label;
            continue;
        }
        EXPECT_EQ(tree(out / c.created), projectTree) << c.label;
        ASSERT_EQ(run.messages.size(), 2u) << c.label;
        EXPECT_EQ(run.messages[1].text,
                  QString("Проект \"Маятник\" успешно сохранен\nв папке: %1").arg(QString::fromStdString(c.created)))
            << c.label;
        // Nothing is left beside the copy but the folders that were there.
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(out))
            top.insert(e.path().filename().string());
        std::set<std::string> expected(c.existing.begin(), c.existing.end());
        expected.insert(c.created);
        EXPECT_EQ(top, expected) << c.label;
    }
}

TEST_F(ProjectCopy, FailureInTheMiddleLeavesTheOldFolderWhole)
{
    const fs::path out = dir.path() / "out";
    examples_test::write(out / "Pendulum" / "old-only.txt", "old");
    examples_test::write(dir.path() / "lib" / "Pendulum" / "results" / "run.tbl", "table");
    CopyRun run;
    run.chosen = path(out);
    run.answer = QMessageBox::Yes;
    run.failAtCopy = 1;  // the first file copies, the second fails
    copy(run);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1].icon, QMessageBox::Critical);
    EXPECT_EQ(run.messages[1].text, "Не удалось сохранить проект.");
    EXPECT_EQ(tree(out), std::set<std::string>({"Pendulum", "Pendulum/old-only.txt"}));
    EXPECT_EQ(examples_test::read(out / "Pendulum" / "old-only.txt"), "old");
}

TEST_F(ProjectCopy, TargetsInsideTheProjectAreRefusedBeforeAnythingIsTouched)
{
    fs::create_directories(dir.path() / "lib" / "Pendulum" / "results" / "deeper");
    fs::create_directory_symlink(dir.path() / "lib", dir.path() / "alias");
    const std::vector<fs::path> chosen = {
        dir.path() / "lib" / "Pendulum",                         // the project itself
        dir.path() / "lib" / "Pendulum" / "results" / "deeper",  // inside it
        dir.path() / "lib",                                      // the folder that holds it
        dir.path() / "alias",                                    // the same folder through a link
        dir.path() / "lib" / "Pendulum" / ".." / "Pendulum",     // the project, spelt another way
    };
    const auto before = tree(dir.path() / "lib");
    for (const fs::path& folder : chosen) {
        CopyRun run;
        run.chosen = path(folder);
        copy(run);
        ASSERT_EQ(run.messages.size(), 1u) << folder;
        EXPECT_EQ(run.messages[0].icon, QMessageBox::Critical) << folder;
        EXPECT_EQ(run.messages[0].text, "Не удалось сохранить проект.") << folder;
        EXPECT_EQ(run.questions, 0) << folder;
        EXPECT_EQ(tree(dir.path() / "lib"), before) << folder;
    }
}

// An example laid out as the delivered one is: the project folder sits in a folder of the same name beside the
// preview and the annotation. Picking the folder above that one names the example's own folder as the one to
// replace; answering Yes deleted the example with its project while the copy went in its place.
TEST_F(ProjectCopy, ReplacingTheFolderThatHoldsTheProjectIsRefused)
{
    const fs::path lib = dir.path() / "examples";
    examples_test::write(lib / "Engine" / "Engine.png", "png");
    examples_test::write(lib / "Engine" / "Engine" / "Engine.mlr", "// engine\n");
    fs::create_directory_symlink(lib, dir.path() / "alias");
    source = (lib / "Engine" / "Engine").generic_string();
    record.project = source;
    const std::set<std::string> example = {"Engine.png", "Engine", "Engine/Engine.mlr"};
    for (const fs::path& chosen : {lib, dir.path() / "alias"}) {
        CopyRun run;
        run.chosen = path(chosen);
        run.answer = QMessageBox::Yes;
        copy(run);
        ASSERT_FALSE(run.messages.empty()) << chosen;
        EXPECT_EQ(run.messages.back().icon, QMessageBox::Critical) << chosen;
        EXPECT_EQ(run.messages.back().text, "Не удалось сохранить проект.") << chosen;
        EXPECT_EQ(tree(lib / "Engine"), example) << chosen;
        EXPECT_EQ(tree(lib),
                  std::set<std::string>({"Engine", "Engine/Engine.png", "Engine/Engine", "Engine/Engine/Engine.mlr"}))
            << chosen;
    }
    // A link standing where the copy goes is replaced as a link, even when it leads to the example.
    const fs::path out = dir.path() / "out";
    fs::create_directory_symlink(lib / "Engine", out / "Engine");
    CopyRun overLink;
    overLink.chosen = path(out);
    overLink.answer = QMessageBox::Yes;
    copy(overLink);
    ASSERT_EQ(overLink.messages.size(), 2u);
    EXPECT_EQ(overLink.messages[1].title, "Успешно");
    EXPECT_FALSE(fs::is_symlink(out / "Engine"));
    EXPECT_EQ(tree(out / "Engine"), std::set<std::string>({"Engine.mlr"}));
    EXPECT_EQ(tree(lib / "Engine"), example);

    // Saving under a new name beside it touches nothing of the example.
    CopyRun renamed;
    renamed.chosen = path(lib);
    renamed.answer = QMessageBox::No;
    copy(renamed);
    ASSERT_EQ(renamed.messages.size(), 2u);
    EXPECT_EQ(renamed.messages[1].text, "Проект \"Маятник\" успешно сохранен\nв папке: Engine_1");
    EXPECT_EQ(tree(lib / "Engine_1"), std::set<std::string>({"Engine.mlr"}));
    EXPECT_EQ(tree(lib / "Engine"), example);
}

// A metadata file may write the project folder with a closing separator ("project": "Pendulum/"). Its name
// was then taken as empty and the target was the chosen folder itself: the user was asked about a folder
// named '', Yes ended in "Не удалось сохранить проект." and No saved the project as a folder named "_1".
TEST_F(ProjectCopy, ProjectPathWithAClosingSeparatorIsCopiedUnderItsName)
{
    const std::string written = source + "/";
    record.project = written;
    const fs::path out = dir.path() / "out";
    examples_test::write(out / "mine.txt", "mine");
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAsPendulum(out, answer));
        EXPECT_EQ(tree(out / "Pendulum"), projectTree);
        EXPECT_EQ(examples_test::read(out / "mine.txt"), "mine");
        fs::remove_all(out / "Pendulum");
    }
}

// A project folder written as "." (metadata kept inside the project folder itself) or through ".." is the folder it
// names: its name was taken as "." or "..", so the chosen folder itself seemed to be in the way; Yes failed, and No
// saved the project in a hidden folder "._1" and called that a success.
TEST_F(ProjectCopy, ProjectPathThroughDotsIsCopiedUnderTheNameOfTheFolderItNames)
{
    const fs::path out = dir.path() / "out";
    examples_test::write(out / "mine.txt", "mine");
    for (const std::string& written : {source + "/.", source + "/results/..", source + "/./results/../."}) {
        for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
            SCOPED_TRACE(written + (answer == QMessageBox::Yes ? " yes" : " no"));
            record.project = written;
            ASSERT_NO_FATAL_FAILURE(ExpectSavedAsPendulum(out, answer));
            EXPECT_EQ(tree(out),
                      std::set<std::string>({"mine.txt", "Pendulum", "Pendulum/Pendulum.mlr", "Pendulum/results"}));
            fs::remove_all(out / "Pendulum");
        }
    }
}

TEST_F(ProjectCopy, CancelledDialogAndPlainFileInTheWay)
{
    CopyRun cancelled;
    copy(cancelled);
    EXPECT_TRUE(cancelled.messages.empty());

    examples_test::write(dir / "out" / "Pendulum", "a plain file");
    CopyRun blocked;
    blocked.chosen = path(dir / "out");
    copy(blocked);
    ASSERT_EQ(blocked.messages.size(), 1u);
    EXPECT_EQ(blocked.messages[0].text, "Не удалось сохранить проект.");
    EXPECT_EQ(examples_test::read(dir / "out" / "Pendulum"), "a plain file");
    EXPECT_EQ(tree(dir / "out"), std::set<std::string>({"Pendulum"}));
}

TEST_F(ProjectCopy, LinksToFoldersAreCopiedAsLinksNotFollowed)
{
    // A link back to the project's own parent would make a following copy endless.
    fs::create_directory_symlink("..", dir.path() / "lib" / "Pendulum" / "up");
    CopyRun run;
    run.chosen = path(dir / "out");
    copy(run);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].title, "Успешно");
    const fs::path link = dir.path() / "out" / "Pendulum" / "up";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path(".."));
}

TEST_F(ProjectCopy, ReplacingALinkedFolderRemovesOnlyTheLink)
{
    examples_test::write(dir / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "out" / "Pendulum");
    CopyRun run;
    run.chosen = path(dir / "out");
    run.answer = QMessageBox::Yes;
    copy(run);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1].title, "Успешно");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "out" / "Pendulum"));
    EXPECT_EQ(tree(dir / "out" / "Pendulum"), projectTree);
    EXPECT_EQ(examples_test::read(dir / "elsewhere" / "keep.txt"), "keep");
}

TEST_F(ProjectCopy, CyrillicNamesWithBlanksOnBothSides)
{
    // A project folder and files named in Russian, copied into a Russian folder with blanks, twice.
    const fs::path lib = dir.path() / "библиотека примеров";
    examples_test::write(lib / "Маятник Фуко" / "модель маятника.mlr", "// маятник\n");
    examples_test::write(lib / "Маятник Фуко" / "результаты" / "таблица 1.tbl", "1 2\n");
    source = (lib / "Маятник Фуко").generic_string();
    record.project = source;
    const fs::path out = dir.path() / "Мои проекты" / "новая папка";
    fs::create_directories(out);
    const std::set<std::string> copied = {"модель маятника.mlr", "результаты", "результаты/таблица 1.tbl"};
    for (const char* expected : {"Маятник Фуко", "Маятник Фуко_1"}) {
        CopyRun run;
        run.chosen = path(out);
        run.answer = QMessageBox::No;
        copy(run);
        ASSERT_FALSE(run.messages.empty()) << expected;
        EXPECT_EQ(run.messages.back().title, "Успешно") << expected;
        EXPECT_EQ(run.messages.back().text,
                  QString("Проект \"Маятник\" успешно сохранен\nв папке: %1").arg(QString::fromUtf8(expected)));
        EXPECT_EQ(tree(out / expected), copied) << expected;
        EXPECT_EQ(examples_test::read(out / expected / "модель маятника.mlr"), "// маятник\n");
    }
}

}  // namespace
