#include "tests/peers/Linkages.h"

#include <mujoco/mujoco.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/peers/MujocoText.h"
#include "tests/peers/PeerVectors.h"

namespace peers {

namespace {

using Mat = Mat3;

std::string Num(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string Spaced(const Point& p) { return Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]); }

std::string WithUnit(const Point& p, const char* unit)
{
    const std::string u = std::string(" [") + unit + "]";
    return Num(p[0]) + u + ", " + Num(p[1]) + u + ", " + Num(p[2]) + u;
}

// The body's frame origin: its hinge point at the start.
const Point& Pivot(const Linkage& l, int body) { return l.hinges[static_cast<std::size_t>(body)].point; }

// Planar point of the squeezer.
Point P2(double x, double y) { return {x, y, 0}; }
Point Dir(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

// The squeezer's data (masses kg, inertias kg m², lengths m).
namespace sq {
constexpr double m1 = .04325, m2 = .00365, m3 = .02373, m4 = .00706, m5 = .07050, m6 = .00706, m7 = .05498;
constexpr double i1 = 2.194e-6, i2 = 4.410e-7, i3 = 5.255e-6, i4 = 5.667e-7, i5 = 1.169e-5, i6 = 5.667e-7,
                 i7 = 1.912e-5;
constexpr double xa = -.06934, ya = -.00227, xb = -.03635, yb = .03273, xc = .014, yc = .072;
constexpr double d = 28e-3, da = 115e-4, e = 2e-2, ea = 1421e-5, rr = 7e-3, ra = 92e-5;
constexpr double ss = 35e-3, sa = 1874e-5, sb = 1043e-5, sc = 18e-3, sd = 2e-2;
constexpr double ta = 2308e-5, tb = 916e-5, u = 4e-2, ua = 1228e-5, ub = 449e-5;
constexpr double zf = 2e-2, zt = 4e-2, fa = 1421e-5;
constexpr double mom = 0.033, c0 = 4530, l0 = 0.07785;
}  // namespace sq

}  // namespace

Point Follow(const Linkage& l, const Poses& poses, int body, const Point& start)
{
    const BodyPose& p = poses[static_cast<std::size_t>(body)];
    return Add(p.origin, Apply(p.rotation, Sub(start, Pivot(l, body))));
}

double TurnAboutZ(const BodyPose& pose) { return std::atan2(pose.rotation[3], pose.rotation[0]); }

const std::array<double, 7>& SqueezerStartAngles()
{
    static const std::array<double, 7> angles{-0.0617138900142764496358948458001, 0,
                                              0.455279819163070380255912382449,   0.222668390165885884674473185609,
                                              0.487364979543842550225598953530,   -0.222668390165885884674473185609,
                                              1.23054744454982119249735015568};
    return angles;
}

const std::array<double, 7>& SqueezerReferenceAngles()
{
    static const std::array<double, 7> angles{0.1581077119629904e+2,  -0.1575637105984298e+2, 0.4082224013073101e-1,
                                              -0.5347301163226948e+0, 0.5244099658805304e+0,  0.5347301163226948e+0,
                                              0.1048080741042263e+1};
    return angles;
}

namespace {

// Absolute angles of K1 … K7 from β, Θ, γ, Φ, δ, Ω, ε.
std::array<double, 7> BodyAngles(const std::array<double, 7>& q)
{
    return {q[0], q[0] + q[1], q[2], q[3] + q[4], q[4], q[5] + q[6], q[6]};
}

}  // namespace

double SqueezerError(const Poses& poses)
{
    const auto start = BodyAngles(SqueezerStartAngles());
    const auto end = BodyAngles(SqueezerReferenceAngles());
    double worst = 0;
    for (std::size_t i = 0; i < 7; ++i)
        worst = std::max(worst, std::abs(std::remainder(TurnAboutZ(poses[i]) - (end[i] - start[i]), 2 * M_PI)));
    return worst;
}

Linkage AndrewsSqueezer()
{
    using namespace sq;
    const auto& q = SqueezerStartAngles();
    const double beta = q[0], theta = q[1], gamma = q[2], phi = q[3], delta = q[4], omega = q[5], eps = q[6];
    const Point o{0, 0, 0}, a = P2(xa, ya), b = P2(xb, yb), c = P2(xc, yc);
    const Point z{0, 0, 1};
    // K1 turns about O; K2 hangs from its end P and reaches the common joint E.
    const Point p = Scale(Dir(beta), rr);
    const Point eJoint = Sub(p, Scale(Dir(beta + theta), d));
    // K3 turns about B; the spring pulls its point D towards C.
    const Point side3{std::sin(gamma), -std::cos(gamma), 0};
    const Point d3 = Add(b, Add(Scale(Dir(gamma), sd), Scale(side3, sc)));
    // K5 turns about A, carrying K4 at Q; K7 turns about A, carrying K6 at R.
    const Point qJoint = Add(a, Scale(Dir(delta), zt));
    const Point rJoint = Add(a, Scale(Point{std::sin(eps), -std::cos(eps), 0}, u));
    auto down = [](double angle) { return Point{std::sin(angle), -std::cos(angle), 0}; };
    Linkage l;
    l.bodies = {
        {Scale(Dir(beta), ra), m1, {i1, i1, i1}},
        {Sub(p, Scale(Dir(beta + theta), da)), m2, {i2, i2, i2}},
        // Only the distance of a centre from a fixed pivot counts; its direction is free.
        {Add(b, Add(Scale(Dir(gamma), sb), Scale(side3, sa))), m3, {i3, i3, i3}},
        {Add(qJoint, Scale(down(phi + delta), e - ea)), m4, {i4, i4, i4}},
        {Add(a, Add(Scale(Dir(delta), ta), Scale(Dir(delta + M_PI / 2), tb))), m5, {i5, i5, i5}},
        {Add(rJoint, Scale(Dir(omega + eps), zf - fa)), m6, {i6, i6, i6}},
        {Add(a, Add(Scale(Dir(eps), ua), Scale(Dir(eps + M_PI / 2), ub))), m7, {i7, i7, i7}},
    };
    l.hinges = {{-1, 0, o, z}, {0, 1, p, z},      {-1, 2, b, z}, {4, 3, qJoint, z},
                {-1, 4, a, z}, {6, 5, rJoint, z}, {-1, 6, a, z}};
    l.closures = {{1, 2, eJoint, z, true}, {1, 3, eJoint, z, true}, {1, 5, eJoint, z, true}};
    l.springs = {{-1, c, 2, d3, c0, l0}};
    l.torques = {{0, z, mom}};
    return l;
}

Linkage Bricard()
{
    const Point v[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
    const Point axes[6] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    // A thin rod of 1 kg and 1 m: 1/12 kg m² across, 5e-5 kg m² about itself.
    constexpr double across = 1.0 / 12, along = 5e-5;
    Linkage l;
    for (int i = 0; i < 5; ++i) {
        const Point dir = Sub(v[i + 1], v[i]);
        Point inertia{};
        for (int k = 0; k < 3; ++k)
            inertia[static_cast<std::size_t>(k)] = std::abs(dir[static_cast<std::size_t>(k)]) > 0.5 ? along : across;
        l.bodies.push_back({Scale(Add(v[i], v[i + 1]), 0.5), 1, inertia});
        l.hinges.push_back({i - 1, i, v[i], axes[i]});
    }
    l.closures = {{-1, 4, v[5], axes[5], false}};
    l.gravity = {0, 0, -kGravity};
    return l;
}

std::vector<std::string> LinkageBodyNames(const Linkage& l)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < l.bodies.size(); ++i)
        names.push_back("k" + std::to_string(i));
    return names;
}

std::string LinkageText(const Linkage& l, const std::string& command)
{
    std::ostringstream out;
    std::vector<std::vector<std::string>> members(l.bodies.size() + 1);
    auto owner = [](int body) { return static_cast<std::size_t>(body + 1); };
    auto name = [](int body) { return body < 0 ? std::string("base") : "k" + std::to_string(body); };
    out << "body base = body();\n";
    for (std::size_t i = 0; i < l.bodies.size(); ++i) {
        const LinkBody& b = l.bodies[i];
        const std::string k = std::to_string(i);
        out << "body k" << k << " = body();\n"
            << "point c" << k << " = point(" << WithUnit(b.centre, "m") << ");\n"
            << "node n" << k << " = node(c" << k << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "tensor t" << k << " = mainTensor(" << Num(b.inertia[0]) << " [kg m2], " << Num(b.inertia[1])
            << " [kg m2], " << Num(b.inertia[2]) << " [kg m2]);\n"
            << "MIP mip" << k << " = massNode(n" << k << ", " << Num(b.mass) << " [kg], t" << k << ");\n";
        members[i + 1].insert(members[i + 1].end(), {"c" + k, "n" + k, "mip" + k});
    }
    auto pointAndAxis = [&](const std::string& tag, int body, const Point& p, const Point& axis) {
        out << "point p" << tag << " = point(" << WithUnit(p, "m") << ");\n"
            << "vector a" << tag << " = vector(" << Num(axis[0]) << ", " << Num(axis[1]) << ", " << Num(axis[2])
            << ");\n";
        members[owner(body)].insert(members[owner(body)].end(), {"p" + tag, "a" + tag});
    };
    for (std::size_t i = 0; i < l.hinges.size(); ++i)
        pointAndAxis("h" + std::to_string(i), l.hinges[i].parent, l.hinges[i].point, l.hinges[i].axis);
    for (std::size_t i = 0; i < l.closures.size(); ++i)
        pointAndAxis("x" + std::to_string(i), l.closures[i].first, l.closures[i].point, l.closures[i].axis);
    for (std::size_t i = 0; i < l.springs.size(); ++i) {
        const LinkSpring& s = l.springs[i];
        const std::string k = std::to_string(i);
        out << "point sa" << k << " = point(" << WithUnit(s.firstPoint, "m") << ");\n"
            << "point sb" << k << " = point(" << WithUnit(s.secondPoint, "m") << ");\n";
        members[owner(s.first)].push_back("sa" + k);
        members[owner(s.second)].push_back("sb" + k);
    }
    for (std::size_t i = 0; i < l.torques.size(); ++i)
        pointAndAxis("q" + std::to_string(i), l.torques[i].body,
                     l.bodies[static_cast<std::size_t>(l.torques[i].body)].centre, l.torques[i].axis);
    for (std::size_t b = 0; b < members.size(); ++b) {
        if (members[b].empty())
            continue;
        out << "body " << name(static_cast<int>(b) - 1) << " < (";
        for (std::size_t j = 0; j < members[b].size(); ++j)
            out << (j ? ", " : "") << members[b][j];
        out << ");\n";
    }
    for (std::size_t i = 0; i < l.hinges.size(); ++i)
        out << "joint j" << i << " = rotational(" << name(l.hinges[i].parent) << ", " << name(l.hinges[i].child)
            << ", ph" << i << ", ah" << i << ");\n";
    for (std::size_t i = 0; i < l.closures.size(); ++i)
        out << "joint x" << i << " = rotational(" << name(l.closures[i].first) << ", " << name(l.closures[i].second)
            << ", px" << i << ", ax" << i << ");\n";
    for (std::size_t i = 0; i < l.springs.size(); ++i) {
        const LinkSpring& s = l.springs[i];
        out << "force s" << i << " = spring(" << name(s.first) << ", sa" << i << ", " << name(s.second) << ", sb" << i
            << ", " << Num(s.stiffness) << " [N/m], s0 = " << Num(s.length) << " [m]);\n";
    }
    for (std::size_t i = 0; i < l.torques.size(); ++i)
        out << "scalar drive" << i << " = " << Num(l.torques[i].value) << " [N m];\n"
            << "force torque" << i << " = moment(" << name(l.torques[i].body) << ", pq" << i << ", aq" << i << ", drive"
            << i << ", list());\n";
    const double g = std::sqrt(Dot(l.gravity, l.gravity));
    if (g > 0)
        out << "vector down = vector(" << Num(l.gravity[0] / g) << ", " << Num(l.gravity[1] / g) << ", "
            << Num(l.gravity[2] / g) << ");\n"
            << "gravity earth = parallel(down);\n";
    out << "set ground = base;\n"
        << "command run = " << command << ";\n";
    return out.str();
}

Poses OurPoses(const Linkage& l, const OurEngine& engine, std::size_t frame)
{
    Poses out;
    const auto& start = engine.states.front();
    const auto& now = engine.states[frame];
    for (std::size_t i = 0; i < l.bodies.size(); ++i) {
        BodyPose p;
        p.rotation = TimesTransposed(now[i].rotation, start[i].rotation);
        const Point offset = Sub(Pivot(l, static_cast<int>(i)), start[i].position);
        p.origin = Add(now[i].position, Apply(p.rotation, offset));
        out.push_back(p);
    }
    return out;
}

double OurEnergy(const Linkage& l, const OurEngine& engine, std::size_t frame)
{
    const auto& start = engine.states.front();
    const auto& now = engine.states[frame];
    double energy = 0;
    for (std::size_t i = 0; i < l.bodies.size(); ++i) {
        const LinkBody& b = l.bodies[i];
        const Mat turn = TimesTransposed(now[i].rotation, start[i].rotation);
        const Point lever = Apply(turn, Sub(b.centre, start[i].position));
        const Point centre = Add(now[i].position, lever);
        const Point v = Add(now[i].velocity, Cross(now[i].spin, lever));
        // ωᵀ (T I Tᵀ) ω with I diagonal in the start axes.
        Point local{};
        for (int k = 0; k < 3; ++k)
            local[static_cast<std::size_t>(k)] = turn[static_cast<std::size_t>(k)] * now[i].spin[0] +
                                                 turn[static_cast<std::size_t>(3 + k)] * now[i].spin[1] +
                                                 turn[static_cast<std::size_t>(6 + k)] * now[i].spin[2];
        double rotational = 0;
        for (std::size_t k = 0; k < 3; ++k)
            rotational += b.inertia[k] * local[k] * local[k];
        energy += 0.5 * b.mass * Dot(v, v) + 0.5 * rotational - b.mass * Dot(l.gravity, centre);
    }
    return energy;
}

// ---------------------------------------------------------------------------------------------------
// MuJoCo

std::string LinkageXml(const Linkage& l, double step)
{
    std::ostringstream out;
    out << "<mujoco>\n<option timestep=\"" << Num(step) << "\" integrator=\"RK4\" gravity=\"" << Spaced(l.gravity)
        << "\"><flag contact=\"disable\"/></option>\n<worldbody>\n";
    std::vector<std::vector<std::size_t>> children(l.bodies.size() + 1);
    for (std::size_t i = 0; i < l.hinges.size(); ++i)
        children[static_cast<std::size_t>(l.hinges[i].parent + 1)].push_back(i);
    auto body = [&](auto&& self, std::size_t i, const Point& parentOrigin) -> void {
        const LinkBody& b = l.bodies[i];
        const Point& pivot = l.hinges[i].point;
        out << "<body name=\"k" << i << "\" pos=\"" << Spaced(Sub(pivot, parentOrigin)) << "\">\n"
            << "<joint type=\"hinge\" axis=\"" << Spaced(l.hinges[i].axis) << "\"/>\n"
            << "<inertial pos=\"" << Spaced(Sub(b.centre, pivot)) << "\" mass=\"" << Num(b.mass) << "\" diaginertia=\""
            << Spaced(b.inertia) << "\"/>\n";
        for (std::size_t s = 0; s < l.springs.size(); ++s)
            if (l.springs[s].second == static_cast<int>(i))
                out << "<site name=\"sb" << s << "\" pos=\"" << Spaced(Sub(l.springs[s].secondPoint, pivot))
                    << "\"/>\n";
        for (std::size_t c : children[i + 1])
            self(self, c, pivot);
        out << "</body>\n";
    };
    for (std::size_t c : children[0])
        body(body, c, Point{0, 0, 0});
    for (std::size_t s = 0; s < l.springs.size(); ++s)
        out << "<site name=\"sa" << s << "\" pos=\"" << Spaced(l.springs[s].firstPoint) << "\"/>\n";
    out << "</worldbody>\n<equality>\n";
    // As stiff as the step allows (time constant 2h, impedance near 1), so that the loops hold.
    const std::string stiff = " solref=\"" + Num(2 * step) + " 1\" solimp=\"0.9999 0.9999 0.001\"";
    for (const Closure& c : l.closures) {
        const std::string first = c.first < 0 ? "world" : "k" + std::to_string(c.first);
        const Point anchor = c.first < 0 ? c.point : Sub(c.point, Pivot(l, c.first));
        out << "<connect body1=\"" << first << "\" body2=\"k" << c.second << "\" anchor=\"" << Spaced(anchor) << "\""
            << stiff << "/>\n";
        // A hinge out of the plane holds its axis too: a second point along it.
        if (!c.planar)
            out << "<connect body1=\"" << first << "\" body2=\"k" << c.second << "\" anchor=\""
                << Spaced(Add(anchor, Scale(c.axis, 0.5))) << "\"" << stiff << "/>\n";
    }
    out << "</equality>\n";
    if (!l.springs.empty()) {
        out << "<tendon>\n";
        for (std::size_t s = 0; s < l.springs.size(); ++s)
            out << "<spatial stiffness=\"" << Num(l.springs[s].stiffness) << "\" springlength=\""
                << Num(l.springs[s].length) << "\"><site site=\"sa" << s << "\"/><site site=\"sb" << s
                << "\"/></spatial>\n";
        out << "</tendon>\n";
    }
    out << "</mujoco>\n";
    return out.str();
}

struct LinkageMujoco::State : MujocoModelData {
    Linkage linkage;
};

LinkageMujoco::LinkageMujoco(const Linkage& l, double step) : state_(std::make_unique<State>())
{
    state_->linkage = l;
    state_->model = LoadMujocoXml(LinkageXml(l, step), "linkage.xml", error_);
    if (!state_->model)
        return;
    state_->data = mj_makeData(state_->model);
    for (const Torque& t : l.torques) {
        const int b = mj_name2id(state_->model, mjOBJ_BODY, ("k" + std::to_string(t.body)).c_str());
        for (int k = 0; k < 3; ++k)
            state_->data->xfrc_applied[6 * b + 3 + k] = t.value * t.axis[static_cast<std::size_t>(k)];
    }
    mj_forward(state_->model, state_->data);
}

LinkageMujoco::~LinkageMujoco() = default;

bool LinkageMujoco::ok() const { return state_->data != nullptr; }

void LinkageMujoco::Step() { mj_step(state_->model, state_->data); }

double LinkageMujoco::time() const { return state_->data->time; }

Poses LinkageMujoco::poses() const
{
    mj_kinematics(state_->model, state_->data);
    Poses out;
    for (std::size_t i = 0; i < state_->linkage.bodies.size(); ++i) {
        const int b = mj_name2id(state_->model, mjOBJ_BODY, ("k" + std::to_string(i)).c_str());
        BodyPose p;
        for (int k = 0; k < 3; ++k)
            p.origin[static_cast<std::size_t>(k)] = state_->data->xpos[3 * b + k];
        for (int k = 0; k < 9; ++k)
            p.rotation[static_cast<std::size_t>(k)] = state_->data->xmat[9 * b + k];
        out.push_back(p);
    }
    return out;
}

double LinkageMujoco::Energy() const
{
    mjModel* m = state_->model;
    mjData* d = state_->data;
    const int saved = m->opt.enableflags;
    m->opt.enableflags |= mjENBL_ENERGY;
    mj_forward(m, d);
    m->opt.enableflags = saved;
    return d->energy[0] + d->energy[1];
}

}  // namespace peers
