// What the mass-inertia dialogs compute and print, without widgets: the sum of the listed records, the result
// moved into a chosen coordinate system, the zero threshold and display units, the value texts and the report.
#pragma once

#include <string>
#include <vector>

#include "base/MassInertia.h"

namespace vd::window {

// A coordinate system: its origin and the axis matrix row by row (global = origin + R local).
struct SystemFrame {
    double origin[3] = {0, 0, 0};
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The listed records joined (null entries add nothing); then, when aboutOrigin, the tensor moved from the
// common centre of mass to the system's origin; then centre and tensor expressed in the system (the global one
// for a null frame). The mass keeps its value.
MassInertia combinedMassInertia(const std::vector<const MassInertia*>& parts, const SystemFrame* frame,
                                bool aboutOrigin);

// Every value whose magnitude is strictly below the threshold becomes 0.
void applyZeroThreshold(MassInertia& mic, double threshold);
// Mass divided by the mass factor, centre by the length factor, tensor by length factor squared times mass factor.
void convertToDisplayUnits(MassInertia& mic, double massFactor, double lengthFactor);

// The value in exponent form with the digits after the point ("1.250e+01").
std::string exponentText(double value, int digits);
// The same right-justified with blanks to digits + 7 characters, never cut.
std::string valueLabelText(double value, int digits);

// What the report shows: the texts of the dialog's labels and choices.
struct MassInertiaReport {
    std::vector<std::string> objects;  // full dotted names of the calculation list, in order
    std::string system;                // "Проект" or the node's full name
    std::string mass;                  // the mass label (number and mass unit text)
    std::string centre[3];             // x, y, z labels
    std::string xx, yy, zz, xy, xz, yz;
    std::string lengthUnit;   // " [m]"
    std::string inertiaUnit;  // " [kg m2]"
    std::string reference;    // the checked radio button's text
};
// Fourteen lines joined by '\n', without a line end after the last.
std::string massInertiaReportText(const MassInertiaReport& report);

}  // namespace vd::window
