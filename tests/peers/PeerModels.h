// Planar mechanisms of rigid links turning about global y, described once and built in three engines:
// ours (from model text, run by a dynamics command), Simbody and MuJoCo. Every engine reports the
// angle each link has turned since the start, so that joint angles compare without any engine's
// own coordinate conventions.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace peers {

using Point = std::array<double, 3>;

constexpr double kGravity = 9.80665;

struct Link {
    int parent = -1;  // index of the parent link; -1 for the ground
    Point pivot{};    // the joint to the parent, global, at the start
    Point centre{};   // centre of mass, global, at the start
    double mass = 1;
    double inertia = 1e-3;  // central, the same about every axis
};

struct Spring {
    int first = -1;  // link index; -1 for the ground
    Point firstPoint{};
    int second = -1;
    Point secondPoint{};
    double stiffness = 0;
    double length = 0;
};

// A further joint about y from a link's point to the ground.
struct GroundPin {
    int link = -1;
    Point point{};
};

// Links joined by rotational joints about y (or free, when springs alone hold them), optional
// closing joints from links to the ground, and translational springs.
struct Mechanism {
    std::vector<Link> links;
    int closingLink = -1;  // link whose point `closingPoint` turns about a ground joint
    Point closingPoint{};
    std::vector<GroundPin> groundPins;  // more closing joints of the same kind
    bool freeLinks = false;             // links without joints (springs only)
    std::vector<Spring> springs;
    // Turn rate about y of every link at the start (rad/s), consistent with the joints; empty: at
    // rest. Our engine takes the first non-zero rate as an initial condition and solves the rest.
    std::vector<double> startRates;
    // MuJoCo only: the closing joints as stiff as its step allows (time constant 2h, impedance near
    // 1), in place of its soft defaults, so that they hold at matched accuracy.
    bool stiffClosings = false;
};

// A hanging chain of n links (1 kg, central inertia 1e-3, 1 m long), each centre at the next joint;
// link i starts at absolute angle `firstAngle + step·i` from the downward vertical.
Mechanism PendulumChain(int n, double firstAngle, double step);
// A four-bar: ground joints at (0,0,0) and (2,0,0), crank to (0.3,0,-1), coupler to (1.8,0,-1.4),
// rocker back to the ground; uniform bars of 1 kg with central inertia 0.1.
Mechanism FourBar();
// n free links (1 kg, inertia 1e-3) hung from the ground by springs (k = 1000 N/m, s0 = 0.9 m)
// between successive centres, one metre apart along a line swung 0.3 rad.
Mechanism SpringChain(int n);

// A pendulum of 1 kg at 1 m with central inertia `inertia`, released at rest from the horizontal.
Mechanism HorizontalPendulum(double inertia);
// The N-four-bar: N + 1 vertical cranks from ground pins at (i, 0, 0) up to (i, 0, 1), i = 0..N, and N
// horizontal couplers joining their tops; uniform rods of 1 m and 1 kg; the cranks start turning at
// -1 rad/s about their pins (their tops towards +x). Link 2i is crank i, link 2i + 1 coupler i.
Mechanism FourBars(int n);

// Joint angle of every link relative to its parent at the start.
std::vector<double> StartJointAngles(const Mechanism& m);

// Angle about y of each link since the start, in order.
using Angles = std::vector<double>;

// Joint angles from turned angles: start joint angle + own turn − parent's turn.
std::vector<double> JointAngles(const Mechanism& m, const Angles& turned);

// Our engine: the model text of the mechanism with gravity and a command `run` = command.
std::string ModelText(const Mechanism& m, const std::string& command);

// Runs the mechanism in our engine by its command; the turned angles at every recorded frame.
class OurEngine {
public:
    OurEngine();
    ~OurEngine();
    // False with a message when the text does not read, fix or run.
    bool Run(const Mechanism& m, const std::string& command, bool record);
    // Runs a model text whose bodies `bodies` are recorded as the mechanism's links would be.
    bool RunText(const std::string& text, const std::vector<std::string>& bodies, bool record);
    const std::string& error() const { return error_; }
    // Joints as force links, as the batch form takes them for the implicit methods (default: constraints).
    bool forceLinks = false;
    std::vector<double> times;
    std::vector<Angles> frames;
    std::vector<std::array<double, 3>> firstPositions;  // atom origins at the first recorded frame
    std::vector<std::array<double, 3>> lastPositions;   // atom origins at the last recorded frame
    // Per recorded frame and body: the atom's origin, velocity, angular velocity and orientation
    // (row-major), all global.
    struct AtomState {
        std::array<double, 3> position{}, velocity{}, spin{};
        std::array<double, 9> rotation{};
    };
    std::vector<std::vector<AtomState>> states;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
};

// Simbody: pins about y in a tree, the closing joint by two point-in-plane constraints; free
// bodies for spring-only mechanisms.
class SimbodyEngine {
public:
    // accuracy > 0: adaptive with that accuracy; step > 0: fixed step.
    SimbodyEngine(const Mechanism& m, double accuracy, double step);
    ~SimbodyEngine();
    void StepTo(double t);
    Angles Turned() const;
    std::vector<std::array<double, 3>> Positions() const;
    long long steps() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// MuJoCo: nested bodies with hinges about y, the closing joint by a connect equality; free bodies
// and spatial tendons for spring-only mechanisms. RK4 at the given step.
class MujocoEngine {
public:
    MujocoEngine(const Mechanism& m, double step);
    ~MujocoEngine();
    bool ok() const;
    const std::string& error() const { return error_; }
    void Step();
    double time() const;
    Angles Turned() const;
    std::vector<std::array<double, 3>> Positions() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
};

// The MuJoCo model text of the mechanism (for messages).
std::string MujocoXml(const Mechanism& m, double step);

}  // namespace peers
