#include "mechanics/forces/ForceBeam.h"

#include "mechanics/forces/ForceParameters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/CalcSettings.h"
#include "base/MassInertia.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/SymMatrix3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "mechanics/forces/RealSprings.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Topols.h"

namespace {

using forceparams::PositionOfSlot;

constexpr int kBody1 = 0, kPoint1 = 1, kBody2 = 2, kPoint2 = 3, kLine = 4, kModulus = 5, kPoisson = 6, kShearY = 7,
              kShearZ = 8, kDamp = 9, kSlots = 13;
// Largest relative rotation of the ends (135 degrees), squared.
constexpr double kMaxRotationSquared = (3 * kPi / 4) * (3 * kPi / 4);
// The section's normal must lie along the beam within this.
constexpr double kAxisMatch = 1e-5;

bool KernelFailure(RGK::Common::Result result, const std::string& call)
{
    logErrorArg(47, 0, "Error: " + RGK::Common::ResultToString(result) + " in " + call);
    return false;
}

}  // namespace

struct dmsForceBeam::Section {
    RGK::Topols::Body body;
};

dmsForceBeam::dmsForceBeam() : dmsForceElement(2, methodcode::FORCE_BEAM_RESISTANT, kSlots) {}

dmsForceBeam::~dmsForceBeam() = default;

bool dmsForceBeam::BuildSection(const Vector3& p1, const Vector3& p2)
{
    auto* line = dynamic_cast<dmsLine*>(GetParam(kLine) ? GetParam(kLine)->AsResolvedBaseGeom() : nullptr);
    if (!line)
        return false;
    line->BringUpToDate();
    const RGK::Common::Context* context = LineKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "ru::make_section_from_curves(context, rgk_curves, intervals, "
                                                     "ru::to_rgk(point1), ru::to_rgk(point2), m_rgk_body)");
    ru::RgkCurves curves;
    if (!line->get_rgk_curves_in_SKP(curves))
        return false;
    auto made = std::make_unique<Section>();
    RGK::Common::Result r = ru::make_section_from_curves(*context, curves, line->get_rgk_intervals(), ru::to_rgk(p1),
                                                         ru::to_rgk(p2), made->body);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_section_from_curves(context, rgk_curves, intervals, ru::to_rgk(point1), "
                                "ru::to_rgk(point2), m_rgk_body)");
    MassInertia mip;
    double sectionArea = 0;
    r = ru::get_mip_and_area(*context, made->body, 1.0, mip, sectionArea);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::get_mip_and_area(context, m_rgk_body, 1.0, section_geom_propetrties, m_area)");
    section_ = std::move(made);
    area = sectionArea;
    sectionCentre = {mip.cx, mip.cy, mip.cz};
    restOffset = p2 - p1;
    const double L = length(restOffset);
    const Vector3 axis = restOffset * (1.0 / L);

    const SymMatrix3 tensor{mip.Ixx, mip.Iyy, mip.Izz, mip.Ixy, mip.Ixz, mip.Iyz};
    Vector3 values;
    Matrix3 axes;
    tensor.principalAxes(values, axes);
    const double v[3] = {values.x, values.y, values.z};
    // The principal axis along the beam is the polar one; the other two carry Iu and It.
    int axial = -1;
    for (int i = 0; i < 3; ++i)
        if (std::abs(dot(axes.column(i), axis)) >= 1 - kAxisMatch) {
            axial = i;
            break;
        }
    if (axial < 0)
        return false;
    const int a = (axial + 1) % 3, b = (axial + 2) % 3;
    const int u = v[a] >= v[b] ? a : b;
    Iu = std::max(v[a], v[b]);
    It = std::min(v[a], v[b]);
    const Vector3 y = axes.column(u);
    sectionAxes.setColumn(0, axis);
    sectionAxes.setColumn(1, y);
    sectionAxes.setColumn(2, cross(axis, y));
    return true;
}

bool dmsForceBeam::Verify()
{
    if (!dmsImage::Verify())
        return false;
    const Vector3 p1 = PositionOfSlot(*this, kPoint1);
    const Vector3 p2 = PositionOfSlot(*this, kPoint2);
    // A beam without length has no axis to build its section on.
    if (length(p2 - p1) <= geomZeroTolerance() || !BuildSection(p1, p2)) {
        logErrorArg(19, 190, FullDottedName(this));
        return false;
    }
    shearRatioY = 1.1;
    shearRatioZ = 1.1;
    if (!realpart::ReadSize(*this, kModulus, "[N/m2]", E) || !realpart::ReadSize(*this, kPoisson, "", poisson) ||
        (forceparams::IsGiven(*this, kShearY) && !realpart::ReadSize(*this, kShearY, "", shearRatioY)) ||
        (forceparams::IsGiven(*this, kShearZ) && !realpart::ReadSize(*this, kShearZ, "", shearRatioZ)) ||
        !forceparams::ReadDampingKey(*this, kDamp, forceparams::UnitOf("[s]"), dampingTime, dampingOn))
        return false;

    CoordinateFrame f1;
    f1.origin = sectionCentre;
    f1.axes = sectionAxes;
    CoordinateFrame f2 = f1;
    f2.origin = sectionCentre + restOffset;
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)},
                       {AttachmentPoint::OfFrame(f1), AttachmentPoint::OfFrame(f2)});

    const double L = length(restOffset);
    const double Gs = E / (2 * (1 + poisson));
    const double phi1 = area > 0 && Gs > 0 ? 12 * E * It * shearRatioY / (Gs * area * L * L) : 0.0;
    const double phi2 = area > 0 && Gs > 0 ? 12 * E * Iu * shearRatioZ / (Gs * area * L * L) : 0.0;
    const double J = Iu + It > 0 ? 4 * Iu * It / (Iu + It) : 0.0;
    axialStiffness = E * area / L;
    ky = 12 * E * It / ((1 + phi1) * L * L * L);
    kz = 12 * E * Iu / ((1 + phi2) * L * L * L);
    torsionalStiffness = Gs * J / L;
    ry = (4 + phi2) * E * Iu / ((1 + phi2) * L);
    rz = (4 + phi1) * E * It / ((1 + phi1) * L);
    cy = -6 * E * It / ((1 + phi1) * L * L);
    cz = 6 * E * Iu / ((1 + phi2) * L * L);

    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsForceBeam::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsForceBeam::Fixation()
{
    // The rest offset is read from the ends as the run starts with them, after the blocks have been filled
    // from the bodies' poses: read before, from bodies moved since the beam was checked, it would load the
    // beam at the start.
    const bool fixed = dmsForceElement::Fixation();
    UpdateAttachmentPoints();
    const CoordinateFrame& g1 = Block(0).globalFrame();
    restOffset = g1.axes.transposed() * (Block(1).globalFrame().origin - g1.origin);
    return fixed;
}

bool dmsForceBeam::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Matrix3& A1 = b1.globalFrame().axes;
    const Matrix3 A1t = A1.transposed();
    Matrix3 relative;
    Matrix3::Multiply(A1t, b2.globalFrame().axes, relative);
    Vector3 theta;
    matrixToRotationVector(relative, theta);
    if (dot(theta, theta) > kMaxRotationSquared) {
        logErrorArg(19, 41, FullDottedName(this));
        return false;
    }
    const Vector3 d = A1t * (b2.globalFrame().origin - b1.globalFrame().origin);
    Vector3 delta = d - restOffset;
    if (dampingOn) {
        // Rates of the displacements seen from body 1's end frame.
        const Vector3 v = A1t * (b2.globalVelocity() - b1.globalVelocity() -
                                 cross(b1.angularVelocity(), b2.globalFrame().origin - b1.globalFrame().origin));
        const Vector3 w = A1t * (b2.angularVelocity() - b1.angularVelocity());
        delta = delta + dampingTime * v;
        theta = theta + dampingTime * w;
    }
    const Vector3 F{-axialStiffness * delta.x, -(ky * delta.y + cy * theta.z), -(kz * delta.z + cz * theta.y)};
    const Vector3 T{-torsionalStiffness * theta.x, -(cz * delta.z + ry * theta.y), -(cy * delta.y + rz * theta.z)};
    b2.Motion().appliedWrench = {A1 * F, A1 * T};
    b1.Motion().appliedWrench = {-(A1 * F), -(A1 * (T + cross(d, F)))};
    return true;
}

void RegisterForceBeam()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_BEAM_RESISTANT,
                               []() -> dmsPassport* { return new dmsForceBeam(); });
}
