// The elementary solids: box, cylinder, sphere, sphere along a segment and super-ellipsoid. Their
// mass properties are closed forms; the kernel body is made for drawing, contact and Booleans.
#pragma once

#include "geometry/solids/Solid.h"

// "box": centred on a node, sides along the node's axes.
class dmsBox : public dmsSolid {
public:
    dmsBox();
    std::shared_ptr<SolidContactShape> ContactGeometry() const override { return contactShape; }

    struct {
        double x = 0, y = 0, z = 0;
    } geom_props;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    bool ReadSizes();
    BaseGeom* node = nullptr;
    dmsPassport* sizes[3] = {nullptr, nullptr, nullptr};
};

// The solids between two centre points (slots 0 and 1) with a radius (slot 2): the cylinder and the capsule.
class dmsSolidBetweenCentres : public dmsSolid {
public:
    using dmsSolid::dmsSolid;

    double radius = 0;

protected:
    // The centres and the radius bound, the radius read: (5,1) when a centre is missing.
    bool BindCentresAndRadius();
    // The centres' positions and the radius read again, the radius checked (CheckSize and above zero, (15,5)):
    // false after the message.
    bool ReadCentresAndRadius(Vector3& p1, Vector3& p2);
    void CollectParameterDependencies(DependencySets& sets) override;

    BaseGeom* centres[2] = {nullptr, nullptr};
    dmsPassport* radiusObject = nullptr;
};

// "cylinder": between two base centres, of a radius; the frame's z axis runs from the first centre.
class dmsCylinder : public dmsSolidBetweenCentres {
public:
    dmsCylinder();
    std::shared_ptr<SolidContactShape> ContactGeometry() const override { return contactShape; }

    double height = 0;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
};

// "sphere": a centre point and a radius; global axes.
class dmsSphere : public dmsSolid {
public:
    dmsSphere();
    std::shared_ptr<SolidContactShape> ContactGeometry() const override { return contactShape; }

    struct {
        double radius = 0;
    } geom_props;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
    dmsPassport* radiusObject = nullptr;
};

// "sphereLine": a sphere swept along the segment between two centres (a capsule); the frame's x axis
// runs from the first centre to the second, its origin is their midpoint.
class dmsSphereLine : public dmsSolidBetweenCentres {
public:
    dmsSphereLine();

    double length = 0;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
};

// "superellipsoid": centred on a node; three semi-axes and two exponents (the first shapes the
// sections across z, the longitude; the second the sections along z, the latitude).
class dmsSuperEllipsoid : public dmsSolid {
public:
    dmsSuperEllipsoid();
    std::shared_ptr<SolidContactShape> ContactGeometry() const override { return contactShape; }

    double semiAxes[3] = {0, 0, 0};
    double exponents[2] = {0, 0};
    std::vector<std::vector<RGK::Math::Vector3D>> m_section_points;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    bool ReadValues();
    BaseGeom* node = nullptr;
    dmsPassport* values[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Volume and unit-density inertia about the centre of a super-ellipsoid (closed form with Beta
// functions); e1 shapes the sections across z, e2 those along it.
void SuperEllipsoidUnitProperties(double a, double b, double c, double e1, double e2, double& volume, double& ixx,
                                  double& iyy, double& izz);
// The 22 sections the body is lofted through: the south pole, 20 rings of 20 points at latitudes
// i pi/21 - pi/2 (each ring closed by its first point again, 21 points) and the north pole.
std::vector<std::vector<RGK::Math::Vector3D>> SuperEllipsoidSections(double a, double b, double c, double e1,
                                                                     double e2);
