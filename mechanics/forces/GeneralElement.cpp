#include "mechanics/forces/GeneralElement.h"

#include <cmath>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/forces/StiffnessMatrix.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

using namespace forceparams;

namespace {

constexpr int kBody1 = 0, kNode = 1, kBody2 = 2, kPoint = 3, kStiffness = 4, kFirstInitial = 5, kDamp = 11, kSlots = 15;
constexpr double kInitialTwistLimit = 1.1780972450961724;
constexpr double kTwistLimit = 2.356194490192345;

}  // namespace

dmsForceGeneral::dmsForceGeneral() : dmsForceElement(2, methodcode::FORCE_GENERALIZE, kSlots) {}

bool dmsForceGeneral::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsPassport* matrix = GetParam(kStiffness);
    dmsPassport* target = matrix ? matrix->GetTarget() : nullptr;
    auto* k = dynamic_cast<dmsStiffness6x6*>(target ? target : matrix);
    if (!k)
        return false;
    double initial[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const int slot = kFirstInitial + i;
        if (!IsGiven(*this, slot))
            continue;
        const Unit& unit = UnitOf(i < 3 ? "[N]" : "[N m]");
        dmsPassport* scalar = GetParam(slot);
        bool dimensionOk = false;
        if (!ReadMeasured(scalar, unit, initial[i], dimensionOk)) {
            if (dimensionOk)
                return false;
            logError(26, 132);
            addMessageArg(FullDottedName(scalar));
            addMessageArg(FullDottedName(this));
            addMessageArg(UnitText(unit));
            return false;
        }
    }
    double deflection[6] = {0, 0, 0, 0, 0, 0};
    if (!k->Solve(initial, deflection)) {
        logErrorArg(19, 42, FullDottedName(this));
        return false;
    }
    const Vector3 twist{deflection[3], deflection[4], deflection[5]};
    if (length(twist) - kSlack > kInitialTwistLimit) {
        logErrorArg(19, 45, FullDottedName(this));
        return false;
    }
    double c = 0;
    bool withDamping = false;
    if (!ReadDampingKey(*this, kDamp, UnitOf("[s]"), c, withDamping))
        return false;
    const AttachmentPoint nodePoint = AttachmentPoint::OfNode(GetParam(kNode));
    const CoordinateFrame node = nodePoint.Resolve(GetParam(kBody1));
    const Vector3 w = PositionOfSlot(*this, kPoint);
    const Vector3 q = node.axes.transposed() * (w - node.origin);
    Matrix3 unloaded;
    rotationVectorToMatrix(twist, unloaded);
    CoordinateFrame second;
    second.origin = w;
    second.axes = node.axes * unloaded;

    stiffness = k;
    damping = c;
    dampingOn = withDamping;
    freePosition = q - Vector3{deflection[0], deflection[1], deflection[2]};
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)}, {nodePoint, AttachmentPoint::OfFrame(second)});
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsForceGeneral::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsForceGeneral::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    return true;
}

bool dmsForceGeneral::EvaluateActiveForces()
{
    if (!stiffness)
        return CannotEvaluate(*this);
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Matrix3& rn = b1.globalFrame.axes;
    const Matrix3 rnT = rn.transposed();
    const Vector3 lever = b2.globalFrame.origin - b1.globalFrame.origin;
    Vector3 d = lever;
    if (dampingOn)
        d += damping * (b2.globalVelocity - b1.globalVelocity);
    const Vector3 u = freePosition - rnT * d;
    Vector3 r;
    matrixToRotationVector(rnT * b2.globalFrame.axes, r);
    Vector3 theta = -1.0 * r;
    if (length(theta) - kSlack > kTwistLimit) {
        logErrorArg(19, 41, FullDottedName(this));
        return false;
    }
    if (dampingOn)
        theta -= damping * (rnT * (b2.angularVelocity - b1.angularVelocity));
    const double x[6] = {u.x, u.y, u.z, theta.x, theta.y, theta.z};
    double w[6] = {0, 0, 0, 0, 0, 0};
    stiffness->Multiply(x, w);
    const Vector3 force = rn * Vector3{w[0], w[1], w[2]};
    const Vector3 moment = rn * Vector3{w[3], w[4], w[5]};
    Assign(b2, force, moment);
    Assign(b1, -1.0 * force, -1.0 * (moment + cross(lever, force)));
    return true;
}

void RegisterGeneralElement()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_GENERALIZE,
                               []() -> dmsPassport* { return new dmsForceGeneral(); });
}
