// The force derivatives of an equation object for the implicit methods and the linearisation: the
// derivatives of its applied wrenches against the poses and velocities of its attachments and of the
// further parts it reads, taken numerically by one-sided differences or analytically, carried over
// into the atoms' coordinates and added into dQ/dq and dQ/dv.
#include <algorithm>
#include <string>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

// Position step (m and rad) and velocity step (m/s and rad/s).
constexpr double kPositionStep = 1e-5;
// Both steps are absolute, whatever the size of the coordinate they are added to, and they are the
// divisors of the differences too: a force that grows from 10 to 10.02 over a velocity step of
// 1e-3 gives a derivative of 20.
constexpr double kVelocityStep = 1e-3;

// A part without an atom counts as ground like a null part. Such blocks get no rows or columns in
// the matrices, and callers test this before they follow part->atom.
bool OnGround(const Part* part) { return part == nullptr || part->atom == nullptr || part->atom->ground != 0; }

// A count of zero leaves the list empty, which is how a kind of derivative the forces do not
// depend on is stored; code that indexes such a list must test the dependence flag first.
void MakeZeroMatrices(std::vector<DenseMatrix>& out, std::size_t count, int rows, int cols)
{
    out.assign(count, DenseMatrix());
    for (DenseMatrix& m : out)
        m.Resize(rows, cols);
}

// The hooks may be unset, and then there is nothing to tell that the state moved.
void MarkPositionState()
{
    if (CurrentStateMarks().newPositionState)
        CurrentStateMarks().newPositionState();
}

void MarkVelocityState()
{
    if (CurrentStateMarks().newVelocityState)
        CurrentStateMarks().newVelocityState();
}

}  // namespace

// One flag for all objects, clear until somebody sets it through the reference. It overrides an
// object's analytic derivatives when they are computed and also turns off the proportional
// shortcut when they are transformed, so it should not change between those two calls.
bool& NumericalForceJacobianForAll()
{
    static bool flag = false;
    return flag;
}

SolverStateMarks& CurrentStateMarks()
{
    static SolverStateMarks marks;
    return marks;
}

// Comes before ComputeForceJacobian, TransformForceJacobianToAtoms and AddForceJacobianToSystem,
// which rely on the lists, sizes and matrix entries fixed here. False means the object could not
// declare its dependencies, and no block has then been registered by the steps below.
bool VDCBase::PrepareForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V, bool strict)
{
    // AddDifferencedSensorParts sets this flag but does not clear it, so a value from an earlier
    // preparation has to go first.
    sensorsAtPoseParts = 0;
    if (!DeclareForceDependencies())
        return false;
    AddDifferencedSensorParts();
    // The implicit methods make their pattern again when the couples change; the other users keep theirs.
    if (strict && PrepareForceCouples(P, V))
        return true;
    // Without couples the later steps take the path with a block for each pair of bodies; couples
    // left from an earlier preparation would send them the other way.
    couples_.reset();
    return SizeForceJacobian(P, V, strict);
}

// Prepares the object as if its forces depended on all attachment poses and velocities, with
// nothing in closed form, so that ComputeForceJacobianChecked takes the differencing branch. It
// does not ask DeclareForceDependencies, and it overwrites what an earlier preparation declared.
bool VDCBase::PrepareDifferencedForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V)
{
    dependsOnPositions = 1;
    dependsOnVelocities = 1;
    analyticDerivatives = 0;
    proportionalVelocityDerivatives = 0;
    velocityDerivativeFactor = 0;
    poseParts.clear();
    velocityParts.clear();
    integratedSensors.clear();
    // A clear flag would make the differencing loops skip three pose columns and three velocity
    // columns of that body.
    for (VDCBodyBlock& block : blocks_) {
        block.translationDependence = 1;
        block.rotationDependence = 1;
    }
    // Construction objects that move with bodies of their own: the forces read them afresh at every pose
    // of those bodies, which perturbing the attachment frames alone leaves where they are.
    std::vector<Part*> parts;
    DifferencedPoseParts(parts);
    for (Part* part : parts)
        if (!OnGround(part))
            poseParts.push_back(part);
    sensorsAtPoseParts = 0;
    AddDifferencedSensorParts();
    couples_.reset();
    return SizeForceJacobian(P, V, false);
}

void VDCBase::AddDifferencedSensorParts()
{
    // The bodies the argument sensors measure: the sensors read their parts' poses and velocities, which
    // perturbing the attachment frames (or derivatives in closed form) leave where they are.
    std::vector<Part*> parts;
    DifferencedSensorParts(parts);
    for (Part* part : parts) {
        if (OnGround(part))
            continue;
        // Set even when the part is already in both lists, because it tells
        // DifferentiateByPartPose to renew the velocity state as well at a moved pose.
        sensorsAtPoseParts = 1;
        // A part listed twice would have its derivative computed and added to the matrices twice,
        // so parts already declared are not added again.
        if (std::find(poseParts.begin(), poseParts.end(), part) == poseParts.end())
            poseParts.push_back(part);
        if (std::find(velocityParts.begin(), velocityParts.end(), part) == velocityParts.end())
            velocityParts.push_back(part);
    }
}

// Sizes the 6x6 derivatives in global coordinates, then registers the matrix blocks in atom
// coordinates. The first lists have a place for grounded bodies too, since the differencing writes
// a column for all blocks; the second ones leave them out.
bool VDCBase::SizeForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V, bool strict)
{
    const auto bodies = static_cast<std::size_t>(bodyCount_);
    for (VDCBodyBlock& block : blocks_) {
        MakeZeroMatrices(block.Derivatives().positionDerivatives, dependsOnPositions ? bodies : 0, 6, 6);
        MakeZeroMatrices(block.Derivatives().velocityDerivatives, dependsOnVelocities ? bodies : 0, 6, 6);
        MakeZeroMatrices(block.Derivatives().posePartDerivatives, poseParts.size(), 6, 6);
        MakeZeroMatrices(block.Derivatives().velocityPartDerivatives, velocityParts.size(), 6, 6);
        MakeZeroMatrices(block.Derivatives().sensorDerivatives, strict ? integratedSensors.size() : 0, 6, 1);
    }
    for (VDCBodyBlock& block : blocks_) {
        block.Derivatives().assembledPositionBlocks.clear();
        block.Derivatives().positionEntries.clear();
        block.Derivatives().assembledVelocityBlocks.clear();
        block.Derivatives().velocityEntries.clear();
        // A grounded row keeps the lists just emptied, so AddForceJacobianToSystem finds nothing
        // to add for it.
        if (OnGround(block.part))
            continue;
        const Atom& rowAtom = *block.part->atom;
        const int r = rowAtom.atomIndex;
        const int rows = rowAtom.VelocitySize();
        // Appends the block and its matrix entry together, so that block n always belongs to entry
        // n. The block has the row atom's velocity count as rows and the column atom's as columns:
        // 6 and 12 velocities give a 6x12 block.
        auto registerWith = [&](BlockSparseMatrix& matrix, std::vector<DenseMatrix>& blocks,
                                std::vector<std::int32_t>& entries, const Atom& columnAtom) {
            blocks.emplace_back(rows, columnAtom.VelocitySize());
            entries.push_back(matrix.AddBlock(r, columnAtom.atomIndex));
        };
        // The order here, attachments and then further parts, with grounded ones left out, is the
        // order TransformForceJacobianToAtoms counts through. With attachments on A, ground and B
        // and a pose part C, the position blocks are A, B, C at 0, 1, 2, while B's 6x6 derivative
        // stands at index 2.
        for (const VDCBodyBlock& other : blocks_) {
            if (OnGround(other.part))
                continue;
            if (dependsOnPositions)
                registerWith(P, block.Derivatives().assembledPositionBlocks, block.Derivatives().positionEntries,
                             *other.part->atom);
            if (dependsOnVelocities)
                registerWith(V, block.Derivatives().assembledVelocityBlocks, block.Derivatives().velocityEntries,
                             *other.part->atom);
        }
        for (const Part* part : poseParts)
            if (!OnGround(part))
                registerWith(P, block.Derivatives().assembledPositionBlocks, block.Derivatives().positionEntries,
                             *part->atom);
        for (const Part* part : velocityParts)
            if (!OnGround(part))
                registerWith(V, block.Derivatives().assembledVelocityBlocks, block.Derivatives().velocityEntries,
                             *part->atom);
    }
    return true;
}

// The saved wrenches serve twice: as the reference of the one-sided differences and as the values
// put back at the end. They must be taken at the unperturbed state, after ComputeForces.
void VDCBase::SaveAppliedWrenches()
{
    for (VDCBodyBlock& block : blocks_)
        block.Derivatives().savedAppliedWrench = block.appliedWrench();
}

void VDCBase::RestoreAppliedWrenches()
{
    for (VDCBodyBlock& block : blocks_)
        block.Motion().appliedWrench = block.Derivatives().savedAppliedWrench;
}

// Writes column c of one derivative matrix in all blocks, pick choosing the matrix, from the
// wrenches of the evaluation just made less the saved ones. Rows 0 to 2 are the force and 3 to 5
// the moment: moment.y going from 2 to 2.003 over a step of 1e-3 puts 3 in row 4.
template <class Pick>
void VDCBase::WriteDerivativeColumn(int c, double step, Pick pick)
{
    for (VDCBodyBlock& block : blocks_) {
        const Wrench& w = block.appliedWrench();
        const Wrench& s = block.Derivatives().savedAppliedWrench;
        const double column[6] = {(w.force.x - s.force.x) / step,   (w.force.y - s.force.y) / step,
                                  (w.force.z - s.force.z) / step,   (w.moment.x - s.moment.x) / step,
                                  (w.moment.y - s.moment.y) / step, (w.moment.z - s.moment.z) / step};
        pick(block).SetColumn(c, column);
    }
}

bool VDCBase::ComputeForceJacobian() { return ComputeForceJacobianChecked(true); }

// Same derivatives, but integrated sensors among the dependencies do not make it fail.
bool VDCBase::ComputeForceJacobianIgnoringSensors() { return ComputeForceJacobianChecked(false); }

// Differentiates by the attachments first, in closed form or by differences, and then by the
// further parts, which are differenced in either case. A false result may leave some derivative
// matrices written and others not.
bool VDCBase::ComputeForceJacobianChecked(bool strict)
{
    bool saved = false;
    auto save = [&] {
        ComputeForces();  // the unperturbed forces; a failure shows in the perturbed evaluations
        SaveAppliedWrenches();
        saved = true;
    };
    // Whatever ends the computation, the object's wrenches are those of the unperturbed state again.
    auto finish = [&](bool result) {
        // Purely analytic derivatives with no further parts never save, so there would be nothing
        // valid to put back.
        if (saved)
            RestoreAppliedWrenches();
        return result;
    };
    if (!analyticDerivatives || NumericalForceJacobianForAll()) {
        save();
        // The dependence flag also guards the indexing: when it is clear, SizeForceJacobian left
        // the list of position derivatives empty.
        if (dependsOnPositions && !DifferentiateByAttachmentPose())
            return finish(false);
        if (dependsOnVelocities && !DifferentiateByAttachmentVelocity())
            return finish(false);
    } else if (!ComputeForceJacobianAnalytic()) {
        return finish(false);
    }
    if (!poseParts.empty()) {
        // The attachment differences may have saved the wrenches already; after the analytic
        // branch this is the first evaluation of the unperturbed state.
        if (!saved)
            save();
        if (!DifferentiateByPartPose())
            return finish(false);
    }
    if (!velocityParts.empty()) {
        if (!saved)
            save();
        if (!DifferentiateByPartVelocity())
            return finish(false);
    }
    // This check comes last, so the other derivatives are computed even when it fails. The message
    // names the first integrated sensor, however many there are.
    if (strict && !integratedSensors.empty()) {
        std::string name;
        std::string sensor;
        ObjectName(name);
        IntegratedSensorName(0, sensor);
        logErrorArgs2(6, 35, name, sensor);
        return finish(false);
    }
    return finish(true);
}

// Takes up to six evaluations for each attachment, against the saved wrenches. Moving attachment i
// fills matrix i of all blocks, as the wrench on one body may depend on the pose of another.
bool VDCBase::DifferentiateByAttachmentPose()
{
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        VDCBodyBlock& moved = blocks_[i];
        auto pick = [i](VDCBodyBlock& b) -> DenseMatrix& { return b.Derivatives().positionDerivatives[i]; };
        if (moved.translationDependence) {
            for (std::uint8_t a = 0; a < 3; ++a) {
                const Vector3 point = moved.globalFrame().origin;
                moved.Motion().globalFrame.origin.element(a) += kPositionStep;
                const bool ok = ComputeForces();
                // Put back from the copy before the result is looked at: a failed evaluation
                // leaves the frame as it was, and no rounding from subtracting the step remains.
                moved.Motion().globalFrame.origin = point;
                if (!ok)
                    return false;
                WriteDerivativeColumn(a, kPositionStep, pick);
            }
        }
        if (moved.rotationDependence) {
            for (int a = 0; a < 3; ++a) {
                const Matrix3 axes = moved.globalFrame().axes;
                Matrix3 rotation;
                axisRotationMatrix(a, kPositionStep, rotation);
                // The small turn is multiplied from the left, so it is about the global axis a,
                // and the frame's origin stays in place.
                moved.Motion().globalFrame.axes = rotation * axes;
                const bool ok = ComputeForces();
                moved.Motion().globalFrame.axes = axes;
                if (!ok)
                    return false;
                WriteDerivativeColumn(a + 3, kPositionStep, pick);
            }
        }
    }
    return true;
}

// Runs as the pose version does, with the same two dependence flags: translation for the point's
// velocity, rotation for the angular velocity.
bool VDCBase::DifferentiateByAttachmentVelocity()
{
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        VDCBodyBlock& moved = blocks_[i];
        auto pick = [i](VDCBodyBlock& b) -> DenseMatrix& { return b.Derivatives().velocityDerivatives[i]; };
        for (int part = 0; part < 2; ++part) {
            if (!(part == 0 ? moved.translationDependence : moved.rotationDependence))
                continue;
            Vector3& perturbed = part == 0 ? moved.Motion().globalVelocity : moved.Motion().angularVelocity;
            for (std::uint8_t a = 0; a < 3; ++a) {
                const Vector3 kept = perturbed;
                perturbed.element(a) += kVelocityStep;
                const bool ok = ComputeForces();
                perturbed = kept;
                if (!ok)
                    return false;
                // Linear velocities fill columns 0 to 2 and angular ones 3 to 5; the angular z
                // component, with part 1 and a 2, goes to column 5.
                WriteDerivativeColumn(3 * part + a, kVelocityStep, pick);
            }
        }
    }
    return true;
}

// Moves the part itself rather than an attachment frame, for forces that read its pose directly.
// Both evaluations of a column are made here, so the saved wrenches are not its reference; they
// are still needed by the caller to restore the object.
bool VDCBase::DifferentiateByPartPose()
{
    for (std::size_t i = 0; i < poseParts.size(); ++i) {
        Part& part = *poseParts[i];
        auto pick = [i](VDCBodyBlock& b) -> DenseMatrix& { return b.Derivatives().posePartDerivatives[i]; };
        // The whole frame is kept, since a step may change either the origin or the axes, and both
        // the forward and the backward step start from it.
        const CoordinateFrame kept = part.globalFrame();
        // Central differences: what the forces read of a part's pose (points carried by its body turning about
        // the part's origin) is curved in the turn, which a one-sided step would carry into the derivative.
        auto evaluateAt = [&](int a, double step) {
            if (a < 3) {
                part.Motion().globalFrame.origin.element(static_cast<std::uint8_t>(a)) += step;
            } else {
                Matrix3 rotation;
                axisRotationMatrix(a - 3, step, rotation);
                part.Motion().globalFrame.axes = rotation * kept.axes;
            }
            // A new pose is a new velocity state as well to the sensors the forces read: velocity sensors are
            // computed again at it.
            MarkPositionState();
            if (sensorsAtPoseParts)
                MarkVelocityState();
            const bool ok = ComputeForces();
            part.Motion().globalFrame = kept;
            // Values the model cached at the perturbed pose must not pass for the restored one.
            MarkPositionState();
            if (sensorsAtPoseParts)
                MarkVelocityState();
            return ok;
        };
        // The backward evaluation overwrites the blocks' applied wrenches, so the forward ones are
        // copied out first.
        std::vector<Wrench> ahead(blocks_.size());
        for (int a = 0; a < 6; ++a) {
            if (!evaluateAt(a, kPositionStep))
                return false;
            for (std::size_t b = 0; b < blocks_.size(); ++b)
                ahead[b] = blocks_[b].appliedWrench();
            if (!evaluateAt(a, -kPositionStep))
                return false;
            for (std::size_t b = 0; b < blocks_.size(); ++b) {
                const Wrench& w = ahead[b];
                const Wrench& s = blocks_[b].appliedWrench();
                // The two evaluations lie two steps apart. For a force x*x at x = 1 with step h,
                // the difference (1+h)^2 - (1-h)^2 = 4h over 2h gives exactly 2, where a one-sided
                // step gives 2 + h.
                const double h = 2 * kPositionStep;
                const double column[6] = {(w.force.x - s.force.x) / h,   (w.force.y - s.force.y) / h,
                                          (w.force.z - s.force.z) / h,   (w.moment.x - s.moment.x) / h,
                                          (w.moment.y - s.moment.y) / h, (w.moment.z - s.moment.z) / h};
                pick(blocks_[b]).SetColumn(a, column);
            }
        }
    }
    return true;
}

// One-sided against the saved wrenches, unlike the pose version. The state is marked after the
// velocity is put back as well, so that values cached at the perturbed velocity are not taken for
// those of the restored one.
bool VDCBase::DifferentiateByPartVelocity()
{
    for (std::size_t i = 0; i < velocityParts.size(); ++i) {
        Part& part = *velocityParts[i];
        auto pick = [i](VDCBodyBlock& b) -> DenseMatrix& { return b.Derivatives().velocityPartDerivatives[i]; };
        for (int a = 0; a < 6; ++a) {
            Vector3& perturbed = a < 3 ? part.Motion().velocity : part.Motion().angularVelocity;
            const Vector3 kept = perturbed;
            // Component a runs over both vectors: a = 4 is element 1, y, of the angular velocity,
            // and goes to column 4.
            perturbed.element(static_cast<std::uint8_t>(a % 3)) += kVelocityStep;
            MarkVelocityState();
            const bool ok = ComputeForces();
            perturbed = kept;
            MarkVelocityState();
            if (!ok)
                return false;
            WriteDerivativeColumn(a, kVelocityStep, pick);
        }
    }
    return true;
}

// Needs the derivatives of a completed ComputeForceJacobian and fills the assembled blocks that
// SizeForceJacobian made, in the same order. Couples, when there are any, have a transformation of
// their own.
void VDCBase::TransformForceJacobianToAtoms()
{
    if (couples_) {
        TransformForceCouplesToAtoms();
        return;
    }
    // The shortcut scales finished position blocks, so it holds only when the derivatives came
    // from the analytic branch and position blocks exist to scale.
    const bool proportional =
        analyticDerivatives && proportionalVelocityDerivatives && !NumericalForceJacobianForAll() && dependsOnPositions;
    // out := W · D · J, W and J written by the atoms into the scratch matrices.
    if (!scratch_)
        scratch_ = std::make_unique<ForceJacobianScratch>();
    DenseMatrix& transferScratch = scratch_->transfer;
    DenseMatrix& jacobianScratch = scratch_->jacobian;
    DenseMatrix& productScratch = scratch_->product;
    auto product = [&](const DenseMatrix& d, DenseMatrix& out) {
        // An empty derivative block (a body the wrench does not depend on now) gives an empty atom block: the two
        // products are left out, as most of an element of many bodies' blocks are empty.
        const double* values = d.data();
        const std::size_t count = static_cast<std::size_t>(d.rows()) * static_cast<std::size_t>(d.cols());
        // A NaN does not compare equal to zero, so a block holding one still goes through the
        // products and is not hidden as an empty one.
        if (std::all_of(values, values + count, [](double v) { return v == 0; })) {
            out.Zero();
            return;
        }
        // A rigid atom's shifts by blocks: most of their entries are zeros and ones.
        if (DenseMatrix::ShiftedProduct(transferScratch, d, jacobianScratch, out))
            return;
        if (productScratch.rows() != transferScratch.rows() || productScratch.cols() != 6)
            productScratch.Resize(transferScratch.rows(), 6);
        // W has a row for each velocity of the row atom and 6 columns, D is 6x6 and J has 6 rows,
        // so the intermediate product always has 6 columns.
        DenseMatrix::Multiply(transferScratch, d, productScratch, true);
        DenseMatrix::Multiply(productScratch, jacobianScratch, out, true);
    };
    for (VDCBodyBlock& block : blocks_) {
        if (OnGround(block.part))
            continue;
        block.part->atom->WrenchTransferMatrix(block, transferScratch);
        // The counters p and v run over the assembled blocks, which leave out grounded bodies,
        // while k runs over all attachments. They must advance exactly where SizeForceJacobian
        // registered a block.
        std::size_t p = 0;
        std::size_t v = 0;
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            const VDCBodyBlock& other = blocks_[k];
            if (OnGround(other.part))
                continue;
            // Written once per column body and used by both products below it.
            other.part->atom->PointVelocityJacobian(other, jacobianScratch);
            if (dependsOnPositions)
                product(block.Derivatives().positionDerivatives[k], block.Derivatives().assembledPositionBlocks[p++]);
            if (dependsOnVelocities) {
                DenseMatrix& out = block.Derivatives().assembledVelocityBlocks[v++];
                // The position product above has already advanced p, so p - 1 is the position
                // block of this same body. With a factor of 0.01, an entry of 2000 there becomes
                // 20 here.
                if (proportional)
                    out.AssignScaled(block.Derivatives().assembledPositionBlocks[p - 1], velocityDerivativeFactor);
                else
                    product(block.Derivatives().velocityDerivatives[k], out);
            }
        }
        // Goes on counting p behind the attachments' blocks, where the pose parts were registered;
        // the velocity parts do the same with v.
        for (std::size_t j = 0; j < poseParts.size(); ++j) {
            if (OnGround(poseParts[j]))
                continue;
            poseParts[j]->atom->PartVelocityJacobian(*poseParts[j], jacobianScratch);
            product(block.Derivatives().posePartDerivatives[j], block.Derivatives().assembledPositionBlocks[p++]);
        }
        for (std::size_t j = 0; j < velocityParts.size(); ++j) {
            if (OnGround(velocityParts[j]))
                continue;
            velocityParts[j]->atom->PartVelocityJacobian(*velocityParts[j], jacobianScratch);
            product(block.Derivatives().velocityPartDerivatives[j], block.Derivatives().assembledVelocityBlocks[v++]);
        }
    }
}

// The entries are places in the matrices that the preparation registered them with, so P and V
// must have that same pattern. Blocks are added to what the matrices hold, which lets several
// objects contribute to one place.
void VDCBase::AddForceJacobianToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V) const
{
    if (couples_) {
        AddForceCouplesToSystem(P, V);
        return;
    }
    for (const VDCBodyBlock& block : blocks_) {
        for (std::size_t n = 0; n < block.Derivatives().assembledPositionBlocks.size(); ++n)
            block.Derivatives().assembledPositionBlocks[n].AddToBlock(block.Derivatives().positionEntries[n], P);
        for (std::size_t n = 0; n < block.Derivatives().assembledVelocityBlocks.size(); ++n)
            block.Derivatives().assembledVelocityBlocks[n].AddToBlock(block.Derivatives().velocityEntries[n], V);
    }
}

// Sets the position derivative of body i by body j to the sum over the equations of -k times the
// outer product of their two Jacobian rows. The change of the rows themselves with the pose is not
// part of it.
bool VDCBase::PenaltyForceJacobian()
{
    if (!ComputeJacobian())
        return false;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        VDCBodyBlock& bi = blocks_[i];
        // The list is empty or of another length when the preparation found no dependence on
        // positions or was not made for these blocks.
        if (bi.Derivatives().positionDerivatives.size() != blocks_.size())
            MakeZeroMatrices(bi.Derivatives().positionDerivatives, blocks_.size(), 6, 6);
        for (std::size_t j = 0; j < blocks_.size(); ++j) {
            DenseMatrix& m = bi.Derivatives().positionDerivatives[j];
            // The outer products accumulate, so what an earlier call left has to be cleared.
            m.Zero();
            for (int e = 0; e < equationCount_; ++e) {
                const auto ue = static_cast<std::size_t>(e);
                // An equation past the end of the stiffness array counts as having none and adds
                // nothing.
                const double k = ue < penaltyStiffness.size() ? penaltyStiffness[ue] : 0.0;
                // With k = 100, an entry of 2 in body i's row and of 3 in body j's row add -600.
                m.AddOuterProduct(bi.GlobalRow(e), blocks_[j].GlobalRow(e), -k);
            }
        }
    }
    return true;
}
