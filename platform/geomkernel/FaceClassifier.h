// The point-in-face test of one face, prepared once and asked many times: the face's boundary as polygons
// in its parameter plane, and a grid of surface samples from which a point is projected onto the surface
// (analytic surfaces in closed form). It answers as Face::CheckPoint with the tolerance it was prepared with.
// Asking is const and safe from several threads at once; copies share the prepared data.
#pragma once

#include <memory>

#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

namespace RGK::Topols {

class FaceClassifier {
public:
    FaceClassifier() = default;

    // Prepares the test of the face with the given tolerance (the linear precision at least); on failure
    // the classifier stays unprepared.
    static Common::Result Prepare(const Common::Context& c, const Face& face, double tolerance,
                                  FaceClassifier& classifier);

    bool IsPrepared() const { return impl != nullptr; }
    // The tolerance the preparation was asked for; 0 when unprepared.
    double GetTolerance() const;
    // result 1: the point lies on the face (within the tolerance of its surface, inside its boundary), 0: not.
    // EmptyObject when unprepared.
    Common::Result CheckPoint(const Math::Vector3D& point, int& result) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl;
};

}  // namespace RGK::Topols
