// The modal inertia invariants of a reduced flexible body, computed from its nodal data or compacted from
// those its file carries, and the tables the flexible atom reads for a run. With j over the nodes (mass
// m_j, rotary radius r_j, position x_j), k and l over the selected modes (translation φ_kj, rotation ψ_kj):
//   S̃ = skew(Σ m_j x_j)                         invariant2
//   J  = inertia about the body origin           invariant7
//   a_k = Σ m_j φ_kj                              invariant3        Ã_k = skew(a_k)   invariant3Skew
//   b_k = Σ m_j x_j × φ_kj                        invariant4
//   c_k = Σ m_j r_j² ψ_kj                         invariant4Rotary
//   D_k = Σ m_j x̃_j φ̃_kj                          invariant8
//   e_kl = Σ m_j φ_kj × φ_lj   (at k·K + l)       invariant5
//   F_kl = Σ m_j φ̃_kj φ̃_lj     (at k·K + l)       invariant9
#pragma once

#include "solver/atoms/AtomFlexData.h"

namespace Mekvora::FlexBody {

// Every invariant from the nodal data, for the selected modes (parallel over the modes).
void ComputeModalInvariants(AtomFlexData& data);
// Invariants the file carries for all its modes, reduced to the selected ones in the order of the selection.
void CompactModalInvariants(AtomFlexData& data);
// The selected modes' shapes at the interface nodes; strain and stress node numbers as node positions.
void BuildInterfaceModeShapes(AtomFlexData& data);

// The step after every successful MFB read (versions 12 and 13 alike).
class IMFBPostReader {
public:
    virtual ~IMFBPostReader() = default;
    virtual void operator()(AtomFlexData& data) = 0;
};

template <int Version>
class MFBPostReader final : public IMFBPostReader {
public:
    void operator()(AtomFlexData& data) override;
};

// Fills what the flexible atom reads from the invariants: n, the mode positions, D0, J0, P0, A, B, C, K,
// V, W, the update mode, and the modal stiffness (2π·f)²·relativeStiffness and damping (the modal damping
// coefficients times relativeDamping) of the selected modes. Missing D, F, e become unit matrices and zero
// vectors first.
void PrepareModalData(AtomFlexData& data, int massDependence, double relativeStiffness, double relativeDamping);

}  // namespace Mekvora::FlexBody
