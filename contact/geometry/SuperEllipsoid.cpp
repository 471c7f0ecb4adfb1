#include "contact/geometry/SuperEllipsoid.h"

#include <cmath>

#include "base/CalcSettings.h"

namespace Mekvora::Contact::Geometry {

namespace {

double sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
// x^e; the exponents of a round sphere (1, and 0 in the derivatives) are taken without calling pow, whose answers
// for them are x and 1 exactly.
double Power(double x, double e)
{
    if (e == 1.0) {
        return x;
    }
    if (e == 0.0) {
        return 1.0;
    }
    return std::pow(x, e);
}
// The cosine or sine of an angle within a few units of rounding of a multiple of π/2 where it vanishes: ±π/2
// and π are not doubles, and their cosine or sine, some 1e-16, raised to an exponent below 1 (the square root
// for a box) would move a face centre off its axis by parts in 1e8 of the semi-axis, to one side only.
double Rounded(double value) { return std::abs(value) < 5e-16 ? 0.0 : value; }
// The tilt of a face from flat below which its centre is its point for a normal (rad).
constexpr double kFlatFaceBand = 1e-11;
// The tilt of a face from flat within which its point moves in proportion to the tilt (rad).
constexpr double kLinearFaceBand = 3e-6;
// x less `band` towards zero, and zero within it.
double DeadBand(double x, double band)
{
    if (std::abs(x) <= band) {
        return 0.0;
    }
    return x > 0 ? x - band : x + band;
}
double C(double w, double e)
{
    const double c = Rounded(std::cos(w));
    return sgn(c) * Power(std::abs(c), e);
}
double S(double w, double e)
{
    const double s = Rounded(std::sin(w));
    return sgn(s) * Power(std::abs(s), e);
}

// Moves an angle off the places where |cos| or |sin| vanish, in two steps.
double OffSingular(double w)
{
    if (std::abs(std::cos(w)) <= 1e-8 || std::abs(std::sin(w)) <= 1e-8) {
        w += 1e-6;
    }
    if (std::abs(std::cos(w)) < 1e-6 || std::abs(std::sin(w)) < 1e-6) {
        w += sgn(w) * 1e-6;
    }
    return w;
}

bool Admissible(const Vector3& semiAxes, double eu, double ev)
{
    auto inOpen = [](double e) { return e > 0 && e < 2; };
    return semiAxes.x > 0 && semiAxes.y > 0 && semiAxes.z > 0 && inOpen(eu) && inOpen(ev);
}

template <class T>
std::unique_ptr<T> Build(std::int32_t kind, const TopologyPtr& owner, const Vector3& semiAxes, double eu, double ev)
{
    if (!Admissible(semiAxes, eu, ev)) {
        return nullptr;
    }
    auto shape = std::make_unique<T>(kind, owner);
    shape->semiAxes = semiAxes;
    shape->exponentU = eu;
    shape->exponentV = ev;
    shape->RebuildSolver();
    return shape;
}

}  // namespace

Vector3 SuperEllipsoidPoint(const Vector3& a, double eu, double ev, double u, double v)
{
    const double cv = C(v, ev);
    return {a.x * C(u, eu) * cv, a.y * S(u, eu) * cv, a.z * S(v, ev)};
}

SuperEllipsoid::SuperEllipsoid(std::int32_t kind, const TopologyPtr& owner) : ConvexSurface(kind, owner)
{
    uRange = SuperEllipsoidURange;
    vRange = SuperEllipsoidVRange;
}

SuperEllipsoid::SuperEllipsoid(const TopologyPtr& owner, const Vector3& semiAxes, double exponentU, double exponentV)
    : SuperEllipsoid(GeometryKind::SuperEllipsoid, owner)
{
    this->semiAxes = semiAxes;
    this->exponentU = exponentU;
    this->exponentV = exponentV;
}

SuperEllipsoid::SuperEllipsoid(std::int32_t kind, std::shared_ptr<const CoordinateFrame> placement)
    : ConvexSurface(kind, std::move(placement))
{
    uRange = SuperEllipsoidURange;
    vRange = SuperEllipsoidVRange;
}

bool SuperEllipsoid::ContainsPoint(const Vector3& p) const
{
    const double eu = exponentU, ev = exponentV;
    const double xy = std::pow(std::abs(p.x / semiAxes.x), 2 / eu) + std::pow(std::abs(p.y / semiAxes.y), 2 / eu);
    const double F = std::pow(xy, eu / ev) + std::pow(std::abs(p.z / semiAxes.z), 2 / ev);
    return F - 1e-8 <= 1;
}

Vector3 SuperEllipsoid::LocalPointAt(double u, double v) const
{
    return SuperEllipsoidPoint(semiAxes, exponentU, exponentV, u, v);
}

Vector3 SuperEllipsoid::LocalNormalAt(double u, double v) const
{
    const double pu = 2 - exponentU, pv = 2 - exponentV;
    const double cv = C(v, pv);
    const Vector3 n{C(u, pu) * cv / semiAxes.x, S(u, pu) * cv / semiAxes.y, S(v, pv) / semiAxes.z};
    return n * (1.0 / length(n));
}

void SuperEllipsoid::LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    u = OffSingular(u);
    v = OffSingular(v);
    const double a = semiAxes.x, b = semiAxes.y, c = semiAxes.z;
    const double eu = exponentU, ev = exponentV;
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double Cv = C(v, ev);
    tu = {-a * eu * Power(std::abs(cu), eu - 1) * su * Cv, b * eu * Power(std::abs(su), eu - 1) * cu * Cv, 0.0};
    const double cvPow = Power(std::abs(cv), ev - 1);
    tv = {-a * ev * sgn(cu) * Power(std::abs(cu), eu) * sv * cvPow,
          -b * ev * sgn(su) * Power(std::abs(su), eu) * sv * cvPow, c * ev * Power(std::abs(sv), ev - 1) * cv};
}

void SuperEllipsoid::LocalParametersFacingPlane(const Vector3& direction, double& u, double& v) const
{
    // With an exponent below 1 the point moves with a root of the direction's components across a face: a face
    // tilted by the rounding of its angle (a right angle in degrees is 3e-13 rad off, a turn composed of right
    // angles some 1e-16) would rest on a point off its centre, and the solid would rock about it. Within a
    // hundred-billionth of a radian of flat the face centre is taken; past that band the tilt is taken less the
    // band, so that the point leaves the centre continuously.
    const double band = exponentU < 1 || exponentV < 1 ? kFlatFaceBand : 0.0;
    Vector3 d{DeadBand(direction.x, band), DeadBand(direction.y, band), DeadBand(direction.z, band)};
    // Past the band the point runs from the centre with a power e / (2 - e) of the tilt, the cube root for a box:
    // the moment of the normal force about the centre of mass then has no bounded derivative at a face lying flat,
    // and no corrector of the implicit methods converges there: their iterates swing the face from side to side,
    // and a box that slid to a stop kept rocking on its face at 3e-3 rad/s under 1 ms steps (3e-4 rad/s under
    // 0.25 ms). Within kLinearFaceBand of flat the tilt is therefore taken raised to the inverse power, scaled to
    // meet it at the band's edge: there the point moves in proportion to the tilt, as on a face rounded to the
    // radius the law has at that edge (1.5 km for a 0.4 x 0.1 box), and its height differs from the
    // super-ellipsoid's by less than the tilt times the point's shift (3e-6 times 4.6 mm for that box).
    const std::uint8_t face = std::abs(d.z) >= std::abs(d.x) && std::abs(d.z) >= std::abs(d.y) ? 2
                              : std::abs(d.y) >= std::abs(d.x)                                 ? 1
                                                                                               : 0;
    const double across = std::abs(d.element(face));
    for (std::uint8_t j = 0; j < 3 && band > 0 && across > 0; ++j) {
        // The point moves across a face along z, and along z on the others, with the meridians' exponent; within
        // the sections with that of u.
        const double e = face == 2 || j == 2 ? exponentV : exponentU;
        const double tilt = std::abs(d.element(j)) / across;
        if (j == face || e >= 1 || tilt >= kLinearFaceBand)
            continue;
        d.element(j) =
            (d.element(j) > 0 ? across : -across) * kLinearFaceBand * std::pow(tilt / kLinearFaceBand, (2 - e) / e);
    }
    LocalParametersForNormal(d, u, v);
}

void SuperEllipsoid::LocalParametersForNormal(const Vector3& n, double& u, double& v) const
{
    const double a = semiAxes.x, b = semiAxes.y, c = semiAxes.z;
    const double pu = 1 / (2 - exponentU), pv = 1 / (2 - exponentV);
    const double bny = std::abs(b * n.y), anx = std::abs(a * n.x);
    u = std::atan2(sgn(n.y) * Power(bny, pu), sgn(n.x) * Power(anx, pu));
    // The larger of the two scaled components gives h, and the matching one of sin u and cos u gives g: the smaller
    // one can be zero or nothing but rounding (a sphere turned about one axis only, whose deepest point lies a
    // hair off its pole). Taken from it (an absolute margin of 1e-8 did so below 1e-8), the ratio g / h lost the
    // turn, the point stayed at the pole and turned with the sphere, and the moment of the normal force about the
    // point that far off the centre spun a ball at rest up on its own.
    double h, g;
    if (bny > anx) {
        h = Power(bny, pv);
        g = std::sin(u);
    } else {
        h = Power(anx, pv);
        g = std::cos(u);
    }
    v = std::atan2(sgn(n.z) * Power(std::abs(c * n.z) * Power(std::abs(g), 2 - exponentU), pv), h);
}

std::unique_ptr<Box> MakeBox(const TopologyPtr& owner, const Vector3& sizes)
{
    const double e = calcSettings().superellipsoid_parameter;
    return Build<Box>(GeometryKind::Box, owner, sizes * 0.5, e, e);
}

std::unique_ptr<Cylinder> MakeCylinder(const TopologyPtr& owner, double radius, double length)
{
    return Build<Cylinder>(GeometryKind::Cylinder, owner, {radius, radius, 0.5 * length}, 1.0,
                           calcSettings().superellipsoid_parameter);
}

std::unique_ptr<Sphere> MakeSphere(const TopologyPtr& owner, double radius)
{
    return Build<Sphere>(GeometryKind::Sphere, owner, {radius, radius, radius}, 1.0, 1.0);
}

std::unique_ptr<SuperEllipsoid> MakeSuperEllipsoid(const TopologyPtr& owner, const Vector3& semiAxes, double exponentU,
                                                   double exponentV)
{
    return Build<SuperEllipsoid>(GeometryKind::SuperEllipsoid, owner, semiAxes, exponentU, exponentV);
}

std::shared_ptr<Sphere> MakeBoundingSphere(std::shared_ptr<const CoordinateFrame> placement, double radius)
{
    auto sphere = std::make_shared<Sphere>(GeometryKind::Sphere, std::move(placement));
    sphere->semiAxes = {radius, radius, radius};
    sphere->exponentU = 1;
    sphere->exponentV = 1;
    sphere->RebuildSolver();
    return sphere;
}

}  // namespace Mekvora::Contact::Geometry
