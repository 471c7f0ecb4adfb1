// Commands run in a project: the active project file is an empty "model.mlr" in the folder "project" of a
// temporary directory, where the analyses write their tables; and a frame for runs that need no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "project/ActiveProjectFile.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

// A frame that lets every dynamics run go and records nothing.
struct QuietServices : RunServices {
    bool ConfirmRunMethod(dmsCommand&) override { return true; }
    bool BeginCommandRecord(dmsCommand*) override { return true; }
    bool EndCommandRecord() override { return true; }
    bool RecordFrame() override { return true; }
};

class ProjectCommandTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        std::filesystem::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
    }
    void TearDown() override
    {
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }
    // The path of the active project file.
    static std::string& ProjectFile()
    {
        static std::string file;
        return file;
    }
    // Whether a message from the first one on holds the text.
    static bool Logs(const std::string& text, std::uint64_t first = 0)
    {
        const std::vector<std::string> logged = Logged();
        for (std::size_t i = first; i < logged.size(); ++i)
            if (logged[i].find(text) != std::string::npos)
                return true;
        return false;
    }

    mekvora::test::TempDir tmp;
};
