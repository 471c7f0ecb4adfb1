#include "solver/frequency/GeometricStiffness.h"

#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace {

struct AtomMotion {
    CoordinateFrame frame;
    Vector3 velocity, angularVelocity;
};

void Save(const std::vector<Atom*>& atoms, std::vector<AtomMotion>& out)
{
    out.clear();
    for (const Atom* atom : atoms)
        out.push_back({atom->Frame(), atom->velocity, atom->angularVelocity});
}

void Restore(const std::vector<Atom*>& atoms, const std::vector<AtomMotion>& saved)
{
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        atoms[k]->SetFrame(saved[k].frame);
        atoms[k]->SetVelocities(saved[k].velocity, saved[k].angularVelocity);
    }
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    if (marks.newVelocityState)
        marks.newVelocityState();
}

// Position += t, orientation := Rot(w)·orientation (w in global axes, as the angular coordinates).
void Displace(const std::vector<Atom*>& atoms, const std::vector<AtomMotion>& base, const Eigen::VectorXd& d)
{
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const int i = atoms[k]->velocityIndex;
        CoordinateFrame f = base[k].frame;
        f.origin = f.origin + Vector3{d[i], d[i + 1], d[i + 2]};
        Matrix3 rot;
        rotationVectorToMatrix(Vector3{d[i + 3], d[i + 4], d[i + 5]}, rot);
        f.axes = rot * f.axes;
        atoms[k]->SetFrame(f);
        atoms[k]->SetVelocities(base[k].velocity, base[k].angularVelocity);
    }
}

// Gravity and reactions in global axes about the atom origins, once the mechanism is on its
// constraints.
bool GravityAndReactions(CKernel& kernel, const std::vector<Atom*>& atoms, Eigen::Index n, Eigen::VectorXd& out)
{
    std::int32_t p = 0, v = 0;
    kernel.gatherAtomReactions = true;
    if (!kernel.SolvePositions(p) || !kernel.SolveVelocities(v) || !kernel.SolveAccelerations())
        return false;
    out = Eigen::VectorXd::Zero(n);
    for (const Atom* atom : atoms) {
        const int i = atom->velocityIndex;
        const Vector3 f = atom->orientation * (atom->gravityWrench.force + atom->reactionWrench.force);
        const Vector3 m = atom->orientation * (atom->gravityWrench.moment + atom->reactionWrench.moment);
        out.segment<3>(i) << f.x, f.y, f.z;
        out.segment<3>(i + 3) << m.x, m.y, m.z;
    }
    return true;
}

}  // namespace

bool ReducedGeometricStiffness(CKernel& kernel, const std::vector<Atom*>& atoms, const Eigen::MatrixXd& T, double step,
                               Eigen::MatrixXd& out)
{
    const Eigen::Index n = T.rows(), l = T.cols();
    out = Eigen::MatrixXd::Zero(l, l);
    std::vector<AtomMotion> base;
    Save(atoms, base);
    bool ok = true;
    for (Eigen::Index j = 0; j < l && ok; ++j) {
        Eigen::VectorXd plus, minus;
        Displace(atoms, base, step * T.col(j));
        ok = GravityAndReactions(kernel, atoms, n, plus);
        Displace(atoms, base, -step * T.col(j));
        ok = ok && GravityAndReactions(kernel, atoms, n, minus);
        if (ok)
            out.col(j) = -T.transpose() * (plus - minus) / (2 * step);
    }
    Restore(atoms, base);
    // Away from an equilibrium the differenced tangent is not quite symmetric; the symmetric part is
    // the stiffness of the conservative problem the eigen solver expects.
    out = 0.5 * (out + out.transpose()).eval();
    return ok;
}
