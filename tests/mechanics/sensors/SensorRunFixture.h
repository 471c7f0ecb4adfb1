// Sensors followed through dynamic runs read from model text: the models the run tests share (a mass
// on a spring, a pendulum hanging at rest), the frames that record the sensors' values, their check against
// closed forms, and a fixture that reads, fixes, runs "run" and releases the model (and one that also keeps
// every message the run logs).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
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

// The ground with its point O at the origin, Q at (1, 0, 0) and its axes ex, ey, ez (and the elements `more`
// declares, listed in `names` after a comma), and a link "arm" whose point P starts at (1, 0, 0) with its axis
// exArm along x.
inline std::string SpinGround(const std::string& more = "", const std::string& names = "")
{
    return "body base = body();\n"
           "body arm = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "point Q = point(1 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n" +
           more + "body base < (O, Q, ex, ey, ez" + names +
           ");\n"
           "point P = point(1 [m], 0 [m], 0 [m]);\n"
           "vector exArm = vector(1, 0, 0);\n";
}

// A link on a hinge about z through the origin, spun at 2 rad/s without gravity; its point P and the
// ground's point Q start at (1, 0, 0). `sensors` follow the drive; "run" is the command given. `more` and
// `names` add to the ground as in SpinGround.
inline std::string SpinText(const std::string& sensors, const std::string& command = "constRK4(0.3 [s], 0.01 [s])",
                            const std::string& more = "", const std::string& names = "")
{
    return SpinGround(more, names) +
           "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP bob = massNode(cm, 1 [kg], inertia);\n"
           "body arm < (P, exArm, cm, bob);\n"
           "joint hinge = rotational(base, arm, O, ez);\n"
           "function turn(t[s]) = 2 [rad/s] * #t;\n"
           "motion drive = ideal2(turn, hinge.gamma, time);\n" +
           sensors +
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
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

// A sensor's closed form: its value at the time t, within the tolerance; NaN where the sensor has no value yet.
struct Expect {
    const char* name;
    std::function<double(double)> value;
    double tolerance;
};

// The sensors' names, in the order of the cases.
inline std::vector<std::string> Names(const std::vector<Expect>& cases)
{
    std::vector<std::string> names;
    for (const Expect& c : cases)
        names.push_back(c.name);
    return names;
}

// Fails at the first three frames (from the frame `first` on) where a sensor, recorded in the order of the cases,
// is off its closed form or valid where it should have no value yet. With `anglesWrap` a value expected at ±pi may
// stand at the other end of the wrap, the same direction.
inline void ExpectClosedForms(const Frames& frames, const std::vector<Expect>& cases, std::size_t first = 0,
                              bool anglesWrap = false)
{
    for (std::size_t k = 0; k < cases.size(); ++k) {
        int bad = 0;
        for (std::size_t i = first; i < frames.times.size() && bad < 3; ++i) {
            const double t = frames.times[i];
            const double expected = cases[k].value(t);
            const double got = frames.values[i][k];
            const double tolerance = cases[k].tolerance;
            const bool atWrap = anglesWrap && std::abs(std::abs(expected) - std::numbers::pi) < tolerance;
            const bool off = std::isnan(expected)
                                 ? frames.valid[i][k] != 0
                                 : !frames.valid[i][k] || !(std::abs(got - expected) <= tolerance ||
                                                            (atWrap && std::abs(got + expected) <= tolerance));
            if (off) {
                ++bad;
                ADD_FAILURE() << cases[k].name << " t=" << t << " valid=" << int(frames.valid[i][k]) << " got " << got
                              << " expected " << expected;
            }
        }
    }
}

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

// The run fixture that keeps every message logged from its set-up on: those the log flushed to its observer and
// those it still holds.
class LoggedRunTest : public SensorRunTest {
protected:
    void SetUp() override
    {
        SensorRunTest::SetUp();
        frames = Frames();
        flushed_.clear();
        truncateMessages(0);
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { flushed_.push_back(entry); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        SensorRunTest::TearDown();
    }
    // Every message logged since the set-up, in order.
    std::vector<LogMessage> Entries() const
    {
        std::vector<LogMessage> all = flushed_;
        all.insert(all.end(), MessageLog::instance().entries().begin(), MessageLog::instance().entries().end());
        return all;
    }
    // Those messages one a line: the group, the code and the arguments.
    std::string Text() const
    {
        std::string s;
        for (const LogMessage& e : Entries()) {
            s += std::to_string(e.group) + "," + std::to_string(e.code);
            for (const auto& a : e.args)
                s += " " + a;
            s += "\n";
        }
        return s;
    }
    std::vector<LogMessage> flushed_;
};

}  // namespace sensorrun
