#include "mechanics/bodies/dmsBodySpecial.h"

#include <cmath>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/mass/BaseMIP.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Conversions.h"
#include "geometry/solids/Solid.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

namespace {

constexpr double kSmall = 1e-8;
constexpr int kPulleyParams = 8;  // centre, axis, radius, thickness, mass, density, colour, visible
constexpr int kMassSlot = 4;
constexpr int kDensitySlot = 5;

// The frame of a special body's shape relative to the body frame: origin Rᵀ(o_s − o_b), axes Rᵀ R_s.
CoordinateFrame RelativeFrame(const CoordinateFrame& body, const CoordinateFrame& shape)
{
    const Matrix3 rt = body.axes.transposed();
    CoordinateFrame out;
    out.origin = rt * (shape.origin - body.origin);
    Matrix3::Multiply(rt, shape.axes, out.axes);
    return out;
}

}  // namespace

// ---- dmsBodySpecial ----

dmsBodySpecial::dmsBodySpecial(int methodCode, int paramCount) : dmsBodyClassic(methodCode, paramCount) {}

dmsBodySpecial::~dmsBodySpecial() = default;

bool dmsBodySpecial::Fixation()
{
    if (!dmsBodyClassic::Fixation())
        return false;
    m_LSK_in_body = RelativeFrame(globalFrame(), m_LSK_in_SKP);
    followsBody_ = true;
    return true;
}

void dmsBodySpecial::ReleaseFixation()
{
    shapeStamp_ = 0;
    dmsBodyClassic::ReleaseFixation();
    // The body is back at its start: the shape returns with it.
    if (followsBody_)
        PlaceShapeOnBody();
    followsBody_ = false;
}

void dmsBodySpecial::PlaceShapeOnBody()
{
    m_LSK_in_SKP.origin = globalFrame().axes * m_LSK_in_body.origin + globalFrame().origin;
    Matrix3::Multiply(globalFrame().axes, m_LSK_in_body.axes, m_LSK_in_SKP.axes);
}

const CoordinateFrame& dmsBodySpecial::CurrentShapeFrame()
{
    const CalcStamps* stamps = CurrentCalcStamps();
    const std::uint64_t stamp = stamps ? stamps->counters[2] : 0;
    if (followsBody_ && stamp != shapeStamp_) {
        PlaceShapeOnBody();
        shapeStamp_ = stamp;
    }
    return m_LSK_in_SKP;
}

bool dmsBodySpecial::BindMassOrDensity(dmsPassport* mass, dmsPassport* density)
{
    return ReadMassOrDensity(this, mass, density, m_is_mass, m_mass_or_density);
}

void dmsBodySpecial::UpdateBodyMIP()
{
    SetOwnMass(MassInertiaInFrame(m_MIP_in_LSK, m_LSK_in_SKP, globalFrame()));
    UpdateMassInertia();
}

void dmsBodySpecial::PlaceInAssembly()
{
    // A check during a run must not pull a moving body back to its start.
    if (!IsModelFixed())
        SetCurrentFrame(AssemblyPlacement());
}

// ---- dmsBodyPulleyCyl ----

dmsBodyPulleyCyl::dmsBodyPulleyCyl() : dmsBodySpecial(dmsMethod::PULLEY_CYL, kPulleyParams) {}

Vector3 dmsBodyPulleyCyl::GeometricCentre()
{
    Vector3 c;
    if (centre_ && PointPosition(centre_, c))
        return c;
    return centreAt_;
}

bool dmsBodyPulleyCyl::BindParameters()
{
    centre_ = SlotPoint(*this, 0);
    axis_ = SlotGeom(*this, 1, dmsType::BASE_VECTOR);
    radiusObject_ = SlotValue(*this, 2);
    thicknessObject_ = SlotValue(*this, 3);
    if (!centre_ || !axis_ || !radiusObject_ || !thicknessObject_) {
        logErrorArg(5, 1, MessageName(this));
        return false;
    }
    if (!CheckValueDimension(radiusObject_, *this, "m") || !CheckValueDimension(thicknessObject_, *this, "m"))
        return false;
    double r = 0.0, l = 0.0;
    if (!ReadRawValue(radiusObject_, r) || !ReadRawValue(thicknessObject_, l))
        return false;
    const std::pair<dmsPassport*, double> sizes[] = {{radiusObject_, r}, {thicknessObject_, l}};
    for (const auto& [object, value] : sizes) {
        if (IsUnsetParameter(object))
            continue;
        if (!ValueHasDimensionOf(object, "m")) {
            logError(26, 132);
            addMessageArg(MessageName(object));
            addMessageArg(MessageName(this));
            addMessageArg("m");
            return false;
        }
        // NaN fails the comparison too.
        if (!(value - kSmall > 0.0)) {
            logErrorArgs2(26, 133, MessageName(object), MessageName(this));
            return false;
        }
    }
    radius_ = r;
    thickness_ = l;
    return true;
}

bool dmsBodyPulleyCyl::BuildGeometry()
{
    Vector3 c, a, start;
    if (!PointPosition(centre_, c) || !ReadVectorGeometry(axis_, a, start))
        return false;
    const double n = length(a);
    if (!(n > kSmall))
        return false;
    a = a * (1.0 / n);
    const Vector3 base = c - (thickness_ / 2) * a;
    // Y perpendicular to the axis by the rule the kernel cylinders share; X = Y × Z.
    Vector3 y;
    if (std::fabs(a.z) > kSmall)
        y = Vector3{1.0, 1.0, -(a.x + a.y) / a.z};
    else if (std::fabs(a.y) > kSmall)
        y = Vector3{1.0, -(a.x + a.z) / a.y, 1.0};
    else
        y = Vector3{-(a.y + a.z) / a.x, 1.0, 1.0};
    y = y * (1.0 / length(y));
    const Vector3 x = cross(y, a);
    CoordinateFrame frame;
    frame.origin = base;
    frame.axes.setColumn(0, x);
    frame.axes.setColumn(1, y);
    frame.axes.setColumn(2, a);

    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return false;
    RGK::Topols::Body made;
    const RGK::Math::LCS3D lcs(ru::to_rgk(base), ru::to_rgk(x), ru::to_rgk(y), ru::to_rgk(a));
    if (ru::make_cylinder(*context, lcs, radius_, thickness_, made) != RGK::Common::Success)
        return false;
    m_LSK_in_SKP = frame;
    m_rgk_body_in_LSK = made;
    centreAt_ = c;
    axisAt_ = a;
    return true;
}

void dmsBodyPulleyCyl::ComputeMIP()
{
    const double R = radius_, L = thickness_;
    const double m = m_is_mass ? m_mass_or_density : R * R * (L * m_mass_or_density) * M_PI;
    ::MassInertia mip;
    mip.mass = m;
    mip.cz = L / 2;
    mip.Ixx = mip.Iyy = (L * L / 3 + R * R) * (m * 0.25);
    mip.Izz = (m * 0.5) * R * R;
    m_MIP_in_LSK = mip;
}

bool dmsBodyPulleyCyl::Verify()
{
    if (!dmsImage::Verify() || !BindParameters())
        return false;
    PlaceInAssembly();
    if (!BuildGeometry()) {
        logErrorArg(17, 22, MessageName(this));
        return false;
    }
    if (!BindMassOrDensity(GetParam(kMassSlot), GetParam(kDensitySlot)))
        return false;
    ComputeMIP();
    UpdateBodyMIP();
    return true;
}

bool dmsBodyPulleyCyl::Update() { return Verify(); }
