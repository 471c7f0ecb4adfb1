// Dynamic runs of a model read from text: a fixture that fixes the model, executes a dynamics command with a
// recorder of frames as the run services and releases the model again, and a recorder of one body's atom.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "tests/analysis/commands/CommandFixture.h"

// The time and the position and velocities of one body's atom at every recorded frame; `probe`, when set,
// is read at every frame the body has an atom. A frame without the atom stops the run.
struct BodyFrames : RunServices {
    const Part* body = nullptr;
    std::vector<double> times;
    std::vector<Vector3> positions, velocities, angularVelocities;
    std::function<double()> probe;
    std::vector<double> probes;
    bool RecordFrame() override
    {
        const Atom* atom = body ? body->atom : nullptr;
        if (!atom)
            return false;
        if (probe)
            probes.push_back(probe());
        times.push_back(currentModelTime);
        positions.push_back(atom->position);
        velocities.push_back(atom->velocity);
        angularVelocities.push_back(atom->angularVelocity);
        return true;
    }
    // The velocity of the last frame at or before t.
    Vector3 VelocityAt(double t) const
    {
        Vector3 v;
        for (std::size_t i = 0; i < times.size() && times[i] <= t + 1e-9; ++i)
            v = velocities[i];
        return v;
    }
};

// Every sensor's value and validity at each frame the recorder reads them.
struct SensorReadings {
    std::vector<dmsSensor*> sensors;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<char>> valid;
    void ReadSensors()
    {
        values.emplace_back();
        valid.emplace_back();
        for (dmsSensor* sensor : sensors) {
            double v = 0;
            valid.back().push_back(sensor->Value(v) ? 1 : 0);
            values.back().push_back(v);
        }
    }
};

// Reads the sensors given at every recorded frame and counts the frames.
struct SensorFrames : RunServices {
    SensorReadings readings;
    int frames = 0;
    bool BeginCommandRecord(dmsCommand*) override { return true; }
    bool RecordFrame() override { return ++frames, readings.ReadSensors(), true; }
};

class RunFixture : public CommandTest {
protected:
    // A test that stops halfway leaves no model fixed and no recorder behind.
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        CommandTest::TearDown();
    }

    // The dynamics command of that name in the model read; null when there is none.
    dmsComDynamics* Dynamics(const char* name = "run") const
    {
        return dynamic_cast<dmsComDynamics*>(store->FindByName(name));
    }

    // Fixes the model read, executes the dynamics command with `services` recording its frames and
    // releases the model; false when there is no such command, the model does not fix or the run fails.
    bool RunRecorded(RunServices& services, const char* name = "run") { return Recorded(services, name, false); }
    // As RunRecorded, with the model's initial conditions solved after fixing, as the program does before a run.
    bool RunRecordedWithConditions(RunServices& services, const char* name = "run")
    {
        return Recorded(services, name, true);
    }

    // The (group, code) of the last message logged; (0, 0) when there is none.
    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }

private:
    bool Recorded(RunServices& services, const char* name, bool conditions)
    {
        dmsComDynamics* run = Dynamics(name);
        if (!run)
            return false;
        // The services record this run only: they are taken off again however it ends (the caller's go out of
        // scope, and a later fix would reach them), and the services in force before come back.
        RunServices* const before = &CurrentRunServices();
        SetRunServices(&services);
        const struct Uninstall {
            RunServices* before;
            ~Uninstall() { SetRunServices(before); }
        } uninstall{before};
        if (!store->FixModel())
            return false;
        const bool result = (!conditions || SolveInitialConditions(*store->runDriver)) && run->Execute();
        store->ReleaseModel();
        return result;
    }
};
