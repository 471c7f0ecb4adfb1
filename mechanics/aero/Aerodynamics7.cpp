// Element 7: coefficients against the angles of attack and sideslip with their deflection families ("Aero_SY").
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

namespace {

const aero::SensorRow kAlpha7{"alpha", "Угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kBeta7{"beta", "Угол скольжения", aero::OutputUnit::Radian};

}  // namespace

dmsAerodynamics7::dmsAerodynamics7() : dmsAeroFileElement(2015, 10, {kAlpha7, kBeta7, kVelocity, kMach})
{
    // Order of the sensor rows given to the base class; the two angles here are those of attack
    // and sideslip, not the space and roll angles.
    channels_ = {&alpha_, &beta_, &airSpeed_, &mach_};
}

dmsAerodynamics7::~dmsAerodynamics7() = default;

// Clears the Mach functions, the roll table and the four pairs of base and deflection families
// together; La_, Sa_ and b_ keep their values.
void dmsAerodynamics7::ReleaseData()
{
    functions_.clear();
    table_.reset();
    roll_.reset();
    for (int i = 0; i < 4; ++i) {
        base_[i].reset();
        deflection_[i].reset();
    }
    loaded_ = false;
}

bool dmsAerodynamics7::Verify()
{
    if (!VerifyFrame())
        return false;
    bottomSlot_ = KeySlot(dmsKey::keyBottomResistance);
    BindSensorList(4, {});
    // Exactly three deflections in fixed order: pitch, yaw, roll. EvaluateCoefficients indexes the
    // list without a further check.
    if (listed_.size() != 3u) {
        logErrorArg(19, 172, FullDottedName(this));
        ReleaseData();
        return false;
    }
    if (!RefreshCheckedDataFile(
            cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { return CheckTables(); }, [this] { ReleaseData(); }))
        return false;
    MachRange(functions_, machMin_, machMax_);
    return BindLoaded(loaded_);
}

bool dmsAerodynamics7::ReadDataFile(const std::string& path)
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    // The file is read once; the lines of its tables are counted in the text that was read.
    std::string text;
    // Local copies, taken over once "b" has been parsed as well. A bad "b" therefore leaves the
    // earlier sizes together with the earlier tables.
    double La = 0, Sa = 0;
    if (!OpenDataFile(document, path, name, {"Aero_SY"}, false, La, Sa, &text))
        return false;
    const pugi::xml_node root = document.first_child();
    const aero::Quantity b = aero::ParseQuantity(root.attribute("b").value(), UnitOf("[m]"));
    if (!b.valid) {
        logErrorArg(19, 156, name);
        return false;
    }
    La_ = La;
    Sa_ = Sa;
    b_ = b.value;
    ReleaseData();
    // Cy and mz follow the pitch deflection ("dY"), Cz and my the yaw deflection ("dZ"); a member of the other
    // plane is passed over.
    static constexpr int kPlaneOf[4] = {0, 1, 1, 0};
    DataFileLayout layout;
    layout.tags = {{"CxmW", TagInto::MachTable, 6}, {"mx", TagInto::Table, 0},       {"Cy", TagInto::Coefficient, 0},
                   {"Cz", TagInto::Coefficient, 1}, {"my", TagInto::Coefficient, 2}, {"mz", TagInto::Coefficient, 3}};
    layout.attributes = {"dY", "dZ"};
    layout.bareIsBase = true;
    // A coefficient accepts its own plane and gets its own number as family: Cz (1) with "dZ" (1)
    // gives family 1, Cz with "dY" gives -1 and is dropped.
    layout.family = [](int coefficient, int plane) { return plane == kPlaneOf[coefficient] ? coefficient : -1; };
    layout.memberUnit = UnitOf("[rad]");
    layout.refuseZero = true;
    layout.familyCount = layout.requiredFamilies = 4;
    layout.MachTableInto(table_, tableLine_, functions_);
    layout.fileText = &text;
    layout.tables = &roll_;
    layout.tableLines = &rollLine_;
    layout.bases = base_;
    layout.families = deflection_;
    return ReadDataTables(root, path, layout, this, name, [this] { ReleaseData(); });
}

bool dmsAerodynamics7::CheckTables()
{
    const std::string name = FullDottedName(this);
    if (!CheckMachTable(table_.get(), functions_, 5u, name, tableLine_))
        return false;
    if (!roll_) {
        logErrorArg(19, 164, name);
        return false;
    }
    // The roll table is tested for null first, because it is dereferenced here.
    const TableData& r = *roll_->Table();
    if (!TwoArgumentUnits(r.valueUnit, r.columnUnit, r.rowUnit)) {
        logErrorArgInt(19, 165, name, rollLine_);
        return false;
    }
    if (!CheckGrid(r, name, rollLine_))
        return false;
    for (int i = 0; i < 4; ++i) {
        // DeflectionCoefficient evaluates member 0 of each base, so an empty base family is
        // refused like a missing one.
        if (!base_[i] || base_[i]->Count() < 1) {
            logErrorArg(19, 164, name);
            return false;
        }
        if (!MemberUnits(*base_[i], 0, name))
            return false;
        for (int m = 0; m < deflection_[i]->Count(); ++m)
            if (!MemberUnits(*deflection_[i], m, name))
                return false;
    }
    return CheckMachColumn(*table_, name, tableLine_, 1e-8);
}

bool dmsAerodynamics7::UpdateAirState()
{
    double a = 0;
    if (!OutrunFlow(a))
        return false;
    const Vector3& w = relativeVelocity_;
    airSpeed_ = length(w);
    // A speed within kCut counts as rest, which also makes the Mach number below exactly 0.
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    alpha_ = AngleOfAttack(w, ex_, ez_);
    beta_ = SideslipAngle(w, ez_);
    // The relative flow is reversed so that flow straight against ex_ gives the angle 0. Compose
    // tests this angle for the axial case.
    alphaSpace_ = angleBetween(-w, ex_);
    return ReadDensity();
}

// Coefficient i at the given deflection, linear between the two neighbouring members, with the
// base table as the point at deflection 0. Cy and mz are read at alpha_, Cz and my at the absolute
// value of beta_; EvaluateCoefficients corrects the latter two for negative sideslip.
bool dmsAerodynamics7::DeflectionCoefficient(int i, double deflection, double& out)
{
    const double a = (i == 0 || i == 3) ? alpha_ : std::abs(beta_);
    double base = 0;
    if (!base_[i] || !base_[i]->Evaluate(&base, 0, a, mach_))
        return false;
    if (std::abs(deflection) <= zeroTolerance()) {
        out = base;
        return true;
    }
    TableFamily& f = *deflection_[i];
    const int n = f.Count();
    constexpr double eps = 1e-8;
    // The ends: -1 stands for the base table at deflection 0.
    int lo = -1, hi = -1;
    auto K = [&](int j) { return j < 0 ? 0.0 : f.Parameter(j); };
    const double d = deflection;
    // One member and the base make a single line, used for deflections of either sign.
    if (n == 1) {
        if (K(0) > eps)
            hi = 0;
        else
            lo = 0;
    } else if (d <= K(0) + eps) {
        // Below the first member the line goes on through the first two points, where the base at
        // 0 ranks as a point ahead of a positive second member.
        if (K(0) > eps) {
            hi = 0;
        } else {
            lo = 0;
            hi = K(1) <= eps ? 1 : -1;
        }
    } else if (d >= K(n - 1) - eps) {
        // Above the last member the same holds: a negative last member pairs with the base, a
        // positive one with its predecessor if that is positive, else with the base.
        if (K(n - 1) < -eps) {
            lo = n - 1;
        } else {
            lo = K(n - 2) > eps ? n - 2 : -1;
            hi = n - 1;
        }
    } else {
        int j = 0;
        // Both ends are dealt with above, so the deflection lies inside the family and an interval
        // is found.
        while (j + 1 < n && !(K(j) - eps <= d && d - eps <= K(j + 1)))
            ++j;
        lo = j;
        hi = j + 1;
        // An interval across 0 is narrowed to the side of d. With members at -0.2 and 0.3, d = 0.1
        // runs from the base to 0.3: base 1.0 and member 1.6 give 1.2.
        if (K(j) < -eps && K(j + 1) > eps) {
            if (d < -eps)
                hi = -1;
            else
                lo = -1;
        }
    }
    double vlo = base, vhi = base;
    if ((lo >= 0 && !f.Evaluate(&vlo, lo, a, mach_)) || (hi >= 0 && !f.Evaluate(&vhi, hi, a, mach_)))
        return false;
    const double klo = K(lo), khi = K(hi);
    out = khi == klo ? vlo : vlo + (vhi - vlo) * (d - klo) / (khi - klo);
    return true;
}

// Fills c_ and damping_ for Compose. It also refreshes deflections_, so Compose may test them just
// after this call.
bool dmsAerodynamics7::EvaluateCoefficients()
{
    for (int k = 0; k < 3; ++k)
        if (!listed_[static_cast<std::size_t>(k)]->CurrentValue(deflections_[k]))
            return false;
    const double dp = deflections_[0], dy = deflections_[1], dr = deflections_[2];
    const double M = Clamp(mach_, machMin_, machMax_);
    double f[5] = {};
    for (int k = 0; k < 5; ++k)
        if (!functions_[static_cast<std::size_t>(k)]->Calc(&f[k], M, 0, 0, 0, 0))
            return false;
    double Cy0 = 0, Cz0 = 0;
    // Values without deflection; the difference to the deflected ones enters the axial coefficient
    // further down.
    if (!base_[0]->Evaluate(&Cy0, 0, alpha_, mach_) || !base_[1]->Evaluate(&Cz0, 0, std::abs(beta_), mach_))
        return false;
    double Cy = 0, Cz = 0, my = 0, mz = 0;
    if (!DeflectionCoefficient(0, dp, Cy) || !DeflectionCoefficient(1, dy, Cz) || !DeflectionCoefficient(2, dy, my) ||
        !DeflectionCoefficient(3, dp, mz))
        return false;
    double mx = 0;
    // The roll table has its own Mach range, separate from machMin_ and machMax_. It is read at
    // the absolute deflection, and the sign is put back afterwards.
    const double Mr = Clamp(mach_, roll_->ArgumentMin(1), roll_->ArgumentMax(1));
    if (!roll_->Calc(&mx, std::abs(dr), Mr, 0, 0, 0))
        return false;
    if (dr < -1e-8)
        mx = -mx;
    // For negative sideslip Cz and my are reflected about their value at zero sideslip, so the
    // share due to yaw deflection keeps its sign. A value of 0.2 at zero and 0.5 at the absolute
    // angle gives 2 * 0.2 - 0.5 = -0.1.
    if (beta_ < -1e-8) {
        const double kept = beta_;
        // DeflectionCoefficient reads beta_ from the object, so it is set to 0 for two calls. It
        // must be put back, as it is also an output channel.
        beta_ = 0;
        double Cz00 = 0, my00 = 0;
        DeflectionCoefficient(1, dy, Cz00);
        DeflectionCoefficient(2, dy, my00);
        beta_ = kept;
        Cz = 2 * Cz00 - Cz;
        my = 2 * my00 - my;
    }
    const double cosA = std::cos(alphaSpace_);
    // Axial share of the roll moment; a b_ of about 0 drops it instead of dividing by it.
    const double Cr = WithinZero(b_) ? 0.0 : std::abs(cosA * mx / b_);
    const double Cb = SwitchedOn(bottomSlot_) ? f[1] : 0.0;
    // Deflections add resistance through the tangent of the angle times the change in the lateral
    // coefficient. The absolute values keep both terms from reducing it: dp = 0.1 with a change of
    // 0.3 adds about 0.03.
    c_[0] = (f[0] + Cb) * cosA + Cr + std::abs(std::tan(dp) * (Cy - Cy0)) +
            std::abs(std::tan(dy) * (std::abs(Cz) - std::abs(Cz0)));
    c_[1] = Cy;
    c_[2] = Cz;
    c_[3] = my;
    c_[4] = mz;
    c_[5] = mx * cosA;
    damping_[0] = f[2];
    damping_[1] = f[3];
    damping_[2] = f[4];
    return true;
}

bool dmsAerodynamics7::Compose(Wrench& load)
{
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * Sa_;
    const double k = qS * La_ * La_ / V;
    if (!EvaluateCoefficients())
        return CannotEvaluate();
    Vector3 omega;
    if (!RelativeRotation(omega))
        return false;
    const double Mx = qS * La_ * c_[5] - k * damping_[0] * dot(omega, ex_);
    double My = -k * damping_[1] * dot(omega, ey_);
    double Mz = -k * damping_[2] * dot(omega, ez_);
    Vector3 F = ex_ * (-qS * c_[0]);
    // Axial flow alone is not enough: a deflected control still makes lateral loads. With all of
    // it at zero, nonzero lateral coefficients are logged and left out, while the drag, the roll
    // moment and the damping remain.
    const bool zeroAttitude = AlongAxis(alphaSpace_) && WithinZero(deflections_[0]) && WithinZero(deflections_[1]) &&
                              WithinZero(deflections_[2]);
    if (zeroAttitude) {
        if (!WithinZero(c_[1]) || !WithinZero(c_[2]) || !WithinZero(c_[3]) || !WithinZero(c_[4]))
            logErrorArg(19, 170, FullDottedName(this));
    } else {
        F += ey_ * (qS * c_[1]) + ez_ * (qS * c_[2]);
        My += qS * La_ * c_[3];
        Mz += qS * La_ * c_[4];
    }
    load.force = F;
    load.moment = ex_ * Mx + ey_ * My + ez_ * Mz;
    return true;
}
