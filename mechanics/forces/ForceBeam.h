// The force beam: an elastic beam of uniform cross-section clamped between two bodies. The section is
// outlined by a plane line and made by the geometry kernel; its area and principal second moments
// give the stiffness of stretching, shear with bending in two planes (Timoshenko form) and torsion,
// with optional stiffness-proportional damping. The beam is unloaded in the pose the run starts from.
#pragma once

#include <memory>

#include "mechanics/forces/dmsForceElement.h"

class dmsForceBeam : public dmsForceElement {
public:
    dmsForceBeam();
    ~dmsForceBeam() override;
    bool Verify() override;
    bool Update() override;
    // Fixes the rest offset from the attachment frames the run starts with.
    bool Fixation() override;

    double dampingTime = 0;
    bool dampingOn = false;
    double E = 0, poisson = 0;
    double shearRatioY = 1.1, shearRatioZ = 1.1;
    double Iu = 0, It = 0;
    // Columns: the section normal (beam axis), the axis of Iu, their cross product.
    Matrix3 sectionAxes = Matrix3::identity();
    Vector3 sectionCentre;
    Vector3 restOffset;
    double area = 0;
    double axialStiffness = 0;
    double ky = 0, kz = 0;
    double torsionalStiffness = 0;
    double ry = 0, rz = 0;
    double cy = 0, cz = 0;

protected:
    bool EvaluateActiveForces() override;

private:
    // The section through P1 normal to P2 - P1 and its properties; false after the kernel's (47,0).
    bool BuildSection(const Vector3& p1, const Vector3& p2);

    struct Section;
    std::unique_ptr<Section> section_;
};

// Gives the force-element creator the beam's constructor.
void RegisterForceBeam();
