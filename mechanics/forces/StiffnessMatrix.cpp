// Stiffness matrices: reading and checking the entries, and the three operations on K.
#include "mechanics/forces/StiffnessMatrix.h"

#include <array>
#include <cmath>
#include <utility>
#include <string>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "mechanics/vocabulary/ClassTable.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/linalg/DenseMatrix.h"
#include "solver/linalg/SparseLinearSystem.h"

namespace {

constexpr double kSolveTolerance = 1e-10;

// Index of entry (i, j), 0-based with i <= j, in the row-by-row upper triangle.
constexpr int UpperIndex(int i, int j) { return i * 6 - i * (i - 1) / 2 + (j - i); }

// The enumerator order is an index: UnitText picks its text and ExpectedUnit its parsed unit by
// the number of the kind, so a new or moved kind has to change in both tables too.
enum class EntryUnit { ForcePerLength, Force, Moment };

struct EntryCheck {
    int row;  // 1-based
    int column;
    EntryUnit unit;
};

// The checking order of "symmetric": translational block, coupling block, rotational block.
constexpr EntryCheck kTotalOrder[] = {
    {1, 1, EntryUnit::ForcePerLength}, {1, 2, EntryUnit::ForcePerLength}, {1, 3, EntryUnit::ForcePerLength},
    {2, 2, EntryUnit::ForcePerLength}, {2, 3, EntryUnit::ForcePerLength}, {3, 3, EntryUnit::ForcePerLength},
    {1, 4, EntryUnit::Force},          {1, 5, EntryUnit::Force},          {1, 6, EntryUnit::Force},
    {2, 4, EntryUnit::Force},          {2, 5, EntryUnit::Force},          {2, 6, EntryUnit::Force},
    {3, 4, EntryUnit::Force},          {3, 5, EntryUnit::Force},          {3, 6, EntryUnit::Force},
    {4, 4, EntryUnit::Moment},         {4, 5, EntryUnit::Moment},         {4, 6, EntryUnit::Moment},
    {5, 5, EntryUnit::Moment},         {5, 6, EntryUnit::Moment},         {6, 6, EntryUnit::Moment},
};

// The unit text of an entry as its descriptor writes it; the messages name it.
const char* UnitText(EntryUnit kind)
{
    static const char* const texts[] = {"[N / m]", "[N]", "[N m]"};
    return texts[static_cast<int>(kind)];
}

// The three units are parsed once, on the first call, from the same texts that the messages show,
// so the dimension that is checked and the one that is reported cannot drift apart.
const Unit& ExpectedUnit(EntryUnit kind)
{
    static const std::array<Unit, 3> units = [] {
        std::array<Unit, 3> parsed;
        for (int i = 0; i < 3; ++i)
            parseUnit(parsed[static_cast<size_t>(i)], UnitText(static_cast<EntryUnit>(i)));
        return parsed;
    }();
    return units[static_cast<size_t>(kind)];
}

std::string EntryName(int row, int column) { return "k" + std::to_string(row) + std::to_string(column); }

std::string FullNameOf(const dmsPassport& object)
{
    std::string name;
    object.GetFullName(name, '.', nullptr);
    return name;
}

// The current value of a parameter: a value, a scalar through its definition, a reference through
// what it refers to, or a run-time variable. Values are held in SI.
bool ReadValue(dmsPassport* p, double& value)
{
    // The bound ends a chain of references that runs in a circle; after 64 steps the read fails
    // like one that found no value.
    for (int depth = 0; p && depth < 64; ++depth) {
        if (auto* v = dynamic_cast<dmsValue*>(p)) {
            value = v->Value();
            return std::isfinite(value);
        }
        if (auto* variable = dynamic_cast<VariableValue*>(p))
            return variable->CurrentValue(value) && std::isfinite(value);
        // A scalar leads on to its definition in parameter 0, any other object to its target. An
        // object that is its own target has nothing further to follow and ends the walk without a
        // value.
        dmsPassport* next = dynamic_cast<dmsScalar*>(p) ? p->GetParam(0) : p->GetTarget();
        if (next == p)
            break;
        p = next;
    }
    return false;
}

// One entry: absent gives Absent; a wrong dimension (32,0), a failed read false without a message,
// a negative diagonal entry (32,1).
enum class EntryRead { Read, Absent, Failed };

// Reads one parameter for the Verify of both matrix classes. Only the wrong dimension and the
// negative diagonal log a message; out is written only once a finite value has been read.
EntryRead ReadEntry(const dmsPassport& matrix, int index, const EntryCheck& check, double& out)
{
    dmsPassport* p = matrix.GetParam(index);
    if (!p)
        return EntryRead::Absent;
    const Unit& expected = ExpectedUnit(check.unit);
    // A plain number carries no dimension and is taken in the entry's unit of the model's unit system,
    // as every other parameter of a unit is: the number takes the unit and is held in SI. A variable
    // without a unit that cannot take one is still read as it stands.
    Unit unit;
    const bool hasUnit = p->GetUnit(unit);
    // This has to come before ReadValue, so that the value read below is the one after the number
    // has taken the entry's unit.
    if (hasUnit && unit.isDimensionless() && !expected.isDimensionless())
        if (dmsBaseVariable* variable = AsVariable(p))
            variable->MatchUnit(expected);
    // The local unit still holds what was found before the matching, so a plain number passes this
    // test. A parameter in [N m] given for k11, which expects [N / m], is refused.
    if (hasUnit && !unit.isDimensionless() && !unit.sameDimension(expected)) {
        logError(32, 0);
        addMessageArg(FullNameOf(matrix));
        addMessageArg(EntryName(check.row, check.column));
        addMessageArg(UnitText(check.unit));
        return EntryRead::Failed;
    }
    double value = 0;
    if (!ReadValue(p, value))
        return EntryRead::Failed;
    out = value;
    // Only diagonal entries have a sign rule: -3 is accepted for k12 but reported for k22.
    if (check.row == check.column && value < 0) {
        logError(32, 1);
        addMessageArg(FullNameOf(matrix));
        addMessageArg(EntryName(check.row, check.column));
        return EntryRead::Failed;
    }
    return EntryRead::Read;
}

// Solves the 6x6 system row by row as given; the entries left out are zero.
bool SolveSystem(const double k[6][6], bool diagonalOnly, const double f[6], double x[6])
{
    SparseLinearSystem system(kSolveTolerance);
    system.A.AddRows(6);
    // All 36 positions are entered for a full matrix, zeros included; with diagonalOnly just the
    // six on the diagonal are.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (!diagonalOnly || i == j)
                system.A.GetEntry(system.A.AddEntry(i, j)).value = k[i][j];
    system.b = DoubleArray(6);
    for (int i = 0; i < 6; ++i)
        system.b[i] = f[i];
    // Leaving here, before x is touched, keeps the promise that a system without a solution leaves
    // the caller's x unchanged.
    if (!system.Solve())
        return false;
    DoubleArray solution;
    system.Solution(solution);
    // A solution vector shorter than six leaves the remaining unknowns at zero instead of being
    // read past its end.
    for (int i = 0; i < 6; ++i)
        x[i] = i < solution.count() ? solution[i] : 0.0;
    return true;
}

}  // namespace

// ---- "symmetric" ----

dmsStiffnessTotal::dmsStiffnessTotal()
    : dmsStiffness6x6(typecode::SYMMETRIC_6X6, methodcode::SYMMETRIC_6X6_21, kEntryCount, std::nullopt, nullptr)
{
}

dmsStiffnessTotal::~dmsStiffnessTotal() = default;

// Just the upper triangle is stored, so a position below the diagonal is mirrored first. Entry(4,
// 2) gives r = 3, c = 1, swapped to 1 and 3, and UpperIndex(1, 3) = 6 - 0 + 2 = 8, the place of
// k24.
double dmsStiffnessTotal::Entry(int i, int j) const
{
    int r = i - 1, c = j - 1;
    if (r > c)
        std::swap(r, c);
    return entries[static_cast<size_t>(UpperIndex(r, c))];
}

bool dmsStiffnessTotal::Verify()
{
    for (const EntryCheck& check : kTotalOrder) {
        // Checking order and storage order differ: the fourth check is k22, but its parameter and
        // its entry are number 6, after the six of the first row. The checking order decides which
        // of several wrong entries is reported.
        const int index = UpperIndex(check.row - 1, check.column - 1);
        switch (ReadEntry(*this, index, check, entries[static_cast<size_t>(index)])) {
        case EntryRead::Absent: return true;
        case EntryRead::Failed: return false;
        case EntryRead::Read: break;
        }
    }
    return true;
}

// x and f must be different arrays, because f[i] is written while the later rows still need every
// x[j].
void dmsStiffnessTotal::Multiply(const double x[6], double f[6]) const
{
    for (int i = 0; i < 6; ++i) {
        double sum = 0;
        for (int j = 0; j < 6; ++j)
            sum += Entry(i + 1, j + 1) * x[j];
        f[i] = sum;
    }
}

bool dmsStiffnessTotal::Solve(const double f[6], double x[6]) const
{
    // The solver takes explicit positions and knows nothing of the symmetry, so the lower triangle
    // is written out through Entry as well.
    double k[6][6];
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            k[i][j] = Entry(i + 1, j + 1);
    return SolveSystem(k, false, f, x);
}

void dmsStiffnessTotal::FillBlockMatrix(DenseMatrix& m) const
{
    m.ResetTo6x6();
    auto e = [this](int i, int j) { return Entry(i, j); };
    SymMatrix3 translational;
    translational.xx = e(1, 1);
    translational.yy = e(2, 2);
    translational.zz = e(3, 3);
    translational.xy = e(1, 2);
    translational.xz = e(1, 3);
    translational.yz = e(2, 3);
    m.SetBlockSymmetric(0, translational);
    // Listed row by row: the rows are the three force components, the columns the three rotations.
    Matrix3 coupling{{e(1, 4), e(1, 5), e(1, 6), e(2, 4), e(2, 5), e(2, 6), e(3, 4), e(3, 5), e(3, 6)}};
    m.SetBlock(1, coupling);
    // By symmetry k41 equals k14, so the lower left block is the transpose of the upper right one
    // and needs no entries of its own.
    m.SetBlock(2, coupling.transposed());
    SymMatrix3 rotational;
    rotational.xx = e(4, 4);
    rotational.yy = e(5, 5);
    rotational.zz = e(6, 6);
    rotational.xy = e(4, 5);
    rotational.xz = e(4, 6);
    rotational.yz = e(5, 6);
    m.SetBlockSymmetric(3, rotational);
}

// ---- "diagonal" ----

dmsStiffnessDiagonal::dmsStiffnessDiagonal()
    : dmsStiffness6x6(typecode::SYMMETRIC_6X6, methodcode::SYMMETRIC_6X6_DIAGONAL, kEntryCount, std::nullopt, nullptr)
{
}

dmsStiffnessDiagonal::~dmsStiffnessDiagonal() = default;

bool dmsStiffnessDiagonal::Verify()
{
    for (int i = 0; i < kEntryCount; ++i) {
        // Parameter i is the diagonal entry i + 1, so i = 2 is k33 in [N / m] and i = 3 is k44 in
        // [N m].
        const EntryCheck check{i + 1, i + 1, i < 3 ? EntryUnit::ForcePerLength : EntryUnit::Moment};
        switch (ReadEntry(*this, i, check, entries[static_cast<size_t>(i)])) {
        case EntryRead::Absent: return true;
        case EntryRead::Failed: return false;
        case EntryRead::Read: break;
        }
    }
    return true;
}

void dmsStiffnessDiagonal::Multiply(const double x[6], double f[6]) const
{
    for (int i = 0; i < 6; ++i)
        f[i] = entries[static_cast<size_t>(i)] * x[i];
}

bool dmsStiffnessDiagonal::Solve(const double f[6], double x[6]) const
{
    // With diagonalOnly set, SolveSystem passes on only k[i][i]; the zeros around them never
    // become matrix entries.
    double k[6][6] = {};
    for (int i = 0; i < 6; ++i)
        k[i][i] = entries[static_cast<size_t>(i)];
    return SolveSystem(k, true, f, x);
}

void dmsStiffnessDiagonal::FillBlockMatrix(DenseMatrix& m) const
{
    m.ResetTo6x6();
    m.SetBlockDiagonal(0, Vector3{entries[0], entries[1], entries[2]}, true);
    // A diagonal K has no coupling between translations and rotations, so both off-diagonal blocks
    // are set as zero blocks.
    m.SetBlockZero(1, true);
    m.SetBlockZero(2, true);
    m.SetBlockDiagonal(3, Vector3{entries[3], entries[4], entries[5]}, true);
}

// ---- reference ----

StiffnessRef::StiffnessRef() : dmsStiffness6x6(typecode::SYMMETRIC_6X6, methodcode::REFERENCE, 1, std::nullopt, nullptr)
{
}

// Walks from this object to the first one that is not a reference. With K3 = K2 and K2 = K, steps
// 0 and 1 pass K3 and K2, and step 2 returns K. The limit of 64 also ends circular chains, with
// null.
const dmsStiffness6x6* StiffnessRef::Referenced() const
{
    const dmsPassport* p = this;
    for (int depth = 0; depth < 64; ++depth) {
        const auto* ref = dynamic_cast<const StiffnessRef*>(p);
        if (!ref)
            return dynamic_cast<const dmsStiffness6x6*>(p);
        p = ref->GetParam(0);
        // A reference with no parameter, or one that names itself, leads to no matrix.
        if (!p || p == ref)
            return nullptr;
    }
    return nullptr;
}

void StiffnessRef::Multiply(const double* x, double* f) const
{
    // The chain is followed anew at each call and nothing is kept, so a changed reference takes
    // effect at once. Without a matrix f keeps its earlier content.
    if (const dmsStiffness6x6* k = Referenced())
        k->Multiply(x, f);
}

bool StiffnessRef::Solve(const double* f, double* x) const
{
    const dmsStiffness6x6* k = Referenced();
    return k && k->Solve(f, x);
}

void StiffnessRef::FillBlockMatrix(DenseMatrix& m) const
{
    // Without a matrix m is not even reset, so the caller still finds in it what was there before.
    if (const dmsStiffness6x6* k = Referenced())
        k->FillBlockMatrix(m);
}

// ---- family ----

dmsPassport* CreateStiffnessMatrix(int32_t method)
{
    // Each call makes a new object and keeps no pointer to it; the caller has to handle null for
    // an unknown code.
    switch (method) {
    case methodcode::REFERENCE: return new StiffnessRef();
    case methodcode::SYMMETRIC_6X6_21: return new dmsStiffnessTotal();
    case methodcode::SYMMETRIC_6X6_DIAGONAL: return new dmsStiffnessDiagonal();
    default: return nullptr;
    }
}

void RegisterStiffnessMatrixClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kStiffnessClasses, typecode::SYMMETRIC_6X6, list);
}

void RegisterStiffnessVocabulary()
{
    RegisterClassFamily(dmsClassFamily::StiffnessMatrix, &RegisterStiffnessMatrixClasses);
}
