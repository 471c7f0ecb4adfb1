// Stiffness matrices: products, solutions against GSL's LU, singular systems, the block layout of
// the block matrix, reading the entries with their checks, and the two descriptors.
#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "mechanics/forces/StiffnessMatrix.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

// Tests the diagonal and the symmetric 6x6 stiffness matrix, mostly by writing their entries
// directly and calling Multiply, Solve or FillBlockMatrix. Only the Verify test goes through
// parameters, which Verify turns into entries. The fixture makes its store current and gives it a
// root assembly before a test makes its objects; Own then hands these to the store. The symmetric
// matrix keeps 21 entries, the upper triangle row by row, and the tests rely on that order
// throughout.
class StiffnessMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        root->EnsureModelNameTable();
        store.objectList.Append(root);
    }
    // The store owns what a test makes.
    template <class T>
    T* Own(T* object)
    {
        store.objectList.Append(object);
        return object;
    }
    dmsObjectStore store;
    // A plain pointer: the root is in the store's objectList like the objects given to Own, so the
    // fixture does not delete it.
    assembly* root = nullptr;
};

// A symmetric K from the upper triangle u (row by row) as a full 6x6 array.
void FullFromUpper(const double* u, double k[6][6])
{
    // Row 0 takes u[0] to u[5], row 1 u[6] to u[10] and so on; the diagonal entries are u[0],
    // u[6], u[11], u[15], u[18] and u[20].
    int n = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j) {
            k[i][j] = u[n];
            k[j][i] = u[n];
            ++n;
        }
}

TEST_F(StiffnessMatrixTest, DiagonalMapsDisplacementToForceAndBack)
{
    // k11 = 1000 N/m alone (the others zero, a singular but consistent system) and with the rest given.
    const std::array<double, 6> cases[] = {{1000, 0, 0, 0, 0, 0}, {1000, 2000, 3000, 10, 20, 30}};
    for (const auto& entries : cases) {
        auto* k = Own(new dmsStiffnessDiagonal());
        k->entries = entries;
        // Only the first component moves, so f[0] = 1000 * 0.01 = 10 and the other forces are zero
        // whatever the remaining entries are.
        const double x[6] = {0.01, 0, 0, 0, 0, 0};
        double f[6] = {};
        k->Multiply(x, f);
        EXPECT_DOUBLE_EQ(f[0], 10.0);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(f[i], 0.0) << i;
        const double g[6] = {10, 0, 0, 0, 0, 0};
        // Starting from ones shows that Solve writes the zeros itself, also where entry and force
        // are both zero and a solution could have another value.
        double back[6] = {1, 1, 1, 1, 1, 1};
        ASSERT_TRUE(k->Solve(g, back));
        EXPECT_NEAR(back[0], 0.01, 1e-15);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(back[i], 0.0) << i;
    }
}

TEST_F(StiffnessMatrixTest, SymmetricSolveAgreesWithGslLu)
{
    // A fixed seed repeats the same matrices and loads from run to run, so a failing trial can be
    // found again by its number.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        // K = A Aᵀ + I is positive definite; scales spread the entries over orders of magnitude.
        double a[6][6], k[6][6] = {};
        for (auto& row : a)
            for (double& v : row)
                v = value(random);
        const double scale[6] = {1e5, 2e4, 3e5, 50, 80, 120};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                for (int m = 0; m < 6; ++m)
                    k[i][j] += a[i][m] * a[j][m];
                // Multiplying by the roots of both scales keeps K symmetric and positive definite.
                // The factor is 1e5 at (0,0) but sqrt(1e5 * 50), about 2236, at (0,3).
                k[i][j] = (k[i][j] + (i == j ? 1.0 : 0.0)) * std::sqrt(scale[i] * scale[j]);
            }
        auto* matrix = Own(new dmsStiffnessTotal());
        int n = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j)
                matrix->entries[static_cast<size_t>(n++)] = k[i][j];
        double f[6];
        for (double& v : f)
            v = 1000 * value(random);

        // GSL gets its own copy of K, because the decomposition overwrites the matrix it is given.
        gsl_matrix* gk = gsl_matrix_alloc(6, 6);
        gsl_vector* gf = gsl_vector_alloc(6);
        gsl_vector* gx = gsl_vector_alloc(6);
        gsl_permutation* p = gsl_permutation_alloc(6);
        for (int i = 0; i < 6; ++i) {
            gsl_vector_set(gf, i, f[i]);
            for (int j = 0; j < 6; ++j)
                gsl_matrix_set(gk, i, j, k[i][j]);
        }
        int sign = 0;
        // The row exchanges are stored in p, which the solution needs along with the factors; sign
        // would matter only for a determinant.
        gsl_linalg_LU_decomp(gk, p, &sign);
        gsl_linalg_LU_solve(gk, p, gf, gx);

        double x[6] = {};
        ASSERT_TRUE(matrix->Solve(f, x)) << trial;
        double product[6];
        matrix->Multiply(x, product);
        for (int i = 0; i < 6; ++i) {
            const double expected = gsl_vector_get(gx, i);
            // The tolerance is relative, with 1e-6 added so that it does not shrink to nothing for
            // a solution near zero.
            EXPECT_NEAR(x[i], expected, 1e-9 * (std::fabs(expected) + 1e-6)) << trial << " " << i;
            // Multiplying back checks the solution without GSL; the loads reach 1000 in size, so
            // 1e-5 is a bound relative to them.
            EXPECT_NEAR(product[i], f[i], 1e-8 * 1000) << trial << " " << i;
        }
        gsl_permutation_free(p);
        gsl_vector_free(gx);
        gsl_vector_free(gf);
        gsl_matrix_free(gk);
    }
}

TEST_F(StiffnessMatrixTest, SingularSystemsAnswerFalseAndLeaveXAlone)
{
    auto* diagonal = Own(new dmsStiffnessDiagonal());
    diagonal->entries = {1000, 0, 3000, 10, 20, 30};
    const double f[6] = {10, 5, 0, 0, 0, 0};  // a force along y where k22 = 0
    // The sevens are marks: Solve must leave them untouched when it answers false, so a caller
    // keeps its earlier values.
    double x[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(diagonal->Solve(f, x));
    for (double v : x)
        EXPECT_EQ(v, 7.0);

    // Rows 1 and 2 equal, right-hand sides different.
    auto* total = Own(new dmsStiffnessTotal());
    // Unpacked, rows 1 and 2 both read 4 4 1 0 0 0. With the right-hand sides 1 and 2 the same sum
    // would have to equal both, so there is no solution.
    const double upper[21] = {4, 4, 1, 0, 0, 0, 4, 1, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 6, 0, 7};
    std::copy(upper, upper + 21, total->entries.begin());
    const double g[6] = {1, 2, 0, 0, 0, 0};
    EXPECT_FALSE(total->Solve(g, x));
    for (double v : x)
        EXPECT_EQ(v, 7.0);

    // A reference with no matrix set answers false like a singular system.
    StiffnessRef ref;
    EXPECT_FALSE(ref.Solve(g, x));
}

TEST_F(StiffnessMatrixTest, FillBlockMatrixLaysOutTheBlocks)
{
    // kij = 10 i + j in the upper triangle, so every entry tells where it belongs.
    auto* total = Own(new dmsStiffnessTotal());
    // The first row holds 11 to 16 and the second begins with 22, so a misplaced entry shows its
    // own row and column in the failure.
    double upper[21];
    int n = 0;
    for (int i = 1; i <= 6; ++i)
        for (int j = i; j <= 6; ++j)
            upper[n++] = 10 * i + j;
    std::copy(upper, upper + 21, total->entries.begin());
    double k[6][6];
    FullFromUpper(upper, k);
    // The matrix starts with dimensions other than those of the result, so the fill has to set
    // them itself.
    DenseMatrix m(2, 3);
    total->FillBlockMatrix(m);
    ASSERT_EQ(m.rows(), 6);
    ASSERT_EQ(m.cols(), 6);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(m(i, j), k[i][j]) << i << "," << j;
    // Kinds 0 and 3 belong to the 3x3 blocks on the diagonal. The blocks off it are General
    // although K is symmetric: in the upper one 15 stands opposite 24.
    EXPECT_EQ(m.kind(0), BlockKind::Symmetric);
    EXPECT_EQ(m.kind(1), BlockKind::General);
    EXPECT_EQ(m.kind(2), BlockKind::General);
    EXPECT_EQ(m.kind(3), BlockKind::Symmetric);

    auto* diagonal = Own(new dmsStiffnessDiagonal());
    diagonal->entries = {1, 2, 3, 4, 5, 6};
    // Here the matrix starts without any dimensions given.
    DenseMatrix d;
    diagonal->FillBlockMatrix(d);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(d(i, j), i == j ? i + 1.0 : 0.0) << i << "," << j;
    EXPECT_EQ(d.kind(0), BlockKind::Diagonal);
    EXPECT_EQ(d.kind(1), BlockKind::Zero);
    EXPECT_EQ(d.kind(2), BlockKind::Zero);
    EXPECT_EQ(d.kind(3), BlockKind::Diagonal);
}

// Makes a value for use as a parameter; the caller has to pass it to Own. An empty unit string
// skips the parsing and sets a default Unit, which stands for a plain number.
dmsValue* Value(double v, const char* unit)
{
    auto* value = new dmsValue(v);
    Unit u;
    if (*unit) {
        EXPECT_TRUE(parseUnit(u, unit)) << unit;
    }
    value->SetUnit(u);
    return value;
}

TEST_F(StiffnessMatrixTest, VerifyReadsTheEntriesAndChecksThem)
{
    // Diagonal: all six read; an absent one ends the reading and keeps the later entries.
    auto* diagonal = Own(new dmsStiffnessDiagonal());
    // The marks of -1 tell entries that Verify has read from those it has not reached.
    diagonal->entries = {-1, -1, -1, -1, -1, -1};
    const char* units[6] = {"N/m", "N/m", "N/m", "N m", "N m", "N m"};
    // Parameters 4 and 5 stay unset, so the reading ends after the fourth value, 400; Verify still
    // answers true.
    for (int i = 0; i < 4; ++i)
        diagonal->SetParam(i, Own(Value(100.0 * (i + 1), units[i])));
    EXPECT_TRUE(diagonal->Verify());
    EXPECT_EQ(diagonal->entries[0], 100.0);
    EXPECT_EQ(diagonal->entries[3], 400.0);
    EXPECT_EQ(diagonal->entries[4], -1.0);

    // Symmetric: a negative off-diagonal entry is fine, a negative diagonal one is not.
    const struct {
        // Indices count along the upper triangle: 1 is k12, 3 is k14, 6 is k22, 15 is k44 and 20
        // is k66.
        int index;  // parameter index
        double value;
        const char* unit;
        bool ok;
        int code;  // message code when not ok
        const char* entry;
    } cases[] = {
        {1, -50, "N/m", true, 0, ""},      // k12
        {6, -50, "N/m", false, 1, "k22"},  // k22
        {3, 5, "N/m", false, 0, "k14"},    // k14 wants N
        {3, -5, "N", true, 0, ""},         // k14 in N, negative
        {15, 7, "N m", true, 0, ""},       // k44
        {15, 7, "N", false, 0, "k44"},     // k44 wants N m
        {20, -1, "", false, 1, "k66"},     // a plain number is taken in the entry's unit
    };
    for (const auto& c : cases) {
        auto* total = Own(new dmsStiffnessTotal());
        total->SetName(std::string_view("K"));
        root->AddChild(total, true, true);
        // Only the entry under test differs; the others are a plain 1, valid both as diagonal and
        // as off-diagonal entries.
        for (int i = 0; i < dmsStiffnessTotal::kEntryCount; ++i)
            total->SetParam(i, Own(Value(i == c.index ? c.value : 1.0, i == c.index ? c.unit : "")));
        // Counting from here ties the message to this Verify call: the count must grow on failure
        // and stay as it is on success.
        const std::uint64_t before = messageCount();
        EXPECT_EQ(total->Verify(), c.ok) << c.index << " " << c.unit;
        EXPECT_EQ(messageCount() > before, !c.ok) << c.index;
        if (c.ok) {
            EXPECT_EQ(total->entries[static_cast<size_t>(c.index)], c.value);
            continue;
        }
        const std::string text = toUtf8(lastMessageText(true));
        // Finding the text at position 0 means that the message starts with it.
        EXPECT_EQ(text.rfind("E: В матрице жесткости < ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("< ") + c.entry + " >"), std::string::npos) << text;
        EXPECT_NE(text.find(c.code == 0 ? "некорректную размерность" : "неотрицательным"), std::string::npos) << text;
        EXPECT_NE(text.find("< K >"), std::string::npos) << text;
        if (c.code == 0) {
            // A message about a wrong dimension ends with the unit wanted. Just the indices 3 and
            // 15 come here, wanting N and N m.
            const std::string tail = c.index == 3 ? "объекта: [N]" : "объекта: [N m]";
            EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                << text;
        }
    }
}

TEST_F(StiffnessMatrixTest, DescriptorsAndCreator)
{
    RegisterStiffnessVocabulary();
    dmsDictionary* d = dmsDictionary::Prepare(true);
    // The 21 units of "symmetric" follow the upper triangle: three N / m and three N for the first
    // row, and N m for the last six entries, k44 to k66.
    const struct {
        const char* keyword;
        int32_t method;
        int count;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"symmetric", 4502, 21, 9456,
         "[N / m];[N / m];[N / m];[N];[N];[N];[N / m];[N / m];[N];[N];[N];[N / m];[N];[N];[N];[N m];[N m];[N m];[N "
         "m];[N m];[N m];"},
        {"diagonal", 4503, 6, 9478, "[N / m];[N / m];[N / m];[N m];[N m];[N m];"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::SYMMETRIC_6X6), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::SYMMETRIC_6X6, c.method), c.keyword);
        EXPECT_EQ(d->GetParamCount(typecode::SYMMETRIC_6X6, c.method), c.count);
        EXPECT_EQ(d->GetClassTextId(typecode::SYMMETRIC_6X6, c.method), c.caption);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(d->GetParamKind(typecode::SYMMETRIC_6X6, c.method, i), typecode::SCALAR);
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::SYMMETRIC_6X6 && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
                EXPECT_TRUE(d->Classes()[i].inClassMenu);
            }
        dmsPassport* made = Own(CreateStiffnessMatrix(c.method));
        ASSERT_NE(made, nullptr);
        // The object must have as many slots as its descriptor has parameters, or the two could
        // not be matched by index.
        EXPECT_EQ(made->SlotCount(), c.count);
        EXPECT_NE(dynamic_cast<dmsStiffness6x6*>(made), nullptr);
    }
    // 4504 comes right after the last registered code and gives null.
    EXPECT_EQ(CreateStiffnessMatrix(4504), nullptr);
}

}  // namespace
