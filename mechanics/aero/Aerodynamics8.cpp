// Element 8: coefficient families over the Mach number with an optional damping table ("Aero_XYZ").
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/aero/AeroAngles.h"
#include "mechanics/aero/AeroDataFiles.h"
#include "mechanics/aero/AeroDataReader.h"
#include "mechanics/aero/AeroElements.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"
#include "model/functions/TableFamily.h"
#include "model/functions/dmsTable2Function.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/tables/Table.h"
#include "model/tables/TableData.h"
#include "model/vocabulary/dmsDictionary.h"

using forceparams::UnitOf;
using namespace aero::file;

dmsAerodynamics8::dmsAerodynamics8() : dmsAeroFileElement(2016, 8, {kAlphaS, kPhiS, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics8::~dmsAerodynamics8() = default;

// damping_ falls together with its table, since Compose takes it as leave to index functions_.
void dmsAerodynamics8::ReleaseData()
{
    functions_.clear();
    table_.reset();
    for (auto& f : families_)
        f.reset();
    loaded_ = false;
    damping_ = false;
}

bool dmsAerodynamics8::Verify()
{
    if (!VerifyFrame())
        return false;
    // The counter rises after a successful read and so shows how often new tables arrived, before
    // CheckTables has judged them.
    const auto read = [this](const std::string& path) {
        if (!ReadDataFile(path))
            return false;
        ++readCount_;
        return true;
    };
    if (!RefreshCheckedDataFile(
            cachedPath_, cachedTime_, loaded_, read, [this] { return CheckTables(); }, [this] { ReleaseData(); }))
        return false;
    // Without the damping table there are no functions to take a Mach range from.
    if (damping_)
        MachRange(functions_, machMin_, machMax_);
    return BindLoaded(loaded_);
}

bool dmsAerodynamics8::ReadDataFile(const std::string& path)
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    // The file is read once; the lines of its tables are counted in the text that was read.
    std::string text;
    if (!OpenDataFile(document, path, name, {"Aero_XYZ"}, false, La_, Sa_, &text))
        return false;
    ReleaseData();
    // Each coefficient is a family over the Mach number "M"; "mW" holds the damping against Mach.
    DataFileLayout layout;
    layout.tags = {{"mW", TagInto::MachTable, 4},   {"Cx", TagInto::Coefficient, 0}, {"Cy", TagInto::Coefficient, 1},
                   {"Cz", TagInto::Coefficient, 2}, {"mx", TagInto::Coefficient, 3}, {"my", TagInto::Coefficient, 4},
                   {"mz", TagInto::Coefficient, 5}};
    layout.attributes = {"M"};
    // There is one attribute, "M", so its index does not matter: the coefficient number is the
    // family number.
    layout.family = [](int coefficient, int) { return coefficient; };
    layout.mode = 1;
    layout.familyCount = layout.requiredFamilies = 6;
    layout.MachTableInto(table_, tableLine_, functions_);
    layout.fileText = &text;
    layout.families = families_;
    if (!ReadDataTables(document.first_child(), path, layout, this, name, [this] { ReleaseData(); }))
        return false;
    // The "mW" table is optional; its presence after reading decides whether damping is checked
    // and computed. The six coefficient families are required.
    damping_ = table_ != nullptr;
    return true;
}

bool dmsAerodynamics8::CheckTables()
{
    const std::string name = FullDottedName(this);
    if (damping_) {
        if (!CheckMachTable(table_.get(), functions_, 3u, name, tableLine_))
            return false;
    }
    for (const auto& family : families_) {
        if (!family) {
            logErrorArg(19, 164, name);
            return false;
        }
        for (int m = 0; m < family->Count(); ++m) {
            // Each member table must give a pure number over two angles, in the order in which
            // MachCoefficient passes them: space angle, then roll angle.
            if (!Dimensionless(family->TableUnit(m, 0)) || !IsAngle(family->TableUnit(m, 1)) ||
                !IsAngle(family->TableUnit(m, 2))) {
                logErrorArgInt(19, 165, name, family->StartLine(m));
                return false;
            }
            // The slack lets through bounds that miss a half turn by rounding. The first argument
            // may span 0 to a half turn, the second a half turn to either side.
            const double slack = geomZeroTolerance();
            if (family->LowerBound(m, 0) < -slack || family->UpperBound(m, 0) > kHalfTurn + slack) {
                logErrorArg(19, 177, name);
                return false;
            }
            if (family->LowerBound(m, 1) < -kHalfTurn - slack || family->UpperBound(m, 1) > kHalfTurn + slack) {
                logErrorArg(19, 178, name);
                return false;
            }
        }
    }
    return !damping_ || CheckMachColumn(*table_, name, tableLine_, 0.0);
}

bool dmsAerodynamics8::UpdateAirState()
{
    double a = 0;
    if (!OutrunFlow(a))
        return false;
    const Vector3& w = relativeVelocity_;
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    alphaSpace_ = angleBetween(-w, ex_);
    // Part of the flow across the axis, scaled by the squared length of ex_ so that no division is
    // needed. For w = (-10, 2, 0) and ex_ = (1, 0, 0) it is (0, 2, 0).
    const Vector3 normal = w * dot(ex_, ex_) - ex_ * dot(w, ex_);
    // Flow along the axis has no cross direction to measure from, so the roll angle is set to 0
    // there.
    phiS_ = length(normal) < zeroTolerance() ? 0.0 : signedAngle(normal, ey_, ex_);
    return ReadDensity();
}

// Coefficient i at the current angles, linear in Mach between two members. Beyond the first or
// last member the end table is held, with no extrapolation. Members must be in ascending Mach
// order. An empty family makes Compose report that it cannot evaluate.
bool dmsAerodynamics8::MachCoefficient(int i, double& out)
{
    TableFamily* family = families_[i].get();
    if (!family || family->Count() < 1)
        return false;
    const int n = family->Count();
    const double M = mach_;
    // A j still at -1 after the tests means that the Mach number lies between two members.
    int j = -1;
    if (n == 1 || M <= family->Parameter(0))
        j = 0;
    else if (M >= family->Parameter(n - 1))
        j = n - 1;
    if (j >= 0)
        return family->Evaluate(&out, j, alphaSpace_, phiS_);
    for (j = 0; j + 1 < n; ++j)
        if (family->Parameter(j) <= M && M <= family->Parameter(j + 1))
            break;
    double lo = 0, hi = 0;
    if (!family->Evaluate(&lo, j, alphaSpace_, phiS_) || !family->Evaluate(&hi, j + 1, alphaSpace_, phiS_))
        return false;
    const double k0 = family->Parameter(j), k1 = family->Parameter(j + 1);
    // With members at Mach 0.8 and 1.2, M = 0.9 takes a quarter of the way from lo to hi.
    out = lo + (hi - lo) * (M - k0) / (k1 - k0);
    return true;
}

bool dmsAerodynamics8::Compose(Wrench& load)
{
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * Sa_;
    const double k = qS * La_ * La_ / V;
    double D[3] = {0, 0, 0};
    if (damping_) {
        // The clamp to the table's range applies to damping alone; MachCoefficient handles the
        // ends of its families itself.
        const double M = Clamp(mach_, machMin_, machMax_);
        for (int i = 0; i < 3; ++i)
            if (!functions_[static_cast<std::size_t>(i)]->Calc(&D[i], M, 0, 0, 0, 0))
                return CannotEvaluate();
    }
    double c[6] = {};
    for (int i = 0; i < 6; ++i)
        if (!MachCoefficient(i, c[i]))
            return CannotEvaluate();
    Vector3 damping;
    if (damping_) {
        Vector3 omega;
        // The relative rotation is asked for just when damping needs it, so without the table its
        // failure cannot stop the load.
        if (!RelativeRotation(omega))
            return false;
        damping = {-k * D[0] * dot(omega, ex_), -k * D[1] * dot(omega, ey_), -k * D[2] * dot(omega, ez_)};
    }
    // The first coefficient counts against ex_, the other two along their axes. There is no
    // special axial case here: the side coefficients act even in flow along the axis.
    load.force = (ex_ * -c[0] + ey_ * c[1] + ez_ * c[2]) * qS;
    load.moment =
        ex_ * (qS * La_ * c[3] + damping.x) + ey_ * (qS * La_ * c[4] + damping.y) + ez_ * (qS * La_ * c[5] + damping.z);
    return true;
}
