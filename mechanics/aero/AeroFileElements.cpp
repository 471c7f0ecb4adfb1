// Elements 5 and 8: coefficients from aerodynamic data files ("Aero_S1", "Aero_S2", "Aero_XYZ").
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/aero/AeroAngles.h"
#include "mechanics/aero/AeroDataFiles.h"
#include "mechanics/aero/AeroElements.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"
#include "model/functions/TableFamily.h"
#include "model/functions/dmsTable2Function.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/tables/TableData.h"
#include "model/vocabulary/dmsDictionary.h"

using forceparams::UnitOf;

namespace {

constexpr double kCut = 1e-8;
constexpr double kHalfTurn = std::numbers::pi;

const aero::SensorRow kAlphaS{"alphaS", "Пространственный угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kPhiS{"phiS", "Аэродинамический угол крена", aero::OutputUnit::Radian};
const aero::SensorRow kVelocity{"velocity", "Скорость звена относительно среды в центре аэродинамического давления",
                                aero::OutputUnit::Velocity};
const aero::SensorRow kMach{"Mach", "Число М движения в центре аэродинамического давления",
                            aero::OutputUnit::Dimensionless};

bool WithinZero(double x) { return std::abs(x) <= zeroTolerance(); }
bool AlongAxis(double angle) { return WithinZero(angle) || WithinZero(kHalfTurn - angle); }
double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

bool Dimensionless(const Unit& u) { return u.isDimensionless(); }
bool IsAngle(const Unit& u) { return u.exponents == UnitOf("[rad]").exponents; }
bool IsLength(const Unit& u) { return u.exponents == UnitOf("[m]").exponents; }

// The unit of a table column; dimensionless when the table keeps none.
Unit ColumnUnitOf(const Table& table, int column)
{
    const Unit* u = table.ColumnUnit(column);
    return u ? *u : Unit{};
}

void LogNamed(int code, const std::string& element, const char* a, const std::string& b)
{
    logError(19, code);
    addMessageArg(element);
    addMessageArg(a);
    addMessageArg(b);
}

// Parses an element's data file; false after (5,101) when it cannot be parsed.
bool LoadDataFile(pugi::xml_document& document, const std::string& path)
{
    const pugi::xml_parse_result parsed = aero::LoadXmlDataFile(document, path);
    if (parsed)
        return true;
    logErrorArgs2(5, 101, path, parsed.description());
    return false;
}

// The reference length La and area Sa of a data file's root, set only when both are quantities of their units
// ((19,156) otherwise).
bool ReadReferences(const pugi::xml_node& root, const std::string& element, double& La, double& Sa)
{
    const aero::Quantity length = aero::ParseQuantity(root.attribute("La").value(), UnitOf("[m]"));
    const aero::Quantity area = aero::ParseQuantity(root.attribute("Sa").value(), UnitOf("[m2]"));
    if (!length.valid || !area.valid) {
        logErrorArg(19, 156, element);
        return false;
    }
    if (!aero::CheckPositiveReference(element, "площади Sa", area.value, "[m2]") ||
        !aero::CheckPositiveReference(element, "характерного размера La", length.value, "[m]"))
        return false;
    La = length.value;
    Sa = area.value;
    return true;
}

// Reads the element's text as a "tbl" table.
std::unique_ptr<Table> ReadOneArgument(const pugi::xml_node& node)
{
    auto table = std::make_unique<Table>();
    saSFile source(node.child_value());
    if (!table->Read(source))
        return nullptr;
    return table;
}

// Reads the element's text as a "tb2" table with its function; null after (19,161). fileLine: where the table
// starts in its data file, which the table's later messages name (0 keeps its line within the text).
std::unique_ptr<dmsTable2Function> ReadTwoArguments(const pugi::xml_node& node, const std::string& element,
                                                    TableData*& data, int fileLine)
{
    auto table = std::make_unique<TableData>();
    saSFile source(node.child_value());
    if (!ReadTableData(*table, source)) {
        logErrorArg(19, 161, element);
        return nullptr;
    }
    if (fileLine > 0)
        table->startLine = fileLine;
    data = table.get();
    return std::make_unique<dmsTable2Function>(std::move(table));
}

// The Mach column of a "tbl" table must rise by more than the zero tolerance from row to row.
bool CheckMachColumn(const Table& table, const std::string& element, int line, double allowance)
{
    for (std::int64_t r = 1; r < table.RowCount(); ++r) {
        const double step = table.Value(0, r) - table.Value(0, r - 1);
        if (step < -allowance) {
            logErrorArgInt(19, 180, element, line);
            return false;
        }
        if (std::abs(step) <= zeroTolerance()) {
            logErrorArgInt(19, 182, element, line);
            return false;
        }
    }
    return true;
}

// Sorts the members of a family by parameter; two equal parameters give (19,168).
bool SortFamily(TableFamily& family, const std::string& element)
{
    const int n = family.Count();
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (family.Parameter(i) > family.Parameter(i + 1))
                family.Swap(i, i + 1);
    for (int i = 0; i + 1 < n; ++i)
        if (family.Parameter(i) == family.Parameter(i + 1)) {
            logErrorArg(19, 168, element);
            return false;
        }
    return true;
}

// (19,189): the first attribute of a table element is not one its tag takes.
void LogWrongAttribute(const std::string& element, const char* tag, const char* attribute, const std::string& path)
{
    logError(19, 189);
    addMessageArg(element);
    addMessageArg(tag);
    addMessageArg(attribute);
    addMessageArg(path);
}

using MachFunctions = std::vector<std::unique_ptr<dmsTableFunction>>;

// Reads an element's "tbl" table against the Mach number: `columns` columns, Mach first, and a function of Mach for
// each further column. False after (19,160) when the table cannot be read or (19,158) when its columns are not
// `columns`; the caller then releases its data.
bool ReadMachTable(const pugi::xml_node& node, int columns, const std::string& element, const std::string& path,
                   std::unique_ptr<Table>& table, int& line, MachFunctions& functions)
{
    auto read = ReadOneArgument(node);
    if (!read) {
        logErrorArg(19, 160, element);
        return false;
    }
    if (read->ColumnCount() != columns) {
        logErrorArg(19, 158, element);
        return false;
    }
    functions.clear();
    table = std::move(read);
    line = aero::TableLine(path, node);
    for (int k = 1; k < columns; ++k)
        functions.push_back(std::make_unique<dmsTableFunction>(table.get(), 0, k));
    return true;
}

// The table against Mach is there with its `count` functions, each verified ((19,164) otherwise), and every column
// is dimensionless ((19,165) at the table's line).
bool CheckMachTable(const Table* table, const MachFunctions& functions, std::size_t count, const std::string& element,
                    int line)
{
    if (!table || functions.size() != count) {
        logErrorArg(19, 164, element);
        return false;
    }
    for (const auto& f : functions)
        if (!f || !f->Verify()) {
            logErrorArg(19, 164, element);
            return false;
        }
    for (int k = 0; k < table->ColumnCount(); ++k)
        if (!Dimensionless(ColumnUnitOf(*table, k))) {
            logErrorArgInt(19, 165, element, line);
            return false;
        }
    return true;
}

// Adds a member table to a family, made on first need for `count` members in `mode`; false when the family refuses
// it (after its message).
bool AddMember(std::unique_ptr<TableFamily>& family, int count, int mode, TableData* data,
               std::unique_ptr<dmsTable2Function>& function, double parameter, const dmsPassport* owner)
{
    if (!family)
        family = std::make_unique<TableFamily>(count, mode);
    return family->Add(data, function, parameter, owner);
}

// Each of `count` families is there ((19,164) otherwise) and sorted by its parameter.
bool FamiliesSorted(std::unique_ptr<TableFamily>* families, int count, const std::string& element)
{
    for (int i = 0; i < count; ++i) {
        if (!families[i]) {
            logErrorArg(19, 164, element);
            return false;
        }
        if (!SortFamily(*families[i], element))
            return false;
    }
    return true;
}

}  // namespace

// ---- element 5 ----

dmsAerodynamics5::dmsAerodynamics5() : dmsAeroElement(2013, 9, {kAlphaS, kPhiS, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics5::~dmsAerodynamics5() = default;

void dmsAerodynamics5::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(3)}; }

void dmsAerodynamics5::ReleaseData()
{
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
    bottomSlot_ = KeySlot(dmsKey::keyBottomResistance);
    if (!RefreshDataFile(
            3, cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { loaded_ = false; }))
        return false;
    if (!CheckData())
        return false;
    machMin_ = functions_[0]->ArgumentMin(0);
    machMax_ = functions_[0]->ArgumentMax(0);
    BindInteractionPoint();
    loaded_ = true;
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAerodynamics5::ReadDataFile(const std::string& path)
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    if (!LoadDataFile(document, path))
        return false;
    const pugi::xml_node root = document.first_child();
    // The reference quantities are read (and kept) before the root's name is looked at.
    if (!ReadReferences(root, name, La_, Sa_))
        return false;
    const std::string_view rootName = root.name();
    if (rootName != "Aero_S1" && rootName != "Aero_S2") {
        LogNamed(163, name, root.name(), path);
        return false;
    }
    ReleaseData();
    if (rootName == "Aero_S1") {
        variant_ = Variant::S1_9;
        table_ = ReadOneArgument(root);
        if (!table_) {
            logErrorArg(19, 160, name);
            return false;
        }
        tableLine_ = aero::TableLine(path, root);
        const int n = table_->ColumnCount();
        if (n != 10 && n != 11) {
            ReleaseData();
            logErrorArg(19, 158, name);
            return false;
        }
        variant_ = n == 11 ? Variant::S1_10 : Variant::S1_9;
        for (int k = 1; k < n; ++k)
            functions_.push_back(std::make_unique<dmsTableFunction>(table_.get(), 0, k));
        return true;
    }
    variant_ = Variant::S2_mB;
    bool mB = false, xd = false;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view tag = child.name();
        if (tag == "CxmW") {
            if (!ReadMachTable(child, 5, name, path, table_, tableLine_, functions_)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        int slot = -1;
        if (tag == "Cn")
            slot = 0;
        else if (tag == "mX")
            slot = 1;
        else if (tag == "mB" || tag == "xd")
            slot = 2;
        if (slot < 0) {
            ReleaseData();
            LogNamed(157, name, child.name(), path);
            return false;
        }
        TableData* data = nullptr;
        auto function = ReadTwoArguments(child, name, data, aero::TableLine(path, child));
        if (!function || !CheckTableData(*data, this)) {
            if (function)
                logErrorArg(19, 161, name);
            ReleaseData();
            return false;
        }
        two_[slot] = std::move(function);
        if (tag == "mB")
            mB = true;
        if (tag == "xd") {
            xd = true;
            variant_ = Variant::S2_xd;
        }
    }
    if (mB && xd) {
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
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Outrun, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    alphaSpace_ = angleBetween(-w, ex_);
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    const Vector3 wt = w - ex_ * dot(w, ex_);
    phiS_ = signedAngle(wt, ey_, ex_);
    return ReadDensity();
}

bool dmsAerodynamics5::EvaluateCoefficients()
{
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
        Cn = f[4] * s + (f[5] - f[4]) * s * s;
        mX = f[6];
        mB = f[7] * s + (f[8] - f[7]) * s * s;
        return true;
    case Variant::S1_10: {
        Cn = f[4] * s + (f[5] - f[4]) * s * s;
        mX = f[6];
        const double xd = f[7] + f[8] * s + (f[9] - f[7] - f[8]) * s * s;
        mB = Cn * xd / La_;
        return true;
    }
    case Variant::S2_mB:
    case Variant::S2_xd: {
        double v[3] = {};
        for (int i = 0; i < 3; ++i) {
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
    const double K = qS * La_ * La_ / V;
    const bool along = AlongAxis(alphaSpace_);
    Vector3 n = ey_;
    if (!along) {
        const Vector3 wt = relativeVelocity_ - ex_ * dot(relativeVelocity_, ex_);
        const double size = length(wt);
        if (size > 0)
            n = wt * (1.0 / size);
    }
    const Vector3 b = cross(ex_, n);
    double Cbd = 0;
    if (bottomSlot_ >= 0 && forceparams::IsGiven(*this, bottomSlot_)) {
        double on = 0;
        if (dmsBaseVariable* v = AsVariable(GetParam(bottomSlot_)); v && v->CurrentValue(on) && std::abs(on) > kCut)
            Cbd = c_[1];
    }
    const double Fa = -(c_[0] + Cbd) * qS * std::cos(alphaSpace_);
    Vector3 omega;
    if (!RelativeRotation(omega))
        return false;
    const double Mx = qS * La_ * c_[5] - K * c_[2] * dot(omega, ex_);
    const double Mb = -K * c_[3] * dot(omega, b);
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

// ---- element 8 ----

dmsAerodynamics8::dmsAerodynamics8() : dmsAeroElement(2016, 8, {kAlphaS, kPhiS, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics8::~dmsAerodynamics8() = default;

void dmsAerodynamics8::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(3)}; }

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
    const auto read = [this](const std::string& path) {
        if (!ReadDataFile(path))
            return false;
        ++readCount_;
        return true;
    };
    if (!RefreshDataFile(3, cachedPath_, cachedTime_, loaded_, read, [this] { ReleaseData(); }))
        return false;
    if (!CheckTables()) {
        ReleaseData();
        return false;
    }
    if (damping_) {
        machMin_ = functions_[0]->ArgumentMin(0);
        machMax_ = functions_[0]->ArgumentMax(0);
    }
    BindInteractionPoint();
    loaded_ = true;
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAerodynamics8::ReadDataFile(const std::string& path)
{
    static const char* const tags[6] = {"Cx", "Cy", "Cz", "mx", "my", "mz"};
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    if (!LoadDataFile(document, path))
        return false;
    const pugi::xml_node root = document.first_child();
    if (std::string_view(root.name()) != "Aero_XYZ") {
        LogNamed(163, name, root.name(), path);
        return false;
    }
    if (!ReadReferences(root, name, La_, Sa_))
        return false;
    ReleaseData();
    auto indexOf = [](std::string_view tag) {
        for (int i = 0; i < 6; ++i)
            if (tag == tags[i])
                return i;
        return -1;
    };
    // Pass 1: what the file holds.
    int counts[6] = {};
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "mW") {
            damping_ = true;
            continue;
        }
        const int i = indexOf(child.name());
        if (i < 0) {
            damping_ = false;
            LogNamed(157, name, child.name(), path);
            return false;
        }
        const pugi::xml_attribute first = child.first_attribute();
        if (!first || std::string_view(first.name()) != "M") {
            damping_ = false;
            LogWrongAttribute(name, child.name(), first ? first.name() : "", path);
            return false;
        }
        ++counts[i];
    }
    // Pass 2: the tables.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "mW") {
            if (!ReadMachTable(child, 4, name, path, table_, tableLine_, functions_)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        const int i = indexOf(child.name());
        TableData* data = nullptr;
        auto function = ReadTwoArguments(child, name, data, aero::TableLine(path, child));
        if (!function) {
            ReleaseData();
            return false;
        }
        const aero::Quantity M = aero::ParseQuantity(child.first_attribute().value(), Unit{});
        if (!M.valid) {
            ReleaseData();
            logErrorArg(19, 171, name);
            return false;
        }
        if (!AddMember(families_[i], counts[i], 1, data, function, M.value, this)) {
            ReleaseData();
            return false;
        }
    }
    if (!FamiliesSorted(families_, 6, name)) {
        ReleaseData();
        return false;
    }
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
            if (!Dimensionless(family->TableUnit(m, 0)) || !IsAngle(family->TableUnit(m, 1)) ||
                !IsAngle(family->TableUnit(m, 2))) {
                logErrorArgInt(19, 165, name, family->StartLine(m));
                return false;
            }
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
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Outrun, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    alphaSpace_ = angleBetween(-w, ex_);
    const Vector3 normal = w * dot(ex_, ex_) - ex_ * dot(w, ex_);
    phiS_ = length(normal) < zeroTolerance() ? 0.0 : signedAngle(normal, ey_, ex_);
    return ReadDensity();
}

bool dmsAerodynamics8::MachCoefficient(int i, double& out)
{
    TableFamily* family = families_[i].get();
    if (!family || family->Count() < 1)
        return false;
    const int n = family->Count();
    const double M = mach_;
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
        if (!RelativeRotation(omega))
            return false;
        damping = {-k * D[0] * dot(omega, ex_), -k * D[1] * dot(omega, ey_), -k * D[2] * dot(omega, ez_)};
    }
    load.force = (ex_ * -c[0] + ey_ * c[1] + ez_ * c[2]) * qS;
    load.moment =
        ex_ * (qS * La_ * c[3] + damping.x) + ey_ * (qS * La_ * c[4] + damping.y) + ez_ * (qS * La_ * c[5] + damping.z);
    return true;
}

// ---- element 7 ----

namespace {

const aero::SensorRow kAlpha7{"alpha", "Угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kBeta7{"beta", "Угол скольжения", aero::OutputUnit::Radian};

bool TwoArgumentUnits(const Unit& value, const Unit& column, const Unit& row)
{
    return Dimensionless(value) && IsAngle(column) && Dimensionless(row);
}

// The grid of a two-argument table: at least 2 × 2 (19,179), the rows, then the columns rising by more
// than −1e-8 (19,180) and apart by more than the zero tolerance (19,182).
bool CheckGrid(const TableData& t, const std::string& element, int line)
{
    if (t.columnCount < 2 || t.rowCount < 2) {
        logErrorArgInt(19, 179, element, line);
        return false;
    }
    auto axis = [&](int n, auto at) {
        for (int i = 1; i < n; ++i) {
            const double step = at(i) - at(i - 1);
            if (step < -1e-8) {
                logErrorArgInt(19, 180, element, line);
                return false;
            }
            if (std::abs(step) <= zeroTolerance()) {
                logErrorArgInt(19, 182, element, line);
                return false;
            }
        }
        return true;
    };
    return axis(t.rowCount, [&](int i) { return t.RowArgumentAt(i); }) &&
           axis(t.columnCount, [&](int i) { return t.ArgumentAt(i); });
}

// Member m of a family is a dimensionless value against an angle and a dimensionless row argument ((19,165) at the
// member's line otherwise).
bool MemberUnits(const TableFamily& family, int m, const std::string& element)
{
    if (TwoArgumentUnits(family.TableUnit(m, 0), family.TableUnit(m, 1), family.TableUnit(m, 2)))
        return true;
    logErrorArgInt(19, 165, element, family.StartLine(m));
    return false;
}

// The base table of a coefficient (no deflection) as a family of its own; a second one gives (19,168).
bool AddBase(std::unique_ptr<TableFamily>& base, TableData* data, std::unique_ptr<dmsTable2Function>& function,
             const dmsPassport* owner, const std::string& element)
{
    if (base) {
        logErrorArg(19, 168, element);
        return false;
    }
    base = std::make_unique<TableFamily>(1, 0);
    return base->Add(data, function, 0.0, owner);
}

// The deflection of a member table from its attribute: an angle ((19,171) otherwise), and not 0 (19,168): a member
// at 0 would stand where the base table stands, and the interval between them has no length, so it is refused like
// two members at one deflection.
bool ReadDeflection(const pugi::xml_node& node, const std::string& element, double& deflection)
{
    const aero::Quantity angle = aero::ParseQuantity(node.first_attribute().value(), UnitOf("[rad]"));
    if (!angle.valid) {
        logErrorArg(19, 171, element);
        return false;
    }
    if (std::abs(angle.value) <= kCut) {
        logErrorArg(19, 168, element);
        return false;
    }
    deflection = angle.value;
    return true;
}

}  // namespace

dmsAerodynamics7::dmsAerodynamics7() : dmsAeroElement(2015, 10, {kAlpha7, kBeta7, kVelocity, kMach})
{
    channels_ = {&alpha_, &beta_, &airSpeed_, &mach_};
}

dmsAerodynamics7::~dmsAerodynamics7() = default;

void dmsAerodynamics7::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(3)}; }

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
    if (listed_.size() != 3u) {
        logErrorArg(19, 172, FullDottedName(this));
        ReleaseData();
        return false;
    }
    if (!RefreshDataFile(
            3, cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { ReleaseData(); }))
        return false;
    if (!CheckTables()) {
        ReleaseData();
        return false;
    }
    machMin_ = functions_[0]->ArgumentMin(0);
    machMax_ = functions_[0]->ArgumentMax(0);
    BindInteractionPoint();
    loaded_ = true;
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAerodynamics7::ReadDataFile(const std::string& path)
{
    static const char* const tags[4] = {"Cy", "Cz", "my", "mz"};
    // Cy and mz follow the pitch deflection ("dY"), Cz and my the yaw deflection ("dZ").
    static const char* const planes[4] = {"dY", "dZ", "dZ", "dY"};
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    if (!LoadDataFile(document, path))
        return false;
    const pugi::xml_node root = document.first_child();
    if (std::string_view(root.name()) != "Aero_SY") {
        LogNamed(163, name, root.name(), path);
        return false;
    }
    double La = 0, Sa = 0;
    if (!ReadReferences(root, name, La, Sa))
        return false;
    const aero::Quantity b = aero::ParseQuantity(root.attribute("b").value(), UnitOf("[m]"));
    if (!b.valid) {
        logErrorArg(19, 156, name);
        return false;
    }
    La_ = La;
    Sa_ = Sa;
    b_ = b.value;
    ReleaseData();
    auto indexOf = [](std::string_view tag) {
        for (int i = 0; i < 4; ++i)
            if (tag == tags[i])
                return i;
        return -1;
    };
    // Pass 1: classify; a member of the other plane is skipped without a message.
    enum Kind { Skip, OneArgument, Roll, Base, Member };
    std::vector<std::pair<pugi::xml_node, Kind>> notes;
    int counts[4] = {};
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view tag = child.name();
        if (tag == "CxmW") {
            notes.emplace_back(child, OneArgument);
            continue;
        }
        if (tag == "mx") {
            notes.emplace_back(child, Roll);
            continue;
        }
        const int i = indexOf(tag);
        if (i < 0) {
            LogNamed(157, name, child.name(), path);
            return false;
        }
        const pugi::xml_attribute first = child.first_attribute();
        if (!first) {
            notes.emplace_back(child, Base);
            continue;
        }
        const std::string_view attribute = first.name();
        if (attribute != "dY" && attribute != "dZ") {
            LogWrongAttribute(name, child.name(), first.name(), path);
            return false;
        }
        if (attribute != planes[i]) {
            notes.emplace_back(child, Skip);
            continue;
        }
        notes.emplace_back(child, Member);
        ++counts[i];
    }
    // Pass 2: the tables.
    for (const auto& [child, kind] : notes) {
        if (kind == Skip)
            continue;
        if (kind == OneArgument) {
            if (!ReadMachTable(child, 6, name, path, table_, tableLine_, functions_)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        TableData* data = nullptr;
        auto function = ReadTwoArguments(child, name, data, aero::TableLine(path, child));
        if (!function) {
            ReleaseData();
            return false;
        }
        if (kind == Roll) {
            roll_ = std::move(function);
            rollLine_ = aero::TableLine(path, child);
            continue;
        }
        const int i = indexOf(child.name());
        if (kind == Base) {
            if (!AddBase(base_[i], data, function, this, name)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        double deflection = 0;
        if (!ReadDeflection(child, name, deflection) ||
            !AddMember(deflection_[i], counts[i], 0, data, function, deflection, this)) {
            ReleaseData();
            return false;
        }
    }
    if (!FamiliesSorted(deflection_, 4, name)) {
        ReleaseData();
        return false;
    }
    return true;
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
    const TableData& r = *roll_->Table();
    if (!TwoArgumentUnits(r.valueUnit, r.columnUnit, r.rowUnit)) {
        logErrorArgInt(19, 165, name, rollLine_);
        return false;
    }
    if (!CheckGrid(r, name, rollLine_))
        return false;
    for (int i = 0; i < 4; ++i) {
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
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Outrun, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    alpha_ = AngleOfAttack(w, ex_, ez_);
    beta_ = SideslipAngle(w, ez_);
    alphaSpace_ = angleBetween(-w, ex_);
    return ReadDensity();
}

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
    if (n == 1) {
        if (K(0) > eps)
            hi = 0;
        else
            lo = 0;
    } else if (d <= K(0) + eps) {
        if (K(0) > eps) {
            hi = 0;
        } else {
            lo = 0;
            hi = K(1) <= eps ? 1 : -1;
        }
    } else if (d >= K(n - 1) - eps) {
        if (K(n - 1) < -eps) {
            lo = n - 1;
        } else {
            lo = K(n - 2) > eps ? n - 2 : -1;
            hi = n - 1;
        }
    } else {
        int j = 0;
        while (j + 1 < n && !(K(j) - eps <= d && d - eps <= K(j + 1)))
            ++j;
        lo = j;
        hi = j + 1;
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
    if (!base_[0]->Evaluate(&Cy0, 0, alpha_, mach_) || !base_[1]->Evaluate(&Cz0, 0, std::abs(beta_), mach_))
        return false;
    double Cy = 0, Cz = 0, my = 0, mz = 0;
    if (!DeflectionCoefficient(0, dp, Cy) || !DeflectionCoefficient(1, dy, Cz) || !DeflectionCoefficient(2, dy, my) ||
        !DeflectionCoefficient(3, dp, mz))
        return false;
    double mx = 0;
    const double Mr = Clamp(mach_, roll_->ArgumentMin(1), roll_->ArgumentMax(1));
    if (!roll_->Calc(&mx, std::abs(dr), Mr, 0, 0, 0))
        return false;
    if (dr < -1e-8)
        mx = -mx;
    if (beta_ < -1e-8) {
        const double kept = beta_;
        beta_ = 0;
        double Cz00 = 0, my00 = 0;
        DeflectionCoefficient(1, dy, Cz00);
        DeflectionCoefficient(2, dy, my00);
        beta_ = kept;
        Cz = 2 * Cz00 - Cz;
        my = 2 * my00 - my;
    }
    const double cosA = std::cos(alphaSpace_);
    const double Cr = WithinZero(b_) ? 0.0 : std::abs(cosA * mx / b_);
    double Cb = 0;
    if (bottomSlot_ >= 0 && forceparams::IsGiven(*this, bottomSlot_)) {
        double on = 0;
        if (dmsBaseVariable* v = AsVariable(GetParam(bottomSlot_)); v && v->CurrentValue(on) && std::abs(on) > kCut)
            Cb = f[1];
    }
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

// ---- element 6 ----

namespace {

// Family index of (coefficient, attribute): coefficients Cx, Cn, Cb, mx, mn, mb; attributes dX, dN, dB, fiS.
constexpr int kFamilyOf[6][4] = {{0, 14, 10, 18}, {6, 1, 11, 19}, {7, 15, 2, 20},
                                 {3, 17, 13, 21}, {9, 16, 4, 22}, {8, 5, 12, 23}};

// The coefficient (base table) whose increment a family carries.
int CoefficientOfFamily(int k)
{
    for (int c = 0; c < 6; ++c)
        for (int a = 0; a < 4; ++a)
            if (kFamilyOf[c][a] == k)
                return c;
    return 0;
}

double Line(double x0, double v0, double x1, double v1, double x)
{
    return x1 == x0 ? v0 : v0 + (v1 - v0) * (x - x0) / (x1 - x0);
}

}  // namespace

dmsAerodynamics6::dmsAerodynamics6() : dmsAeroElement(2014, 12, {kAlphaS, kPhiS, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &phiS_, &airSpeed_, &mach_};
}

dmsAerodynamics6::~dmsAerodynamics6() = default;

void dmsAerodynamics6::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(3)}; }

int dmsAerodynamics6::MemberCount(int family) const { return families_[family] ? families_[family]->Count() : 0; }

void dmsAerodynamics6::ReleaseData()
{
    functions_.clear();
    table_.reset();
    for (auto& f : base_)
        f.reset();
    for (auto& f : families_)
        f.reset();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    loaded_ = false;
}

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
    if (x < -kCut) {
        logErrorArg(19, 175, name);
        ReleaseData();
        return false;
    }
    finCount_ = static_cast<int>(x);
    BindSensorList(6, {});
    deflectionValues_.assign(listed_.size(), 0.0);
    if (static_cast<int>(listed_.size()) != finCount_) {
        logErrorArg(19, 166, name);
        ReleaseData();
        return false;
    }
    if (!RefreshDataFile(
            3, cachedPath_, cachedTime_, loaded_, [this](const std::string& path) { return ReadDataFile(path); },
            [this] { ReleaseData(); }))
        return false;
    if (!CheckData()) {
        ReleaseData();
        return false;
    }
    machMin_ = functions_[0]->ArgumentMin(0);
    machMax_ = functions_[0]->ArgumentMax(0);
    BindInteractionPoint();
    loaded_ = true;
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAerodynamics6::ReadDataFile(const std::string& path)
{
    static const char* const tags[6] = {"Cx", "Cn", "Cb", "mx", "mn", "mb"};
    static const char* const attributes[4] = {"dX", "dN", "dB", "fiS"};
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    if (!LoadDataFile(document, path))
        return false;
    const pugi::xml_node root = document.first_child();
    if (std::string_view(root.name()) != "Aero_SR") {
        LogNamed(163, name, root.name(), path);
        return false;
    }
    if (!ReadReferences(root, name, La_, Sa_))
        return false;
    ReleaseData();
    // Pass 1: each child's coefficient and family (−1: the base table; −2: "CxmW").
    struct Note {
        pugi::xml_node node;
        int coefficient, family;
    };
    std::vector<Note> notes;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view tag = child.name();
        if (tag == "CxmW") {
            notes.push_back({child, -1, -2});
            continue;
        }
        int c = -1;
        for (int i = 0; i < 6; ++i)
            if (tag == tags[i])
                c = i;
        if (c < 0) {
            std::fill(std::begin(counts_), std::end(counts_), 0);
            LogNamed(157, name, child.name(), path);
            return false;
        }
        const pugi::xml_attribute first = child.first_attribute();
        if (!first) {
            notes.push_back({child, c, -1});
            continue;
        }
        int a = -1;
        for (int i = 0; i < 4; ++i)
            if (std::string_view(first.name()) == attributes[i])
                a = i;
        if (a < 0) {
            std::fill(std::begin(counts_), std::end(counts_), 0);
            LogWrongAttribute(name, child.name(), first.name(), path);
            return false;
        }
        notes.push_back({child, c, kFamilyOf[c][a]});
        ++counts_[kFamilyOf[c][a]];
    }
    // Pass 2.
    for (const Note& note : notes) {
        if (note.family == -2) {
            if (!ReadMachTable(note.node, 4, name, path, table_, tableLine_, functions_)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        TableData* data = nullptr;
        auto function = ReadTwoArguments(note.node, name, data, aero::TableLine(path, note.node));
        if (!function) {
            ReleaseData();
            return false;
        }
        if (note.family == -1) {
            if (!AddBase(base_[note.coefficient], data, function, this, name)) {
                ReleaseData();
                return false;
            }
            continue;
        }
        double deflection = 0;
        if (!ReadDeflection(note.node, name, deflection) ||
            !AddMember(families_[note.family], counts_[note.family], 0, data, function, deflection, this)) {
            ReleaseData();
            return false;
        }
    }
    for (int k = 0; k < 24; ++k) {
        if (families_[k]) {
            if (!SortFamily(*families_[k], name)) {
                ReleaseData();
                return false;
            }
        } else if (k < 6) {
            ReleaseData();
            logErrorArg(19, 164, name);
            return false;
        }
    }
    return true;
}

bool dmsAerodynamics6::CheckData()
{
    const std::string name = FullDottedName(this);
    if (!CheckMachTable(table_.get(), functions_, 3u, name, tableLine_))
        return false;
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
        if (!families_[k])
            continue;
        for (int m = 0; m < families_[k]->Count(); ++m)
            if (!MemberUnits(*families_[k], m, name))
                return false;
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
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Outrun, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    alphaSpace_ = angleBetween(-w, ex_);
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    phiS_ = signedAngle(w - ex_ * dot(w, ex_), ey_, ex_);
    return ReadDensity();
}

bool dmsAerodynamics6::FamilyValue(int k, double base, double x, bool rollRule, double& out)
{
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
        if (n == 1 || x <= p(0)) {
            if (!value(0, v1))
                return false;
            out = Line(0, base, p(0), v1, x);
        } else if (x >= p(n - 1)) {
            if (!value(n - 2, v0) || !value(n - 1, v1))
                return false;
            out = Line(p(n - 2), v0, p(n - 1), v1, x);
        } else {
            int i = 0;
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
        out = (std::cos(finCount_ * phiS_) * (base - m) / 2 + (base + m) / 2) / base;
        return true;
    }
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
    const double M = Clamp(mach_, machMin_, machMax_);
    for (int i = 0; i < 3; ++i)
        if (!functions_[static_cast<std::size_t>(i)]->Calc(&c_[i], M, 0, 0, 0, 0))
            return false;
    double B[6] = {};
    for (int k = 0; k < 6; ++k)
        if (!base_[k]->Evaluate(&B[k], 0, alphaSpace_, mach_))
            return false;
    const double dX = sums_[0], dN = sums_[1], dB = sums_[2];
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
        D[k] = v - B[c];
    }
    double R[6] = {};
    for (int j = 0; j < 6; ++j)
        if (!RollFactor(j, B[j], R[j]))
            return false;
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
    sums_[0] = dX;
    sums_[1] = dN;
    sums_[2] = dB;
    if (!EvaluateCoefficients())
        return CannotEvaluate();
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * Sa_;
    const double K = qS * La_ * La_ / V;
    const bool alongAxis = AlongAxis(alphaSpace_);
    Vector3 n = ey_;
    if (!alongAxis) {
        const Vector3 wt = relativeVelocity_ - ex_ * dot(relativeVelocity_, ex_);
        const double size = length(wt);
        if (size > 0)
            n = wt * (1.0 / size);
    }
    const Vector3 b = cross(ex_, n);
    double Cbd = 0;
    if (bottomSlot_ >= 0 && forceparams::IsGiven(*this, bottomSlot_)) {
        double on = 0;
        if (dmsBaseVariable* v = AsVariable(GetParam(bottomSlot_)); v && v->CurrentValue(on) && std::abs(on) > kCut)
            Cbd = c_[0];
    }
    const double Fa = -(c_[3] + Cbd * std::cos(alphaSpace_)) * qS;
    Vector3 omega;
    if (!RelativeRotation(omega))
        return false;
    const double Mx = qS * La_ * c_[6] - K * c_[1] * dot(omega, ex_);
    const double Mn = -K * c_[2] * dot(omega, n);
    const double Mb = -K * c_[2] * dot(omega, b);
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
