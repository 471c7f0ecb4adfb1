#include "mechanics/motions/SensorEquationRows.h"

#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

// From the body origin to the attachment point, global axes; zero without a body.
Vector3 Lever(VDCBase& vdc, int k)
{
    const VDCBodyBlock& block = vdc.Block(k);
    return block.part ? block.part->globalFrame().axes * block.frameInPart.origin : Vector3{};
}

}  // namespace

double AttachmentAccelerationShift(VDCBase& vdc, int firstBlock, int count, const double* originRows)
{
    double shift = 0;
    for (int i = 0; i < count; ++i) {
        const VDCBodyBlock& block = vdc.Block(firstBlock + i);
        if (!block.part)
            continue;
        const Vector3 rho = Lever(vdc, firstBlock + i);
        const Vector3& w = block.part->angularVelocity();
        const double* t = originRows + 6 * i;
        shift += dot(Vector3{t[0], t[1], t[2]}, cross(w, cross(w, rho)));
    }
    return shift;
}

void MoveRowsToAttachments(VDCBase& vdc, int firstBlock, int count, double* rows)
{
    for (int i = 0; i < count; ++i) {
        double* row = rows + 6 * i;
        const Vector3 r = Vector3{row[3], row[4], row[5]} - cross(Lever(vdc, firstBlock + i), {row[0], row[1], row[2]});
        row[3] = r.x, row[4] = r.y, row[5] = r.z;
    }
}
