// Sensors followed through dynamic runs read from model text: the models the run tests share (a mass
// on a spring, a pendulum hanging at rest), the frames that record the sensors' values, and a fixture
// that reads, fixes, runs "run" and releases the model.
#pragma once

#include <string>
#include <vector>

#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"

namespace sensorrun {

// A 1 kg mass on a spring of 100 N/m between the ground's "anchor" and the mass's "end", let go 1 cm from
// its free length of 0.5 m along x: x = 0.5 + 0.01 cos 10t, and the spring pulls the mass with
// F = -cos 10t N along x. `extra` (geometry and sensors) follows the spring "S"; "run" lasts 0.3 s in
// frames of 0.01 s.
inline std::string SpringText(const std::string& extra)
{
    return "body base = body();\n"
           "body mass = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "body base < (anchor);\n"
           "point end = point(0.51 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "node cm = node(end, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP bob = massNode(cm, 1 [kg], inertia);\n"
           "body mass < (end, cm, bob);\n"
           "force S = spring(base, anchor, mass, end, 100 [N/m], s0 = 0.5 [m]);\n" +
           extra +
           "set ground = base;\n"
           "command run = constRK4(0.3 [s], 0.01 [s]);\n";
}

// A 1 kg bob 1 m below a hinge about y at the ground's "pivot" ("side" is 1 m along x), hanging at rest
// under gravity along -z. `extra` follows the gravity "earth"; "run" lasts 0.1 s in frames of 0.01 s.
inline std::string PendulumText(const std::string& extra)
{
    return testmodels::Pendulum()
        .AtPivot("point side = point(1 [m], 0 [m], 0 [m]);\n")
        .Extra(extra)
        .Tail("command run = constRK4(0.1 [s], 0.01 [s]);\n")
        .Text();
}

// The time and every sensor's value and validity at each recorded frame.
struct Frames : RunServices, SensorReadings {
    std::vector<double> times;
    bool RecordFrame() override
    {
        times.push_back(currentModelTime);
        ReadSensors();
        return true;
    }
};

class SensorRunTest : public RunFixture {
protected:
    // A new store and no frames, for the next case of a table.
    void Fresh()
    {
        TearDown();
        SetUp();
        frames = {};
    }
    // The lines logged so far, one a line.
    std::string Messages() const
    {
        std::string all;
        for (const std::string& line : Logged())
            all += line + "\n";
        return all;
    }
    // Reads the text and runs "run", recording the named sensors at every frame.
    bool Run(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        return ReadRecording(text, names) && RunRecorded();
    }

    // Reads the text into the store and records the named sensors from then on; false when the text does not
    // read or a name is not a sensor's.
    bool ReadRecording(const std::string& text, const std::vector<std::string>& names)
    {
        if (Read(text) != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.sensors.push_back(sensor);
        }
        return true;
    }

    // Fixes the model read, runs "run" with the frames recording, and releases the model.
    using RunFixture::RunRecorded;
    bool RunRecorded() { return RunRecorded(frames); }

    // Reads the text, solves its static equilibrium and gives the named sensors as its results frame holds
    // them; empty when the model is refused or no equilibrium is found.
    std::vector<double> Statics(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return {};
        for (const std::string& name : names)
            if (auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name)))
                frames.sensors.push_back(sensor);
        if (frames.sensors.size() != names.size())
            return {};
        SetRunServices(&frames);
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        const bool solved = store->FixModel() && statics && statics->Execute();
        if (store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        return solved && frames.values.size() == 1 ? frames.values.back() : std::vector<double>{};
    }

    Frames frames;
};

}  // namespace sensorrun
