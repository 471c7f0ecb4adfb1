// The brush contact patch of the MekvoraM1 tire: a row of bristles along the patch, each pressed by its share
// of a trapezoidal pressure, carried along by the wheel and either sticking to the road or sliding at its
// friction limit; and the projection of a deflection onto an elliptic friction limit that the patch and the
// equivalent-volume elements share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Vector3.h"
#include "solver/interpolation/Table1D.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireGeometry.h"

namespace Mekvora::Tire {

using Pair = std::array<double, 2>;

// The point on (kx x)² + (ky y)² = (N mu)² reached along y = dy |x/dx|^(ky/kx) from the deflection (dx, dy),
// into out. Newton's method finds it, or where that fails, halving the arc of the curve between the origin and
// the deflection. False only for a deflection that is not finite or lies within the limit where Newton's method
// fails (out then holds its last iterate); callers use out either way.
bool projectOnFrictionLimit(double normalLoad, double mu, const Pair& stiffness, const Pair& deflection, Pair& out);

// std::hypot(fx, fy) <= limit, to the bit of that comparison, mostly without the root: the sums of squares
// decide it where they lie clearly apart.
bool withinFrictionLimit(double fx, double fy, double limit);

struct BrushBristle {
    int state = 0;  // 0 free, 1 sticking, 2 sliding
    double length = 0;
    double center = 0;
    double lateralOffset = 0;
    double area = 0;
    double normalLoad = 0;
    Pair trialStick{};
    Pair stick{};
    Pair position{};
    Pair slipVelocity{};
    Pair deflection{};
    Pair force{};
    Pair stiffness{};
    double mu = 0;

    // Sticks with the elastic force while it stays within mu times the load, else slides at the limit.
    void update_friction();
};

class BrushContactPatch {
public:
    BrushContactPatch(const TireGeometryBase* geometry, const MekvoraTireParameters* parameters);

    void set_friction(double mu);
    // The patch's half length and width table for the lateral shift L, loaded radius R and camber gamma;
    // false, nothing changed, when no segment reaches the road.
    bool build_patch(double lateralShift, double loadedRadius, double camber);
    // The rear and front pressure levels carrying the normal force and the rolling-resistance moment.
    void split_adhesion(double normalForce, double rollingMoment);
    // With turnedRound the bristles are laid out in reverse order (as far as evaluate_bristles can tell), for a
    // sweep that turns the row round: sweepReverses of its arguments. Either way the sweep leaves the same row.
    void build_pressure(bool turnedRound = false);
    // Whether evaluate_bristles for this wheel's angular velocity and contact frame turns the row round.
    static bool sweepReverses(const Vector3& wheelAngularVelocity, const CoordinateFrame& contactFrame);
    void update_geometry(const Table1D& profileTable, const Vector3& wheelAngularVelocity,
                         const CoordinateFrame& contactFrame, double lateralShift, double camber, double loadedRadius);
    void update_kinematics(const Vector3& roadVelocity, const Vector3& wheelVelocity,
                           const Vector3& wheelAngularVelocity, const CoordinateFrame& contactFrame, double camber);
    void evaluate_bristles(const Vector3& roadVelocity, const Vector3& wheelVelocity,
                           const Vector3& wheelAngularVelocity, const CoordinateFrame& contactFrame);

    const TireGeometryBase* geometry;
    const MekvoraTireParameters* parameters;
    double halfLength = 0;      // A
    double flatHalfLength = 0;  // f = (1 - tireKpz) A
    double rearPressure = 0;    // p1, x < 0
    double frontPressure = 0;   // p2, x > 0
    double totalArea = 0;
    double shiftRadius = 0;
    double arcRadius = 0;
    double centreDistance = 0;
    double camberOffset = 0;
    double halfAngle = 0;
    double bristleTime = 0;  // s to pass one bristle length
    double spinRate = 0;
    Pair spinCentre{};
    Pair force{};
    double moment = 0;   // Mz about the contact point
    Table1D widthTable;  // total patch width against distance from the patch centre
    std::vector<BrushBristle> bristles;

private:
    double PressureAt(double x) const;
    std::vector<double> halves_;  // scratch: the touching segments' half lengths
    // Scratch of build_pressure: the spans of the first half's bristles and their areas.
    std::vector<double> spanTo_, spanFrom_, spanArea_;
    bool laidTurnedRound_ = false;  // build_pressure laid the row out turned round, for the next sweep
};

}  // namespace Mekvora::Tire
