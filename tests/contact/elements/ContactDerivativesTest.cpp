// The closed-form force derivatives of a contact element, as the implicit methods take them (the element's couples:
// the wrench on a block, about its point, against the translation and turn of a block about its point, and against
// its velocities), against central differences of the element's evaluated forces, and against the closed forms of
// the laws. Spheres of radius 0.025 m over the floor of a box region through "contactMB" (Kelvin-Voigt k 1e5 N/m,
// c 43.09 N s/m), without friction or with Coulomb friction 0.3 (breakaway 1 mm/s, sliding 2 mm/s). The state of
// every case is set after the first step of an implicit run.
//
// The normal force f n between two spheres points along n = (cB − cA)/d, so ∂(f n)/∂cB = −k n nᵀ + f/d (I − n nᵀ):
// the normal turns as the centres move sideways. On the plane it does not turn. The moments' levers turn as the
// contact point moves: between two spheres it is the middle of the centres, on the plane half the depth below the
// sphere. The friction −|N| μ(m) t of a slip u = m t falls across t by |N| μ/m; along t the couple keeps that secant
// where the differences see the slope |N| dμ/dm (0 beyond vSlide), so they are compared with the secant's excess
// added to them; at rest (the law's dead band, no friction) it takes the slope of μ at rest, 1.5 μs / vStick, which
// the force follows from just beyond the band.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/MultibodyElement.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/ForceCouplingPattern.h"
#include "solver/equations/VDCBase.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::Number;

constexpr double kRadius = 0.025;
constexpr double kStiffness = 1e5;
constexpr double kMu = 0.3;
constexpr double kStick = 1e-3;
constexpr double kSlide = 2e-3;

// Kelvin-Voigt damping of restitution 0.5 for 0.1 kg: 2 ln(1/e) sqrt(k m / (ln²(1/e) + π²)).
double Damping()
{
    const double l = std::log(2.0);
    return 2 * l * std::sqrt(kStiffness * 0.1 / (l * l + M_PI * M_PI));
}

// One sphere's state: its centre, the velocity of its centre and its angular velocity.
struct SphereState {
    Vector3 centre;
    Vector3 velocity;
    Vector3 spin;
};

// Runs the probe at the run's second frame, after its first step has prepared the force derivatives, and stops
// the run there.
struct SecondFrame : RunServices {
    std::function<void()> probe;
    int frames = 0;
    bool RecordFrame() override
    {
        if (++frames < 2)
            return true;
        if (probe)
            probe();
        probe = nullptr;
        return false;
    }
};

using Matrix = std::vector<std::vector<double>>;

Matrix Zero(std::size_t n) { return Matrix(n, std::vector<double>(n, 0.0)); }

class ContactDerivatives : public KernelContactRun {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterMultibodyElement();
    }

    // The spheres (b0, b1, ...) at their first centres over the floor, with or without friction.
    static std::string Scene(const std::vector<SphereState>& spheres, bool friction)
    {
        std::string text = "body floor = body();\nvector up = vector(0, 0, 1);\n"
                           "plane surface = plane(up, 0, l1 = 1 [m], l2 = 1 [m]);\nbody floor < (surface);\n"
                           "point O = point(0 [m], 0 [m], 0 [m]);\nnode NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "solid region = box(NO, 1 [m], 1 [m], 1 [m]);\n";
        std::string names = "floor";
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            const std::string i = std::to_string(k);
            const Vector3& c = spheres[k].centre;
            text += "body b" + i + " = body();\npoint c" + i + " = point(" + Number(c.x) + " [m], " + Number(c.y) +
                    " [m], " + Number(c.z) + " [m]);\nsolid s" + i + " = sphere(c" + i + ", " + Number(kRadius) +
                    " [m], mass = 0.1 [kg]);\nbody b" + i + " < (s" + i + ");\n";
            names += ", b" + i;
        }
        text += "list bodies = list(" + names + ");\nlist regions = list(region);\n" + "template law = kelvinVoigt2(" +
                Number(kStiffness) + " [N/m], 0.1 [kg], 0.5);\n";
        if (friction)
            text += "template friction = coulomb(" + Number(kMu) + ", " + Number(kStick) + " [m/s], " + Number(kSlide) +
                    " [m/s], k_r = 1);\n"
                    "template contact = contactParameters(law, frictionParameters = friction);\n";
        else
            text += "template contact = contactParameters(law);\n";
        text += "force contacts = contactMB(bodies, contact, contactDomains = regions);\n"
                "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = floor;\n"
                "command run = constGear(0.01 [s], 1e-6 [s], 1, stepOut = 1);\n";
        return text;
    }

    // Reads the scene, and at the run's first frame puts the spheres into `state` (from where the scene placed
    // them) and takes the element's couples and its differenced forces over the blocks of the spheres.
    void Measure(const std::vector<SphereState>& first, const std::vector<SphereState>& state, bool friction)
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(Scene(first, friction)), 0) << Last();
        SecondFrame frames;
        frames.probe = [&] { Probe(first, state); };
        RunRecorded(frames);
        ASSERT_TRUE(probed) << Last();
    }

    void Probe(const std::vector<SphereState>& first, const std::vector<SphereState>& state)
    {
        element = dynamic_cast<dmsContactForce*>(store->FindByName("contacts"));
        ASSERT_NE(element, nullptr);
        ASSERT_TRUE(element->UsesForceCouples());
        const auto blockCount = static_cast<std::size_t>(element->BodyCount());
        parts.assign(blockCount, nullptr);
        blockOf.clear();
        for (std::size_t k = 0; k < state.size(); ++k) {
            auto* part = dynamic_cast<Part*>(store->FindByName("b" + std::to_string(k)));
            ASSERT_NE(part, nullptr);
            ASSERT_NE(part->atom, nullptr);
            int found = -1;
            for (std::size_t b = 0; b < blockCount; ++b)
                if (element->Block(static_cast<int>(b)).part == part)
                    found = static_cast<int>(b);
            ASSERT_GE(found, 0) << k;
            parts[static_cast<std::size_t>(found)] = part;
            blockOf.push_back(found);
            // The sphere moved from where the scene put it, the part's axes kept.
            CoordinateFrame frame = part->globalFrame();
            frame.origin = frame.origin + (state[k].centre - first[k].centre);
            Place(*part, frame);
        }
        for (std::size_t k = 0; k < state.size(); ++k) {
            const int b = blockOf[k];
            const Vector3 p = element->Block(b).globalFrame().origin;
            // The block point's velocity of the rigid motion with the centre's velocity and the spin.
            Move(b, state[k].velocity + cross(state[k].spin, p - state[k].centre), state[k].spin);
        }
        // The pairs enter contact as the spheres move in from where the run left them apart.
        wrenches = Wrenches();
        points.clear();
        for (std::size_t b = 0; b < blockCount; ++b)
            points.push_back(element->Block(static_cast<int>(b)).globalFrame().origin);
        const std::size_t n = 6 * blockCount;
        position = Zero(n);
        velocity = Zero(n);
        ASSERT_TRUE(element->ComputeForceJacobian());
        const ForceCouplingSet& set = element->ForceCouples();
        for (std::size_t c = 0; c < set.Count(); ++c) {
            const ForceCouple& couple = set[c];
            for (int r = 0; r < 6; ++r)
                for (int s = 0; s < 6; ++s) {
                    position[6 * static_cast<std::size_t>(couple.row) + static_cast<std::size_t>(r)]
                            [6 * static_cast<std::size_t>(couple.column) + static_cast<std::size_t>(s)] =
                                couple.position(r, s);
                    velocity[6 * static_cast<std::size_t>(couple.row) + static_cast<std::size_t>(r)]
                            [6 * static_cast<std::size_t>(couple.column) + static_cast<std::size_t>(s)] =
                                couple.velocity(r, s);
                }
        }
        // The same state again keeps the couples of its contact points (each point joins the same blocks): the
        // couples come in the same order with the same blocks, none added twice.
        const std::size_t count = set.Count();
        ASSERT_TRUE(element->ComputeForceJacobian());
        ASSERT_EQ(set.Count(), count);
        for (std::size_t c = 0; c < count; ++c) {
            const ForceCouple& couple = set[c];
            for (int r = 0; r < 6; ++r)
                for (int s = 0; s < 6; ++s) {
                    const std::size_t row = 6 * static_cast<std::size_t>(couple.row) + static_cast<std::size_t>(r);
                    const std::size_t column =
                        6 * static_cast<std::size_t>(couple.column) + static_cast<std::size_t>(s);
                    EXPECT_EQ(couple.position(r, s), position[row][column]) << c << " " << r << " " << s;
                    EXPECT_EQ(couple.velocity(r, s), velocity[row][column]) << c << " " << r << " " << s;
                }
        }
        positionDifferences = Zero(n);
        velocityDifferences = Zero(n);
        for (const int b : blockOf) {
            Part& part = *parts[static_cast<std::size_t>(b)];
            const CoordinateFrame kept = part.globalFrame();
            const Vector3 point = element->Block(b).globalFrame().origin;
            const Vector3 keptVelocity = BlockVelocity(b);
            const Vector3 keptSpin = part.angularVelocity();
            for (int a = 0; a < 6; ++a) {
                std::vector<double> sides[2];
                for (int s = 0; s < 2; ++s) {
                    const double e = (s == 0 ? 1 : -1) * kPoseStep;
                    CoordinateFrame moved = kept;
                    if (a < 3) {
                        moved.origin.element(static_cast<std::uint8_t>(a)) += e;
                    } else {
                        // A turn about the block's point.
                        Matrix3 turn;
                        axisRotationMatrix(a - 3, e, turn);
                        moved.axes = turn * kept.axes;
                        moved.origin = point + turn * (kept.origin - point);
                    }
                    Place(part, moved);
                    Move(b, keptVelocity, keptSpin);
                    sides[s] = Wrenches();
                }
                Place(part, kept);
                Move(b, keptVelocity, keptSpin);
                for (std::size_t r = 0; r < n; ++r)
                    positionDifferences[r][6 * static_cast<std::size_t>(b) + static_cast<std::size_t>(a)] =
                        (sides[0][r] - sides[1][r]) / (2 * kPoseStep);
            }
            for (int a = 0; a < 6; ++a) {
                std::vector<double> sides[2];
                for (int s = 0; s < 2; ++s) {
                    const double e = (s == 0 ? 1 : -1) * (a < 3 ? kVelocityStep : kSpinStep);
                    Vector3 v = keptVelocity;
                    Vector3 w = keptSpin;
                    (a < 3 ? v : w).element(static_cast<std::uint8_t>(a % 3)) += e;
                    Move(b, v, w);
                    sides[s] = Wrenches();
                }
                Move(b, keptVelocity, keptSpin);
                for (std::size_t r = 0; r < n; ++r)
                    velocityDifferences[r][6 * static_cast<std::size_t>(b) + static_cast<std::size_t>(a)] =
                        (sides[0][r] - sides[1][r]) / (2 * (a < 3 ? kVelocityStep : kSpinStep));
            }
        }
        probed = true;
    }

    // The part at the global frame, its blocks following.
    static void Place(Part& part, const CoordinateFrame& frame)
    {
        part.UpdateGlobalFrame(CoordinateFrame::Compose(frame, CoordinateFrame::Inverse(part.frameInAtom())));
    }

    // The block's point at velocity v and the part turning at w.
    void Move(int block, const Vector3& v, const Vector3& w)
    {
        Part& part = *parts[static_cast<std::size_t>(block)];
        const Vector3 p = element->Block(block).globalFrame().origin;
        const CoordinateFrame atom =
            CoordinateFrame::Compose(part.globalFrame(), CoordinateFrame::Inverse(part.frameInAtom()));
        part.UpdateVelocities(v + cross(w, atom.origin - p), w);
    }

    Vector3 BlockVelocity(int block) const
    {
        const Part& part = *parts[static_cast<std::size_t>(block)];
        const Vector3 p = element->Block(block).globalFrame().origin;
        return part.velocity() + cross(part.angularVelocity(), p - part.globalFrame().origin);
    }

    // Every block's force and moment (about its point) of one evaluation.
    std::vector<double> Wrenches()
    {
        EXPECT_TRUE(element->ComputeForces());
        std::vector<double> out;
        for (int b = 0; b < element->BodyCount(); ++b) {
            const Wrench& w = element->Block(b).appliedWrench();
            for (const Vector3* v : {&w.force, &w.moment})
                for (std::uint8_t i = 0; i < 3; ++i)
                    out.push_back(v->element(i));
        }
        return out;
    }

    // Every entry of the spheres' columns within the differences' error of the differences: rounding over the step,
    // relative to the largest entry of the block.
    static void ExpectMatches(const Matrix& analytic, const Matrix& differences, const std::vector<int>& columns,
                              const char* what)
    {
        const std::size_t n = analytic.size();
        for (std::size_t rb = 0; rb < n / 6; ++rb)
            for (const int cb : columns) {
                double scale = 0;
                for (std::size_t r = 0; r < 6; ++r)
                    for (std::size_t c = 0; c < 6; ++c)
                        scale =
                            std::max(scale, std::abs(differences[6 * rb + r][6 * static_cast<std::size_t>(cb) + c]));
                for (std::size_t r = 0; r < 6; ++r)
                    for (std::size_t c = 0; c < 6; ++c) {
                        const std::size_t col = 6 * static_cast<std::size_t>(cb) + c;
                        EXPECT_NEAR(analytic[6 * rb + r][col], differences[6 * rb + r][col], 1e-6 * scale + 1e-6)
                            << what << " block (" << rb << ", " << cb << ") entry (" << r << ", " << c << ")";
                    }
            }
    }

    // The force on sphere i against the centre of sphere j (translational 3 x 3 of the couple).
    double PositionEntry(std::size_t i, std::size_t j, int r, int c) const
    {
        return position[6 * static_cast<std::size_t>(blockOf[i]) + static_cast<std::size_t>(r)]
                       [6 * static_cast<std::size_t>(blockOf[j]) + static_cast<std::size_t>(c)];
    }
    double VelocityEntry(std::size_t i, std::size_t j, int r, int c) const
    {
        return velocity[6 * static_cast<std::size_t>(blockOf[i]) + static_cast<std::size_t>(r)]
                       [6 * static_cast<std::size_t>(blockOf[j]) + static_cast<std::size_t>(c)];
    }

    // The solver's own step of differences: the plane's closest point follows a smaller move only within its
    // search's tolerance.
    static constexpr double kPoseStep = 1e-5;
    // Steps whose slip leaves the friction law's dead band of 1e-8 m/s and stays far below its breakaway speed: the
    // spin's, about the block's point at the floor's level, moves the contact point by the depth's half only.
    static constexpr double kVelocityStep = 1e-6;
    static constexpr double kSpinStep = 2e-2;

    dmsContactForce* element = nullptr;
    std::vector<Part*> parts;
    std::vector<int> blockOf;
    Matrix position, velocity, positionDifferences, velocityDifferences;
    // At the state: every block's wrench and point.
    std::vector<double> wrenches;
    std::vector<Vector3> points;
    bool probed = false;
};

// Each case's spheres start 0.01 mm apart (a pair found penetrating at its first evaluation stays out of contact)
// and are then pressed into the state, their pairs entering contact; the closed forms are those of the header.
TEST_F(ContactDerivatives, CouplesMatchTheDifferencesAndTheClosedForms)
{
    const double c = Damping();
    const Vector3 ez{0, 0, 1};
    const Vector3 offAxis = Vector3{0.6, -0.3, 1.0} * (1 / length(Vector3{0.6, -0.3, 1.0}));
    // [a]×.
    const auto skew = [](const Vector3& a) { return Matrix3{{0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0}}; };
    // The 3 x 3 of the force on sphere i against sphere j's centre (position) or velocity, expected.
    struct Expected {
        std::size_t i, j;
        bool velocity;
        Matrix3 block;
    };
    struct Case {
        const char* name;
        bool friction;
        std::vector<SphereState> first, state;
        std::vector<Expected> expected;
        // The secant's excess over the slope along the slip t of a sphere sliding on the floor below the origin
        // (0 where there is none).
        double secantExcess = 0;
        Vector3 slip{};
    };
    // a I + b u vᵀ.
    const auto form = [](double a, double b, const Vector3& u, const Vector3& v) {
        Matrix3 m;
        for (std::uint8_t i = 0; i < 3; ++i)
            for (std::uint8_t j = 0; j < 3; ++j)
                m.m[3 * i + j] = (i == j ? a : 0.0) + b * u.element(i) * v.element(j);
        return m;
    };
    const auto sum = [](const Matrix3& x, const Matrix3& y) {
        Matrix3 m;
        for (int k = 0; k < 9; ++k)
            m.m[k] = x.m[k] + y.m[k];
        return m;
    };
    std::vector<Case> cases;
    {
        // Two spheres off the axis, the upper one moving sideways: f = k δ + c δ', δ' = −n·Δv, and the normal turns
        // by (I − n nᵀ)/d with the centres and the rate with it: ∂F/∂cB = −k n nᵀ + f/d (I − n nᵀ) − c/d n wᵀ,
        // w = (I − n nᵀ) Δv.
        const double depth = 1e-4;
        Case k{"two spheres off the axis", false, {}, {}, {}};
        const Vector3 bottom{0.01, 0.02, kRadius - 5e-5};
        k.first = {{{0.01, 0.02, kRadius + 1e-5}, {}, {}}, {}};
        k.first[1].centre = k.first[0].centre + offAxis * (2 * kRadius + 1e-5);
        const Vector3 v{0.01, 0.02, -0.005};
        k.state = {{bottom, {}, {}}, {bottom + offAxis * (2 * kRadius - depth), v, {}}};
        const double d = 2 * kRadius - depth;
        const double f = kStiffness * depth + c * -dot(offAxis, v);
        const Vector3 w = v - offAxis * dot(offAxis, v);
        const Matrix3 position = sum(sum(form(0, -kStiffness, offAxis, offAxis), form(f / d, -f / d, offAxis, offAxis)),
                                     form(0, -c / d, offAxis, w));
        k.expected = {{1, 1, false, position}, {1, 1, true, form(0, -c, offAxis, offAxis)}};
        cases.push_back(k);
    }
    {
        // One sphere pressed into the plane: the normal stays, ∂F/∂c = −k ez ezᵀ.
        Case k{
            "a sphere on the plane", false, {{{0, 0, kRadius + 1e-5}, {}, {}}}, {{{0, 0, kRadius - 1e-4}, {}, {}}}, {}};
        k.expected = {{0, 0, false, form(0, -kStiffness, ez, ez)}};
        cases.push_back(k);
    }
    {
        // Sliding along x at 10 mm/s (beyond vSlide, μ constant): N = k δ − c vz, friction −μ N ex; across the slip
        // −μ N / m, along it the secant −μ N / m as well (the slope −N dμ/dm is 0), and the friction's share of the
        // normal damping μ c.
        const double depth = 1e-4;
        const double speed = 0.01;
        Case k{"a sphere sliding on the plane",
               true,
               {{{0, 0, kRadius + 1e-5}, {}, {}}},
               {{{0, 0, kRadius - depth}, {speed, 0, 0}, {}}},
               {}};
        const double normal = kStiffness * depth;
        Matrix3 velocity = form(0, -c, ez, ez);
        velocity.m[0] = -kMu * normal / speed;
        velocity.m[4] = -kMu * normal / speed;
        k.secantExcess = kMu * normal / speed;
        k.slip = Vector3{1, 0, 0};
        velocity.m[2] = kMu * c;
        Matrix3 position = form(0, -kStiffness, ez, ez);
        position.m[2] = kMu * kStiffness;
        k.expected = {{0, 0, true, velocity}, {0, 0, false, position}};
        cases.push_back(k);
    }
    {
        // At rest on the plane with friction: the law's dead band, no friction force; across the normal the slope
        // of μ at rest, N 1.5 μs / vStick (μs = μ with k_r = 1).
        const double depth = 1e-4;
        Case k{"a sphere at rest on the plane",
               true,
               {{{0, 0, kRadius + 1e-5}, {}, {}}},
               {{{0, 0, kRadius - depth}, {}, {}}},
               {}};
        const double normal = kStiffness * depth;
        k.expected = {{0, 0, true, form(-1.5 * kMu * normal / kStick, 1.5 * kMu * normal / kStick - c, ez, ez)}};
        cases.push_back(k);
    }
    for (const int count : {2, 3}) {
        // A column: sphere l pressed by δl into the one below (or the floor); between two the turning f/d across.
        Case k{count == 2 ? "a column of two spheres" : "a column of three spheres", false, {}, {}, {}};
        const double depths[3] = {3e-5, 2e-5, 1e-5};
        double z = kRadius - depths[0];
        for (int l = 0; l < count; ++l) {
            if (l > 0)
                z += 2 * kRadius - depths[l];
            k.first.push_back({{0.05, 0.05, kRadius + 1e-5 + l * (2 * kRadius + 1e-5)}, {}, {}});
            k.state.push_back({{0.05, 0.05, z}, {}, {}});
        }
        // The middle of three, or the top of two: its contacts below and above.
        const std::size_t m = 1;
        Matrix3 own = form(0, -kStiffness * (count == 3 ? 2 : 1), ez, ez);
        for (int l = 1; l < count; ++l) {
            const double f = kStiffness * depths[l];
            const double d = 2 * kRadius - depths[l];
            own = sum(own, form(f / d, -f / d, ez, ez));
        }
        const double f1 = kStiffness * depths[1];
        const double d1 = 2 * kRadius - depths[1];
        k.expected = {{m, m, false, own},
                      {m, 0, false, sum(form(0, kStiffness, ez, ez), form(-f1 / d1, f1 / d1, ez, ez))}};
        cases.push_back(k);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        probed = false;
        Measure(k.first, k.state, k.friction);
        if (k.secantExcess != 0) {
            // −Δ t tᵀ of the slip at the contact point, through the levers of the floor's block and the sphere's
            // with the sign of the couple: + within a body, − across.
            ASSERT_EQ(parts[0], nullptr);
            const Matrix3 along = form(0, -k.secantExcess, k.slip, k.slip);
            // The contact point from the sphere's force and its moment about its block's point: on the vertical
            // through that point, M_y = r_z F_x.
            const auto sphere = static_cast<std::size_t>(6 * blockOf[0]);
            EXPECT_NEAR(wrenches[sphere + 3], 0.0, 1e-12);
            const Vector3 point =
                points[static_cast<std::size_t>(blockOf[0])] + Vector3{0, 0, wrenches[sphere + 4] / wrenches[sphere]};
            const auto lever = [&](int block) { return skew(point - points[static_cast<std::size_t>(block)]); };
            for (const int x : {0, blockOf[0]})
                for (const int y : {0, blockOf[0]}) {
                    const double sign = x == y ? 1.0 : -1.0;
                    const Matrix3 rx = lever(x);
                    const Matrix3 ry = lever(y);
                    const Matrix3 blocks[4] = {along, along * ry, rx * along, rx * along * ry};
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) {
                            const auto at = [&](int rowOffset, int columnOffset) -> double& {
                                return velocityDifferences[static_cast<std::size_t>(6 * x + rowOffset + i)]
                                                          [static_cast<std::size_t>(6 * y + columnOffset + j)];
                            };
                            at(0, 0) += sign * blocks[0].m[3 * i + j];
                            at(0, 3) -= sign * blocks[1].m[3 * i + j];
                            at(3, 0) += sign * blocks[2].m[3 * i + j];
                            at(3, 3) -= sign * blocks[3].m[3 * i + j];
                        }
                }
        }
        const std::vector<int> columns(blockOf.begin(), blockOf.end());
        ExpectMatches(position, positionDifferences, columns, "position");
        ExpectMatches(velocity, velocityDifferences, columns, "velocity");
        for (const Expected& e : k.expected)
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s) {
                    const double got = e.velocity ? VelocityEntry(e.i, e.j, r, s) : PositionEntry(e.i, e.j, r, s);
                    const double want = e.block.m[3 * r + s];
                    EXPECT_NEAR(got, want, 1e-7 * kStiffness + 1e-9 * std::abs(want))
                        << (e.velocity ? "velocity" : "position") << " (" << e.i << ", " << e.j << ") entry (" << r
                        << ", " << s << ")";
                }
    }
}

}  // namespace
