// A 1 kg slider hung on a spring k along a translational joint under gravity, whose static deflection
// is z = -m g / k, read from model text; the commands that vary its scalars are made here and given
// their parameters by name, and their result tables are read back from the project folder.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/CalcSettings.h"
#include "model/commands/RunServices.h"
#include "project/ActiveProjectFile.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

inline constexpr double kGravity = 9.80665;

inline const char* const kSpringModel = "scalar mass = 1 [kg];\n"
                                        "scalar k = 1000 [N/m];\n"
                                        "body base = body();\n"
                                        "body slider = body();\n"
                                        "point anchor = point(0 [m], 0 [m], 1 [m]);\n"
                                        "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                                        "point origin = point(0 [m], 0 [m], 0 [m]);\n"
                                        "vector ez = vector(0, 0, 1);\n"
                                        "body base < (anchor, origin, ez);\n"
                                        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                        "MIP m = massNode(cm, mass, inertia);\n"
                                        "body slider < (centre, cm, m);\n"
                                        "joint slide = translational(base, slider, centre, ez);\n"
                                        "force s = spring(base, anchor, slider, centre, k, s0 = 1 [m]);\n"
                                        "vector down = vector(0, 0, -1);\n"
                                        "gravity earth = parallel(down);\n"
                                        "set ground = base;\n"
                                        "sensor z = bodyDisplacement(base, origin, ez, slider, centre);\n";

// Answers a stop request after a given number of questions.
struct StopAfterQuestions : RunServices {
    int remaining = 1 << 30;
    bool SeriesStopRequested(bool) override { return --remaining < 0; }
};

class VectorCommandTest : public CommandTest {
protected:
    static std::string& ProjectFile()
    {
        static std::string file;
        return file;
    }
    void SetUp() override
    {
        CommandTest::SetUp();
        std::filesystem::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        SetRunServices(&services);
        calcSettings().setOptimalValues = false;
        // Evaluations flush the log: what was flushed is kept for the checks.
        flushed.clear();
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { flushed.emplace_back(entry.group, entry.code); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        calcSettings().setOptimalValues = false;
        SetRunServices(nullptr);
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }
    void Fresh()
    {
        TearDown();
        SetUp();
    }

    // Reads the spring model and the extra text; false when the text was refused.
    bool Load(const std::string& extra)
    {
        const int rc = Read(std::string(kSpringModel) + extra);
        EXPECT_EQ(rc, 0) << Last();
        return rc == 0;
    }
    // A command of class C named name, its slots filled with the objects of the given names.
    template <class C>
    C* Make(const std::string& name, const std::vector<std::pair<int, std::string>>& params)
    {
        auto* command = new C();
        command->SetName(name);
        root->AddChild(command, false, true);
        store->objectList.Append(command);
        for (const auto& [slot, object] : params) {
            dmsPassport* p = store->FindByName(object);
            EXPECT_NE(p, nullptr) << object;
            command->SetParam(slot, p);
        }
        return command;
    }
    double ScalarValue(const char* name) const
    {
        auto* scalar = dynamic_cast<dmsScalar*>(store->FindByName(name));
        return scalar ? scalar->CurrentScalarValue() : -1.0;
    }
    std::string ScalarText(const char* name) const
    {
        auto* scalar = dynamic_cast<dmsScalar*>(store->FindByName(name));
        const auto* number = scalar ? dynamic_cast<const dmsValue*>(scalar->GetParam(0)) : nullptr;
        return number ? number->Text() : std::string();
    }
    std::string Table(const std::string& command) const
    {
        const std::filesystem::path file = tmp.path() / "project" / (command + ".tbl");
        return std::filesystem::exists(file) ? toUtf8(mekvora::test::readFile(file)) : std::string();
    }
    // Logged since the start of the test, flushed or not.
    bool LoggedCode(int group, int code) const
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        for (const auto& [g, c] : flushed)
            if (g == group && c == code)
                return true;
        return false;
    }
    static int CountOf(const std::string& text, const std::string& what)
    {
        int count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    mekvora::test::TempDir tmp;
    StopAfterQuestions services;
    std::vector<std::pair<int, int>> flushed;
};
