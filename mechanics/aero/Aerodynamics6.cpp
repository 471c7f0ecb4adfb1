// Element 6: a finned body's coefficients, their fin-deflection and roll families ("Aero_SR").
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

// Family index of (coefficient, attribute): coefficients Cx, Cn, Cb, mx, mn, mb; attributes dX, dN, dB, fiS.
constexpr int kFamilyOf[6][4] = {{0, 14, 10, 18}, {6, 1, 11, 19}, {7, 15, 2, 20},
                                 {3, 17, 13, 21}, {9, 16, 4, 22}, {8, 5, 12, 23}};

// The coefficient (base table) whose increment a family carries.
int CoefficientOfFamily(int k)
{
    // Inverse search of kFamilyOf: the row that holds k is the coefficient. Family 14, for
    // example, stands in row 0, so its increment belongs to Cx.
    for (int c = 0; c < 6; ++c)
        for (int a = 0; a < 4; ++a)
            if (kFamilyOf[c][a] == k)
                return c;
    // Each index from 0 to 23 occurs once in the table, so this is reached just for a k outside
    // that range.
    return 0;
}

// Straight line through (x0, v0) and (x1, v1), not limited to the interval: Line(0, 2, 0.1, 3, x)
// gives 2.5 at x = 0.05 and 4 at x = 0.2. Two equal abscissas give v0 instead of a division by
// zero.
double Line(double x0, double v0, double x1, double v1, double x)
{
    return x1 == x0 ? v0 : v0 + (v1 - v0) * (x - x0) / (x1 - x0);
}

}  // namespace

dmsAerodynamics6::dmsAerodynamics6() : dmsAeroFileElement(2014, 12, {kAlphaS, kPhiS, kVelocity, kMach})
{
    // Same order as the sensor rows handed to the base class: space angle, roll angle, speed, Mach
    // number.
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics6::~dmsAerodynamics6() = default;

int dmsAerodynamics6::MemberCount(int family) const { return families_[family] ? families_[family]->Count() : 0; }

// Drops everything read from the data file and clears loaded_, so the flag cannot outlive the
// tables. La_, Sa_ and the fin settings stay as they are.
void dmsAerodynamics6::ReleaseData()
{
    functions_.clear();
    table_.reset();
    for (auto& f : base_)
        f.reset();
    for (auto& f : families_)
        f.reset();
    loaded_ = false;
}

// Fins stand evenly round the axis, fin i at phi0 + i full turns / count + phiS. dX is the plain
// sum, dB and dN weight each deflection with cos(phi) and with -sin(phi), written as a shifted
// cosine. Four fins at zero angles deflected 0.1, 0, -0.1, 0 give dX = 0, dB = 0.2 and dN = 0; all
// at 0.1 give dX = 0.4 and no dN or dB. With count 0 the loop, and with it the division, is
// skipped.
void dmsAerodynamics6::DeflectionSums(const double* deflections, int count, double phi0, double phiS, double& dX,
                                      double& dN, double& dB)
{
    dX = dN = dB = 0;
    for (int i = 0; i < count; ++i) {
        const double phi = phi0 + (2 * kHalfTurn / count) * i + phiS;
        dX += deflections[i];
        dN += deflections[i] * std::cos(phi + kHalfTurn / 2);
        dB += deflections[i] * std::cos(phi);
    }
}

bool dmsAerodynamics6::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(4, "rad"))
        return false;
    bottomSlot_ = KeySlot(dmsKey::keyBottomResistance);
    double x = 0;
    if (!ReadScalar(4, phi0_) || !ReadScalar(5, x))
        return false;
    const std::string name = FullDottedName(this);
    // A negative count is refused beyond kCut; a value between -kCut and 0 passes and becomes 0
    // fins in the cast below, which cuts off the fraction.
    if (x < -kCut) {
        logErrorArg(19, 175, name);
        ReleaseData();
        return false;
    }
    finCount_ = static_cast<int>(x);
    BindSensorList(6, {});
    deflectionValues_.assign(listed_.size(), 0.0);
    // The list must hold exactly one deflection per fin, because Compose hands deflectionValues_
    // to DeflectionSums with finCount_ as its length.
    if (static_cast<int>(listed_.size()) != finCount_) {
        logErrorArg(19, 166, name);
        ReleaseData();
        return false;
    }
    if (!RefreshCheckedDataFile(
            cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { return CheckData(); }, [this] { ReleaseData(); }))
        return false;
    // Taken after the refresh, since the range comes from the functions of the tables now loaded;
    // EvaluateCoefficients clamps the Mach number to it.
    MachRange(functions_, machMin_, machMax_);
    return BindLoaded(loaded_);
}

bool dmsAerodynamics6::ReadDataFile(const std::string& path)
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    // The file is read once; the lines of its tables are counted in the text that was read.
    std::string text;
    if (!OpenDataFile(document, path, name, {"Aero_SR"}, false, La_, Sa_, &text))
        return false;
    // Released after the file has been opened, so a failed opening returns with the tables still
    // in place, and before the layout below points at the emptied members.
    ReleaseData();
    // A coefficient's table with no attribute is its base table; one with "dX", "dN", "dB" or "fiS" a member of
    // the family of kFamilyOf. Families 0 to 5 must be there.
    DataFileLayout layout;
    layout.tags = {{"CxmW", TagInto::MachTable, 4}, {"Cx", TagInto::Coefficient, 0}, {"Cn", TagInto::Coefficient, 1},
                   {"Cb", TagInto::Coefficient, 2}, {"mx", TagInto::Coefficient, 3}, {"mn", TagInto::Coefficient, 4},
                   {"mb", TagInto::Coefficient, 5}};
    // The order is the column order of kFamilyOf; the lambda below uses the position of an
    // attribute in this list as its column.
    layout.attributes = {"dX", "dN", "dB", "fiS"};
    layout.bareIsBase = true;
    layout.family = [](int coefficient, int attribute) { return kFamilyOf[coefficient][attribute]; };
    layout.memberUnit = UnitOf("[rad]");
    layout.refuseZero = true;
    layout.familyCount = 24;
    layout.requiredFamilies = 6;
    layout.MachTableInto(table_, tableLine_, functions_);
    layout.fileText = &text;
    layout.bases = base_;
    layout.families = families_;
    return ReadDataTables(document.first_child(), path, layout, this, name, [this] { ReleaseData(); });
}

bool dmsAerodynamics6::CheckData()
{
    const std::string name = FullDottedName(this);
    if (!CheckMachTable(table_.get(), functions_, 3u, name, tableLine_))
        return false;
    // Family 0 is looked up at the absolute value of dX, and FamilyValue starts its line at
    // parameter 0 there, so negative parameters have no place in it. The family must exist at this
    // point, which the required families of the layout stand for.
    for (int m = 0; m < families_[0]->Count(); ++m)
        if (families_[0]->Parameter(m) < 0) {
            logErrorArg(19, 173, name);
            return false;
        }
    for (int k = 0; k < 24; ++k) {
        if (k < 6) {
            if (!base_[k]) {
                logErrorArg(19, 164, name);
                return false;
            }
            if (!MemberUnits(*base_[k], 0, name))
                return false;
        }
        // Families from 6 up may be missing; EvaluateCoefficients then leaves their increment at
        // 0, and RollFactor its factor at 1.
        if (!families_[k])
            continue;
        for (int m = 0; m < families_[k]->Count(); ++m)
            if (!MemberUnits(*families_[k], m, name))
                return false;
        // RollFactor folds the roll angle into 0 to kHalfTurn / finCount_, so a roll family needs
        // a member at the far end of that range. For four fins this is an eighth of a full turn,
        // the mirror line between two neighbouring fins.
        if (k >= 18 && finCount_ > 0) {
            bool found = false;
            for (int m = 0; m < families_[k]->Count(); ++m)
                found = found || std::abs(families_[k]->Parameter(m) - kHalfTurn / finCount_) <= geomZeroTolerance();
            if (!found) {
                logErrorArg(19, 167, name);
                return false;
            }
        }
    }
    // The Mach column must rise strictly. A falling step and a step within the tolerance are
    // reported apart: 0.5, 0.8, 0.8 fails with the second message, 0.5, 0.8, 0.7 with the first.
    for (std::int64_t r = 1; r < table_->RowCount(); ++r) {
        const double step = table_->Value(0, r) - table_->Value(0, r - 1);
        if (step < 0) {
            logErrorArgInt(19, 180, name, 0);
            return false;
        }
        if (step <= zeroTolerance()) {
            logErrorArgInt(19, 182, name, tableLine_);
            return false;
        }
    }
    return true;
}

bool dmsAerodynamics6::UpdateAirState()
{
    double a = 0;
    if (!OutrunFlow(a))
        return false;
    SpaceAngles(relativeVelocity_, ex_, ey_, a, alphaSpace_, phiS_, airSpeed_, mach_);
    return ReadDensity();
}

// Value of family k at parameter x for the current space angle and Mach number, linear between
// neighbouring members. The base value serves as the member at parameter 0, which the file itself
// may not contain. Members have to be in ascending order, as p(0) and p(n - 1) are taken for the
// ends. Outside the ends the nearest line is continued, not held.
bool dmsAerodynamics6::FamilyValue(int k, double base, double x, bool rollRule, double& out)
{
    // At zero the base value is the answer and no member is evaluated. The roll rule skips this
    // shortcut but gets the same value at 0 from the line that starts at the base.
    if (std::abs(x) <= zeroTolerance() && !rollRule) {
        out = base;
        return true;
    }
    TableFamily& f = *families_[k];
    const int n = f.Count();
    auto value = [&](int i, double& v) { return f.Evaluate(&v, i, alphaSpace_, mach_); };
    auto p = [&](int i) { return f.Parameter(i); };
    double v0 = 0, v1 = 0;
    // Family 0 and the roll factors: parameters not below 0, the simpler form.
    if (k == 0 || rollRule) {
        // A single member is used on both of its sides: with base 0.4 and 0.6 at parameter 0.1, x
        // = 0.2 gives 0.8.
        if (n == 1 || x <= p(0)) {
            if (!value(0, v1))
                return false;
            out = Line(0, base, p(0), v1, x);
        } else if (x >= p(n - 1)) {
            // At least two members are left here, so n - 2 is a valid index; the last segment is
            // extended upwards.
            if (!value(n - 2, v0) || !value(n - 1, v1))
                return false;
            out = Line(p(n - 2), v0, p(n - 1), v1, x);
        } else {
            int i = 0;
            // Stopping at i = n - 2 keeps i + 1 inside the family even if no interval matches.
            while (i + 2 < n && !(p(i) < x && x <= p(i + 1)))
                ++i;
            if (!value(i, v0) || !value(i + 1, v1))
                return false;
            out = Line(p(i), v0, p(i + 1), v1, x);
        }
        return true;
    }
    if (n == 1 || x <= p(0)) {
        if (!value(0, v0))
            return false;
        // The base point at 0 joins the line whenever it is the nearest neighbour of the first
        // member. Two members below 0 define the line themselves. With members at -0.1 and 0.1,
        // values 0.5 and base 1, x = -0.2 runs through -0.1 and 0 and gives 0.
        if (p(0) > 0) {
            out = Line(0, base, p(0), v0, x);
        } else if (n > 1 && p(1) <= 0) {
            if (!value(1, v1))
                return false;
            out = Line(p(0), v0, p(1), v1, x);
        } else {
            out = Line(p(0), v0, 0, base, x);
        }
        return true;
    }
    if (x >= p(n - 1)) {
        if (!value(n - 1, v1))
            return false;
        // Mirror image of the lower end: the last positive member pairs with the one before it if
        // that is positive too, otherwise with the base at 0. If all members are negative, the
        // line from the last one to the base covers x up to 0 and beyond.
        if (p(n - 1) >= 0) {
            double q = 0, vq = base;
            if (n >= 2 && p(n - 2) > 0) {
                q = p(n - 2);
                if (!value(n - 2, vq))
                    return false;
            }
            out = Line(q, vq, p(n - 1), v1, x);
        } else {
            out = Line(p(n - 1), v1, 0, base, x);
        }
        return true;
    }
    int i = 0;
    while (i + 2 < n && !(p(i) < x && x <= p(i + 1)))
        ++i;
    if (!value(i, v0) || !value(i + 1, v1))
        return false;
    double x0 = p(i), x1 = p(i + 1);
    // An interval across 0 is split there, so the curve passes through the base value. Between
    // members at -0.1 and 0.2, x = 0.05 is a quarter of the way from the base to the member at
    // 0.2.
    if (x0 < 0 && 0 < x1) {
        if (x < 0) {
            x1 = 0;
            v1 = base;
        } else {
            x0 = 0;
            v0 = base;
        }
    }
    out = Line(x0, v0, x1, v1, x);
    return true;
}

// Ratio of coefficient j at the current roll angle to its base value. It stays 1 without a family,
// without roll or without fins, and for a base near 0, by which it would have to divide.
bool dmsAerodynamics6::RollFactor(int j, double base, double& out)
{
    out = 1;
    const int k = 18 + j;
    if (!families_[k] || std::abs(phiS_) <= zeroTolerance() || std::abs(base) <= kCut || finCount_ <= 0)
        return true;
    TableFamily& f = *families_[k];
    const double sector = kHalfTurn / finCount_;
    if (f.Count() == 1) {
        double m = 0;
        if (!f.Evaluate(&m, 0, alphaSpace_, mach_))
            return false;
        // One member is joined to the base by a cosine with finCount_ periods per turn: the base
        // where the cosine is 1, m where it is -1, at the sector end, and their mean halfway.
        out = (std::cos(finCount_ * phiS_) * (base - m) / 2 + (base + m) / 2) / base;
        return true;
    }
    // The roll angle is folded like a zigzag: even sectors run upwards, odd ones back. With four
    // fins the sector is 0.785; a roll of 1.0 gives t = 1.273, an odd sector with r = 0.273, and
    // so phi = 0.571.
    const double t = (phiS_ < 0 ? phiS_ + 2 * kHalfTurn : phiS_) / sector;
    const double whole = std::floor(t), r = t - whole;
    const double phi = (static_cast<long long>(whole) % 2 == 0) ? sector * r : sector * (1 - r);
    double v = 0;
    if (!FamilyValue(k, base, phi, true, v))
        return false;
    out = v / base;
    return true;
}

bool dmsAerodynamics6::EvaluateCoefficients()
{
    // The clamp serves the functions of Mach alone; the base tables and families get mach_
    // unchanged.
    const double M = Clamp(mach_, machMin_, machMax_);
    for (int i = 0; i < 3; ++i)
        if (!functions_[static_cast<std::size_t>(i)]->Calc(&c_[i], M, 0, 0, 0, 0))
            return false;
    double B[6] = {};
    for (int k = 0; k < 6; ++k)
        if (!base_[k]->Evaluate(&B[k], 0, alphaSpace_, mach_))
            return false;
    const double dX = sums_[0], dN = sums_[1], dB = sums_[2];
    // Own deflection of each coefficient: mn goes with dB and mb with dN, crosswise to Cn and Cb,
    // matching families 4 and 5 in kFamilyOf.
    const double at[6] = {std::abs(dX), dN, dB, dX, dB, dN};
    double P[6] = {};
    for (int k = 0; k < 6; ++k)
        if (!FamilyValue(k, B[k], at[k], false, P[k]))
            return false;
    // Cross increments: family k at its deflection minus the base value of its coefficient.
    const double crossAt[18] = {0, 0, 0, 0, 0, 0, dX, dX, dX, dX, dB, dB, dB, dB, dN, dN, dN, dN};
    double D[18] = {};
    for (int k = 6; k < 18; ++k) {
        if (!families_[k])
            continue;
        const int c = CoefficientOfFamily(k);
        double v = 0;
        if (!FamilyValue(k, B[c], crossAt[k], false, v))
            return false;
        // FamilyValue returns a full coefficient, so the base is taken off: 0.6 over a base of 0.5
        // adds 0.1. Without this the base would be counted again for each cross family.
        D[k] = v - B[c];
    }
    double R[6] = {};
    for (int j = 0; j < 6; ++j)
        if (!RollFactor(j, B[j], R[j]))
            return false;
    // The roll factor scales the own-deflection value alone; the two cross increments of the same
    // kFamilyOf row are added unscaled.
    c_[3] = R[0] * P[0] + D[10] + D[14];
    c_[4] = R[1] * P[1] + D[11] + D[6];
    c_[5] = R[2] * P[2] + D[15] + D[7];
    c_[6] = R[3] * P[3] + D[17] + D[13];
    c_[7] = R[4] * P[4] + D[16] + D[9];
    c_[8] = R[5] * P[5] + D[12] + D[8];
    return true;
}

bool dmsAerodynamics6::Compose(Wrench& load)
{
    // The fin deflections: the first one without a value ends the sums (the rest count as 0).
    std::fill(deflectionValues_.begin(), deflectionValues_.end(), 0.0);
    for (std::size_t i = 0; i < deflectionValues_.size() && i < listed_.size(); ++i)
        if (!listed_[i]->CurrentValue(deflectionValues_[i])) {
            deflectionValues_[i] = 0;
            break;
        }
    double dX = 0, dN = 0, dB = 0;
    DeflectionSums(deflectionValues_.data(), finCount_, phi0_, phiS_, dX, dN, dB);
    // EvaluateCoefficients reads the deflections from sums_, so they are stored before the call.
    sums_[0] = dX;
    sums_[1] = dN;
    sums_[2] = dB;
    if (!EvaluateCoefficients())
        return CannotEvaluate();
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * Sa_;
    // Scales the damping moments, which thus grow with V and not with its square. Density 1.2, V =
    // 10, area 0.5 and length 2 give qS = 30 and K = 12.
    const double K = qS * La_ * La_ / V;
    const bool alongAxis = AlongAxis(alphaSpace_);
    const Vector3 n = CrossFlowDirection(alongAxis);
    const Vector3 b = cross(ex_, n);
    const double Cbd = SwitchedOn(bottomSlot_) ? c_[0] : 0.0;
    const double Fa = -(c_[3] + Cbd * std::cos(alphaSpace_)) * qS;
    Vector3 omega;
    if (!RelativeRotation(omega))
        return false;
    const double Mx = qS * La_ * c_[6] - K * c_[1] * dot(omega, ex_);
    const double Mn = -K * c_[2] * dot(omega, n);
    const double Mb = -K * c_[2] * dot(omega, b);
    // In axial flow with no deflection there is no side direction to load, so the lateral
    // coefficients should vanish. If the tables say otherwise it is logged, and the load still
    // goes out with the axial force and the roll and damping moments.
    if (alongAxis && WithinZero(dX) && WithinZero(dN) && WithinZero(dB)) {
        if (!WithinZero(c_[4]) || !WithinZero(c_[5]) || !WithinZero(c_[8]) || !WithinZero(c_[7]))
            logErrorArg(19, 170, FullDottedName(this));
        load = {ex_ * Fa, ex_ * Mx + n * Mn + b * Mb};
        return true;
    }
    load.force = ex_ * Fa + n * (qS * c_[4]) + b * (qS * c_[5]);
    load.moment = ex_ * Mx + n * (Mn + qS * La_ * c_[7]) + b * (Mb + qS * La_ * c_[8]);
    return true;
}
