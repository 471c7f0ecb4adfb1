#include "geometry/solids/SolidPrimitives.h"

#include <cmath>
#include <deque>
#include <mutex>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

using RGK::Math::Vector3D;

const RGK::Math::LCS3D kUnitFrame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

// Binds a length value of a slot and checks its unit; (5,1) when the slot holds no value.
bool BindLength(const dmsSolid& solid, int slot, dmsPassport*& out)
{
    out = SlotValue(solid, slot);
    if (!out) {
        logErrorArg(5, 1, MessageName(&solid));
        return false;
    }
    return CheckValueDimension(out, solid, "m");
}

// A cylinder of no radius has no volume and no surface for the kernel or the contact shape: (15,5), as for a
// negative size.
bool CheckRadius(const dmsSolid& solid, double radius)
{
    if (radius > geomZeroTolerance())
        return true;
    logErrorArg(15, 5, MessageName(&solid));
    return false;
}

// The lofted body of a super-ellipsoid, in its own frame, depends only on its sizes and exponents (and the
// kernel's precision): a model often holds many alike, and moving one builds it again with the same sizes. The
// last lofts are kept, and every solid gets its own copy of one, so that no two solids share a shape.
class SuperEllipsoidLofts {
public:
    struct Key {
        double a, b, c, e1, e2, precision;
        bool operator==(const Key&) const = default;
    };

    bool Find(const RGK::Common::Context& context, const Key& key, RGK::Topols::Body& body)
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [k, kept] : kept_)
            if (k == key)
                return ru::make_copy(context, kept, body) == RGK::Common::Success;
        return false;
    }

    void Keep(const RGK::Common::Context& context, const Key& key, const RGK::Topols::Body& body)
    {
        RGK::Topols::Body copy;
        if (ru::make_copy(context, body, copy) != RGK::Common::Success)
            return;
        const std::lock_guard lock(mutex_);
        kept_.emplace_front(key, std::move(copy));
        if (kept_.size() > kLimit)
            kept_.pop_back();
    }

private:
    static constexpr std::size_t kLimit = 16;
    std::mutex mutex_;
    std::deque<std::pair<Key, RGK::Topols::Body>> kept_;  // newest first
};

SuperEllipsoidLofts& superEllipsoidLofts()
{
    static SuperEllipsoidLofts lofts;
    return lofts;
}

// C(w, e) and S(w, e): the signed powers of the cosine and the sine.
double SignedPow(double value, double e) { return std::copysign(std::pow(std::fabs(value), e), value); }

}  // namespace

// ---- "box" ----

dmsBox::dmsBox() : dmsSolid(dmsMethod::SOLID_BOX, 8) { SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Box)); }

bool dmsBox::BindSolidParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    if (!node)
        return MissingParameter();
    for (int i = 0; i < 3; ++i)
        if (!BindLength(*this, i + 1, sizes[i]))
            return false;
    return ReadSizes();
}

bool dmsBox::ReadSizes()
{
    double* out[3] = {&geom_props.x, &geom_props.y, &geom_props.z};
    for (int i = 0; i < 3; ++i)
        if (!ReadValue(sizes[i], *out[i]))
            return false;
    for (double* v : out)
        if (!CheckSize(*v))
            return false;
    return true;
}

bool dmsBox::BuildBody()
{
    if (!node || !sizes[0])
        return MissingParameter();
    CoordinateFrame frame;
    if (!NodeFrame(node, frame) || !ReadSizes())
        return false;
    const double x = geom_props.x, y = geom_props.y, z = geom_props.z;
    const double m = m_is_mass ? m_mass_or_density : x * m_mass_or_density * y * z;
    MassInertia mip;
    mip.mass = m;
    mip.Ixx = (y * y + z * z) * m / 12.0;
    mip.Iyy = (x * x + z * z) * m / 12.0;
    mip.Izz = (x * x + y * y) * m / 12.0;
    const RGK::Common::Context* context = SolidKernelContext();
    const RGK::Math::LCS3D rgk_box_lsc2d({-x / 2, -y / 2, -z / 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    RGK::Topols::Body made = m_rgk_body_in_LSK;  // the body made last, while BodyMadeFor its sizes
    const RGK::Common::Result r = BodyMadeFor(x, y, z) ? RGK::Common::Success
                                  : context            ? ru::make_box(*context, rgk_box_lsc2d, {x, y, z}, made)
                                                       : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_box(context, rgk_box_lsc2d, { geom_props.x, geom_props.y, geom_props.z }, "
                                "m_rgk_body_in_LSK)");
    // Properties, frame and body change together, only once the kernel made the body.
    m_rgk_body_in_LSK = made;
    RecordBodySizes(x, y, z);
    m_MIP_in_LSK = mip;
    m_LSK_in_SKP = frame;
    if (!contactShape)
        contactShape = std::make_shared<SolidContactShape>();
    contactShape->shape = SolidContactShape::Shape::Box;
    contactShape->kind = 19;
    contactShape->centre = {};
    contactShape->semiAxes = {x, y, z};
    return true;
}

void dmsBox::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(node);
    for (dmsPassport* s : sizes)
        sets.AddDependenciesOf(s);
}

// ---- "cylinder" ----

bool dmsSolidBetweenCentres::BindCentresAndRadius()
{
    centres[0] = SlotPoint(*this, 0);
    centres[1] = SlotPoint(*this, 1);
    if (!centres[0] || !centres[1])
        return MissingParameter();
    return BindLength(*this, 2, radiusObject) && ReadValue(radiusObject, radius);
}

bool dmsSolidBetweenCentres::ReadCentresAndRadius(Vector3& p1, Vector3& p2)
{
    if (!centres[0] || !centres[1] || !radiusObject)
        return MissingParameter();
    return PointPosition(centres[0], p1) && PointPosition(centres[1], p2) && ReadValue(radiusObject, radius) &&
           CheckSize(radius) && CheckRadius(*this, radius);
}

void dmsSolidBetweenCentres::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centres[0]);
    sets.AddGeomDependenciesOf(centres[1]);
    sets.AddDependenciesOf(radiusObject);
}

dmsCylinder::dmsCylinder() : dmsSolidBetweenCentres(dmsMethod::SOLID_CYLINDER, 7)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Cylinder));
}

bool dmsCylinder::BindSolidParameters()
{
    return BindCentresAndRadius() && CheckSize(radius) && CheckRadius(*this, radius);
}

bool dmsCylinder::BuildBody()
{
    Vector3 p1, p2;
    if (!ReadCentresAndRadius(p1, p2))
        return false;
    const Vector3 axis = p2 - p1;
    const double h = length(axis);
    if (h <= geomZeroTolerance()) {
        logErrorArg(15, 11, MessageName(this));
        return false;
    }
    // The frame comes from the unit axis, so a long cylinder does not scale its axes.
    const Vector3 z = axis * (1.0 / h);
    Vector3 y = cross(z, Vector3{1, 0, 0});
    CoordinateFrame frame;
    frame.origin = p1;
    if (length(y) <= 1e-8) {
        frame.axes = Matrix3::FromAxis(2, z);
    } else {
        y = y * (1.0 / length(y));
        frame.axes.setColumn(0, cross(y, z));
        frame.axes.setColumn(1, y);
        frame.axes.setColumn(2, z);
    }
    height = h;
    const double r = radius;
    const double m = m_is_mass ? m_mass_or_density : m_mass_or_density * M_PI * r * r * h;
    MassInertia mip;
    mip.mass = m;
    mip.cz = h / 2;
    mip.Ixx = mip.Iyy = m * (r * r / 4 + h * h / 12);
    mip.Izz = m * r * r / 2;
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made = m_rgk_body_in_LSK;  // the body made last, while BodyMadeFor its sizes
    const RGK::Common::Result result = BodyMadeFor(r, h, 0) ? RGK::Common::Success
                                       : context            ? ru::make_cylinder(*context, kUnitFrame, r, h, made)
                                                            : RGK::Common::NoSession;
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::make_cylinder(context, lcs, radius, height, m_rgk_body_in_LSK)");
    // Properties, frame and body change together, only once the kernel made the body.
    m_rgk_body_in_LSK = made;
    RecordBodySizes(r, h, 0);
    m_MIP_in_LSK = mip;
    m_LSK_in_SKP = frame;
    if (!contactShape)
        contactShape = std::make_shared<SolidContactShape>();
    contactShape->shape = SolidContactShape::Shape::Cylinder;
    contactShape->centre = {0, 0, h / 2};
    contactShape->semiAxes = {r, r, h / 2};
    return true;
}

// ---- "sphere" ----

dmsSphere::dmsSphere() : dmsSolid(dmsMethod::SOLID_SPHERE, 6)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Sphere));
}

bool dmsSphere::BindSolidParameters()
{
    centre = SlotPoint(*this, 0);
    if (!centre)
        return MissingParameter();
    if (!BindLength(*this, 1, radiusObject) || !ReadValue(radiusObject, geom_props.radius))
        return false;
    return CheckSize(geom_props.radius);
}

bool dmsSphere::BuildBody()
{
    if (!centre || !radiusObject)
        return MissingParameter();
    Vector3 c;
    if (!PointPosition(centre, c) || !ReadValue(radiusObject, geom_props.radius) || !CheckSize(geom_props.radius))
        return false;
    const double r = geom_props.radius;
    const double m = m_is_mass ? m_mass_or_density : r * r * r * (m_mass_or_density * 4.0 / 3.0 * M_PI);
    MassInertia mip;
    mip.mass = m;
    mip.Ixx = mip.Iyy = mip.Izz = r * r * (m * 0.4);
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made = m_rgk_body_in_LSK;  // the body made last, while BodyMadeFor its sizes
    const RGK::Common::Result result = BodyMadeFor(r, 0, 0) ? RGK::Common::Success
                                       : context            ? ru::make_sphere(*context, {}, r, made)
                                                            : RGK::Common::NoSession;
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::make_sphere(context, {}, geom_props.radius, m_rgk_body_in_LSK)");
    // Properties, frame and body change together, only once the kernel made the body.
    m_rgk_body_in_LSK = made;
    RecordBodySizes(r, 0, 0);
    m_MIP_in_LSK = mip;
    m_LSK_in_SKP = CoordinateFrame{};
    m_LSK_in_SKP.origin = c;
    if (!contactShape)
        contactShape = std::make_shared<SolidContactShape>();
    contactShape->shape = SolidContactShape::Shape::Sphere;
    contactShape->kind = 15;
    contactShape->semiAxes = {r, r, r};
    return true;
}

void dmsSphere::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    sets.AddDependenciesOf(radiusObject);
}

// ---- "sphereLine" ----

dmsSphereLine::dmsSphereLine() : dmsSolidBetweenCentres(dmsMethod::SOLID_SPHERE_LINE, 7)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Tube));
}

bool dmsSphereLine::BindSolidParameters() { return BindCentresAndRadius() && CheckSize(radius); }

bool dmsSphereLine::BuildBody()
{
    Vector3 p1, p2;
    if (!ReadCentresAndRadius(p1, p2))
        return false;
    const Vector3 axis = p2 - p1;
    const double L = ::length(axis);
    if (L <= geomZeroTolerance()) {
        logErrorArg(15, 24, MessageName(this));
        return false;
    }
    length = L;
    const double r = radius;
    CoordinateFrame frame;
    frame.origin = 0.5 * (p1 + p2);
    frame.axes = Matrix3::FromAxis(0, axis * (1.0 / L));
    // The cylinder between the centres and the two hemispherical caps, each about the common centre.
    const double cylinderVolume = M_PI * r * r * L;
    const double capsVolume = 4.0 / 3.0 * M_PI * r * r * r;
    const double density = m_is_mass ? m_mass_or_density / (cylinderVolume + capsVolume) : m_mass_or_density;
    const double mc = density * cylinderVolume;
    const double ms = density * capsVolume;
    MassInertia mip;
    mip.mass = mc + ms;
    mip.Ixx = mc * r * r / 2 + 0.4 * ms * r * r;
    mip.Iyy = mip.Izz = mc * (r * r / 4 + L * L / 12) + ms * (0.4 * r * r + L * L / 4 + 3.0 * L * r / 8);
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made = m_rgk_body_in_LSK;  // the body made last, while BodyMadeFor its sizes
    const RGK::Common::Result result = BodyMadeFor(r, L, 0) ? RGK::Common::Success
                                       : context            ? ru::make_sphere_line(*context, r, L, made)
                                                            : RGK::Common::NoSession;
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::make_sphere_line(context, radius, length, m_rgk_body_in_LSK)");
    // Properties, frame and body change together, only once the kernel made the body.
    m_rgk_body_in_LSK = made;
    RecordBodySizes(r, L, 0);
    m_MIP_in_LSK = mip;
    m_LSK_in_SKP = frame;
    return true;
}

// ---- "superellipsoid" ----

void SuperEllipsoidUnitProperties(double a, double b, double c, double e1, double e2, double& volume, double& ixx,
                                  double& iyy, double& izz)
{
    // e2 is the exponent of the latitude (the sections along z), e1 that of the longitude (the sections across
    // z), as in the surface point: the Beta-function factors of the latitude carry e2, those of the longitude e1.
    volume = 2.0 * a * b * c * e1 * e2 * std::beta(e2 / 2, e2 + 1) * std::beta(e1 / 2, e1 / 2 + 1);
    const double k = 0.5 * a * b * c * e1 * e2;
    const double across = std::beta(1.5 * e1, e1 / 2) * std::beta(e2 / 2, 2 * e2 + 1);
    const double along = 4.0 * std::beta(e1 / 2, e1 / 2 + 1) * std::beta(1.5 * e2, e2 + 1);
    ixx = k * (b * b * across + c * c * along);
    iyy = k * (a * a * across + c * c * along);
    izz = k * (a * a + b * b) * across;
}

std::vector<std::vector<RGK::Math::Vector3D>> SuperEllipsoidSections(double a, double b, double c, double e1, double e2)
{
    std::vector<std::vector<Vector3D>> sections;
    sections.reserve(22);
    sections.push_back({{0, 0, -c}});
    for (int i = 1; i <= 20; ++i) {
        const double v = i * M_PI / 21 - M_PI / 2;
        const double cv = SignedPow(std::cos(v), e2);
        const double z = c * SignedPow(std::sin(v), e2);
        std::vector<Vector3D> ring;
        ring.reserve(21);
        for (int j = 0; j < 20; ++j) {
            const double u = j * M_PI / 10 - M_PI;
            ring.push_back({a * SignedPow(std::cos(u), e1) * cv, b * SignedPow(std::sin(u), e1) * cv, z});
        }
        ring.push_back(ring.front());
        sections.push_back(std::move(ring));
    }
    sections.push_back({{0, 0, c}});
    return sections;
}

dmsSuperEllipsoid::dmsSuperEllipsoid() : dmsSolid(dmsMethod::SOLID_SUPERELLIPSOID, 10)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SuperEllipsoid));
}

bool dmsSuperEllipsoid::BindSolidParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    if (!node)
        return MissingParameter();
    for (int i = 0; i < 5; ++i) {
        values[i] = SlotValue(*this, i + 1);
        if (!values[i])
            return MissingParameter();
    }
    for (int i = 0; i < 3; ++i)
        if (!CheckValueDimension(values[i], *this, "m"))
            return false;
    return ReadValues();
}

bool dmsSuperEllipsoid::ReadValues()
{
    double read[5];
    for (int i = 0; i < 5; ++i)
        if (!ReadValue(values[i], read[i]))
            return false;
    for (int i = 0; i < 3; ++i) {
        if (!(read[i] - 1e-8 > 0)) {
            logErrorArg(15, 5, MessageName(this));
            return false;
        }
    }
    for (int i = 3; i < 5; ++i) {
        if (!(read[i] - 1e-8 > 0 && read[i] - 1e-8 <= 2)) {
            logErrorArg(15, 3, MessageName(this));
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
        semiAxes[i] = read[i];
    exponents[0] = read[3];
    exponents[1] = read[4];
    return true;
}

bool dmsSuperEllipsoid::BuildBody()
{
    if (!node || !values[4])
        return MissingParameter();
    CoordinateFrame frame;
    if (!NodeFrame(node, frame) || !ReadValues())
        return false;
    const double a = semiAxes[0], b = semiAxes[1], c = semiAxes[2];
    const double e1 = exponents[0], e2 = exponents[1];
    double volume = 0, ixx = 0, iyy = 0, izz = 0;
    SuperEllipsoidUnitProperties(a, b, c, e1, e2, volume, ixx, iyy, izz);
    const double density = m_is_mass ? m_mass_or_density / volume : m_mass_or_density;
    MassInertia mip;
    mip.mass = density * volume;
    mip.Ixx = density * ixx;
    mip.Iyy = density * iyy;
    mip.Izz = density * izz;

    // The mass properties stay even when the kernel cannot loft the body.
    m_MIP_in_LSK = mip;
    m_section_points = SuperEllipsoidSections(a, b, c, e1, e2);
    // The kernel closes each ring itself: it gets the rings without their repeated first point.
    std::vector<std::vector<Vector3D>> rows = m_section_points;
    for (auto& row : rows)
        if (row.size() > 1)
            row.pop_back();
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made;
    if (!context)
        return KernelFailure(RGK::Common::NoSession,
                             "ru::make_superellipsoid(context, m_section_points, m_rgk_body_in_LSK)");
    const SuperEllipsoidLofts::Key key{a, b, c, e1, e2, context->GetLinearPrecision()};
    if (!superEllipsoidLofts().Find(*context, key, made)) {
        const RGK::Common::Result result = ru::make_superellipsoid(*context, rows, made);
        if (result != RGK::Common::Success)
            return KernelFailure(result, "ru::make_superellipsoid(context, m_section_points, m_rgk_body_in_LSK)");
        superEllipsoidLofts().Keep(*context, key, made);
    }
    // Frame and body change together, only once the kernel made the body.
    m_rgk_body_in_LSK = made;
    m_LSK_in_SKP = frame;
    if (!contactShape)
        contactShape = std::make_shared<SolidContactShape>();
    contactShape->shape = SolidContactShape::Shape::SuperEllipsoid;
    contactShape->kind = 12;
    contactShape->semiAxes = {a, b, c};
    contactShape->exponent1 = e1;
    contactShape->exponent2 = e2;
    return true;
}

void dmsSuperEllipsoid::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(node);
    for (dmsPassport* v : values)
        sets.AddDependenciesOf(v);
}
