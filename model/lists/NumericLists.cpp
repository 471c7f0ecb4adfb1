/*
 * Checks the parameters of the numeric lists and computes their elements. A Verify that succeeds
 * describes the elements by an ElementSpec, whose functions give unit, value and channel for an
 * index, and passes it on with the element count. Ranges need three numbers; the other kinds read
 * source lists through SourceItems and SourceType. One sensor source makes the whole result
 * sensors, which ComputeSensor later fills from current values. The matrix kinds share
 * VerifyMatrix, which must set the item, size and packing members before ComputeAll reads them.
 */
#include "model/lists/NumericLists.h"

#include <Eigen/Dense>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/lists/RangeCount.h"
#include "model/variables/dmsBaseVariable.h"

using functionsupport::SlotVariable;

namespace {

bool IsNumericType(int type) { return type == typecode::VALUE || type == typecode::SCALAR || type == typecode::SENSOR; }

// True when all exponents are zero, which is how a pure number is told from a quantity with a
// unit.
bool IsDimensionless(const Unit& u)
{
    for (auto e : u.exponents)
        if (e != 0)
            return false;
    return true;
}

// A missing source reports level 0, the same as a variable that has no update level.
int ChannelOf(const dmsBaseVariable* v) { return v ? v->UpdateLevel() : 0; }

// Treats a null variable like one without a value, so callers can pass items straight from
// SourceItems; out is meant for use after true only.
bool Read(dmsBaseVariable* v, double& out) { return v && v->CurrentValue(out); }

}  // namespace

// ---------------------------------------------------------------- range, rangeLg

dmsListRange::dmsListRange() : dmsGeneratedList(methodcode::LIST_RANGE, 3) { EnsureNameTable(); }

bool dmsListRange::Verify()
{
    dmsBaseVariable* s = SlotVariable(this, 0);
    dmsBaseVariable* e = SlotVariable(this, 1);
    dmsBaseVariable* h = SlotVariable(this, 2);
    if (!s || !e || !h)
        return false;
    double start = 0, end = 0, step = 0;
    if (!s->CurrentValue(start))
        return false;
    // The start sets the unit of the whole list; end and step must match it before their values
    // are read.
    const Unit unit = s->VariableUnit();
    if (!e->MatchUnit(unit) || !h->MatchUnit(unit)) {
        logErrorArg(16, 6, FullDottedName(this));
        return false;
    }
    if (!e->CurrentValue(end) || !h->CurrentValue(step))
        return false;
    // Equal start and end pass and give a span of zero.
    if (start > end) {
        logErrorArg(16, 7, FullDottedName(this));
        return false;
    }
    // The end belongs to the list when it lies on the grid up to rounding: 0.3 / 0.1 is a hair under 3.
    const double steps = std::abs(end - start) / step;
    // The division above has already run with an unchecked step. For a zero step it yields
    // infinity or NaN, which is harmless as steps is not used before this test. Written as a
    // negation, the test refuses a NaN step too.
    if (!(step > 1e-16)) {
        logErrorArg(16, 8, FullDottedName(this));
        return false;
    }
    // A positive step too small for the span is not told to be positive: the list can not hold its count.
    if (!(steps < static_cast<double>(kMaxElements))) {
        logError(16, 75);
        return false;
    }
    // For range(0, 1, 0.25) steps is 4, and the indices 0 to 4 give 0, 0.25, 0.5, 0.75 and 1.
    const std::size_t n = rangeElementCount(steps);
    ElementSpec spec;
    spec.unit = [unit](std::size_t) { return unit; };
    // Each element is worked out from its index and not from the one before, so rounding errors do
    // not add up along the list. The captures are copies, so the function does not depend on the
    // locals of Verify.
    spec.value = [start, step](std::size_t i, double& out) {
        out = static_cast<double>(i) * step + start;
        return true;
    };
    return Regenerate(n, spec);
}

dmsListRangeLg::dmsListRangeLg() : dmsGeneratedList(methodcode::LIST_RANGE_LG, 3) {}

bool dmsListRangeLg::Verify()
{
    dmsBaseVariable* s = SlotVariable(this, 0);
    double start = 0, end = 0, perDecade = 0;
    if (!s || !s->CurrentValue(start))
        return false;
    // The logarithm below needs a positive start; as the end may not be less than the start, this
    // covers the end too.
    if (!(start > 0)) {
        logErrorArg(16, 16, FullDottedName(this));
        return false;
    }
    const Unit unit = s->VariableUnit();
    dmsBaseVariable* e = SlotVariable(this, 1);
    if (!e)
        return false;
    if (!e->MatchUnit(unit)) {
        logErrorArg(16, 10, FullDottedName(this));
        return false;
    }
    if (!e->CurrentValue(end))
        return false;
    if (start > end) {
        logErrorArg(16, 11, FullDottedName(this));
        return false;
    }
    dmsBaseVariable* p = SlotVariable(this, 2);
    if (!p || !p->CurrentValue(perDecade))
        return false;
    // For rangeLg(1, 1000, 2) a is 0, d is 0.5 and steps is 3 / 0.5 = 6: two steps in each of
    // three decades.
    const double whole = std::floor(perDecade);
    const double a = std::log10(start);
    const double d = 1.0 / perDecade;
    const double steps = std::abs(std::log10(end) - a) / d;
    // The count per decade must be a positive number without a fraction or unit: 2.5 has the floor
    // 2, differs by 0.5 and is refused. A zero makes d infinite above, but is refused here before
    // d is used.
    if (!(whole - perDecade >= -1e-8 && whole - perDecade <= 1e-8) || !(whole > 0) || !p->MatchUnit(Unit{})) {
        logErrorArg(16, 12, FullDottedName(this));
        return false;
    }
    if (!(steps < static_cast<double>(kMaxElements))) {
        logError(16, 75);
        return false;
    }
    const std::size_t n = rangeElementCount(steps);
    ElementSpec spec;
    spec.unit = [unit](std::size_t) { return unit; };
    // Equal steps in the exponent give equal ratios: with a = 0 and d = 0.5, index 1 gives about
    // 3.162, index 2 gives 10 and index 6 gives 1000.
    spec.value = [a, d](std::size_t i, double& out) {
        out = std::pow(10.0, static_cast<double>(i) * d + a);
        return true;
    };
    return Regenerate(n, spec);
}

// ---------------------------------------------------------------- numeric sources

bool dmsNumericResultList::SourceItems(int slot, std::vector<dmsBaseVariable*>& items) const
{
    std::vector<dmsPassport*> elements;
    if (!functionsupport::SlotListElements(this, slot, elements))
        return false;
    items.clear();
    // Items that are not numeric stay in as null, so that an index means the same place in the
    // source and in the result.
    for (dmsPassport* element : elements)
        items.push_back(AsVariable(element));
    return true;
}

int dmsNumericResultList::SourceType(int slot) const
{
    dmsPassport* object = GetParam(slot);
    dmsPassport* list = object ? object->GetTarget() : nullptr;
    if (!list)
        return 0;
    const int declared = list->GetTargetType();
    if (IsNumericType(declared))
        return declared;
    // A list of numbers written in place declares no element type: its items tell it.
    std::vector<dmsBaseVariable*> items;
    if (!SourceItems(slot, items))
        return 0;
    int type = typecode::SCALAR;
    for (dmsBaseVariable* item : items) {
        // A single item that is not numeric makes the whole list non-numeric, while a single
        // sensor is enough to make it a sensor list: scalar, sensor, scalar counts as SENSOR.
        if (!item)
            return 0;
        if (item->TypeCode() == typecode::SENSOR || item->UpdateLevel() != 0)
            type = typecode::SENSOR;
    }
    return type;
}

// ---------------------------------------------------------------- listValueSI

dmsListValueSI::dmsListValueSI() : dmsNumericResultList(methodcode::LIST_VALUE_SI, 1) {}

bool dmsListValueSI::Verify()
{
    if (!GetParam(0))
        return false;
    const int type = SourceType(0);
    if (!type) {
        logError(16, 73);
        return false;
    }
    // A source of plain values gives scalars; VALUE is not kept as a result type.
    resultType_ = type == typecode::SENSOR ? typecode::SENSOR : typecode::SCALAR;
    std::vector<dmsBaseVariable*> items;
    SourceItems(0, items);
    ElementSpec spec;
    spec.sensors = resultType_ == typecode::SENSOR;
    // The functions refer to the local items, so this spec may be used only while Verify runs.
    spec.value = [&items](std::size_t i, double& out) { return Read(items[i], out); };
    spec.channel = [&items](std::size_t i) { return static_cast<std::uint64_t>(ChannelOf(items[i])); };
    return Regenerate(items.size(), spec);
}

void dmsListValueSI::ComputeSensor(dmsObjectSensor& e)
{
    std::vector<dmsBaseVariable*> items;
    double value = 0;
    // The source is read anew and may have changed since the check, so the index is tested before
    // the item is touched. The order of the conditions matters; on failure a zero marked as not
    // valid is stored.
    const bool ok = SourceItems(0, items) && e.Index() < items.size() && Read(items[e.Index()], value);
    e.Store(value, ok);
}

// ---------------------------------------------------------------- adamarProd

dmsAdamarProd::dmsAdamarProd() : dmsNumericResultList(methodcode::LIST_ADAMAR_PROD, 2) {}

bool dmsAdamarProd::Verify()
{
    dmsPassport* first = GetParam(0);
    dmsPassport* second = GetParam(1);
    if (!first || !second)
        return false;
    std::vector<dmsBaseVariable*> a, b;
    if (!SourceItems(0, a) || !SourceItems(1, b))
        return false;
    // Everything below indexes both lists with the same i, which holds only for equal lengths.
    if (a.size() != b.size()) {
        logErrorArgs2(16, 98, FullDottedName(first->GetTarget()), FullDottedName(second->GetTarget()));
        return false;
    }
    const int ta = SourceType(0), tb = SourceType(1);
    if (!ta || !tb) {
        logError(16, 73);
        return false;
    }
    resultType_ = ta == typecode::SENSOR || tb == typecode::SENSOR ? typecode::SENSOR : typecode::SCALAR;
    ElementSpec spec;
    spec.sensors = resultType_ == typecode::SENSOR;
    // Starts from a dimensionless unit and multiplies in the factors: a length times a force gives
    // the unit of their product. A null item adds nothing here and makes the value function fail.
    spec.unit = [&a, &b](std::size_t i) {
        Unit u;
        if (a[i])
            u *= a[i]->VariableUnit();
        if (b[i])
            u *= b[i]->VariableUnit();
        return u;
    };
    spec.value = [&a, &b](std::size_t i, double& out) {
        double x = 0, y = 0;
        if (!Read(a[i], x) || !Read(b[i], y))
            return false;
        out = x * y;
        return true;
    };
    // The product changes whenever either factor does, so it takes the higher level: 1 and 3 give
    // 3.
    spec.channel = [&a, &b](std::size_t i) {
        return static_cast<std::uint64_t>(std::max(ChannelOf(a[i]), ChannelOf(b[i])));
    };
    return Regenerate(a.size(), spec);
}

// Collects both sources again on each call and keeps no pointers from Verify; the lengths are
// tested once more, as either list may have changed.
bool dmsAdamarProd::ComputeElement(std::size_t i, double& out) const
{
    std::vector<dmsBaseVariable*> a, b;
    double x = 0, y = 0;
    if (!SourceItems(0, a) || !SourceItems(1, b) || i >= a.size() || i >= b.size() || !Read(a[i], x) || !Read(b[i], y))
        return false;
    out = x * y;
    return true;
}

void dmsAdamarProd::ComputeSensor(dmsObjectSensor& e)
{
    double value = 0;
    const bool ok = ComputeElement(e.Index(), value);
    e.Store(value, ok);
}

// ---------------------------------------------------------------- listMxV, listSLAE

bool dmsMatrixList::VerifyMatrix(bool square)
{
    dmsPassport* m = GetParam(0);
    dmsPassport* v = GetParam(1);
    if (!m || !v)
        return false;
    const int tm = SourceType(0), tv = SourceType(1);
    std::vector<dmsBaseVariable*> matrix, vector;
    if (!SourceItems(0, matrix) || !SourceItems(1, vector))
        return false;
    // An empty list declares no element type; it is judged below by its count.
    if ((!tm && !matrix.empty()) || (!tv && !vector.empty())) {
        logError(16, 73);
        return false;
    }
    // Kept in a local until the checks below are passed, so a refused matrix leaves the present
    // result type alone.
    const int newType = tm == typecode::SENSOR || tv == typecode::SENSOR ? typecode::SENSOR : typecode::SCALAR;
    // Two empty lists are accepted and give an empty result; an empty vector beside a filled
    // matrix is an error. Past this block the vector has items, so the divisions by its length are
    // defined.
    if (vector.empty()) {
        if (matrix.empty()) {
            resultType_ = newType;
            StoreElements({});
            UpdateSize();
            return true;
        }
        logErrorArg(16, 3, FullDottedName(v->GetTarget()));
        return false;
    }
    const std::size_t c = vector.size();
    const std::size_t r = square ? c : matrix.size() / c;
    // A system needs its n x n matrix items: a shorter list has nothing to read in its last places.
    const bool consistent = square ? matrix.size() / c == c : r * c == matrix.size();
    // With 6 matrix items and 3 vector items r is 2, and 2 * 3 = 6 fits; 7 items also give r = 2
    // but do not fit. For a system of 3 unknowns, 8 items give 8 / 3 = 2, not 3, and are refused.
    // An empty matrix passes the product test as 0 = 0, hence the test of r.
    if (!consistent || r == 0) {
        logErrorArgs2(16, 104, FullDottedName(m->GetTarget()), FullDottedName(v->GetTarget()));
        return false;
    }
    const int packing = functionsupport::IsGiven(this, 2) ? functionsupport::SlotFlag(this, 2) : 0;
    // The results are written without units, so sources with units are refused; a null item is
    // refused with them.
    for (auto* item : matrix)
        if (!item || !IsDimensionless(item->VariableUnit())) {
            logErrorArg(16, 102, FullDottedName(this));
            return false;
        }
    for (auto* item : vector)
        if (!item || !IsDimensionless(item->VariableUnit())) {
            logErrorArg(16, 102, FullDottedName(this));
            return false;
        }
    const bool sensors = newType == typecode::SENSOR;
    // ComputeAll takes its input from the members, so they must be replaced before it is known
    // whether the new sources work. These copies allow the way back.
    const std::vector<dmsBaseVariable*> oldMatrix = matrixItems_, oldVector = vectorItems_;
    const std::size_t oldRows = rows_, oldColumns = columns_;
    const bool oldPacking = packedByRows_;
    const int oldType = resultType_;
    // Only the column flag switches the packing; a slot left out gives 0 and means rows.
    packedByRows_ = packing != dmsFlag::flagPackByCols;
    matrixItems_ = std::move(matrix);
    vectorItems_ = std::move(vector);
    rows_ = r;
    columns_ = c;
    resultType_ = newType;
    if (ComputeAll())
        return true;
    // Sensors are computed again in ComputeSensor, so a failure at this moment is logged, but the
    // new sources stay and the check passes.
    if (sensors) {
        logErrorArg(16, 103, FullDottedName(this));
        return true;
    }
    // A failed scalar check keeps the previous results and what they were computed from.
    matrixItems_ = oldMatrix;
    vectorItems_ = oldVector;
    rows_ = oldRows;
    columns_ = oldColumns;
    packedByRows_ = oldPacking;
    resultType_ = oldType;
    logErrorArg(16, 101, FullDottedName(this));
    return false;
}

bool dmsMatrixList::FillMatrixAndVector(std::vector<double>& matrix, std::vector<double>& vector) const
{
    const std::size_t r = rows_, c = columns_;
    matrix.assign(r * c, 0.0);  // row-major
    vector.assign(c, 0.0);
    bool ok = true;
    // The list is read in its own order and written by rows. For a 2 x 3 matrix packed by columns
    // inner is 2, so item 2 has o = 1 and k = 0, which is row 0, column 1, and goes to matrix[1].
    const std::size_t outer = packedByRows_ ? r : c, inner = packedByRows_ ? c : r;
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t k = 0; k < inner; ++k) {
            const std::size_t i = packedByRows_ ? o : k, j = packedByRows_ ? k : o;
            double x = 0;
            if (!Read(matrixItems_[o * inner + k], x)) {
                ok = false;
                break;  // the rest of this row (or column)
            }
            matrix[i * c + j] = x;
        }
    // Read even when a matrix value was missing; the final answer is true only if both parts were
    // complete.
    for (std::size_t j = 0; j < c; ++j)
        if (!Read(vectorItems_[j], vector[j]))
            return false;
    return ok;
}

bool dmsMatrixList::WriteResults(const std::vector<double>& values, bool valid)
{
    const bool sensors = resultType_ == typecode::SENSOR;
    ElementSpec spec;
    spec.sensors = sensors;
    spec.value = [&values](std::size_t i, double& out) {
        out = values[i];
        return true;
    };
    spec.channel = [this](std::size_t i) {
        return static_cast<std::uint64_t>(ChannelOf(i < matrixItems_.size() ? matrixItems_[i] : nullptr));
    };
    // The elements must exist in the right number before the loop below stores into them.
    if (!Resize(values.size(), spec))
        return false;
    // Sensors carry a validity mark besides the value, so both are stored here; with valid false
    // they are all marked as having no result.
    if (sensors)
        for (dmsPassport* element : StoredElements())
            if (auto* sensor = dynamic_cast<dmsObjectSensor*>(element))
                sensor->Store(values[sensor->Index()], valid);
    return true;
}

void dmsMatrixList::ComputeSensor(dmsObjectSensor& e)
{
    // Every element is written and marked at once, so the first element asked computes for all.
    if (!ComputeAll()) {
        logErrorArg(16, 103, FullDottedName(this));
        e.Store(0.0, false);
    }
}

dmsListMxV::dmsListMxV() : dmsMatrixList(methodcode::LIST_MxV, 3) {}

bool dmsListMxV::ComputeAll()
{
    std::vector<double> m, v;
    const bool ok = FillMatrixAndVector(m, v);
    const bool sensors = resultType_ == typecode::SENSOR;
    // Scalars stop here and keep their old values; sensors go on, so that zeros marked as not
    // valid replace results that no longer hold.
    if (!ok && !sensors)
        return false;
    std::vector<double> y(rows_, 0.0);
    // The rows 1 2 and 3 4 times the vector 5 6 give 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 * 6 = 39.
    if (ok)
        for (std::size_t i = 0; i < rows_; ++i)
            for (std::size_t j = 0; j < columns_; ++j)
                y[i] += m[i * columns_ + j] * v[j];
    return WriteResults(y, ok) && ok;
}

dmsListSLAE::dmsListSLAE() : dmsMatrixList(methodcode::LIST_SLAE, 3) {}

bool dmsListSLAE::ComputeAll()
{
    std::vector<double> a, b;
    const bool ok = FillMatrixAndVector(a, b);
    const bool sensors = resultType_ == typecode::SENSOR;
    if (!ok && !sensors)
        return false;
    const auto n = static_cast<Eigen::Index>(rows_);
    std::vector<double> x(rows_, 0.0);
    bool accepted = false;
    if (ok) {
        // The maps are views and copy nothing, so a and b must stay unchanged while they are used.
        // RowMajor has to agree with the layout FillMatrixAndVector writes.
        const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> A(a.data(), n,
                                                                                                         n);
        const Eigen::Map<const Eigen::VectorXd> rhs(b.data(), n);
        // This decomposition also returns an answer for a singular matrix, the best fit in the
        // least-squares sense, so getting a solution does not prove that the system has one.
        const Eigen::VectorXd solution = A.fullPivHouseholderQr().solve(rhs);
        const Eigen::VectorXd ax = A * solution;
        const double zero = zeroTolerance();
        const double residual = (ax - rhs).squaredNorm();
        // Compares squared lengths, hence the squared tolerance, and relative to the smaller side,
        // so the scale of the numbers does not matter. For x + y = 1 and x + y = 2 the best fit
        // has x + y = 1.5 and a residual of 0.25 + 0.25 = 0.5 against squared lengths of 4.5 and
        // 5, so it is refused at a small tolerance. A zero right side passes with the zero
        // solution, as 0 <= 0.
        accepted = solution.allFinite() && residual <= zero * zero * std::min(ax.squaredNorm(), rhs.squaredNorm());
        if (accepted)
            for (Eigen::Index i = 0; i < n; ++i)
                x[static_cast<std::size_t>(i)] = solution[i];
    }
    if (!accepted && !sensors)
        return false;
    // The write comes first in the condition so that it also happens for a refused solution, where
    // x is still all zeros and the sensors are marked as not valid.
    return WriteResults(x, accepted) && accepted;
}

bool dmsListRange::Edit() { return OpenListDialog(this, ListDialogKind::RangeLinear); }

bool dmsListRangeLg::Edit() { return OpenListDialog(this, ListDialogKind::RangeLogarithmic); }
