#include "tests/peers/PeerModels.h"

#include <mujoco/mujoco.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "tests/peers/MujocoText.h"

namespace peers {

namespace {

Point Along(const Point& from, double angle, double length)
{
    return {from[0] - length * std::sin(angle), from[1], from[2] - length * std::cos(angle)};
}

Point Minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Point Middle(const Point& a, const Point& b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}; }

// Angle about y of the direction from a to b, measured from the downward vertical.
double Direction(const Point& a, const Point& b) { return std::atan2(-(b[0] - a[0]), -(b[2] - a[2])); }

double Wrap(double a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a <= -M_PI)
        a += 2 * M_PI;
    return a;
}

// The angle about y of R·R0ᵀ, both row-major.
double TurnAbout(const double* r, const double* r0)
{
    double s = 0, c = 0;
    for (int k = 0; k < 3; ++k) {
        s += r[k] * r0[6 + k];
        c += r[k] * r0[k];
    }
    return std::atan2(s, c);
}

std::string Num(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string Coordinates(const Point& p, const char* unit)
{
    // Model text takes units and commas; MuJoCo's attributes (no unit) take spaces.
    if (!unit[0])
        return Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]);
    const std::string u = std::string(" [") + unit + "]";
    return Num(p[0]) + u + ", " + Num(p[1]) + u + ", " + Num(p[2]) + u;
}

// Every closing joint of the mechanism: the first one, then the further ones.
std::vector<GroundPin> Closings(const Mechanism& m)
{
    std::vector<GroundPin> out;
    if (m.closingLink >= 0)
        out.push_back({m.closingLink, m.closingPoint});
    out.insert(out.end(), m.groundPins.begin(), m.groundPins.end());
    return out;
}

}  // namespace

Mechanism PendulumChain(int n, double firstAngle, double step)
{
    Mechanism m;
    Point pivot{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        Link link;
        link.parent = i - 1;
        link.pivot = pivot;
        link.centre = Along(pivot, firstAngle + step * i, 1.0);
        m.links.push_back(link);
        pivot = link.centre;
    }
    return m;
}

Mechanism FourBar()
{
    const Point a{0, 0, 0}, b{0.3, 0, -1}, c{1.8, 0, -1.4}, d{2, 0, 0};
    Mechanism m;
    m.links.push_back({-1, a, Middle(a, b), 1, 0.1});
    m.links.push_back({0, b, Middle(b, c), 1, 0.1});
    m.links.push_back({1, c, Middle(c, d), 1, 0.1});
    m.closingLink = 2;
    m.closingPoint = d;
    return m;
}

Mechanism SpringChain(int n)
{
    Mechanism m;
    m.freeLinks = true;
    Point previous{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        Link link;
        link.parent = -1;
        link.centre = Along(previous, 0.3, 1.0);
        link.pivot = link.centre;
        m.links.push_back(link);
        m.springs.push_back({i - 1, previous, i, link.centre, 1000, 0.9});
        previous = link.centre;
    }
    return m;
}

Mechanism HorizontalPendulum(double inertia)
{
    Mechanism m = PendulumChain(1, M_PI / 2, 0);
    m.links[0].inertia = inertia;
    return m;
}

Mechanism FourBars(int n)
{
    // A tree crank 0, coupler 0, crank 1, coupler 1, ...: crank i + 1 hangs from the end of coupler i and
    // is pinned to the ground at its foot.
    Mechanism m;
    const double rod = 1.0 / 12;
    for (int i = 0; i <= n; ++i) {
        const double x = i;
        const int crank = static_cast<int>(m.links.size());
        if (i == 0)
            m.links.push_back({-1, {x, 0, 0}, {x, 0, 0.5}, 1, rod});
        else
            m.links.push_back({crank - 1, {x, 0, 1}, {x, 0, 0.5}, 1, rod});
        m.startRates.push_back(1.0);
        m.stiffClosings = true;
        if (i > 0)
            m.groundPins.push_back({crank, {x, 0, 0}});
        if (i < n) {
            m.links.push_back({crank, {x, 0, 1}, {x + 0.5, 0, 1}, 1, rod});
            m.startRates.push_back(0.0);
        }
    }
    return m;
}

std::vector<double> StartJointAngles(const Mechanism& m)
{
    std::vector<double> out;
    for (const auto& link : m.links) {
        const double own = Direction(link.pivot, link.centre);
        const double parent = link.parent < 0 ? 0 : Direction(m.links[link.parent].pivot, m.links[link.parent].centre);
        out.push_back(Wrap(own - parent));
    }
    return out;
}

std::vector<double> JointAngles(const Mechanism& m, const Angles& turned)
{
    std::vector<double> out = StartJointAngles(m);
    for (std::size_t i = 0; i < m.links.size(); ++i) {
        const int parent = m.links[i].parent;
        out[i] = Wrap(out[i] + turned[i] - (parent < 0 ? 0 : turned[parent]));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Our engine

std::string ModelText(const Mechanism& m, const std::string& command)
{
    std::ostringstream out;
    std::vector<std::vector<std::string>> members(m.links.size() + 1);  // [0] the ground
    auto ownerOf = [](int link) { return static_cast<std::size_t>(link + 1); };
    auto bodyName = [](int link) { return link < 0 ? std::string("base") : "b" + std::to_string(link); };
    out << "body base = body();\n";
    for (std::size_t i = 0; i < m.links.size(); ++i) {
        const Link& l = m.links[i];
        const std::string k = std::to_string(i);
        out << "body b" << k << " = body();\n"
            << "point c" << k << " = point(" << Coordinates(l.centre, "m") << ");\n"
            << "node n" << k << " = node(c" << k << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "tensor t" << k << " = mainTensor(" << Num(l.inertia) << " [kg m2], " << Num(l.inertia) << " [kg m2], "
            << Num(l.inertia) << " [kg m2]);\n"
            << "MIP mip" << k << " = massNode(n" << k << ", " << Num(l.mass) << " [kg], t" << k << ");\n";
        members[i + 1].insert(members[i + 1].end(), {"c" + k, "n" + k, "mip" + k});
        if (!m.freeLinks) {
            out << "point p" << k << " = point(" << Coordinates(l.pivot, "m") << ");\n"
                << "vector a" << k << " = vector(0, 1, 0);\n";
            members[ownerOf(l.parent)].insert(members[ownerOf(l.parent)].end(), {"p" + k, "a" + k});
        }
    }
    const std::vector<GroundPin> closings = Closings(m);
    if (!closings.empty()) {
        out << "vector ac = vector(0, 1, 0);\n";
        members[0].push_back("ac");
    }
    for (std::size_t c = 0; c < closings.size(); ++c) {
        out << "point pc" << c << " = point(" << Coordinates(closings[c].point, "m") << ");\n";
        members[0].push_back("pc" + std::to_string(c));
    }
    const auto driven = std::find_if(m.startRates.begin(), m.startRates.end(), [](double w) { return w != 0; });
    if (driven != m.startRates.end()) {
        out << "vector ay = vector(0, 1, 0);\n";
        members[0].push_back("ay");
    }
    for (std::size_t s = 0; s < m.springs.size(); ++s) {
        const Spring& sp = m.springs[s];
        const std::string k = std::to_string(s);
        out << "point sa" << k << " = point(" << Coordinates(sp.firstPoint, "m") << ");\n"
            << "point sb" << k << " = point(" << Coordinates(sp.secondPoint, "m") << ");\n";
        members[ownerOf(sp.first)].push_back("sa" + k);
        members[ownerOf(sp.second)].push_back("sb" + k);
    }
    for (std::size_t b = 0; b < members.size(); ++b) {
        if (members[b].empty())
            continue;
        out << "body " << bodyName(static_cast<int>(b) - 1) << " < (";
        for (std::size_t j = 0; j < members[b].size(); ++j)
            out << (j ? ", " : "") << members[b][j];
        out << ");\n";
    }
    if (!m.freeLinks)
        for (std::size_t i = 0; i < m.links.size(); ++i)
            out << "joint j" << i << " = rotational(" << bodyName(m.links[i].parent) << ", b" << i << ", p" << i
                << ", a" << i << ");\n";
    for (std::size_t c = 0; c < closings.size(); ++c)
        out << "joint jc" << c << " = rotational(base, b" << closings[c].link << ", pc" << c << ", ac);\n";
    if (driven != m.startRates.end())
        out << "condition spin = rotVelocity(base, ay, b" << (driven - m.startRates.begin()) << ", " << Num(*driven)
            << " [rad/s], velComponents = oneComponent:);\n";
    for (std::size_t s = 0; s < m.springs.size(); ++s) {
        const Spring& sp = m.springs[s];
        out << "force s" << s << " = spring(" << bodyName(sp.first) << ", sa" << s << ", " << bodyName(sp.second)
            << ", sb" << s << ", " << Num(sp.stiffness) << " [N/m], s0 = " << Num(sp.length) << " [m]);\n";
    }
    out << "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n"
           "command run = "
        << command << ";\n";
    return out.str();
}

struct OurEngine::State : RunServices {
    std::unique_ptr<dmsObjectStore> store;
    std::vector<const Part*> parts;
    std::vector<Matrix3> start;
    OurEngine* owner = nullptr;
    bool record = true;

    bool RecordFrame() override
    {
        if (!record)
            return true;
        // The poses of the first frame (the start of the run) are the ones every turn is measured from.
        if (start.empty()) {
            owner->firstPositions.clear();
            for (const Part* part : parts) {
                start.push_back(part->atom ? part->atom->orientation : Matrix3::identity());
                if (part->atom)
                    owner->firstPositions.push_back(
                        {part->atom->position.x, part->atom->position.y, part->atom->position.z});
            }
        }
        Angles turned;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Atom* atom = parts[i]->atom;
            if (!atom)
                return false;
            turned.push_back(TurnAbout(atom->orientation.m, start[i].m));
        }
        owner->lastPositions.clear();
        for (const Part* part : parts)
            owner->lastPositions.push_back({part->atom->position.x, part->atom->position.y, part->atom->position.z});
        std::vector<AtomState> states;
        for (const Part* part : parts) {
            const Atom& a = *part->atom;
            AtomState st;
            st.position = {a.position.x, a.position.y, a.position.z};
            st.velocity = {a.velocity.x, a.velocity.y, a.velocity.z};
            st.spin = {a.angularVelocity.x, a.angularVelocity.y, a.angularVelocity.z};
            for (int k = 0; k < 9; ++k)
                st.rotation[static_cast<std::size_t>(k)] = a.orientation.m[k];
            states.push_back(st);
        }
        owner->states.push_back(std::move(states));
        owner->times.push_back(currentModelTime);
        owner->frames.push_back(std::move(turned));
        return true;
    }
};

OurEngine::OurEngine() : state_(std::make_unique<State>())
{
    static const bool installed = [] {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
        return true;
    }();
    (void)installed;
    state_->owner = this;
}

OurEngine::~OurEngine() { SetRunServices(nullptr); }

bool OurEngine::Run(const Mechanism& m, const std::string& command, bool record)
{
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < m.links.size(); ++i)
        bodies.push_back("b" + std::to_string(i));
    return RunText(ModelText(m, command), bodies, record);
}

bool OurEngine::RunText(const std::string& text, const std::vector<std::string>& bodies, bool record)
{
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);
    State& s = *state_;
    s.record = record;
    s.store.reset();
    s.store = std::make_unique<dmsObjectStore>();
    s.store->MakeCurrent();
    auto* root = new assembly2();
    s.store->SetRoot(root);
    root->EnsureModelNameTable();
    s.store->objectList.Append(root);
    currentModelTime = 0;
    try {
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (const dmsErrorTF& e) {
        error_ = "the model text does not read (" + std::to_string(e.code) + "): " + toUtf8(lastMessageText(true));
        return false;
    }
    s.parts.clear();
    for (const std::string& name : bodies) {
        auto* part = dynamic_cast<const Part*>(s.store->FindByName(name));
        if (!part) {
            error_ = "no link " + name;
            return false;
        }
        s.parts.push_back(part);
    }
    auto* run = dynamic_cast<dmsComDynamics*>(s.store->FindByName("run"));
    if (!run) {
        error_ = "no command";
        return false;
    }
    SetRunServices(&s);
    s.store->kinematicJoints = !forceLinks;
    if (!s.store->FixModel()) {
        error_ = "the model does not fix: " + toUtf8(lastMessageText(true));
        return false;
    }
    // The initial conditions are solved before the run, as the program does before a calculation.
    if (auto solve = RunModels().SolveInitialConditions; solve && s.store->runDriver && !solve(*s.store->runDriver)) {
        s.store->ReleaseModel();
        SetRunServices(nullptr);
        error_ = "the initial conditions are not solved: " + toUtf8(lastMessageText(true));
        return false;
    }
    s.start.clear();
    times.clear();
    frames.clear();
    states.clear();
    lastPositions.clear();
    const std::uint64_t firstMessage = messageCount();
    const bool ok = run->Execute();
    s.store->ReleaseModel();
    SetRunServices(nullptr);
    if (!ok) {
        // The last error of the run, not the closing note of its time.
        std::string text = lastMessageText(true);
        for (std::uint64_t i = messageCount(); i > firstMessage; --i) {
            const std::string message = messageText(i - 1, true);
            if (message.rfind("E: ", 0) == 0) {
                text = message;
                break;
            }
        }
        error_ = "the run failed: " + toUtf8(text);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// MuJoCo

std::string MujocoXml(const Mechanism& m, double step)
{
    std::ostringstream out;
    out << "<mujoco>\n<option timestep=\"" << Num(step) << "\" integrator=\"RK4\" gravity=\"0 0 " << Num(-kGravity)
        << "\"><flag contact=\"disable\"/></option>\n<worldbody>\n";
    std::vector<std::vector<std::size_t>> children(m.links.size() + 1);
    for (std::size_t i = 0; i < m.links.size(); ++i)
        children[static_cast<std::size_t>(m.links[i].parent + 1)].push_back(i);
    auto body = [&](auto&& self, std::size_t i, const Point& parentOrigin) -> void {
        const Link& l = m.links[i];
        out << "<body name=\"b" << i << "\" pos=\"" << Coordinates(Minus(l.pivot, parentOrigin), "") << "\">\n";
        if (m.freeLinks)
            out << "<freejoint/>\n";
        else
            out << "<joint type=\"hinge\" axis=\"0 1 0\"/>\n";
        out << "<inertial pos=\"" << Coordinates(Minus(l.centre, l.pivot), "") << "\" mass=\"" << Num(l.mass)
            << "\" diaginertia=\"" << Num(l.inertia) << " " << Num(l.inertia) << " " << Num(l.inertia) << "\"/>\n";
        out << "<site name=\"c" << i << "\" pos=\"" << Coordinates(Minus(l.centre, l.pivot), "") << "\"/>\n";
        for (std::size_t c : children[i + 1])
            self(self, c, l.pivot);
        out << "</body>\n";
    };
    for (std::size_t c : children[0])
        body(body, c, Point{0, 0, 0});
    for (std::size_t s = 0; s < m.springs.size(); ++s)
        if (m.springs[s].first < 0)
            out << "<site name=\"g" << s << "\" pos=\"" << Coordinates(m.springs[s].firstPoint, "") << "\"/>\n";
    out << "</worldbody>\n";
    const std::vector<GroundPin> closings = Closings(m);
    if (!closings.empty()) {
        out << "<equality>\n";
        for (const GroundPin& c : closings)
            out << "<connect body1=\"b" << c.link << "\" body2=\"world\" anchor=\""
                << Coordinates(Minus(c.point, m.links[static_cast<std::size_t>(c.link)].pivot), "") << "\""
                << (m.stiffClosings ? " solref=\"" + Num(2 * step) + " 1\" solimp=\"0.9999 0.9999 0.001\"" : "")
                << "/>\n";
        out << "</equality>\n";
    }
    if (!m.springs.empty()) {
        out << "<tendon>\n";
        for (std::size_t s = 0; s < m.springs.size(); ++s) {
            const Spring& sp = m.springs[s];
            out << "<spatial stiffness=\"" << Num(sp.stiffness) << "\" springlength=\"" << Num(sp.length)
                << "\"><site site=\"" << (sp.first < 0 ? "g" + std::to_string(s) : "c" + std::to_string(sp.first))
                << "\"/><site site=\"c" << sp.second << "\"/></spatial>\n";
        }
        out << "</tendon>\n";
    }
    out << "</mujoco>\n";
    return out.str();
}

struct MujocoEngine::State : MujocoModelData {};

MujocoEngine::MujocoEngine(const Mechanism& m, double step) : state_(std::make_unique<State>())
{
    state_->model = LoadMujocoXml(MujocoXml(m, step), "mechanism.xml", error_);
    if (!state_->model)
        return;
    state_->data = mj_makeData(state_->model);
    // Body i + 1 is link i (the bodies are written depth first, in link order); its hinge turns at the
    // link's rate less its parent's.
    if (!m.freeLinks)
        for (std::size_t i = 0; i < m.startRates.size() && i < m.links.size(); ++i) {
            const int parent = m.links[i].parent;
            const int dof = state_->model->body_dofadr[i + 1];
            state_->data->qvel[dof] =
                m.startRates[i] - (parent < 0 ? 0 : m.startRates[static_cast<std::size_t>(parent)]);
        }
    mj_forward(state_->model, state_->data);
}

MujocoEngine::~MujocoEngine() = default;

bool MujocoEngine::ok() const { return state_->data != nullptr; }

void MujocoEngine::Step() { mj_step(state_->model, state_->data); }

double MujocoEngine::time() const { return state_->data->time; }

Angles MujocoEngine::Turned() const
{
    // The poses in mjData are those at the start of the last step until the kinematics run again.
    mj_kinematics(state_->model, state_->data);
    Angles out;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int b = 1; b < state_->model->nbody; ++b)
        out.push_back(TurnAbout(state_->data->xmat + 9 * b, identity));
    return out;
}

std::vector<std::array<double, 3>> MujocoEngine::Positions() const
{
    mj_kinematics(state_->model, state_->data);
    std::vector<std::array<double, 3>> out;
    for (int b = 1; b < state_->model->nbody; ++b) {
        const double* p = state_->data->xipos + 3 * b;
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

}  // namespace peers
