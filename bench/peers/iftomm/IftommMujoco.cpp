// The benchmark problems in MuJoCo, as the shared benchmark's MuJoCo program builds and runs them.
#include <mujoco/mujoco.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "bench/peers/iftomm/AndrewsParameters.h"
#include "bench/peers/iftomm/IftommPeers.h"
#include "tests/peers/MujocoText.h"

namespace iftomm {

namespace {

std::string Num(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string Vec(std::initializer_list<double> v)
{
    std::string s;
    for (double x : v)
        s += (s.empty() ? "" : " ") + Num(x);
    return s;
}

std::string Inertial(double m, double cx, double cy, double cz, double ixx, double iyy, double izz)
{
    return "<inertial pos='" + Vec({cx, cy, cz}) + "' mass='" + Num(m) + "' diaginertia='" + Vec({ixx, iyy, izz}) +
           "'/>";
}

std::string Head(const std::string& gravity)
{
    return "<mujoco><compiler angle='radian'/><size njmax='500' nconmax='10'/><option gravity='" + gravity +
           "'><flag contact='disable'/></option>";
}

struct Problem {
    std::string xml;
    bool hasEquality = false;
    std::vector<std::pair<std::string, double>> qvel0;  // joint -> initial velocity
    std::vector<std::pair<std::string, double>> qfrc;   // joint -> constant generalized force
    std::function<std::vector<double>(const mjModel*, mjData*)> measure;
};

Problem MakeA01()
{
    Problem p;
    // A lumped 1 kg mass at 1 m on a massless link; a negligible central inertia keeps the compiler happy.
    p.xml = Head("0 -9.81 0") + "<worldbody><body name='link'><joint name='j' type='hinge' axis='0 0 1'/>" +
            Inertial(1, 1, 0, 0, 1e-12, 1e-12, 1e-12) + "<site name='P1' pos='1 0 0'/></body></worldbody></mujoco>";
    p.measure = [](const mjModel* m, mjData* d) {
        mj_kinematics(m, d);
        const int s = mj_name2id(m, mjOBJ_SITE, "P1");
        return std::vector<double>{d->site_xpos[3 * s], d->site_xpos[3 * s + 1]};
    };
    return p;
}

// Cranks i = 0..N on ground at (i,0), coupler i+1 on the tip of crank i, each loop closed by a connect
// at B_i; initially the cranks vertical, vx(B0) = 1 m/s.
Problem MakeA02(int N)
{
    Problem p;
    p.hasEquality = true;
    const std::string rod = Inertial(1, 0.5, 0, 0, 1e-9, 1.0 / 12, 1.0 / 12);
    std::string x = Head("0 -9.81 0") + "<worldbody>";
    for (int i = 0; i <= N; ++i) {
        x += "<body name='crank" + std::to_string(i) + "' pos='" + Vec({double(i), 0, 0}) + "' euler='0 0 " +
             Num(M_PI / 2) + "'><joint name='c" + std::to_string(i) + "' type='hinge' axis='0 0 1'/>" + rod;
        if (i < N)
            x += "<body name='coupler" + std::to_string(i + 1) + "' pos='1 0 0' euler='0 0 " + Num(-M_PI / 2) +
                 "'><joint name='k" + std::to_string(i + 1) + "' type='hinge' axis='0 0 1'/>" + rod + "</body>";
        x += "</body>";
        p.qvel0.push_back({"c" + std::to_string(i), -1.0});
        if (i < N)
            p.qvel0.push_back({"k" + std::to_string(i + 1), 1.0});
    }
    x += "</worldbody><equality>";
    for (int i = 1; i <= N; ++i)
        x +=
            "<connect body1='coupler" + std::to_string(i) + "' body2='crank" + std::to_string(i) + "' anchor='1 0 0'/>";
    x += "</equality></mujoco>";
    p.xml = x;
    p.measure = [](const mjModel* m, mjData* d) {
        const int j = mj_name2id(m, mjOBJ_JOINT, "c0");
        const double ph = M_PI / 2 + d->qpos[m->jnt_qposadr[j]], w = d->qvel[m->jnt_dofadr[j]];
        return std::vector<double>{std::cos(ph), std::sin(ph), -w * std::sin(ph), w * std::cos(ph)};
    };
    return p;
}

// Body frames placed so that qpos = 0 is the test set's consistent start: angle_k = q0_k + qpos_k.
Problem MakeA03()
{
    using namespace andrews;
    Problem p;
    p.hasEquality = true;
    auto body = [](const std::string& name, double px, double py, double ang, const std::string& joint, double mass,
                   double cx, double cy, double I) {
        return "<body name='" + name + "' pos='" + Vec({px, py, 0}) + "' euler='0 0 " + Num(ang) + "'><joint name='" +
               joint + "' type='hinge' axis='0 0 1'/>" + Inertial(mass, cx, cy, 0, I / 2, I / 2, I);
    };
    std::string x = Head("0 0 0") + "<worldbody><site name='C' pos='" + Vec({xc, yc, 0}) + "'/>";
    x += body("OF", 0, 0, q0[0], "beta", m1, ra, 0, i1) + body("FE", rr, 0, q0[1], "Theta", m2, -da, 0, i2) +
         "</body></body>";
    x += body("BDE", xb, yb, q0[2], "gamma", m3, sb, -sa, i3) + "<site name='D' pos='" + Vec({sd, -sc, 0}) +
         "'/></body>";
    x += body("AG", xa, ya, q0[4], "delta", m5, ta, tb, i5) + body("GE", zt, 0, q0[3], "Phi", m4, 0, -(e - ea), i4) +
         "</body></body>";
    x += body("AH", xa, ya, q0[6], "epsilon", m7, -ub, -ua, i7) +
         body("HE", 0, -u, q0[5], "Omega", m6, zf - fa, 0, i6) + "</body></body>";
    x += "</worldbody><equality>";
    x += "<connect body1='FE' body2='BDE' anchor='" + Vec({-d, 0, 0}) + "'/>";
    x += "<connect body1='GE' body2='BDE' anchor='" + Vec({0, -e, 0}) + "'/>";
    x += "<connect body1='HE' body2='BDE' anchor='" + Vec({zf, 0, 0}) + "'/>";
    x += "</equality><tendon><spatial name='spring' stiffness='" + Num(c0) + "' springlength='" + Num(l0) +
         "'><site site='D'/><site site='C'/></spatial></tendon></mujoco>";
    p.xml = x;
    p.qfrc.push_back({"beta", mom});
    p.measure = [](const mjModel* m, mjData* d) {
        static const char* names[7] = {"beta", "Theta", "gamma", "Phi", "delta", "Omega", "epsilon"};
        std::vector<double> y;
        for (int k = 0; k < 7; ++k)
            y.push_back(q0[k] + d->qpos[m->jnt_qposadr[mj_name2id(m, mjOBJ_JOINT, names[k])]]);
        return y;
    };
    return p;
}

// Rods 1..4 and half of rod 5 (hinge z at P4) in a tree; the other half of rod 5 hangs from ground at P5
// (hinge x); the halves welded at the middle of rod 5.
Problem MakeA04()
{
    Problem p;
    p.hasEquality = true;
    const double Ia = 0.02 / 12, It = 1.01 / 12, Iah = 0.5 * 0.02 / 12, Ith = 0.5 * (0.25 + 0.01) / 12;
    auto rodI = [&](double cx, double cy, double cz, double m, double ia, double it) {
        const double ix = std::fabs(cx) > 0 ? ia : it, iy = std::fabs(cy) > 0 ? ia : it,
                     iz = std::fabs(cz) > 0 ? ia : it;
        return Inertial(m, cx, cy, cz, ix, iy, iz);
    };
    std::string x = Head("0 -9.81 0") + "<worldbody>";
    x += "<body name='rod1' pos='0 0 0'><joint name='j1' type='hinge' axis='0 1 0'/>" + rodI(0.5, 0, 0, 1, Ia, It);
    x += "<body name='rod2' pos='1 0 0'><joint name='j2' type='hinge' axis='0 0 1'/>" + rodI(0, -0.5, 0, 1, Ia, It);
    x += "<body name='rod3' pos='0 -1 0'><joint name='j3' type='hinge' axis='1 0 0'/>" + rodI(0, 0, 0.5, 1, Ia, It);
    x += "<body name='rod4' pos='0 0 1'><joint name='j4' type='hinge' axis='0 1 0'/>" + rodI(-0.5, 0, 0, 1, Ia, It) +
         "<site name='P3' pos='0 0 0'/>";
    x += "<body name='rod5a' pos='-1 0 0'><joint name='j5' type='hinge' axis='0 0 1'/>" +
         rodI(0, 0.25, 0, 0.5, Iah, Ith);
    x += "</body></body></body></body></body>";
    x += "<body name='rod5b' pos='0 0 1'><joint name='j6' type='hinge' axis='1 0 0'/>" +
         rodI(0, -0.25, 0, 0.5, Iah, Ith) + "</body>";
    x += "</worldbody><equality><weld body1='rod5a' body2='rod5b'/></equality></mujoco>";
    p.xml = x;
    p.measure = [](const mjModel* m, mjData* d) {
        mj_kinematics(m, d);
        const int s = mj_name2id(m, mjOBJ_SITE, "P3");
        return std::vector<double>{d->site_xpos[3 * s], d->site_xpos[3 * s + 1], d->site_xpos[3 * s + 2]};
    };
    return p;
}

// Shaft (hinge z), slider (slide z on the shaft), two rods with 5 kg point masses (hinge y at
// (+-0.05, 0, 1) on the shaft), the spring-dampers as spatial tendons.
Problem MakeA05()
{
    Problem p;
    const double rho = 3000, mR = rho * 1e-4, mS = rho * 1e-3, mP = 5;
    const double Ish = mR * (1 + 1e-4) / 12, Ishz = mR * 2e-4 / 12, Isl = mS * 0.02 / 12;
    // rod + point mass, about the combined centre of mass (along the rod axis x)
    const double c = (mR * 0.5 + mP * 1.0) / (mR + mP);
    const double Iax = mR * 2e-4 / 12, Itr = mR * (1 + 1e-4) / 12 + mR * (0.5 - c) * (0.5 - c) + mP * (1 - c) * (1 - c);
    std::string x = Head("0 0 -9.81") + "<worldbody>";
    x += "<body name='shaft'><joint name='shaft' type='hinge' axis='0 0 1'/>" + Inertial(mR, 0, 0, 0.5, Ish, Ish, Ishz);
    x += "<body name='slider' pos='0 0 0.5'><joint name='s' type='slide' axis='0 0 1'/>" +
         Inertial(mS, 0, 0, 0, Isl, Isl, Isl) +
         "<site name='E' pos='0.05 0 0'/><site name='F' pos='-0.05 0 0'/></body>";
    x += "<body name='rodA' pos='0.05 0 1' euler='0 " + Num(M_PI / 6) +
         " 0'><joint name='a' type='hinge' axis='0 1 0'/>" + Inertial(mR + mP, c, 0, 0, Iax, Itr, Itr) +
         "<site name='MA' pos='0.5 0 0'/></body>";
    x += "<body name='rodB' pos='-0.05 0 1' euler='0 " + Num(-M_PI / 6) +
         " 0'><joint name='b' type='hinge' axis='0 1 0'/>" + Inertial(mR + mP, -c, 0, 0, Iax, Itr, Itr) +
         "<site name='MB' pos='-0.5 0 0'/></body>";
    x += "</body></worldbody><tendon>";
    x += "<spatial stiffness='8e5' damping='4e4' springlength='0.5'><site site='E'/><site site='MA'/></spatial>";
    x += "<spatial stiffness='8e5' damping='4e4' springlength='0.5'><site site='F'/><site site='MB'/></spatial>";
    x += "</tendon></mujoco>";
    p.xml = x;
    p.qvel0.push_back({"shaft", 2 * M_PI});
    p.measure = [](const mjModel* m, mjData* d) {
        return std::vector<double>{0.5 + d->qpos[m->jnt_qposadr[mj_name2id(m, mjOBJ_JOINT, "s")]]};
    };
    return p;
}

bool Make(const std::string& id, Problem& p)
{
    if (id == "A01")
        p = MakeA01();
    else if (id.rfind("A02-N", 0) == 0)
        p = MakeA02(std::stoi(id.substr(5)));
    else if (id == "A03")
        p = MakeA03();
    else if (id == "A04")
        p = MakeA04();
    else if (id == "A05")
        p = MakeA05();
    else
        return false;
    return true;
}

void Configure(mjModel* m, bool implicit, MujocoEquality eq, double h)
{
    m->opt.integrator = implicit ? mjINT_IMPLICIT : mjINT_RK4;
    m->opt.timestep = h;
    if (eq == MujocoEquality::HalfStepUnsafe)
        m->opt.disableflags |= mjDSBL_REFSAFE;
    else
        m->opt.disableflags &= ~mjDSBL_REFSAFE;
    for (int i = 0; i < m->neq; ++i) {
        double* ref = m->eq_solref + mjNREF * i;
        double* imp = m->eq_solimp + mjNIMP * i;
        const bool stiff = eq != MujocoEquality::Default;
        ref[0] = !stiff ? 0.02 : eq == MujocoEquality::TwiceStep ? 2 * h : 0.5 * h;
        ref[1] = 1;
        imp[0] = stiff ? 0.9999 : 0.9;
        imp[1] = stiff ? 0.9999 : 0.95;
        imp[2] = 0.001;
        imp[3] = 0.5;
        imp[4] = 2;
    }
}

}  // namespace

bool MujocoHasEquality(const std::string& id)
{
    Problem p;
    return Make(id, p) && p.hasEquality;
}

Outcome RunMujoco(const std::string& id, bool implicit, MujocoEquality equality, double h,
                  const std::vector<double>& times, double wallCap)
{
    Outcome r;
    Problem p;
    if (!Make(id, p)) {
        r.error = "no problem " + id;
        return r;
    }
    peers::MujocoModelData md;
    md.model = peers::LoadMujocoXml(p.xml, "model.xml", r.error);
    if (!md.model)
        return r;
    md.data = mj_makeData(md.model);
    mjModel* m = md.model;
    mjData* d = md.data;
    Configure(m, implicit, equality, h);
    const auto t0 = std::chrono::steady_clock::now();
    mj_resetData(m, d);
    for (auto& jv : p.qvel0)
        d->qvel[m->jnt_dofadr[mj_name2id(m, mjOBJ_JOINT, jv.first.c_str())]] = jv.second;
    for (auto& jf : p.qfrc)
        d->qfrc_applied[m->jnt_dofadr[mj_name2id(m, mjOBJ_JOINT, jf.first.c_str())]] = jf.second;
    long long done = 0;
    r.ok = true;
    for (double to : times) {
        const long long target = std::llround(to / h);
        for (; done < target; ++done)
            mj_step(m, d);
        r.y.push_back(p.measure(m, d));
        for (double v : r.y.back())
            if (!std::isfinite(v)) {
                r.ok = false;
                r.error = "a result is not finite";
            }
        if (!r.ok)
            break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > wallCap) {
            r.ok = false;
            r.error = "stopped at the cap of " + std::to_string(static_cast<int>(wallCap)) + " s";
            break;
        }
    }
    r.steps = done;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace iftomm
