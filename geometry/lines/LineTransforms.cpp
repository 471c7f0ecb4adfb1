#include "geometry/lines/LineTransforms.h"

#include "geometry/construction/Point.h"
#include "geometry/construction/PointGeometry.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

Matrix3 RotationMatrix(const Vector3& axis, double angle)
{
    Matrix3 r;
    const Vector3 zero{};
    r.setColumn(0, RotatePointAboutLine({1, 0, 0}, zero, axis, angle));
    r.setColumn(1, RotatePointAboutLine({0, 1, 0}, zero, axis, angle));
    r.setColumn(2, RotatePointAboutLine({0, 0, 1}, zero, axis, angle));
    return r;
}

// The source's curves and intervals with a new frame; the line's own change only when all is well.
bool TakeSource(dmsLine& line, const dmsLine& source, const CoordinateFrame& frame)
{
    if (source.m_curves_in_LSK.empty())
        return false;
    line.m_curves_in_LSK = source.m_curves_in_LSK;
    line.m_intervals = source.get_rgk_intervals();
    line.m_LSK_in_SKP = frame;
    return true;
}

}  // namespace

CoordinateFrame RotateFrameAboutLine(const CoordinateFrame& frame, const Vector3& base, const Vector3& axis,
                                     double angle)
{
    CoordinateFrame out;
    out.axes = RotationMatrix(axis, angle) * frame.axes;
    out.origin = RotatePointAboutLine(frame.origin, base, axis, angle);
    return out;
}

void MirrorFrame(const CoordinateFrame& frame, const Vector3& point, const Vector3& normal, CoordinateFrame& mirrored,
                 Matrix3& localMap)
{
    // S = I - 2 n n^T
    Matrix3 s = Matrix3::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double ni = i == 0 ? normal.x : i == 1 ? normal.y : normal.z;
            const double nj = j == 0 ? normal.x : j == 1 ? normal.y : normal.z;
            s.element(i, j) -= 2.0 * ni * nj;
        }
    const Matrix3 reflected = s * frame.axes;
    Matrix3 proper = reflected;
    for (int c = 0; c < 3; ++c)
        proper.element(2, c) = -proper.element(2, c);
    mirrored.axes = proper;
    mirrored.origin = MirrorPointInPlane(frame.origin, normal, point);
    localMap = proper.transposed() * reflected;
}

// ---- "move" ----

dmsLineMove::dmsLineMove() : LineCommon(dmsMethod::MOVE, 6) {}

bool dmsLineMove::BindParameters()
{
    source = AsLine(GetParamCount() > 0 ? GetParam(0) : nullptr);
    vector = SlotGeom(*this, 1, dmsType::BASE_VECTOR);
    distance = SlotValue(*this, 2);
    if (!source || !vector || !distance)
        return MissingParameter();
    return CheckValueDimension(distance, *this, "m");
}

bool dmsLineMove::Compute()
{
    Vector3 direction, start;
    double s = 0.0;
    if (!source || !source->BringUpToDate() || !ReadVectorGeometry(vector, direction, start) || !ReadValue(distance, s))
        return false;
    CoordinateFrame frame = source->m_LSK_in_SKP;
    frame.origin = frame.origin + s * direction;
    return TakeSource(*this, *source, frame);
}

// ---- "rotate" ----

dmsLineRotate::dmsLineRotate() : LineCommon(dmsMethod::ROTATE, 6) {}

bool dmsLineRotate::BindParameters()
{
    source = AsLine(GetParamCount() > 0 ? GetParam(0) : nullptr);
    axis = SlotGeom(*this, 1, dmsType::BASE_VECTOR);
    angle = SlotValue(*this, 2);
    if (!source || !axis || !angle)
        return MissingParameter();
    return CheckValueDimension(angle, *this, "rad");
}

bool dmsLineRotate::Compute()
{
    Vector3 direction, start;
    double a = 0.0;
    if (!source || !source->BringUpToDate() || !ReadVectorGeometry(axis, direction, start) || !ReadValue(angle, a))
        return false;
    return TakeSource(*this, *source, RotateFrameAboutLine(source->m_LSK_in_SKP, start, direction, a));
}

// ---- "mirror" ----

dmsLineMirror::dmsLineMirror() : LineCommon(dmsMethod::MIRROR, 5) {}

bool dmsLineMirror::BindParameters()
{
    source = AsLine(GetParamCount() > 0 ? GetParam(0) : nullptr);
    plane = SlotGeom(*this, 1, dmsType::BASE_PLANE);
    if (!source || !plane)
        return MissingParameter();
    return true;
}

bool dmsLineMirror::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    CoordinateFrame planeFrame;
    if (!context || !source || !source->BringUpToDate() || !ReadPlaneFrame(plane, planeFrame) ||
        source->m_curves_in_LSK.empty())
        return false;
    CoordinateFrame mirrored;
    Matrix3 local;
    MirrorFrame(source->m_LSK_in_SKP, planeFrame.origin, planeFrame.axes.column(2), mirrored, local);
    const double precision = context->GetLinearPrecision();
    const RGK::Math::AffineMap3D map = ru::make_affine_map(CoordinateFrame{Vector3{}, local}, precision);
    RgkCurves curves;
    for (const RGK::Geometry::Curve& curve : source->m_curves_in_LSK) {
        RGK::Geometry::Curve out = curve;
        if (!KernelOk(curve.Transform(*context, map, precision, out),
                      "mirrored_curve_in_SKP.Transform(context, inverted_mirrored_line_LSK, "
                      "context.GetLinearPrecision(), mirrored_curve_in_LSK, is_exact)"))
            return false;
        curves.push_back(out);
    }
    m_curves_in_LSK = std::move(curves);
    m_intervals = source->get_rgk_intervals();
    m_LSK_in_SKP = mirrored;
    return true;
}
