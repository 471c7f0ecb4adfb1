/*
 * Builds objects that create functions as named children and keep them in step with their own
 * parameters. Verify does the work in both: FunctionArray loads a table and ties one
 * dmsTableFunction to each value column except the argument column, while VarFreq checks its slots
 * and hands the numbers to a signal and a frequency function. A repeated check reuses existing
 * children, so objects that refer to them keep their target. dmsVarFreqF stores no steps of its
 * own but asks dmsVarFreqX through StepAt, so the knots have to be built before the signal can
 * follow them.
 */
#include "model/functions/dmsFunctionArrays.h"

#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsLexer.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/variables/dmsBaseVariable.h"

using namespace functionsupport;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool ValidName(const std::string& name)
{
    if (name.empty() || !dmsLexer::IsNameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!dmsLexer::IsNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Makes child an internal, named child of owner placed after it in the model's object list.
bool Adopt(dmsPassport* owner, dmsPassport* child, const std::string& name)
{
    owner->AddChild(child, true, true);
    child->MarkInternal();
    if (dmsNameTable::Register(owner->EnsureNameTable(), name, child, true) != 0)
        return false;
    if (auto* store = dmsObjectStore::Current())
        store->objectList.InsertAfter(owner, child);
    return true;
}

dmsPassport* MakeArray(int type, int method)
{
    if (type != typecode::FUN_ARRAY)
        return nullptr;
    if (method == methodcode::DEFINE)
        return new FunctionArray();
    if (method == methodcode::TYPE1)
        return new VarFreq();
    return nullptr;
}

// Checks every direct and indirect user of object again, in the order of the model.
bool VerifyUsers(dmsPassport* object)
{
    dmsObjectSet users;
    dmsPassport::CollectUsers(object, users, 1, 1, false);
    auto* store = dmsObjectStore::Current();
    if (!store)
        return users.empty();
    // A copy is walked because Update may change the list itself, as Adopt does when it inserts a
    // child.
    const std::vector<dmsPassport*> objects = store->objectList.ToVector();
    for (dmsPassport* o : objects)
        if (users.count(o) && !o->Update())
            return false;
    return true;
}

}  // namespace

void RegisterFunctionArrayMakers() { RegisterObjectCreator(typecode::FUN_ARRAY, &MakeArray); }

// ---- tablePieceLineA ----

FunctionArray::FunctionArray() : dmsPassport(typecode::FUN_ARRAY, methodcode::DEFINE, 4, std::nullopt, nullptr) {}
// Defined here, where Table is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
FunctionArray::~FunctionArray() = default;

bool FunctionArray::BindChild(dmsTableFunction* child, int argumentColumn, int column, bool rename)
{
    const std::string name = table_->ColumnName(column);
    if (!ValidName(name)) {
        logError(4, 52);
        addMessageArg(name);
        return false;
    }
    if (rename && child->GetName() != name) {
        const std::string old = child->GetName();
        dmsNameTable::Remove(EnsureNameTable(), std::string_view(old));
        if (dmsNameTable::Register(EnsureNameTable(), name, child, true) != 0)
            return false;
    }
    child->SetTable(table_.get(), argumentColumn, column);
    // Slots 1 and 3 of the array become parameters 0 and 1 of the child, so a changed slot reaches
    // it at the next check.
    child->SetParam(0, GetParamRaw(1));
    child->SetParam(1, GetParamRaw(3));
    return child->Update();
}

dmsTableFunction* FunctionArray::MakeChild(int argumentColumn, int column)
{
    const std::string name = table_->ColumnName(column);
    if (!ValidName(name)) {
        logError(4, 52);
        addMessageArg(name);
        return nullptr;
    }
    auto* child = new dmsTableFunction(table_.get(), argumentColumn, column);
    if (!Adopt(this, child, name))
        return nullptr;
    return BindChild(child, argumentColumn, column, false) ? child : nullptr;
}

bool FunctionArray::Verify()
{
    std::string resolved;
    if (!SlotFilePath(this, 0, resolved))
        return false;
    ProjectFilePath file(resolved);
    // An unchanged path and write time keep the loaded table; the children are bound again below
    // in either case.
    if (!table_ || file.path != file_.path || file.lastWriteTime != file_.lastWriteTime) {
        saMapFile::ForgetCachedText(resolved);
        saMapFile source(resolved);
        auto table = std::make_unique<Table>();
        // A failed read leaves table_ and file_ as they were, so the next check tries the file
        // again.
        if (!table->Read(source))
            return false;
        // The children may still be bound to the old table: it lives on until all are rebound.
        if (table_)
            retired_.push_back(std::move(table_));
        table_ = std::move(table);
        file_ = file;
    }
    const int columns = table_->ValueColumnCount();
    int argument = 0;
    if (IsGiven(this, 2)) {
        double number = 0.0;
        if (!ReadSlot(this, 2, number))
            return false;
        // The slot counts columns from 1 and drops a fraction: 2.7 becomes column 2, index 1.
        // Without the slot the first column holds the arguments.
        const double k = std::trunc(number);
        if (k < 1.0 || k > columns || !SlotUnit(this, 2).isDimensionless()) {
            ReportNamed(26, 61, this);
            return false;
        }
        argument = static_cast<int>(k) - 1;
    }
    // Collected first, because the loop below may delete children while it runs.
    std::vector<dmsTableFunction*> children;
    for (dmsPassport* c : GetChildren())
        if (auto* f = dynamic_cast<dmsTableFunction*>(c))
            children.push_back(f);
    int column = -1;
    // Steps through the columns, leaving out the argument column, and carries its count from one
    // loop to the next. With argument = 1, four columns and two children, the children get 0 and 2
    // and the last loop creates 3.
    auto nextColumn = [&]() {
        ++column;
        if (column == argument)
            ++column;
        return column;
    };
    for (dmsTableFunction* child : children) {
        const int j = nextColumn();
        if (j < columns) {
            if (!BindChild(child, argument, j, true))
                return false;
            continue;
        }
        // A child left without a column is deleted, unless something still uses it; then the check
        // fails and names it.
        if (child->HasUsers()) {
            logError(26, 58);
            addMessageArg(FullDottedName(this));
            addMessageArg(child->GetName());
            addMessageArg(resolved);
            return false;
        }
        if (auto* store = dmsObjectStore::Current())
            store->DeleteObject(child);
    }
    // Users are checked after the children are bound, so they see the new columns.
    for (dmsPassport* c : GetChildren())
        if (auto* f = dynamic_cast<dmsTableFunction*>(c); f && f->HasUsers() && !VerifyUsers(f)) {
            logError(26, 59);
            addMessageArg(FullDottedName(this));
            addMessageArg(f->GetName());
            addMessageArg(resolved);
            return false;
        }
    for (int j = nextColumn(); j < columns; j = nextColumn())
        if (!MakeChild(argument, j))
            return false;
    // Every child is bound to the current table now.
    retired_.clear();
    return true;
}

// ---- varFreq ----

dmsVarFreqX::dmsVarFreqX() : dmsFunction(methodcode::TYPE1, 0)
{
    Unit second;
    second.exponents[kTime] = 1;
    argumentUnits_ = {second};
    valueUnit_ = Unit{};
    valueUnit_ /= second;
}

// Stores the numbers alone; Verify has to run afterwards, or StepAt goes on answering from the old
// knots.
void dmsVarFreqX::Set(int periods, int segments, double f0, double f1, double t0, bool relative)
{
    periods_ = periods;
    segments_ = segments;
    f0_ = f0;
    f1_ = f1;
    t0_ = t0;
    relative_ = relative;
}

bool dmsVarFreqX::Verify()
{
    // segments_ counts the frequencies between the two end values, so there are n = segments_ + 1
    // steps and n + 1 knots.
    const int n = segments_ + 1;
    knots_.assign(static_cast<std::size_t>(n) + 1, 0.0);
    frequencies_.assign(static_cast<std::size_t>(n) + 1, 0.0);
    knots_[0] = t0_;
    frequencies_[0] = f0_;
    const double ratio = std::pow(f1_ / f0_, 1.0 / n);
    for (int i = 1; i <= n; ++i) {
        // From 10 to 20 with n = 2, the fixed step gives 10, 15, 20 and the relative one 10,
        // 14.14, 20.
        const double step = relative_ ? (ratio - 1.0) * frequencies_[i - 1] : (f1_ - f0_) / n;
        frequencies_[i] = frequencies_[i - 1] + step;
        // A step lasts periods_ full cycles at its own frequency: with 3 periods, t0_ = 1 and the
        // frequencies 10, 15, 20 the knots are 1, 1.2 and 1.35.
        knots_[i] = knots_[i - 1] + periods_ / frequencies_[i];
    }
    return true;
}

void dmsVarFreqX::StepAt(double x, double& frequency, double& reference) const
{
    if (knots_.empty()) {
        frequency = f0_;
        reference = t0_;
        return;
    }
    if (x < knots_.front()) {
        frequency = f0_;
        reference = knots_.front();
        return;
    }
    if (x > knots_.back()) {
        frequency = f1_;
        reference = knots_.back();
        return;
    }
    for (std::size_t i = 0; i < knots_.size(); ++i)
        if (x <= knots_[i]) {
            // The first knot not below x closes its step, so a knot belongs to the step it ends.
            // With the knots 1, 1.2 and 1.35, x = 1.1 gets the second frequency and the reference
            // 1.2.
            frequency = frequencies_[i];
            reference = knots_[i];
            return;
        }
}

bool dmsVarFreqX::Calc(double* out, double x, double, double, double, double)
{
    double reference = 0.0;
    StepAt(x, *out, reference);
    return true;
}

// The frequency is constant on every step: its derivatives are 0 there.
bool dmsVarFreqX::CalcD1(double* out, unsigned, double, double, double, double, double)
{
    *out = 0.0;
    return true;
}

bool dmsVarFreqX::CalcD2(double* out, unsigned, double, double, double, double, double)
{
    *out = 0.0;
    return true;
}

bool dmsVarFreqX::CalcD3(double* out, unsigned, unsigned, unsigned, double, double, double, double, double)
{
    *out = 0.0;
    return true;
}

dmsVarFreqF::dmsVarFreqF() : dmsFunction(10, 0)
{
    Unit second;
    second.exponents[kTime] = 1;
    argumentUnits_ = {second};
}

// The frequency pointer is kept without ownership and read at each evaluation, so its object must
// live as long as this one is evaluated.
void dmsVarFreqF::Set(double amplitude, const Unit& unit, const dmsVarFreqX* frequency, bool sine)
{
    amplitude_ = amplitude;
    valueUnit_ = unit;
    frequency_ = frequency;
    sine_ = sine;
}

bool dmsVarFreqF::Evaluate(int order, double x, double& out) const
{
    if (!frequency_)
        return false;
    double f = 0.0, reference = 0.0;
    frequency_->StepAt(x, f, reference);
    // Between knots the reference is the end of the step, so the phase is negative or 0 there. As
    // a step spans whole periods, the phase is a multiple of 2 pi at both ends and the signal
    // joins without a jump.
    const double w = kTwoPi * f, phase = w * (x - reference);
    // The derivatives of sin and cos of order 0 to 3, then the chain factor w^order.
    const double s = std::sin(phase), c = std::cos(phase);
    static const int sineSigns[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // (sin, cos) coefficients
    // Cosine is the derivative of sine and so starts one row further: its third derivative has k =
    // 4, which wraps to row 0, plus sine.
    const int k = sine_ ? order : order + 1;
    const double h = sineSigns[k % 4][0] * s + sineSigns[k % 4][1] * c;
    out = amplitude_ * std::pow(w, order) * h;
    return true;
}

bool dmsVarFreqF::Calc(double* out, double x, double, double, double, double) { return Evaluate(0, x, *out); }

bool dmsVarFreqF::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    if (i == 0 && Evaluate(1, x, *out))
        return true;
    ReportNoD1(this, ShortestText(x), i);
    return false;
}

bool dmsVarFreqF::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    if (i == 0 && Evaluate(2, x, *out))
        return true;
    ReportNoD2(this, ShortestText(x), i);
    return false;
}

bool dmsVarFreqF::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    if (i == 0 && j == 0 && k == 0 && Evaluate(3, x, *out))
        return true;
    ReportNoD3(this, ShortestText(x), i, j, k);
    return false;
}

// Slots in order: amplitude, begin and end frequency, t0, n, nf, then the optional flags for
// relative steps and for sine.
VarFreq::VarFreq() : dmsPassport(typecode::FUN_ARRAY, methodcode::TYPE1, 8, std::nullopt, nullptr) {}

bool VarFreq::Verify()
{
    unit_ = SlotUnit(this, 0);
    double amplitude = 0.0;
    if (!ReadSlot(this, 0, amplitude))
        return false;
    Unit hertz, second;
    second.exponents[kTime] = 1;
    hertz /= second;
    struct Checked {
        int slot;
        const Unit* unit;
        const char* name;
        double minimum;  // the integer part (or the value) must exceed it
        bool integer;
    };
    const Unit none;
    const Checked checks[] = {{1, &hertz, "<fbegin>", 0.0, false},
                              {2, &hertz, "<fend>", 0.0, false},
                              {3, &second, "<t0>", 0.0, false},
                              {4, &none, "<n>", 0.0, true},
                              {5, &none, "<nf>", 0.0, true}};
    double values[6] = {};
    for (const Checked& c : checks) {
        dmsBaseVariable* variable = SlotVariable(this, c.slot);
        if (!variable)
            return false;
        if (!variable->MatchUnit(*c.unit)) {
            ReportNamed(26, 13, this);
            return false;
        }
        double v = 0.0;
        if (!variable->CurrentValue(v))
            return false;
        // Truncated before the comparison, so 0.9 counts as 0 and is refused.
        if (c.integer)
            v = std::trunc(v);
        // The negated test also refuses NaN, for which v > c.minimum is false.
        if (!(v > c.minimum)) {
            logError(26, 94);
            addMessageArg(FullDottedName(this));
            addMessageArg(c.name);
            return false;
        }
        values[c.slot] = v;
    }
    // Every step holds whole periods; too many of them could never be stored.
    if (values[5] > 1e6 || values[4] > 1e9) {
        // These limits also keep the casts to int below in range: 1e9 is under 2147483647.
        logError(26, 94);
        addMessageArg(FullDottedName(this));
        addMessageArg(values[5] > 1e6 ? "<nf>" : "<n>");
        return false;
    }
    // Without slot 6 the steps are relative; without slot 7, or with another flag there, the
    // signal is a cosine.
    const bool relative = !IsGiven(this, 6) || SlotFlag(this, 6) == dmsFlag::flagRelative;
    const bool sine = IsGiven(this, 7) && SlotFlag(this, 7) == dmsFlag::flagSin;
    if (!value_) {
        auto* value = new dmsVarFreqF();
        auto* freq = new dmsVarFreqX();
        if (!Adopt(this, value, "value") || !Adopt(this, freq, "freq"))
            return false;
        value_ = value;
        freq_ = freq;
    }
    freq_->Set(static_cast<int>(values[4]), static_cast<int>(values[5]), values[1], values[2], values[3], relative);
    value_->Set(amplitude, unit_, freq_, sine);
    // The knots are rebuilt before the signal is checked, because the signal reads its frequency
    // through freq_.
    return freq_->Verify() && value_->Verify();
}
