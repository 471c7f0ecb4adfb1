// The fixture the run tests of the robot arms, the closed loops and the friction cases share: a model read from text
// and run with its initial conditions solved, as the program runs it, its sensors recorded at every frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace robotarm {

class ArmRunTest : public sensorrun::SensorRunTest {
protected:
    // Reads the text and runs "run" with the initial conditions solved after fixing, as the program does before a
    // run, recording the named sensors at every frame.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.sensors.push_back(sensor);
        }
        return RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    bool Valid(std::size_t frame, std::size_t sensor) const { return frames.valid[frame][sensor] != 0; }
    // Every sensor valid at every frame.
    void ExpectAllValid() const
    {
        for (const auto& row : frames.valid)
            for (char valid : row)
                ASSERT_TRUE(valid);
    }
};

}  // namespace robotarm
