// Leaving the program with projects that hold changes: the frame's close asks about each project by its name, and
// an end by a signal, which asks nobody, names in the log each project whose changes went unsaved.
#include "FrameFixture.h"

#include <signal.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "shell/MekvoraDoc.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"

namespace {

bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

constexpr const char* kLostChanges = "W: Проект @1 закрыт без сохранения изменений";

std::string lostChangesLine(const std::string& path)
{
    std::string line = kLostChanges;
    line.replace(line.find("@1"), 2, toUtf8(path));
    return line;
}

}  // namespace

// Two projects with changes: each question names its own project below the question's text; answered No, the
// program closes them without writing and without a lost-changes line (the user let the changes go).
TEST_F(FrameFixture, TheCloseQuestionNamesTheProjectItAsksAbout)
{
    MakeFrame();
    const std::string first = ExampleCopy("fourbar.mlr");
    const std::string second = ExampleCopy("pendulum.mlr");
    OpenThroughMenu(first);
    OpenThroughMenu(second);
    ASSERT_EQ(shell->DocumentCount(), 2u) << OutputText();
    for (vdManager_5s* manager : shell->Managers())
        manager->SetModified(true);
    std::string question;
    shell->LoadMessage(21, question);
    ASSERT_FALSE(question.empty());

    std::vector<std::string> asked;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box)
            return int(QDialog::Rejected);
        asked.push_back(box->text().toStdString());
        // The first question is cancelled: nothing closes and the next close asks again.
        return int(asked.size() == 1 ? QMessageBox::Cancel : QMessageBox::No);
    });
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(shell->DocumentCount(), 2u);
    asked.clear();
    asked.push_back("cancelled");  // the next answers are No

    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    EXPECT_TRUE(frame->close());
    MessageLog::instance().setEntryObserver(nullptr);
    asked.erase(asked.begin());
    ASSERT_EQ(asked.size(), 2u);
    for (const std::string& text : asked)
        EXPECT_TRUE(text.starts_with(toUtf8(question))) << text;
    const auto names = [&](const std::string& text, const std::string& path) {
        return text.find(toUtf8(path)) != std::string::npos;
    };
    EXPECT_TRUE((names(asked[0], first) && names(asked[1], second)) ||
                (names(asked[0], second) && names(asked[1], first)))
        << asked[0] << "\n"
        << asked[1];
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_FALSE(anyContains(lines, "закрыт без сохранения изменений")) << ::testing::PrintToString(lines);
}

// SIGTERM while a project holds changes: the program ends with 128 + 15, asks nothing, and the log names the
// modified project as closed without its changes (and not the unmodified one).
TEST_F(FrameFixture, ASignalNamesInTheLogTheProjectWhoseChangesWereLost)
{
    PrepareFrameStart();
    const std::string kept = ExampleCopy("fourbar.mlr");
    const std::string changed = ExampleCopy("pendulum.mlr");
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    bool signalled = false;
    QTimer::singleShot(0, [&] {
        frame = vdFrameWindow::instance();
        OpenThroughMenu(changed);
        if (vdManager_5s* manager = vdManager_5s::Current())
            manager->SetModified(true);
        signalled = true;
        ::kill(::getpid(), SIGTERM);
    });
    const int code = RunWindowedApplication(SplitCommandLine("^" + kept + "[hide]"));
    MessageLog::instance().setEntryObserver(nullptr);
    const std::string said = ::testing::PrintToString(lines);
    ASSERT_TRUE(signalled);
    EXPECT_EQ(code, 128 + SIGTERM) << said;
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(anyContains(lines, lostChangesLine(changed))) << said;
    EXPECT_FALSE(anyContains(lines, lostChangesLine(kept))) << said;
    startQt();
}
