// A 1 kg slider on a translational joint along z, hung from the ground by a spring k under gravity
// (static deflection z = -m g / k), read into a fresh store with a project file in a temporary folder;
// the objects the series commands take are made in code and listed in the root model.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "project/ActiveProjectFile.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace seriestest {

constexpr double kG = 9.80665;

inline const char* const kHangingMass = "scalar mass = 1 [kg];\n"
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

inline std::string& ProjectFile()
{
    static std::string file;
    return file;
}

// Counts the questions after every model run and asks the series to stop after a given number.
struct CountingStop : RunServices {
    int remaining = 1 << 30;
    int asked = 0;
    bool SeriesStopRequested(bool) override
    {
        ++asked;
        return --remaining < 0;
    }
};

class SeriesTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        std::filesystem::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        services = CountingStop();
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        VisualSettings::instance().write_complex_command = false;
        PathSettings::instance().complex_command_file.clear();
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

    // Reads the hanging mass and the extra text.
    bool Load(const std::string& extra)
    {
        const int code = Read(std::string(kHangingMass) + extra);
        EXPECT_EQ(code, 0) << Last();
        return code == 0;
    }
    dmsPassport* Find(const char* name) const { return store->FindByName(name); }
    dmsScalar* ScalarNamed(const char* name) const { return dynamic_cast<dmsScalar*>(Find(name)); }

    // A named object listed in the root model.
    template <class T>
    T* Add(T* object, const char* name = nullptr)
    {
        if (name)
            object->SetName(name);
        root->AddChild(object, true, true);
        store->objectList.Append(object);
        return object;
    }
    dmsObjList* ObjectList(std::initializer_list<dmsPassport*> items)
    {
        auto* plain = Add(new dmsList());
        int i = 0;
        for (dmsPassport* item : items)
            plain->SetElement(i++, item);
        auto* list = Add(new dmsObjList(methodcode::DEFINE, 2));
        list->SetParam(0, plain);
        return list;
    }

    // The result file of that name beside the project, UTF-8; empty when there is none.
    std::string Written(const std::string& fileName) const
    {
        const auto file = tmp.path() / "project" / fileName;
        return std::filesystem::exists(file) ? toUtf8(mekvora::test::readFile(file)) : std::string();
    }
    static bool LoggedCode(int group, int code)
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        return false;
    }
    static int CountOf(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    mekvora::test::TempDir tmp;
    CountingStop services;
};

}  // namespace seriestest
