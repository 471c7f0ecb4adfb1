// Element 5: coefficients against the Mach number ("Aero_S1") or two-argument tables ("Aero_S2") of its data file.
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

// Turns a data file of aerodynamic coefficients into a force and a moment on a body. Verify loads
// and checks the file and stores the Mach range; UpdateAirState then sets the flow angles, air
// speed, Mach number and density, and Compose combines them with the coefficients into the load.
// EvaluateCoefficients brings each file layout to the same seven values in c_, so that Compose
// does not depend on the layout. The choice is kept in variant_, which is set while reading and
// also steers the unit checks.
dmsAerodynamics5::dmsAerodynamics5() : dmsAeroFileElement(2013, 9, {kAlphaS, kPhiS, kVelocity, kMach})
{
    // The order matches the channel names given to the base constructor, so a channel added or
    // moved in one list has to change in the other.
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics5::~dmsAerodynamics5() = default;

void dmsAerodynamics5::ReleaseData()
{
    // The functions hold a raw pointer to table_, so they go before the table does.
    functions_.clear();
    table_.reset();
    for (auto& f : two_)
        f.reset();
    loaded_ = false;
}

bool dmsAerodynamics5::Verify()
{
    if (!VerifyFrame())
        return false;
    // Compose reads this slot to decide whether the bottom resistance counts.
    bottomSlot_ = KeySlot(dmsKey::keyBottomResistance);
    if (!RefreshDataFile(
            3, cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { loaded_ = false; }))
        return false;
    if (!CheckData())
        return false;
    // The range is taken only after CheckData has accepted the Mach column; EvaluateCoefficients
    // clamps to it.
    MachRange(functions_, machMin_, machMax_);
    return BindLoaded(loaded_);
}

bool dmsAerodynamics5::ReadDataFile(const std::string& path)
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    // The file is read once; the lines of its tables are counted in the text that was read.
    std::string text;
    if (!OpenDataFile(document, path, name, {"Aero_S1", "Aero_S2"}, true, La_, Sa_, &text))
        return false;
    const pugi::xml_node root = document.first_child();
    // A file that fails to open returns above, before the old data are dropped. From here on they
    // are gone, even if the new tables are rejected.
    ReleaseData();
    if (std::string_view(root.name()) == "Aero_S1") {
        variant_ = Variant::S1_9;
        table_ = ReadOneArgument(root);
        if (!table_) {
            logErrorArg(19, 160, name);
            return false;
        }
        tableLine_ = aero::TableLineInText(text, root);
        const int n = table_->ColumnCount();
        if (n != 10 && n != 11) {
            ReleaseData();
            logErrorArg(19, 158, name);
            return false;
        }
        variant_ = n == 11 ? Variant::S1_10 : Variant::S1_9;
        // Column 0 is the argument and column k becomes functions_[k - 1], so column 5 is read
        // later as f[4]. Ten columns give nine functions, eleven give ten.
        for (int k = 1; k < n; ++k)
            functions_.push_back(std::make_unique<dmsTableFunction>(table_.get(), 0, k));
        return true;
    }
    // The moment mB and the centre of pressure xd share the third table; a file may hold one of them.
    DataFileLayout layout;
    // The position of a tag here is its index in seen: 3 stands for mB and 4 for xd. Reordering
    // the list means changing the tests below as well.
    layout.tags = {{"CxmW", TagInto::MachTable, 5},
                   {"Cn", TagInto::Table, 0},
                   {"mX", TagInto::Table, 1},
                   {"mB", TagInto::Table, 2},
                   {"xd", TagInto::Table, 2}};
    layout.onePass = true;
    layout.checkTables = true;
    layout.MachTableInto(table_, tableLine_, functions_);
    layout.fileText = &text;
    layout.tables = two_;
    variant_ = Variant::S2_mB;
    std::vector<bool> seen;
    const bool read = ReadDataTables(
        root, path, layout, this, name, [this] { ReleaseData(); }, &seen);
    if (seen[4])
        variant_ = Variant::S2_xd;
    if (!read)
        return false;
    if (seen[3] && seen[4]) {
        ReleaseData();
        logErrorArg(19, 162, name);
        return false;
    }
    return true;
}

bool dmsAerodynamics5::CheckData()
{
    const std::string name = FullDottedName(this);
    auto missing = [&] {
        ReleaseData();
        logErrorArg(19, 164, name);
        return false;
    };
    auto wrongUnit = [&] {
        ReleaseData();
        logErrorArg(19, 181, name);
        return false;
    };
    const bool s1 = variant_ == Variant::S1_9 || variant_ == Variant::S1_10;
    // These counts leave out the Mach column, and they guarantee the indices that
    // EvaluateCoefficients uses for each variant.
    const std::size_t needed = variant_ == Variant::S1_9 ? 9u : (variant_ == Variant::S1_10 ? 10u : 4u);
    if (!table_ || functions_.size() != needed)
        return missing();
    for (auto& f : functions_)
        if (!f || !f->Verify())
            return missing();
    if (s1) {
        const Unit perRadian = UnitOf("[1/rad]"), metre = UnitOf("[m]"), metrePerRadian = UnitOf("[m/rad]");
        for (int k = 0; k < table_->ColumnCount(); ++k) {
            const Unit u = ColumnUnitOf(*table_, k);
            const Unit* expected = nullptr;
            if (k == 5)
                expected = &perRadian;
            else if (k == 8)
                expected = variant_ == Variant::S1_9 ? &perRadian : &metre;
            else if (k == 9 && variant_ == Variant::S1_10)
                expected = &metrePerRadian;
            else if (k == 10)
                expected = &metre;
            // Only the exponents of the units are compared. A column without an expected unit, the
            // Mach column included, must be dimensionless.
            if (expected ? u.exponents != expected->exponents : !Dimensionless(u))
                return wrongUnit();
        }
    } else {
        for (const auto& f : two_)
            if (!f)
                return missing();
        for (int k = 0; k < table_->ColumnCount(); ++k)
            if (!Dimensionless(ColumnUnitOf(*table_, k)))
                return wrongUnit();
        // Columns run over the angle and rows over the Mach number. Values are dimensionless
        // except in the third table when it holds xd, which is a length.
        for (int slot = 0; slot < 3; ++slot) {
            const TableData& t = *two_[slot]->Table();
            const bool lengthValue = slot == 2 && variant_ == Variant::S2_xd;
            if (!(lengthValue ? IsLength(t.valueUnit) : Dimensionless(t.valueUnit)) || !IsAngle(t.columnUnit) ||
                !Dimensionless(t.rowUnit))
                return wrongUnit();
        }
    }
    // The Mach column (the data stay when it is out of order).
    return CheckMachColumn(*table_, name, tableLine_, 0.0);
}

bool dmsAerodynamics5::UpdateAirState()
{
    double a = 0;
    if (!OutrunFlow(a))
        return false;
    SpaceAngles(relativeVelocity_, ex_, ey_, a, alphaSpace_, phiS_, airSpeed_, mach_);
    return ReadDensity();
}

bool dmsAerodynamics5::EvaluateCoefficients()
{
    // Outside the tabulated range the coefficients keep their value at the nearest end instead of
    // being extrapolated.
    const double M = Clamp(mach_, machMin_, machMax_);
    double f[10] = {};
    for (std::size_t k = 0; k < functions_.size() && k < 10; ++k)
        if (!functions_[k]->Calc(&f[k], M, 0, 0, 0, 0))
            return false;
    c_[0] = f[0];
    c_[1] = f[1];
    c_[2] = f[2];
    c_[3] = f[3];
    const double s = std::sin(alphaSpace_);
    double &Cn = c_[4], &mX = c_[5], &mB = c_[6];
    switch (variant_) {
    case Variant::S1_9:
        // Near zero angle f[4] is the slope; at 90 degrees s is 1 and the sum is exactly f[5].
        // With f[4] = 2, f[5] = 1.2 and s = 0.5 it gives 1 - 0.8 * 0.25 = 0.8.
        Cn = f[4] * s + (f[5] - f[4]) * s * s;
        mX = f[6];
        mB = f[7] * s + (f[8] - f[7]) * s * s;
        return true;
    case Variant::S1_10: {
        Cn = f[4] * s + (f[5] - f[4]) * s * s;
        mX = f[6];
        // The same kind of blend with an offset: f[7] at s = 0, initial slope f[8], and f[9] at s
        // = 1.
        const double xd = f[7] + f[8] * s + (f[9] - f[7] - f[8]) * s * s;
        // Compose multiplies mB by qS * La_, so dividing by La_ here leaves normal force times
        // arm. Cn = 0.5, xd = 0.3 and La_ = 2 give mB = 0.075.
        mB = Cn * xd / La_;
        return true;
    }
    case Variant::S2_mB:
    case Variant::S2_xd: {
        double v[3] = {};
        for (int i = 0; i < 3; ++i) {
            // Each table is clamped to its own Mach range, which may differ from that of the
            // one-argument table.
            const double Mi = Clamp(mach_, two_[i]->ArgumentMin(1), two_[i]->ArgumentMax(1));
            if (!two_[i]->Calc(&v[i], alphaSpace_, Mi, 0, 0, 0))
                return false;
        }
        Cn = v[0];
        mX = v[1];
        mB = variant_ == Variant::S2_mB ? v[2] : Cn * v[2] / La_;
        return true;
    }
    }
    return false;
}

bool dmsAerodynamics5::Compose(Wrench& load)
{
    if (!EvaluateCoefficients())
        return CannotEvaluate();
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * Sa_;
    // One power of V cancels, so damping grows linearly with speed. Density 1.2, V = 100, Sa_ =
    // 0.01 and La_ = 2 give qS = 60 and K = 2.4.
    const double K = qS * La_ * La_ / V;
    const bool along = AlongAxis(alphaSpace_);
    const Vector3 n = CrossFlowDirection(along);
    const Vector3 b = cross(ex_, n);
    const double Cbd = SwitchedOn(bottomSlot_) ? c_[1] : 0.0;
    // The cosine reverses the axial force once the angle passes 90 degrees: at 120 degrees it is
    // -0.5 and the force points along +ex_ for a positive coefficient.
    const double Fa = -(c_[0] + Cbd) * qS * std::cos(alphaSpace_);
    Vector3 omega;
    if (!RelativeRotation(omega))
        return false;
    const double Mx = qS * La_ * c_[5] - K * c_[2] * dot(omega, ex_);
    const double Mb = -K * c_[3] * dot(omega, b);
    // With the flow along the axis, the normal force and its moment are left out. Nonzero
    // coefficients there are only logged; the load is still returned, with both damping terms
    // kept.
    if (along) {
        if (!WithinZero(c_[4]) || !WithinZero(c_[6]))
            logErrorArg(19, 74, FullDottedName(this));
        load = {ex_ * Fa, ex_ * Mx + b * Mb};
        return true;
    }
    load.force = ex_ * Fa + n * (qS * c_[4]);
    load.moment = ex_ * Mx + b * (Mb + qS * La_ * c_[6]);
    return true;
}
