// Parameter records of the classic Pacejka tire models (the PAC89 and PAC94 property-file formats):
// the common part with the model, dimension and parameter groups and the load and shape tables, and the
// two derived records with their coefficient lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solver/interpolation/Table1D.h"
#include "tire/tire/TireGeometry.h"

namespace Mekvora::Tire {

// Kinds of tire model; stored in 64 bits because records are copied as they are.
enum class TireModels : std::uint64_t {
    None = 0,
    Pac89 = 5,
    Pac94 = 6,
};

// Root of every Pacejka parameter record; the tire model owns records through it.
struct PacejkaTireParameters {
    PacejkaTireParameters() = default;
    PacejkaTireParameters(const PacejkaTireParameters&) = default;
    PacejkaTireParameters(PacejkaTireParameters&&) = default;
    PacejkaTireParameters& operator=(const PacejkaTireParameters&) = default;
    PacejkaTireParameters& operator=(PacejkaTireParameters&&) = default;
    virtual ~PacejkaTireParameters() = default;

    virtual std::size_t model_kind() const = 0;
    // The geometry's width and radii from the file's dimensions; answers the section height.
    virtual double set_dimensions() = 0;
    virtual void build_segments() = 0;
    // The geometry tables, then the load table; false when the load table cannot be built.
    virtual bool build_tables() = 0;
};

struct PacejkaClassicParameters : PacejkaTireParameters, TireGeometryBase {
    struct Model {
        TireModels propertyFileFormat = TireModels::None;
        std::uint64_t useMode = 0;
        std::string tyreSide;
    };
    struct Dimension {
        double unloadedRadius = 0.0;
        double width = 0.0;
        double aspectRatio = 0.0;
    };
    struct Parameter {
        double verticalStiffness = 0.0;
        double verticalDamping = 0.0;
        double lateralStiffness = 0.0;
        double rollingResistance = 0.0;
    };

    // The model kind: 5 for PAC89, 6 for PAC94.
    std::size_t model_kind() const override { return static_cast<std::size_t>(model.propertyFileFormat); }
    // width := WIDTH, free radius := UNLOADED_RADIUS, seat radius := free radius - WIDTH * ASPECT_RATIO.
    double set_dimensions() override;
    // Segment centres across the width, each with the free radius times the [SHAPE] radius at its relative
    // lateral position. Needs [SHAPE] rows.
    void build_segments() override;
    bool build_tables() override;
    // The load against the displaced volume at zero camber, from the deflection curve when the file has one,
    // else from the vertical stiffness up to the load that presses the whole section height.
    bool build_load_table();
    // The largest load of the load table: the last load of the curve, else the stiffness times the section
    // height.
    double load_limit() const;
    std::function<double(double)> make_deflection_curve_function() const;
    std::function<double(double)> make_linear_function() const;

    Table1D loadTable;             // load (N) against displaced volume (m³) at zero camber
    Table1D deflectionCurveTable;  // deflection (m) against load (N)
    Model model;
    Dimension dimension;
    Parameter parameter;
    // The vertical deflection curve: loadCurveLoads is its argument, loadCurveDeflections its value.
    std::vector<double> loadCurveDeflections;
    std::vector<double> loadCurveLoads;
    // The cross-section profile: shapePositions (lateral distance over half the width) against shapeRadii.
    std::vector<double> shapeRadii;
    std::vector<double> shapePositions;
};

struct Pacejka89 : PacejkaClassicParameters {
    std::array<double, 14> lateralCoefficients{};
    std::array<double, 11> longitudinalCoefficients{};
    std::array<double, 18> aligningCoefficients{};
};

struct Pacejka94 : PacejkaClassicParameters {
    // Factors on the peak values D (dlat of Fy, dlon of Fx) and on the stiffness factors BCD (bcdlat of Fy,
    // bcdlon of Fx); a factor the file does not give is 1.
    struct ScalingCoefficients {
        double dlat = 1.0;
        double dlon = 1.0;
        double bcdlat = 1.0;
        double bcdlon = 1.0;
    };

    std::array<double, 18> lateralCoefficients{};
    std::array<double, 14> longitudinalCoefficients{};
    std::array<double, 21> aligningCoefficients{};
    ScalingCoefficients scalingCoefficients;
};

}  // namespace Mekvora::Tire
