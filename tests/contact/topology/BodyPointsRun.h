// Scenes of kernel contact run from model text that follow given points of their body B through the run.
#pragma once

#include <string>
#include <vector>

#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

class BodyPointsRun : public KernelContactRun {
protected:
    // Reads the text into a fresh store and runs its command "run", following body B's given points.
    bool RunScene(const std::string& text, const std::vector<Vector3>& points)
    {
        TearDown();
        SetUp();
        frames = contact_scenes::PointFrames{};
        currentModelTime = 0;
        const int errors = Read(text);
        EXPECT_EQ(errors, 0) << Last();
        if (errors != 0)
            return false;
        for (const auto& p : points) {
            frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName("B")));
            frames.startPoints.push_back(p);
            if (!frames.bodies.back())
                return false;
        }
        return RunRecorded(frames) && !frames.times.empty();
    }

    contact_scenes::PointFrames frames;
};
