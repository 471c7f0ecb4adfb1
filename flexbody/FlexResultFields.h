// Result fields of a flexible body: one scalar per finite-element node (the displacement's length or a
// component, a strain or stress component, the equivalent strain or stress) from the body's modal
// coordinates, and the record that owns them with the frames results are expressed in, the undeformed
// node positions in each frame, the current displacements and the positions to draw.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/Vector3.h"

class dmsFlexBody;

namespace Mekvora::FlexBody {

class FlexResultFields;

// The numbers of the eighteen field kinds, in creation order.
enum FieldKind : std::int32_t {
    kDisplacementNorm = 0,
    kDisplacementX,
    kDisplacementY,
    kDisplacementZ,
    kStrainMises,
    kStrainXX,
    kStrainYY,
    kStrainZZ,
    kStrainXY,
    kStrainXZ,
    kStrainYZ,
    kStressMises,
    kStressXX,
    kStressYY,
    kStressZZ,
    kStressXY,
    kStressXZ,
    kStressYZ,
};

class Field {
public:
    Field(dmsFlexBody* body, FlexResultFields* owner) : body(body), owner(owner) {}
    virtual ~Field() = default;
    // Recomputes one value per node.
    virtual void Compute() = 0;

    dmsFlexBody* body;
    FlexResultFields* owner;
    std::vector<double> values;
};

// Displacement length (component −1) or component 0, 1, 2 in the selected result frame.
template <int Component>
class DisplacementField final : public Field {
public:
    using Field::Field;
    void Compute() override;
};
using DisplacementNorm = DisplacementField<-1>;
using DisplacementX = DisplacementField<0>;
using DisplacementY = DisplacementField<1>;
using DisplacementZ = DisplacementField<2>;

// A modal strain (Stress false) or stress tensor summed over the modes: the equivalent value (component
// −1, in body axes) or component c (xx, yy, zz, xy, xz, yz) turned into the selected result frame.
template <bool Stress, int Component>
class TensorField final : public Field {
public:
    using Field::Field;
    void Compute() override;
};
using StrainMises = TensorField<false, -1>;
using StrainXX = TensorField<false, 0>;
using StrainYY = TensorField<false, 1>;
using StrainZZ = TensorField<false, 2>;
using StrainXY = TensorField<false, 3>;
using StrainXZ = TensorField<false, 4>;
using StrainYZ = TensorField<false, 5>;
using StressMises = TensorField<true, -1>;
using StressXX = TensorField<true, 0>;
using StressYY = TensorField<true, 1>;
using StressZZ = TensorField<true, 2>;
using StressXY = TensorField<true, 3>;
using StressXZ = TensorField<true, 4>;
using StressYZ = TensorField<true, 5>;

// Equivalent strain (engineering shears 3..5) and von Mises stress of a tensor xx, yy, zz, xy, xz, yz.
double EquivalentStrain(const double e[6]);
double MisesStress(const double s[6]);

class FlexResultFields {
public:
    explicit FlexResultFields(dmsFlexBody* body) : body_(body) {}

    // Frames and reference positions from the body's data; the fields too when createFields (the body's
    // first successful check). The kinds offered and their positions among the fields follow the fields.
    void Rebuild(bool createFields);
    // Displacements in the selected frame and the positions to draw, from the current modal coordinates.
    void UpdateDeformation();
    std::vector<Vector3> Displacements() const { return displacements_; }
    const std::vector<Vector3>& DrawnPositions() const { return drawnPositions_; }
    // The positions a mode-shape display writes while it drives the drawing.
    std::vector<Vector3>& DisplayedPositions() { return drawnPositions_; }

    // Result frame k: 0 the atom's current frame, 1 the global frame, 2 + j interface node j's frame.
    CoordinateFrame ResultFrame(int k) const;
    int ResultFrameCount() const { return static_cast<int>(referencePositions_.size()); }
    const std::vector<std::unique_ptr<Field>>& Fields() const { return fields_; }
    // The field of a kind, null when the body does not offer it.
    Field* FieldOf(FieldKind kind) const;

    // Display settings.
    int resultFrameIndex = 0;
    FieldKind resultFieldKind = kDisplacementNorm;
    double deformationScale = 1.0;
    std::map<FieldKind, int> fieldKindPositions;
    std::vector<FieldKind> availableFieldKinds;

private:
    dmsFlexBody* body_;
    std::vector<std::vector<Vector3>> referencePositions_;
    std::vector<Vector3> drawnPositions_;
    std::vector<Vector3> displacements_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<FieldKind> kinds_;  // the kind of each field, in field order
};

}  // namespace Mekvora::FlexBody
