// Results recovery from the frame (1187): a packed project whose editing session was killed, with a damaged
// block of frames in its working copy, is rebuilt into a readable copy whose good frames open.
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>

#include "FrameFixture.h"

#include <QFileDialog>

#include <cstdlib>

#include "project/Checksums.h"
#include "project/PathText.h"
#include "shell/files/FilesCommands.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the byte order of the machine: 2 becomes the byte 2 followed
// by seven zero bytes.
void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A frame file as the results history writes it; the frame `breakFrame` gets a wrong control sum.
std::string frameFile(const std::vector<std::pair<std::uint64_t, std::string>>& frames, int breakFrame)
{
    // Layout: the frame count, then for each frame its number, size and control sum, then all the
    // frame texts in the same order. The texts are gathered in `body` because every header comes
    // before the first text.
    std::string out;
    putU64(out, frames.size());
    std::string body;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Crc32 crc;
        crc.Add(frames[i].second.data(), frames[i].second.size());
        Checksum4 sum = crc.Digest();
        // Flipping one bit of the stored sum makes it differ for certain, while the text and its
        // size stay intact, so later frames are still found. `breakFrame` is an index from 0, not
        // a frame number; a negative one damages nothing.
        if (static_cast<int>(i) == breakFrame)
            sum[0] ^= 1;
        putU64(out, frames[i].first);
        putU64(out, frames[i].second.size());
        out.append(sum.begin(), sum.end());
        body += frames[i].second;
    }
    return out + body;
}

// Runs the frame with its temporary folder inside the test's own and answers dialogs through the
// modal hook.
class RecoveryTest : public FrameFixture {
protected:
    void SetUp() override
    {
        // Stays empty when the variable is unset, which tells TearDown to remove it rather than
        // restore it.
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir.path() / "tmp");
        fs::create_directories(work);
        ::setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
        ::setenv("USERNAME", "tester", 1);
        MakeFrame();
        InstallFilesCommands();
        // Message boxes are kept in `boxes` and confirmed, a file dialog picks the archive, and
        // other dialogs are rejected, so the command never waits for a user.
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString(archive.string()));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The base class cleans up while TMPDIR still names the test's folder.
        FrameFixture::TearDown();
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    // The initialisers depend on order: `dir` comes from the base class, and `archive` is built
    // from `work`, so `work` must be declared first.
    fs::path work = dir.path() / "Результаты проекта";
    fs::path archive = work / "парк машин.mpp";
    std::string savedTmp;
};

TEST_F(RecoveryTest, ADamagedWorkingCopyIsRebuiltIntoAReadableCopy)
{
    ASSERT_NO_FATAL_FAILURE(projecttest::MakeArchive(
        projectstorage::PathToAnsi(archive),
        {{"car/PROJECT/car.mlr", "old model", true, false}, {"car/RESULTS/0", "f0", false, true}}));
    // The working copy a killed session left behind, named by the archive's lock.
    const fs::path parent = dir.path() / "tmp" / ("MekvoraSuite-" + std::to_string(::geteuid()));
    const fs::path copy = parent / archive.filename();
    for (const char* section : {"PROJECT", "RESULTS", "POSTPROCESSING", "INFO"})
        fs::create_directories(copy / "car" / section);
    fs::permissions(parent, fs::perms::owner_all);
    // The lock holds the user name on the first line, the same as USERNAME in SetUp, then the path
    // of the working copy with its nibbles swapped.
    std::ofstream(archive.string() + ".lock", std::ios::binary)
        << "tester\n" + projecttest::NibbleSwapped(projectstorage::PathToAnsi(copy));
    // Frame 1 ("bad") sits at index 0 and gets the wrong sum; frame 2 ("second") stays readable.
    std::ofstream(copy / "car" / "RESULTS" / "1", std::ios::binary) << frameFile({{1, "bad"}, {2, "second"}}, 0);

    frame->action(1187)->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Результаты успешно восстановлены"), std::string::npos) << boxes.back();
    const std::string output = OutputText();
    const auto open = output.find("восстановленными результатами: <");
    ASSERT_NE(open, std::string::npos) << output;
    const auto start = open + std::string("восстановленными результатами: <").size();
    // The path of the rebuilt copy is known only from the output window: the text between "<" and
    // the next ">".
    const std::string restored = output.substr(start, output.find('>', start) - start);
    ProjectDirectory directory;
    ASSERT_TRUE(directory.Open(fromUtf8(restored), 1)) << restored;
    ProjectFolder* car = directory.GetFolder("car");
    ASSERT_NE(car, nullptr);
    std::vector<std::string> frames;
    ByteVector bytes;
    // SelectEntry already stands on the first entry, so it is read before moving on. With no
    // entries `frames` stays empty and the last check fails.
    if (car->results.SelectEntry(0))
        do {
            // An unreadable frame is listed as "<bad>" rather than passed over, so it cannot go
            // unnoticed.
            frames.push_back(car->results.ReadSelectedEntry(bytes) ? projecttest::Text(bytes) : "<bad>");
        } while (car->results.NextEntry());
    // "f0" comes from the archive and "second" from the working copy; the damaged frame is left
    // out entirely.
    EXPECT_EQ(frames, (std::vector<std::string>{"f0", "second"}));
}

}  // namespace
