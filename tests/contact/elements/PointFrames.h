// What the contact scenes run from model text share: the ground's level plane and gravity as model text, and a
// recorder that follows one point of each body through the run.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace contact_scenes {

// One point of each body, given globally at the first frame, followed through the run: its place and velocity, and
// the body's angular velocity.
struct PointFrames : RunServices {
    std::vector<const Part*> bodies;
    std::vector<Vector3> startPoints, inBody;
    std::vector<double> times;
    std::vector<std::vector<Vector3>> places, velocities, spins;
    bool RecordFrame() override
    {
        if (inBody.empty()) {
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                const CoordinateFrame& f = bodies[i]->globalFrame();
                inBody.push_back(f.axes.transposed() * (startPoints[i] - f.origin));
            }
        }
        times.push_back(currentModelTime);
        places.emplace_back();
        velocities.emplace_back();
        spins.emplace_back();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (!bodies[i]->atom)
                return false;
            const CoordinateFrame& f = bodies[i]->globalFrame();
            const Vector3 r = f.axes * inBody[i];
            places.back().push_back(f.origin + r);
            velocities.back().push_back(bodies[i]->velocity() + cross(bodies[i]->angularVelocity(), r));
            spins.back().push_back(bodies[i]->angularVelocity());
        }
        return true;
    }
    // The last frame at or before t.
    std::size_t FrameAt(double t) const
    {
        std::size_t k = 0;
        for (std::size_t i = 0; i < times.size() && times[i] <= t + 1e-9; ++i)
            k = i;
        return k;
    }
    // The rate of change of a frame quantity between the frames at t0 and t1.
    template <class Of>
    double Rate(double t0, double t1, Of of) const
    {
        const std::size_t a = FrameAt(t0), b = FrameAt(t1);
        return (of(b) - of(a)) / (times[b] - times[a]);
    }
};

// A contact scene's run from model text, following the named bodies' given points in frames of type Frames (a
// PointFrames, or one that follows more besides).
template <class Frames>
class FramesSceneRun : public KernelContactRun {
protected:
    // Reads the text into a fresh store and runs its command "run" (its conditions solved first when asked),
    // following each named body's point, given globally at the first frame; `prepare`, once the bodies are found,
    // sets up what else the frames follow (false fails the run).
    template <class Prepare>
    bool RunScene(const std::string& text, const std::vector<std::pair<const char*, Vector3>>& points, bool conditions,
                  Prepare prepare)
    {
        TearDown();
        SetUp();
        frames = Frames{};
        currentModelTime = 0;
        const int errors = Read(text);
        EXPECT_EQ(errors, 0) << Last();
        if (errors != 0)
            return false;
        for (const auto& [name, p] : points) {
            frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName(name)));
            frames.startPoints.push_back(p);
            if (!frames.bodies.back())
                return false;
        }
        if (!prepare(frames))
            return false;
        return (conditions ? RunRecordedWithConditions(frames) : RunRecorded(frames)) && !frames.times.empty();
    }
    bool RunScene(const std::string& text, const std::vector<std::pair<const char*, Vector3>>& points, bool conditions)
    {
        return RunScene(text, points, conditions, [](Frames&) { return true; });
    }

    Frames frames;
};

using PointSceneRun = FramesSceneRun<PointFrames>;

// The ground with a level 20 x 20 m plane P through the origin.
inline const std::string kLevel = "body G = body();\nvector up = vector(0, 0, 1);\n"
                                  "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n";

inline const std::string kDown = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";

// Gravity turned by theta about y, so that the level plane is a slope falling along +x.
inline std::string Slope(double theta)
{
    return "vector slope = vector(" + kernel_contact_run::Number(std::sin(theta)) + ", 0, " +
           kernel_contact_run::Number(-std::cos(theta)) + ");\ngravity earth = parallel(slope);\n";
}

}  // namespace contact_scenes
