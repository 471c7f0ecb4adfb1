// The implicit methods' handling of the force objects whose derivatives are kept by couple
// (solver/equations/ForceCouplingPattern.h): the rigid atoms' pose terms of those couples, and whether a
// couple fell outside the matrices' pattern, which is then made again before the next step's corrector.
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace {

Matrix3 Cross(const Vector3& a) { return Matrix3{{0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0}}; }

// Adds m into rows 3·rowGroup to 3·rowGroup + 2, rotation columns 3 to 5, of a 6 x 6 row-major block.
void AddRotationColumns(double* block, int rowGroup, const Matrix3& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block[6 * (3 * rowGroup + r) + 3 + c] += m.m[3 * r + c];
}

bool RigidAtom(const VDCBodyBlock& block)
{
    return block.part && block.part->atom && !block.part->atom->ground && block.part->atom->ModeCount() == 0;
}

}  // namespace

void CKernel::AddRigidPoseTermsByCouple(VDCBase& object, BlockSparseMatrix& P)
{
    // The terms of AddRigidPoseTerms, over the object's couples: the turning lever arm of each block's own
    // wrench, and the swing of the attachment velocities through the velocity derivatives.
    if (!object.dependsOnPositions)
        return;
    for (int i = 0; i < object.BodyCount(); ++i) {
        const VDCBodyBlock& block = object.Block(i);
        if (!RigidAtom(block))
            continue;
        const Vector3& force = block.appliedWrench().force;
        const Vector3 r = block.part->atom->orientation * block.Rows().atomFrame.origin;
        if ((force.x == 0 && force.y == 0 && force.z == 0) || (r.x == 0 && r.y == 0 && r.z == 0))
            continue;
        const int entry = P.FindBlock(block.part->atom->atomIndex, block.part->atom->atomIndex);
        if (entry != 0)
            AddRotationColumns(P.BlockValues(entry), 1, Cross(force) * Cross(r));
    }
    if (!object.dependsOnVelocities)
        return;
    const ForceCouplingSet& set = object.ForceCouples();
    for (std::size_t n = 0; n < set.Count(); ++n) {
        const ForceCouple& couple = set[n];
        const VDCBodyBlock& block = object.Block(couple.row);
        const VDCBodyBlock& other = object.Block(couple.column);
        if (!RigidAtom(block) || !RigidAtom(other))
            continue;
        const Atom& rowAtom = *block.part->atom;
        const Atom& columnAtom = *other.part->atom;
        const int entry = P.FindBlock(rowAtom.atomIndex, columnAtom.atomIndex);
        if (entry == 0)
            continue;
        const Matrix3 shift = Cross(rowAtom.orientation * block.Rows().atomFrame.origin);
        const Matrix3 swing =
            Cross(columnAtom.angularVelocity) * Cross(columnAtom.orientation * other.Rows().atomFrame.origin);
        Matrix3 forceRows;
        Matrix3 momentRows;
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) {
                forceRows.m[3 * a + c] = -couple.velocity(a, c);
                momentRows.m[3 * a + c] = -couple.velocity(3 + a, c);
            }
        const Matrix3 shiftedForces = shift * forceRows;
        Matrix3 moments;
        for (int k = 0; k < 9; ++k)
            moments.m[k] = momentRows.m[k] + shiftedForces.m[k];
        double* values = P.BlockValues(entry);
        AddRotationColumns(values, 0, forceRows * swing);
        AddRotationColumns(values, 1, moments * swing);
    }
}

bool CKernel::ForceCouplingPatternMissed() const
{
    for (const VDCBase* o : forces_)
        if (o->ForceCouplesMissed())
            return true;
    return false;
}

bool CKernel::KeepsForceCouples() const
{
    for (const VDCBase* o : forces_)
        if (o->UsesForceCouples())
            return true;
    return false;
}
