// The benchmark problems in Simbody, as the shared benchmark's Simbody program builds and runs them.
// C++17: Simbody's headers do not compile as C++20.
#include <Simbody.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

#include "bench/peers/iftomm/AndrewsParameters.h"
#include "bench/peers/iftomm/IftommPeers.h"

namespace iftomm {

namespace {

using namespace SimTK;

struct Model {
    MultibodySystem sys;
    SimbodyMatterSubsystem matter{sys};
    GeneralForceSubsystem forces{sys};
    State init;
    std::function<std::vector<double>(const State&)> measure;
};

// Mass properties of a body whose centre of mass is at com (body frame) with central inertia Ic.
MassProperties MassProps(double m, const Vec3& com, const Inertia& Ic)
{
    return MassProperties(m, com, Ic.shiftFromMassCenter(com, m));
}

// Planar body: only Izz matters; a valid thin-plate central inertia.
MassProperties PlanarBody(double m, double cx, double cy, double Izz)
{
    return MassProps(m, Vec3(cx, cy, 0), Inertia(Izz / 2, Izz / 2, Izz));
}

// Two point-in-plane constraints: a follower point coincides with a point of the plane body in the
// plane z = const (the planar revolute closure, with no redundant equation).
void PlanarCoincident(MobilizedBody& planeBody, const Vec3& pInPlaneBody, MobilizedBody& follower,
                      const Vec3& pInFollower)
{
    Constraint::PointInPlane(planeBody, UnitVec3(1, 0, 0), pInPlaneBody[0], follower, pInFollower);
    Constraint::PointInPlane(planeBody, UnitVec3(0, 1, 0), pInPlaneBody[1], follower, pInFollower);
}

// A01: a 1 kg point mass on a massless 1 m link about z, let go from the horizontal (x = +1).
std::unique_ptr<Model> BuildA01()
{
    auto m = std::make_unique<Model>();
    Force::UniformGravity(m->forces, m->matter, Vec3(0, -9.81, 0));
    Body::Rigid bob(MassProperties(1.0, Vec3(1, 0, 0), Inertia(0, 1, 1)));
    MobilizedBody::Pin pend(m->matter.Ground(), Transform(), bob, Transform());
    m->init = m->sys.realizeTopology();
    m->measure = [pend](const State& s) {
        const Vec3 p = pend.findStationLocationInGround(s, Vec3(1, 0, 0));
        return std::vector<double>{p[0], p[1]};
    };
    return m;
}

// A02: N + 1 vertical cranks (i,0)-(i,1) on ground pins, N horizontal couplers; coupler i on the tip of
// crank i - 1, the loop closed at B_i; 1 m, 1 kg uniform rods; vx(B0) = 1 m/s.
std::unique_ptr<Model> BuildA02(int N)
{
    auto m = std::make_unique<Model>();
    Force::UniformGravity(m->forces, m->matter, Vec3(0, -9.81, 0));
    Body::Rigid rod(MassProps(1.0, Vec3(0.5, 0, 0), Inertia(0, 1.0 / 12, 1.0 / 12)));
    std::vector<MobilizedBody::Pin> crank, coupler;
    for (int i = 0; i <= N; ++i)
        crank.emplace_back(m->matter.Ground(), Transform(Vec3(i, 0, 0)), rod, Transform());
    for (int i = 1; i <= N; ++i)
        coupler.emplace_back(crank[i - 1], Transform(Vec3(1, 0, 0)), rod, Transform());
    for (int i = 1; i <= N; ++i)
        PlanarCoincident(crank[i], Vec3(1, 0, 0), coupler[i - 1], Vec3(1, 0, 0));
    State s = m->sys.realizeTopology();
    for (auto& c : crank) {
        c.setOneQ(s, 0, Pi / 2);
        c.setOneU(s, 0, -1.0);
    }
    for (auto& c : coupler) {
        c.setOneQ(s, 0, -Pi / 2);
        c.setOneU(s, 0, 1.0);
    }
    m->init = s;
    MobilizedBody b0 = crank[0];
    m->measure = [b0](const State& st) {
        const Vec3 p = b0.findStationLocationInGround(st, Vec3(1, 0, 0));
        const Vec3 v = b0.findStationVelocityInGround(st, Vec3(1, 0, 0));
        return std::vector<double>{p[0], p[1], v[0], v[1]};
    };
    return m;
}

// A03: Andrews' squeezing mechanism with the parameters and coordinates of the Bari test set.

std::unique_ptr<Model> BuildA03()
{
    using namespace andrews;
    auto m = std::make_unique<Model>();
    Body::Rigid bOF(PlanarBody(m1, ra, 0, i1));         // pivot O, F at (rr,0)
    Body::Rigid bFE(PlanarBody(m2, -da, 0, i2));        // pivot F, E at (-d,0)
    Body::Rigid bBDE(PlanarBody(m3, sb, -sa, i3));      // pivot B, D at (sd,-sc), E at (0,-ss)
    Body::Rigid bAG(PlanarBody(m5, ta, tb, i5));        // pivot A, G at (zt,0)
    Body::Rigid bGE(PlanarBody(m4, 0, -(e - ea), i4));  // pivot G, E at (0,-e)
    Body::Rigid bAH(PlanarBody(m7, -ub, -ua, i7));      // pivot A, H at (0,-u)
    Body::Rigid bHE(PlanarBody(m6, zf - fa, 0, i6));    // pivot H, E at (zf,0)
    MobilizedBody& G = m->matter.Ground();
    MobilizedBody::Pin b1(G, Transform(), bOF, Transform());
    MobilizedBody::Pin b2(b1, Transform(Vec3(rr, 0, 0)), bFE, Transform());
    MobilizedBody::Pin b3(G, Transform(Vec3(xb, yb, 0)), bBDE, Transform());
    MobilizedBody::Pin b5(G, Transform(Vec3(xa, ya, 0)), bAG, Transform());
    MobilizedBody::Pin b4(b5, Transform(Vec3(zt, 0, 0)), bGE, Transform());
    MobilizedBody::Pin b7(G, Transform(Vec3(xa, ya, 0)), bAH, Transform());
    MobilizedBody::Pin b6(b7, Transform(Vec3(0, -u, 0)), bHE, Transform());
    const Vec3 E3(0, -ss, 0);
    PlanarCoincident(b3, E3, b2, Vec3(-d, 0, 0));
    PlanarCoincident(b3, E3, b4, Vec3(0, -e, 0));
    PlanarCoincident(b3, E3, b6, Vec3(zf, 0, 0));
    Force::TwoPointLinearSpring(m->forces, b3, Vec3(sd, -sc, 0), G, Vec3(xc, yc, 0), c0, l0);
    Force::MobilityConstantForce(m->forces, b1, mom);
    State s = m->sys.realizeTopology();
    std::vector<MobilizedBody> order{b1, b2, b3, b4, b5, b6, b7};
    for (int k = 0; k < 7; ++k)
        order[k].setOneQ(s, 0, q0[k]);
    m->init = s;
    m->measure = [order](const State& st) {
        std::vector<double> y;
        for (auto& b : order)
            y.push_back(b.getOneQ(st, 0));
        return y;
    };
    return m;
}

// A04: the Bricard mechanism, five 1 m / 1 kg rods of 0.1 m square section; the P5 revolute is a ball
// and two constant-angle constraints (one equation redundant).
std::unique_ptr<Model> BuildA04()
{
    auto m = std::make_unique<Model>();
    Force::UniformGravity(m->forces, m->matter, Vec3(0, -9.81, 0));
    const double Ia = (0.01 + 0.01) / 12, It = (1.0 + 0.01) / 12;
    auto rodBody = [&](const Vec3& dir) {
        Vec3 Ic(It, It, It);
        for (int k = 0; k < 3; ++k)
            if (std::fabs(dir[k]) > 0.5)
                Ic[k] = Ia;
        return Body::Rigid(MassProps(1.0, dir * 0.5, Inertia(Ic)));
    };
    const Rotation toX(Pi / 2, YAxis), toY(-Pi / 2, XAxis), toZ;
    MobilizedBody& G = m->matter.Ground();
    MobilizedBody::Pin r1(G, Transform(toY, Vec3(0, 0, 0)), rodBody(Vec3(1, 0, 0)), Transform(toY));
    MobilizedBody::Pin r2(r1, Transform(toZ, Vec3(1, 0, 0)), rodBody(Vec3(0, -1, 0)), Transform(toZ));
    MobilizedBody::Pin r3(r2, Transform(toX, Vec3(0, -1, 0)), rodBody(Vec3(0, 0, 1)), Transform(toX));
    MobilizedBody::Pin r4(r3, Transform(toY, Vec3(0, 0, 1)), rodBody(Vec3(-1, 0, 0)), Transform(toY));
    MobilizedBody::Pin r5(r4, Transform(toZ, Vec3(-1, 0, 0)), rodBody(Vec3(0, 1, 0)), Transform(toZ));
    Constraint::Ball(G, Vec3(0, 0, 1), r5, Vec3(0, 1, 0));
    Constraint::ConstantAngle(G, UnitVec3(1, 0, 0), r5, UnitVec3(0, 1, 0));
    Constraint::ConstantAngle(G, UnitVec3(1, 0, 0), r5, UnitVec3(0, 0, 1));
    m->init = m->sys.realizeTopology();
    m->measure = [r4](const State& s) {
        const Vec3 p = r4.getBodyOriginLocation(s);  // P3
        return std::vector<double>{p[0], p[1], p[2]};
    };
    return m;
}

// A05: the stiff flyball governor (shaft, slider, two rods with 5 kg point masses, spring-dampers of
// K 8e5, C 4e4 and rest length 0.5 from the slider to the rod midpoints); s = 0.5, rods 30 degrees below
// the horizontal, shaft at 2 pi rad/s.
std::unique_ptr<Model> BuildA05()
{
    auto m = std::make_unique<Model>();
    Force::UniformGravity(m->forces, m->matter, Vec3(0, 0, -9.81));
    const double rho = 3000, mRod = rho * 1 * 0.01 * 0.01, mSl = rho * 0.1 * 0.1 * 0.1, mPt = 5;
    Body::Rigid shaft(MassProps(mRod, Vec3(0, 0, 0.5), Inertia(mRod * UnitInertia::brick(0.005, 0.005, 0.5))));
    Body::Rigid slider(MassProps(mSl, Vec3(0), Inertia(mSl * UnitInertia::brick(0.05, 0.05, 0.05))));
    auto rodBody = [&](double sgn) {
        const Vec3 cr(sgn * 0.5, 0, 0), cp(sgn * 1.0, 0, 0);
        const Inertia I =
            Inertia(mRod * UnitInertia::brick(0.5, 0.005, 0.005)).shiftFromMassCenter(cr, mRod) + Inertia(cp, mPt);
        return Body::Rigid(MassProperties(mRod + mPt, (mRod * cr + mPt * cp) / (mRod + mPt), I));
    };
    MobilizedBody& G = m->matter.Ground();
    MobilizedBody::Pin sh(G, Transform(), shaft, Transform());
    const Rotation xToZ(-Pi / 2, YAxis), zToY(-Pi / 2, XAxis);
    MobilizedBody::Slider sl(sh, Transform(xToZ), slider, Transform(xToZ));
    MobilizedBody::Pin rodA(sh, Transform(zToY, Vec3(0.05, 0, 1)), rodBody(+1), Transform(zToY));
    MobilizedBody::Pin rodB(sh, Transform(zToY, Vec3(-0.05, 0, 1)), rodBody(-1), Transform(zToY));
    const double K = 8e5, C = 4e4, L0 = 0.5;
    Force::TwoPointLinearSpring(m->forces, sl, Vec3(0.05, 0, 0), rodA, Vec3(0.5, 0, 0), K, L0);
    Force::TwoPointLinearDamper(m->forces, sl, Vec3(0.05, 0, 0), rodA, Vec3(0.5, 0, 0), C);
    Force::TwoPointLinearSpring(m->forces, sl, Vec3(-0.05, 0, 0), rodB, Vec3(-0.5, 0, 0), K, L0);
    Force::TwoPointLinearDamper(m->forces, sl, Vec3(-0.05, 0, 0), rodB, Vec3(-0.5, 0, 0), C);
    State s = m->sys.realizeTopology();
    sh.setOneU(s, 0, 2 * Pi);
    sl.setOneQ(s, 0, 0.5);
    rodA.setOneQ(s, 0, Pi / 6);
    rodB.setOneQ(s, 0, -Pi / 6);
    m->init = s;
    m->measure = [sl](const State& st) { return std::vector<double>{sl.getOneQ(st, 0)}; };
    return m;
}

std::unique_ptr<Model> Build(const std::string& id)
{
    if (id == "A01")
        return BuildA01();
    if (id.rfind("A02-N", 0) == 0)
        return BuildA02(std::stoi(id.substr(5)));
    if (id == "A03")
        return BuildA03();
    if (id == "A04")
        return BuildA04();
    if (id == "A05")
        return BuildA05();
    throw std::runtime_error("no problem " + id);
}

std::unique_ptr<Integrator> MakeIntegrator(const std::string& name, const System& sys)
{
    if (name == "RKM")
        return std::make_unique<RungeKuttaMersonIntegrator>(sys);
    if (name == "CPodes")
        return std::make_unique<CPodesIntegrator>(sys, CPodes::BDF, CPodes::Newton);
    throw std::runtime_error("no integrator " + name);
}

}  // namespace

Outcome RunSimbody(const std::string& id, const std::string& integrator, double accuracy,
                   const std::vector<double>& times, double wallCap)
{
    Outcome r;
    auto t0 = std::chrono::steady_clock::now();
    try {
        auto m = Build(id);
        const bool projectEveryStep = id.rfind("A02", 0) == 0;
        t0 = std::chrono::steady_clock::now();
        auto I = MakeIntegrator(integrator, m->sys);
        I->setAccuracy(accuracy);
        I->setConstraintTolerance(accuracy);
        I->setAllowInterpolation(true);
        I->setInternalStepLimit(100000);
        if (projectEveryStep)
            I->setProjectEveryStep(true);
        TimeStepper ts(m->sys, *I);
        ts.initialize(m->init);
        for (double t : times) {
            while (ts.getTime() < t - 1e-13 * std::max(1.0, t)) {
                if (ts.stepTo(t) == Integrator::EndOfSimulation)
                    throw std::runtime_error("end of simulation");
                if (I->getNumStepsTaken() > 20000000)
                    throw std::runtime_error("step budget exceeded");
                if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > wallCap)
                    throw std::runtime_error("stopped at the cap of " + std::to_string(static_cast<int>(wallCap)) +
                                             " s");
            }
            const State& s = ts.getState();
            m->sys.realize(s, Stage::Velocity);
            r.y.push_back(m->measure(s));
            for (double v : r.y.back())
                if (!std::isfinite(v))
                    throw std::runtime_error("a result is not finite");
        }
        r.steps = I->getNumStepsTaken();
        r.ok = true;
    } catch (const std::exception& ex) {
        r.error = ex.what();
        if (r.error.size() > 100)
            r.error = r.error.substr(0, 100);
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace iftomm
