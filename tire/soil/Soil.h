// The computational side of a simple soil: its discrete surface, its own copies of the template's
// tables, constants and strength (taken at fixation, so that the soil points can point at them for the
// whole run), and the friction between the soil and what moves on it.
#pragma once

#include <memory>

#include "mechanics/soil/SoilInteraction.h"
#include "tire/soil/SoilGeometry.h"
#include "tire/soil/SoilMechanics.h"

namespace Mekvora::Soil {

class Soil : public SoilModel {
public:
    ~Soil() override = default;
    // 0 plane, 1 micro-profile, 2 surface: the soil contact pairs pick their class by it.
    int GeometryKind() const override = 0;

    // The frame of the geometry (the base node's, which follows its body during a run).
    CoordinateFrame BaseFrame() const override;
    // The undisturbed height from the geometry's triangles; 0 outside it or without one.
    double SurfaceHeight(double x, double y) const override;
    // First loading to a sinkage: the pressure of the loading curve and the part of the sinkage that
    // unloading along k0 + k1 z gives back. Nothing before the tables are taken at fixation.
    PressResponse Press(double sinkage) const override;
    const Soil* AsSoil() const override { return this; }

    // Puts every point back to its undisturbed state and clears every triangle's mark.
    void ResetPoints();
    // Puts every point and triangle back as the build made them (all that a run, a binding or a restored frame
    // wrote on them cleared, pressed marks included), unless they still are.
    void RenewPoints();

    std::shared_ptr<Geometry::SoilGeometry> geometry;
    SoilTables tables;
    SoilMechanicalParameters parameters;
    SoilStrength strength;
    double frictionCoefficient = 0.5;   // "soil_mu_s"
    double staticFrictionFactor = 1.3;  // "soil_k_r"
};

// A rectangular soil: the verified length and width.
class MekvoraSoil : public Soil {
public:
    double length = 0.0;
    double width = 0.0;
};

}  // namespace Mekvora::Soil
