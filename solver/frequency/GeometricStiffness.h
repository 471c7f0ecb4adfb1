// The geometric stiffness of a constrained mechanism: how gravity and the constraint reactions change
// when the mechanism moves along the motions its constraints allow. A pendulum owes its whole stiffness
// to it. The tangent is taken by central differences of the atom poses along given directions, the
// mechanism brought back onto its constraints by the mechanism solver at every displaced pose.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <vector>

class Atom;
class CKernel;

// The matrix [a×] of the cross product: [a×]·b = a × b.
Eigen::Matrix3d Cross(const Eigen::Vector3d& a);

// out (ℓ x ℓ) := −Tᵀ·∂(gravity + reactions)/∂x·T, symmetrised, with T (n x ℓ) the directions in the
// velocity-level coordinates of the atoms (their velocity indexes set). The atoms' poses and velocities
// are put back afterwards. False when the mechanism solver fails at a displaced pose.
bool ReducedGeometricStiffness(CKernel& kernel, const std::vector<Atom*>& atoms, const Eigen::MatrixXd& T, double step,
                               Eigen::MatrixXd& out);

// The linearised inertial wrench (gyroscopic and centrifugal) of a rigid atom that turns, in the velocity-level
// coordinates with the rotations taken as global rotation vectors δθ. An atom turning at ω0 has
// δω = δθ̇ − ω0 × δθ, so that its equations M·δv̇ = δQ_in + … take the damping M·E − ∂Q_in/∂v and the stiffness
// −∂Q_in/∂v·E − ∂Q_in/∂θ, E the map δx ↦ δv − δẋ. The three blocks are its six rows by its three angular
// columns (the linear velocities and shifts enter none).
struct InertialTerm {
    int index = 0;  // the atom's velocity index
    Eigen::Matrix<double, 6, 3> damping, stiffness, byRate;
};
// The terms of every rigid atom that turns, from its 6 x 6 mass block (global axes, about its origin); none for
// atoms at rest.
std::vector<InertialTerm> InertialTerms(const std::vector<Atom*>& atoms,
                                        const std::function<Eigen::MatrixXd(const Atom&)>& massBlock);

// How the null space of the constraints turns while the mechanism moves: the basis T0 is carried into the null
// space at poses near the present one by projection and made orthonormal again; `curvature` (n x ℓ) is T̈ =
// T''·[v, v] + T'·a, the first part the second central difference along x0 ± v·h and the second the first one along
// x0 ± s·a (the accelerations those of the mechanism solver at the present state), and `rate` (T'·v) the first one
// along x0 ± v·h. `accelerations` are the present ones. `jacobianT` gives Gᵀ (n x m) at the atoms' present poses;
// `independent` are the columns of Gᵀ that the factorisation of the present pose found independent (as many as its
// rank), whose range is projected off. `step` is h (s at rest). The poses and velocities are put back. At rest the
// rate is zero and the curvature that of the accelerations; when nothing moves or accelerates `step` is 0 and the
// rates are empty; false when a solve fails.
bool NullSpaceRates(CKernel& kernel, const std::vector<Atom*>& atoms, const Eigen::MatrixXd& T,
                    const std::vector<Eigen::Index>& independent, const std::function<Eigen::MatrixXd()>& jacobianT,
                    Eigen::MatrixXd& rate, Eigen::MatrixXd& curvature, Eigen::VectorXd& accelerations, double& step);
