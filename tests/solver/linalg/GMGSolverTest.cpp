// The selectable solvers of the multiplier system: every kind against G = J M⁻¹ Jᵀ built and solved
// independently with Eigen, on a chain of bodies whose joints share atoms.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/GMGSolverBase.h"
#include "solver/linalg/GMGSolvers.h"

namespace {

// An equation object of two bodies: a point coincidence and/or along-axis equations, or a bearing (a point
// coincidence and two rotations about A's axes) before them.
struct Joint : VDCBase {
    bool point;
    std::vector<Vector3> axes;
    bool bearing = false;
    Joint(bool withPoint, std::vector<Vector3> along, bool selected = true) : point(withPoint), axes(std::move(along))
    {
        Select((point ? 3 : 0) + static_cast<int>(axes.size()), selected);
    }
    static std::unique_ptr<Joint> Bearing()
    {
        auto joint = std::make_unique<Joint>(false, std::vector<Vector3>{});
        joint->bearing = true;
        joint->Select(5, true);
        return joint;
    }
    void Select(int equations, bool selected)
    {
        Init(2, equations);
        flags.word = selected ? 1u | 4u | 64u : 1u;
        for (auto& f : equationFlags)
            f.word = 1u | 32u | 64u | 128u;
    }
    bool ComputeJacobian() override
    {
        if (bearing) {
            JacobianBearing(0, 0, 1);
            return true;
        }
        int i = 0;
        if (point) {
            JacobianPointCoincidence(0, 0, 1);
            i = 3;
        }
        for (const Vector3& u : axes)
            JacobianAlongAxis(i++, 0, u, 1);
        return true;
    }
};

struct Body {
    AtomRigid atom;
    Part part;
};

struct Chain : ::testing::Test {
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<Joint>> joints;
    std::vector<VDCBase*> objects;

    Body& AddBody(double mass, const Vector3& at, bool ground = false)
    {
        auto b = std::make_unique<Body>();
        b->part.atom = &b->atom;
        b->atom.AddPart(&b->part);
        b->atom.ground = ground ? 1 : 0;
        b->atom.inertia.SetDiagonal(mass, 0.1 * mass, 0.2 * mass, 0.3 * mass);
        b->atom.inertia.ComputeInverse();
        Matrix3 r;
        rotationVectorToMatrix(at * 0.3, r);
        b->atom.SetFrame({at, r});
        bodies.push_back(std::move(b));
        return *bodies.back();
    }

    void Connect(std::unique_ptr<Joint> joint, Body& a, const Vector3& pa, Body& b, const Vector3& pb)
    {
        Body* ends[2] = {&a, &b};
        const Vector3 points[2] = {pa, pb};
        for (int k = 0; k < 2; ++k) {
            VDCBodyBlock& block = joint->Block(k);
            block.part = &ends[k]->part;
            block.frameInPart.origin = points[k];
            block.Rows().atomFrame = CoordinateFrame::Compose(ends[k]->part.frameInAtom(), block.frameInPart);
            ends[k]->part.blocks.push_back(&block);
        }
        joints.push_back(std::move(joint));
    }

    void SetUp() override
    {
        Body& ground = AddBody(1, {0, 0, 0}, true);
        Body& b1 = AddBody(1.5, {1, 0, 0});
        Body& b2 = AddBody(0.7, {2, 0.5, 0});
        Body& b3 = AddBody(2.0, {3, 0.2, 0.4});
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), ground, {0.5, 0, 0}, b1, {-0.5, 0, 0});
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>{{0, 1, 0}, {0, 0.5, 1}}), b1, {0.5, 0.2, 0}, b2,
                {-0.5, 0, 0.1});
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}}, false), b1, {0, 0, 0}, b3, {0, 0, 0});
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 0, 1}, {1, 1, 0}}), b2, {0.3, 0, 0}, b3,
                {-0.2, 0.1, 0});
        for (auto& b : bodies)
            b->atom.SetFrame(b->atom.Frame());
        for (auto& j : joints) {
            j->BindAtoms();
            j->ComputeAtomJacobian();
            objects.push_back(j.get());
        }
    }

    // Hangs `count` more bodies below the last one by point joints (three equations each).
    void Lengthen(int count)
    {
        for (int k = 0; k < count; ++k) {
            Body& upper = *bodies.back();
            const Vector3 at = upper.atom.position + Vector3{0.4, -0.3, -1.0};
            Body& lower = AddBody(1.0 + 0.1 * k, at);
            lower.atom.SetFrame(lower.atom.Frame());
            Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), upper, {0.2, -0.15, -0.5}, lower,
                    {-0.2, 0.15, 0.5});
            Bind(*joints.back());
        }
    }

    void Bind(Joint& joint)
    {
        joint.BindAtoms();
        joint.ComputeAtomJacobian();
        objects.push_back(&joint);
    }

    // Every kind against an independent solution of the reference G.
    void ExpectEveryKindSolves()
    {
        const Eigen::MatrixXd g = Reference();
        const int n = static_cast<int>(g.rows());
        DoubleArray rhs(n);
        for (int k = 0; k < n; ++k)
            rhs[k] = std::sin(1.3 * k) + 0.1;
        const Eigen::VectorXd expected = g.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
        for (int kind = 0; kind <= 4; ++kind) {
            auto s = CreateGMGSolver(kind);
            Select(*s);
            s->Prepare(objects);
            DoubleArray out;
            ASSERT_TRUE(s->Solve(objects, 1e-14, 0, rhs, out)) << kind;
            ASSERT_EQ(out.count(), n);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(out[k], expected[k], 1e-8 * (1 + std::fabs(expected[k])))
                    << "kind " << kind << " row " << k;
        }
    }

    // Every entry of G as the sum of its blocks' products, each product added term by term from the left,
    // the blocks in the objects' order: the entries of every path (joints on one or two moving bodies,
    // coupling blocks on one atom) are bit for bit these sums, and G is the reference G.
    void ExpectTermByTermSums(const std::string& label)
    {
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        s->Assemble(objects);
        std::vector<std::pair<int, int>> owner;  // selected row -> (object, equation)
        for (int o = 0; o < s->ObjectCount(); ++o)
            for (int p = 0; p < s->SelectedCount(o); ++p)
                owner.emplace_back(o, s->EquationIndex(s->FirstEquation(o) + p));
        // Unit: J·W·Jᵀ's sums, the atom rows in place of the inverse-mass rows.
        auto sum = [&](int row, int column, bool unit = false) {
            const VDCBase& oi = *objects[static_cast<std::size_t>(owner[static_cast<std::size_t>(row)].first)];
            const VDCBase& oj = *objects[static_cast<std::size_t>(owner[static_cast<std::size_t>(column)].first)];
            const auto c = static_cast<std::size_t>(6 * owner[static_cast<std::size_t>(row)].second);
            const auto k = static_cast<std::size_t>(6 * owner[static_cast<std::size_t>(column)].second);
            double total = 0;
            for (const std::int32_t m : oi.AtomBlocks())
                for (const std::int32_t n : oj.AtomBlocks()) {
                    const VDCBodyBlock& bi = oi.Block(m);
                    const VDCBodyBlock& bj = oj.Block(n);
                    const Atom* a = bi.part->atom;
                    if (a->ground || a != bj.part->atom || (&oi == &oj && m != n))
                        continue;
                    const double* r = bj.Rows().atomRows.data() + k;
                    const double* w = (unit ? bi.Rows().atomRows : bi.Rows().inverseMassRows).data() + c;
                    double dot = r[0] * w[0];
                    for (int t = 1; t < 6; ++t)
                        dot += r[t] * w[t];
                    total += dot;
                }
            return total;
        };
        const Eigen::MatrixXd g = Reference();
        ASSERT_EQ(g.rows(), s->EquationCount()) << label;
        int entries = 0;
        s->ForEachEntry([&](int row, int column, double value) {
            ++entries;
            EXPECT_EQ(value, sum(row, column)) << label << " entry " << row << ", " << column;
            EXPECT_NEAR(value, g(row, column), 1e-13 * (1 + std::fabs(g(row, column))))
                << label << " entry " << row << ", " << column;
        });
        EXPECT_EQ(entries, s->Packed().count()) << label;
        // Formed together with J·W·Jᵀ (through slots, here in reverse order): G's entries as Assemble forms them,
        // and J·W·Jᵀ's the same sums of the atom rows.
        const std::int64_t count = s->Packed().count();
        std::vector<int> slots(static_cast<std::size_t>(count));
        for (std::int64_t k = 0; k < count; ++k)
            slots[static_cast<std::size_t>(k)] = static_cast<int>(count - 1 - k);
        std::vector<double> both(static_cast<std::size_t>(count), -1.0), unit(static_cast<std::size_t>(count), -1.0);
        s->AssembleWithUnitWeight(objects, both.data(), unit.data(), slots.data());
        std::int64_t k = 0;
        s->ForEachEntry([&](int row, int column, double value) {
            const auto at = static_cast<std::size_t>(count - 1 - k++);
            EXPECT_EQ(both[at], value) << label << " together, entry " << row << ", " << column;
            EXPECT_EQ(unit[at], sum(row, column, true)) << label << " together, entry " << row << ", " << column;
        });
    }

    // The chain's solves, judged always or left out where they can be, with twin rows (one dependent) between
    // the first and last bodies: see EigenKindJudgedSolvesAreThoseOfThePackedArray.
    void ExpectJudgedSolvesOfThePackedArray(bool dense)
    {
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, 0, 0}}), *bodies[0], {},
                *bodies.back(), {});
        Bind(*joints.back());
        for (const bool always : {true, false}) {
            SCOPED_TRACE(always);
            auto direct = CreateGMGSolver(4), packed = CreateGMGSolver(4);
            for (auto* s : {direct.get(), packed.get()}) {
                Select(*s);
                s->Prepare(objects);
                auto& eigen = dynamic_cast<GMGSolver_Eigen&>(*s);
                // A G judged straight away is formed with J·W·Jᵀ in one pass: on the envelope, into the ordered
                // triangle; dense, into the packed array.
                ASSERT_EQ(eigen.Dense(), dense);
                ASSERT_EQ(eigen.Envelope(), !dense);
                eigen.AlwaysJudgeGeometrically(always);
                eigen.JudgeGeometricDependence(&objects, 1e-9);
            }
            const int n = direct->EquationCount();
            DoubleArray rhs(n);
            for (int k = 0; k < n; ++k)
                rhs[k] = std::sin(0.7 * k) + 0.2;
            for (int round = 0; round < 5; ++round) {
                SCOPED_TRACE(round);
                DoubleArray a, b;
                direct->ClearFactorised();
                ASSERT_TRUE(direct->Solve(objects, 1e-10, 0, rhs, a));
                packed->Assemble(objects);
                ASSERT_TRUE(packed->Factorise(1e-10, 0));
                ASSERT_TRUE(packed->SolveFactorised(rhs, b));
                auto& d = dynamic_cast<GMGSolver_Eigen&>(*direct);
                auto& p = dynamic_cast<GMGSolver_Eigen&>(*packed);
                EXPECT_EQ(d.DependentRows(), 1);
                EXPECT_EQ(d.DependentRows(), p.DependentRows());
                EXPECT_EQ(d.SkippedGeometricJudgement(), p.SkippedGeometricJudgement());
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(a[k], b[k]) << "row " << k;
            }
        }
    }

    static void Select(GMGSolverBase& s)
    {
        s.objectMask = s.objectValue = 1u | 4u | 64u;
        s.equationMask = s.equationValue = 1u | 32u | 128u;
    }

    // The selected equations of the selected joints (those whose flags Select takes), in the joints' order.
    std::vector<std::pair<const Joint*, int>> SelectedRows() const
    {
        constexpr std::uint32_t kTaken = 1u | 32u | 128u;
        std::vector<std::pair<const Joint*, int>> rows;
        for (const auto& j : joints)
            if (j->flags.word & 4u)
                for (int e = 0; e < j->EquationCount(); ++e)
                    if ((j->equationFlags[static_cast<std::size_t>(e)].word & kTaken) == kTaken)
                        rows.emplace_back(j.get(), e);
        return rows;
    }

    int BodyIndex(const Part* part) const
    {
        int a = 0;
        while (&bodies[static_cast<std::size_t>(a)]->part != part)
            ++a;
        return a;
    }

    // G from the atom rows of the selected equations and the atoms' inverse mass, independently.
    Eigen::MatrixXd Reference() const
    {
        const std::vector<std::pair<const Joint*, int>> rows = SelectedRows();
        const int n = static_cast<int>(rows.size());
        const int atoms = static_cast<int>(bodies.size());
        Eigen::MatrixXd jac = Eigen::MatrixXd::Zero(n, 6 * atoms);
        Eigen::MatrixXd minv = Eigen::MatrixXd::Zero(6 * atoms, 6 * atoms);
        for (int a = 0; a < atoms; ++a) {
            const Atom& atom = bodies[static_cast<std::size_t>(a)]->atom;
            if (atom.ground)
                continue;
            const Vector3 j = atom.inertia.moments();
            const double d[6] = {
                1 / atom.inertia.mass(), 1 / atom.inertia.mass(), 1 / atom.inertia.mass(), 1 / j.x, 1 / j.y, 1 / j.z};
            for (int k = 0; k < 6; ++k)
                minv(6 * a + k, 6 * a + k) = d[k];
        }
        for (int r = 0; r < n; ++r) {
            const auto [joint, e] = rows[static_cast<std::size_t>(r)];
            for (int k = 0; k < 2; ++k) {
                const VDCBodyBlock& block = joint->Block(k);
                const int a = BodyIndex(block.part);
                for (int c = 0; c < 6; ++c)
                    jac(r, 6 * a + c) += block.atomJacobian[static_cast<std::size_t>(6 * e + c)];
            }
        }
        return jac * minv * jac.transpose();
    }
};

TEST_F(Chain, SelectionAndPairs)
{
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    EXPECT_EQ(s->EquationCount(), 3 + 5 + 2);
    EXPECT_EQ(s->SelectedCount(2), 0);
    EXPECT_EQ(s->FirstEquation(3), 8);
    // Joints 0-1 share body 1, joints 1-3 body 2; joint 2 takes no row and forms no pair.
    ASSERT_EQ(s->Pairs().size(), 2u);
    EXPECT_EQ(s->Pairs()[0].first, 0);
    EXPECT_EQ(s->Pairs()[0].second, 1);
    EXPECT_EQ(s->Pairs()[1].second, 3);
    EXPECT_EQ(s->Packed().count(), 10 + (3 + 10 + 1) + (15 + 10));
    EXPECT_EQ(CreateGMGSolver(5), nullptr);
}

// An object's selection is in order when its selected equations are its first ones: then the solves take the
// p-th selected equation as equation p, else by its index. Leaving out the last equation keeps the order, leaving
// out the first or one in the middle does not, and an object that takes no equation is not in order.
TEST_F(Chain, SelectionInOrderIsThatOfTheFirstEquations)
{
    const struct {
        int left;  // the equation of joint 1 (five equations) left out; -1: none
        bool inOrder;
    } cases[] = {{-1, true}, {4, true}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        for (int e = 0; e < joints[1]->EquationCount(); ++e)
            joints[1]->equationFlags[static_cast<std::size_t>(e)].word = e == c.left ? 1u : 1u | 32u | 64u | 128u;
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        EXPECT_EQ(s->SelectedInOrder(1), c.inOrder) << "left out " << c.left;
        EXPECT_EQ(s->SelectedCount(1), c.left < 0 ? 5 : 4);
        EXPECT_TRUE(s->SelectedInOrder(0)) << "left out " << c.left;
        EXPECT_FALSE(s->SelectedInOrder(2)) << "an object without equations";
        EXPECT_TRUE(s->SelectedInOrder(3)) << "left out " << c.left;
    }
}

// The chain and two longer ones: the entries formed two at a time (the coupling blocks on one atom, even
// and odd equation counts) and one at a time are the term-by-term sums (ExpectTermByTermSums).
TEST_F(Chain, EntriesFormedTwoAtATimeAreTheTermByTermSums)
{
    for (const int extra : {0, 1, 3}) {
        if (extra > 0)
            Lengthen(extra - (static_cast<int>(bodies.size()) - 4));
        ExpectTermByTermSums("extra " + std::to_string(extra));
    }
}

// A bearing's two rotation rows have no translation, and the entries it takes part in leave out those zero
// terms: a bearing on the ground, bearings between moving bodies and their coupling blocks with each other and
// with other joints (the bearing first or second of a pair) give the term-by-term sums of all six terms.
TEST_F(Chain, EntriesOfBearingsAreTheTermByTermSums)
{
    Connect(Joint::Bearing(), *bodies[0], {0.2, -0.1, 0.3}, *bodies[2], {-0.4, 0.1, 0.2});
    Bind(*joints.back());
    Connect(Joint::Bearing(), *bodies[1], {0.1, 0.2, -0.3}, *bodies[3], {-0.4, 0.1, 0.2});
    Bind(*joints.back());
    Connect(Joint::Bearing(), *bodies[2], {0.3, 0.1, 0.1}, *bodies[3], {0.2, -0.3, 0.1});
    Bind(*joints.back());
    for (std::size_t k = joints.size() - 3; k < joints.size(); ++k)
        ASSERT_EQ(joints[k]->TranslationFreeRows(), 3u << 3) << k;
    ExpectTermByTermSums("bearings");
}

// The chain with bearings among its joints (on the ground, between moving bodies, first and second of pairs).
void AddBearings(Chain& chain)
{
    chain.Connect(Joint::Bearing(), *chain.bodies[0], {0.2, -0.1, 0.3}, *chain.bodies[2], {-0.4, 0.1, 0.2});
    chain.Bind(*chain.joints.back());
    chain.Connect(Joint::Bearing(), *chain.bodies[2], {0.3, 0.1, 0.1}, *chain.bodies[3], {0.2, -0.3, 0.1});
    chain.Bind(*chain.joints.back());
}

// Every body but the ground turned and moved by `step`, and every joint's rows made again.
void MoveBodies(Chain& chain, double step)
{
    for (std::size_t b = 1; b < chain.bodies.size(); ++b) {
        Atom& atom = chain.bodies[b]->atom;
        Matrix3 r;
        rotationVectorToMatrix(Vector3{0.2, -0.1 * static_cast<double>(b), 0.3} * step, r);
        atom.SetFrame({atom.position + Vector3{0.1, 0.2 * static_cast<double>(b), -0.05} * step, r});
    }
    for (auto& j : chain.joints)
        j->ComputeAtomJacobian();
}

// G and J·W·Jᵀ of `s` (prepared already) over `objects`, and of a solver prepared afresh over them: alike to the
// bit, and G the reference one.
void ExpectAssemblyOfAFreshSolver(GMGSolverBase& s, Chain& chain, const std::vector<VDCBase*>& objects)
{
    auto fresh = CreateGMGSolver(4);
    Chain::Select(*fresh);
    fresh->Prepare(objects);
    s.Assemble(objects);
    fresh->Assemble(objects);
    const std::int64_t count = fresh->Packed().count();
    ASSERT_EQ(s.Packed().count(), count);
    for (std::int64_t k = 0; k < count; ++k)
        EXPECT_EQ(s.Packed()[k], fresh->Packed()[k]) << "entry " << k;
    std::vector<double> unit(static_cast<std::size_t>(count), -1.0), freshUnit(unit);
    s.AssembleUnitWeight(objects, unit.data());
    fresh->AssembleUnitWeight(objects, freshUnit.data());
    for (std::size_t k = 0; k < unit.size(); ++k)
        EXPECT_EQ(unit[k], freshUnit[k]) << "unit entry " << k;
    const Eigen::MatrixXd g = chain.Reference();
    s.ForEachEntry([&](int row, int column, double value) {
        EXPECT_NEAR(value, g(row, column), 1e-13 * (1 + std::fabs(g(row, column)))) << row << ", " << column;
    });
}

// A solver's assemblies read the rows where they are at each assembly: rows written again at new poses, and moved
// to another store (as a kernel places them), give the entries of a solver prepared afresh on them.
TEST_F(Chain, AssemblyReadsTheRowsWhereTheyAreNow)
{
    AddBearings(*this);
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    s->Assemble(objects);
    const DoubleArray before = s->Packed();
    std::vector<std::unique_ptr<double[]>> stores;
    for (auto& j : joints)
        for (VDCBodyBlock& block : j->Blocks())
            for (LazyVector<double>* rows : {&block.Rows().atomRows, &block.Rows().inverseMassRows}) {
                stores.push_back(std::make_unique<double[]>(LazyVector<double>::PlacedLength(rows->size())));
                const double* was = rows->data();
                rows->Place(stores.back().get());
                ASSERT_NE(rows->data(), was);
            }
    MoveBodies(*this, 1.0);
    ExpectAssemblyOfAFreshSolver(*s, *this, objects);
    // The poses moved G: the entries above are the new ones.
    int changed = 0;
    for (std::int64_t k = 0; k < before.count(); ++k)
        changed += before[k] != s->Packed()[k];
    EXPECT_GT(changed, before.count() / 2);
}

// Given the objects of another mechanism of the same structure, a solver assembles from their rows, not from
// those of the objects it was prepared on.
TEST_F(Chain, AssemblyOfOtherObjectsReadsTheirRows)
{
    struct Twin : Chain {
        void TestBody() override {}
    } twin;
    twin.SetUp();
    AddBearings(*this);
    AddBearings(twin);
    MoveBodies(twin, 0.5);
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    s->Assemble(objects);
    const DoubleArray own = s->Packed();
    ExpectAssemblyOfAFreshSolver(*s, twin, twin.objects);
    int changed = 0;
    for (std::int64_t k = 0; k < own.count(); ++k)
        changed += own[k] != s->Packed()[k];
    EXPECT_GT(changed, own.count() / 2);
    // And back on its own objects, their entries again.
    ExpectAssemblyOfAFreshSolver(*s, *this, objects);
}

// Joints between two moving bodies of up to six equations find each equation's rows once; more take the
// general sums. Six and seven equations (their rows need not be independent to be assembled) on either side
// of that limit, among the chain's joints, give the same entries.
TEST_F(Chain, EntriesOfJointsOfSixAndSevenEquationsAreTheTermByTermSums)
{
    const std::vector<Vector3> axes{{0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}, {0.3, -1, 0.2}};
    for (const int count : {6, 7}) {
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>(axes.begin(), axes.begin() + (count - 3))),
                *bodies[2], {0.1, 0.2, -0.3}, *bodies[3], {-0.4, 0.1, 0.2});
        Bind(*joints.back());
        ExpectTermByTermSums(std::to_string(count) + " equations");
    }
}

// Up to six equations, a joint's entries and those of its coupling blocks with the joints it shares a body with
// are formed with the count fixed, one form per count. A joint between two moving bodies of one to six
// equations, in the chain's middle, gives the term-by-term sums for each.
TEST_F(Chain, EntriesOfJointsBetweenMovingBodiesOfOneToSixEquationsAreTheTermByTermSums)
{
    const std::vector<Vector3> axes{{0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}};
    for (const int count : {1, 2, 3, 4, 5, 6}) {
        const bool point = count >= 3;
        const int along = point ? count - 3 : count;
        Connect(std::make_unique<Joint>(point, std::vector<Vector3>(axes.begin(), axes.begin() + along)), *bodies[2],
                {0.1, 0.2, -0.3}, *bodies[3], {-0.4, 0.1, 0.2});
        Bind(*joints.back());
        ExpectTermByTermSums(std::to_string(count) + " equations");
    }
}

// A joint on the ground has one moving block; up to six equations its entries right of the diagonal are
// formed two at a time. One to six equations (an odd last entry of a row alone) give the term-by-term sums.
TEST_F(Chain, EntriesOfJointsOnTheGroundOfUpToSixEquationsAreTheTermByTermSums)
{
    const std::vector<Vector3> axes{{0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}};
    for (const int count : {1, 2, 3, 4, 5, 6}) {
        const bool point = count >= 3;
        const int along = point ? count - 3 : count;
        Connect(std::make_unique<Joint>(point, std::vector<Vector3>(axes.begin(), axes.begin() + along)), *bodies[0],
                {0.3, -0.2, 0.1}, *bodies[2], {-0.4, 0.1, 0.2});
        Bind(*joints.back());
        ExpectTermByTermSums(std::to_string(count) + " equations");
    }
}

// An object whose selection leaves out its first equation or one in the middle is not in order: its entries and
// those of its coupling blocks take its rows by their indexes. Joint 0 (on the ground, three equations), joint 1
// (between two moving bodies, five) and joint 3 (two), each with such a selection while the others keep all of
// theirs, give the term-by-term sums and the reference G over the selected rows.
TEST_F(Chain, EntriesOfSelectionsOutOfOrderAreTheTermByTermSums)
{
    const struct {
        int joint;
        int left;  // the equation left out
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {3, 0}};
    for (const auto& c : cases) {
        for (const auto& j : joints)
            for (int e = 0; e < j->EquationCount(); ++e)
                j->equationFlags[static_cast<std::size_t>(e)].word =
                    j.get() == joints[static_cast<std::size_t>(c.joint)].get() && e == c.left ? 1u
                                                                                              : 1u | 32u | 64u | 128u;
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        ASSERT_FALSE(s->SelectedInOrder(c.joint)) << c.joint;
        ExpectTermByTermSums("joint " + std::to_string(c.joint) + " without equation " + std::to_string(c.left));
        ExpectEveryKindSolves();
    }
}

TEST_F(Chain, EveryKindSolvesTheSameSystem)
{
    const Eigen::MatrixXd g = Reference();
    const int n = static_cast<int>(g.rows());
    DoubleArray rhs(n);
    for (int k = 0; k < n; ++k)
        rhs[k] = std::cos(0.7 * k) - 0.2;
    const Eigen::VectorXd expected = g.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
    for (int kind = 0; kind <= 4; ++kind) {
        auto s = CreateGMGSolver(kind);
        Select(*s);
        DoubleArray out;
        EXPECT_FALSE(s->Solve(objects, 1e-14, 0, rhs, out)) << "structure not ready, kind " << kind;
        s->Prepare(objects);
        ASSERT_TRUE(s->Solve(objects, 1e-14, 0, rhs, out)) << kind;
        ASSERT_EQ(out.count(), n);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], expected[k], 1e-8 * (1 + std::fabs(expected[k]))) << "kind " << kind << " row " << k;
        EXPECT_TRUE(s->IsFactorised());
    }
}

// Two more joints: body 3 to body 1 (coupled with joints far before it in the list) and body 2 to body 1
// (coupled with joint 1 through both its bodies, the blocks in the other order). Every pair that shares
// an atom is found, in the order of the list, and every kind still solves G.
TEST_F(Chain, ObjectsFarApartInTheListAndCoupledThroughBothBodiesArePaired)
{
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 1, 0}}), *bodies[3], {0.1, 0, 0}, *bodies[1],
            {0, 0.2, 0});
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0.5}}), *bodies[2], {0, 0, 0.1}, *bodies[1],
            {0.2, 0, 0});
    for (std::size_t k = 4; k < joints.size(); ++k) {
        joints[k]->BindAtoms();
        joints[k]->ComputeAtomJacobian();
        objects.push_back(joints[k].get());
    }
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    const struct {
        int first, second, blockPairs;
    } expected[] = {{0, 1, 1}, {0, 4, 1}, {0, 5, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 2}, {3, 4, 1}, {3, 5, 1}, {4, 5, 1}};
    ASSERT_EQ(s->Pairs().size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(s->Pairs()[k].first, expected[k].first) << k;
        EXPECT_EQ(s->Pairs()[k].second, expected[k].second) << k;
        EXPECT_EQ(s->Pairs()[k].blockPairs, expected[k].blockPairs) << k;
    }

    const Eigen::MatrixXd g = Reference();
    const int n = static_cast<int>(g.rows());
    DoubleArray rhs(n);
    for (int k = 0; k < n; ++k)
        rhs[k] = std::sin(0.9 * k) + 0.1;
    const Eigen::VectorXd solution = g.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
    for (int kind = 0; kind <= 4; ++kind) {
        auto solver = CreateGMGSolver(kind);
        Select(*solver);
        solver->Prepare(objects);
        DoubleArray out;
        ASSERT_TRUE(solver->Solve(objects, 1e-14, 0, rhs, out)) << kind;
        ASSERT_EQ(out.count(), n);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], solution[k], 1e-8 * (1 + std::fabs(solution[k]))) << "kind " << kind << " row " << k;
    }
}

TEST_F(Chain, AZeroDiagonalFailsEveryKindWhateverTheRetries)
{
    // An along-axis equation with a zero axis has zero rows and so a zero diagonal in G.
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 0, 0}}), *bodies[1], {}, *bodies[3], {});
    joints.back()->BindAtoms();
    joints.back()->ComputeAtomJacobian();
    objects.push_back(joints.back().get());
    for (int kind = 0; kind <= 4; ++kind) {
        auto s = CreateGMGSolver(kind);
        Select(*s);
        s->Prepare(objects);
        DoubleArray rhs(s->EquationCount()), out;
        rhs.fill(1.0);
        EXPECT_FALSE(s->Solve(objects, 1e-10, 3, rhs, out)) << kind;
        EXPECT_FALSE(s->IsFactorised()) << kind;
    }
}

// The same on the sparse path, where the first factorisation reads G's entries from its ordered
// triangle and a retry lifts the diagonal of G itself.
TEST_F(Chain, AZeroDiagonalFailsTheSparsePathWhateverTheRetries)
{
    Lengthen(6);
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 0, 0}}), *bodies[1], {}, *bodies[3], {});
    Bind(*joints.back());
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    ASSERT_FALSE(dynamic_cast<GMGSolver_Eigen&>(*s).Dense()) << s->EquationCount();
    DoubleArray rhs(s->EquationCount()), out;
    rhs.fill(1.0);
    EXPECT_FALSE(s->Solve(objects, 1e-10, 3, rhs, out));
    EXPECT_FALSE(s->IsFactorised());
}

TEST_F(Chain, EigenKindSolvesTwinEquationsOnTheirIndependentRow)
{
    // Two equal equations on one free body: G = [[g, g], [g, g]] with a non-zero diagonal. The row
    // eliminated second depends on the other: it takes no multiplier, and the other carries the whole
    // right-hand side.
    std::vector<VDCBase*> twin;
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, 0, 0}}), *bodies[0], {}, *bodies[1], {});
    joints.back()->BindAtoms();
    joints.back()->ComputeAtomJacobian();
    twin.push_back(joints.back().get());
    for (double tolerance : {0.0, 1e-10}) {
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(twin);
        DoubleArray rhs(2), out;
        rhs.fill(1.0);
        ASSERT_TRUE(s->Solve(twin, tolerance, 0, rhs, out)) << tolerance;
        // The solve took G straight into its factor: the packed array is filled on request.
        s->Assemble(twin);
        const double g = s->Packed()[0];
        ASSERT_GT(g, 0);
        EXPECT_DOUBLE_EQ(s->Packed()[2], g);
        EXPECT_EQ(static_cast<GMGSolver_Eigen&>(*s).DependentRows(), 1);
        EXPECT_NEAR(out[0] + out[1], 1 / g, 1e-12 / g) << tolerance;
        EXPECT_EQ(out[0] * out[1], 0.0) << tolerance;
    }
}

// Joints that meet only on the ground are not coupled (the ground's inverse mass is zero), so a model
// with many joints on the ground keeps a sparse G; the answers stay those of the full G.
TEST_F(Chain, JointsMeetingOnlyOnTheGroundAreNotCoupled)
{
    Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), *bodies[0], {0, 0, 0.5}, *bodies[3], {0.1, 0, 0});
    Bind(*joints.back());
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    // Joints 0 and 4 both hold the ground; only 4 and 3 share a moving body (body 3).
    ASSERT_EQ(s->Pairs().size(), 3u);
    for (const auto& p : s->Pairs())
        EXPECT_FALSE(p.first == 0 && p.second == 4);
    EXPECT_EQ(s->Pairs()[2].first, 3);
    EXPECT_EQ(s->Pairs()[2].second, 4);
    ExpectEveryKindSolves();
}

// The Eigen kind factorises small systems densely and larger ones sparsely; both solve the same G,
// refuse a zero pivot that the diagonal does not show, and succeed on a retry that lifts it.
// The tolerance only says when a pivot counts as zero: a full-rank G is factorised as it is on both paths,
// so even a coarse tolerance leaves the solution exact (an enlarged diagonal would move it by about the
// tolerance times G's condition).
TEST_F(Chain, EigenKindFactorisesGAsItIsOnBothPaths)
{
    for (const int extraBodies : {0, 6}) {
        SCOPED_TRACE(extraBodies);
        Lengthen(extraBodies);
        const Eigen::MatrixXd g = Reference();
        const int n = static_cast<int>(g.rows());
        DoubleArray rhs(n), out;
        for (int k = 0; k < n; ++k)
            rhs[k] = std::cos(0.9 * k) + 0.3;
        const Eigen::VectorXd expected = g.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).Dense(), extraBodies == 0);
        ASSERT_TRUE(s->Solve(objects, 1e-6, 0, rhs, out));
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).DependentRows(), 0);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], expected[k], 1e-11 * (1 + std::fabs(expected[k]))) << "row " << k;
    }
}

TEST_F(Chain, EigenKindDenseAndSparsePathsAgree)
{
    struct Case {
        int extraBodies;
        bool dense;
    };
    for (const Case c : {Case{0, true}, Case{6, false}}) {
        SCOPED_TRACE(c.extraBodies);
        Lengthen(c.extraBodies);
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).Dense(), c.dense) << s->EquationCount();
        // The chain's joints, each one's rows together, leave the factor's rows without gaps: the sparse
        // path runs on their envelope.
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).Envelope(), !c.dense);
        ExpectEveryKindSolves();
        // Two equal equations on the last body give a zero pivot behind a non-zero diagonal. Both paths
        // drop the one dependent row, without retries and without enlarging G: the other rows solve the
        // consistent system exactly, and of the twin rows one takes no multiplier. (This once asserted a
        // refusal, when every factorisation enlarged the diagonal and a dependent row stopped it.)
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, 0, 0}}), *bodies[0], {},
                *bodies.back(), {});
        Bind(*joints.back());
        auto twin = CreateGMGSolver(4);
        Select(*twin);
        twin->Prepare(objects);
        const int n = twin->EquationCount();
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*twin).Dense(), n <= GMGSolver_Eigen::kDenseLimit) << n;
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*twin).Envelope(), !c.dense);
        DoubleArray rhs(n), out;
        for (int k = 0; k < n; ++k)
            rhs[k] = k < n - 2 ? std::sin(1.3 * k) + 0.1 : 0.8;
        ASSERT_TRUE(twin->Solve(objects, 1e-10, 0, rhs, out));
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*twin).DependentRows(), 1);
        const Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(out.data(), n);
        const Eigen::VectorXd residual = Reference() * x - Eigen::Map<const Eigen::VectorXd>(rhs.data(), n);
        EXPECT_LT(residual.lpNorm<Eigen::Infinity>(), 1e-10) << residual.transpose();
        EXPECT_EQ(out[n - 2] * out[n - 1], 0.0);
        EXPECT_NE(out[n - 2] + out[n - 1], 0.0);
        objects.pop_back();
        bodies[0]->part.blocks.pop_back();
        bodies.back()->part.blocks.pop_back();
        joints.pop_back();
    }
}

// The Eigen kind tells which equations its last factorisation dropped, in the order of the selection: none on the
// chain, and on the chain with twin rows the one of the two that takes no multiplier, on the dense path and on the
// sparse one (whose order of elimination is not that of the equations).
TEST_F(Chain, EigenKindTellsTheEquationsItDropped)
{
    for (const int extraBodies : {0, 6}) {
        SCOPED_TRACE(extraBodies);
        Lengthen(extraBodies);
        const auto solve = [this](GMGSolverBase& s, DoubleArray& out) {
            Select(s);
            s.Prepare(objects);
            const int n = s.EquationCount();
            DoubleArray rhs(n);
            for (int k = 0; k < n; ++k)
                rhs[k] = k < n - 2 ? std::sin(1.3 * k) + 0.1 : 0.8;
            ASSERT_TRUE(s.Solve(objects, 1e-10, 0, rhs, out));
        };
        DoubleArray out;
        auto plain = CreateGMGSolver(4);
        solve(*plain, out);
        EXPECT_EQ(plain->DroppedEquations(), nullptr);
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, 0, 0}}), *bodies[0], {},
                *bodies.back(), {});
        Bind(*joints.back());
        auto twin = CreateGMGSolver(4);
        solve(*twin, out);
        const int n = twin->EquationCount();
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*twin).Dense(), extraBodies == 0);
        const std::uint8_t* dropped = twin->DroppedEquations();
        ASSERT_NE(dropped, nullptr);
        int count = 0;
        for (int k = 0; k < n; ++k) {
            if (!dropped[k])
                continue;
            ++count;
            EXPECT_GE(k, n - 2);
            EXPECT_EQ(out[k], 0.0) << k;
            EXPECT_NE(out[k == n - 1 ? n - 2 : n - 1], 0.0) << k;
        }
        EXPECT_EQ(count, 1);
        objects.pop_back();
        bodies[0]->part.blocks.pop_back();
        bodies.back()->part.blocks.pop_back();
        joints.pop_back();
    }
}

// With the rows judged by their geometry, a sparse G that is judged straight away is taken into the
// factorisation after the judgement; where the judgement is first tried without, G goes through the packed
// array. Either way each solve is the one of G given through the packed array (Assemble, then Factorise),
// bit for bit, with the same rows dropped and the same account of the factorisations to be judged: on the
// longer chain with twin rows (one dependent), judged always or left out where it can be, over a few
// refactorisations, and with a zero diagonal, which fails both ways.
TEST_F(Chain, EigenKindJudgedSolvesAreThoseOfThePackedArray)
{
    Lengthen(6);
    ExpectJudgedSolvesOfThePackedArray(false);
    Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 0, 0}}), *bodies[1], {}, *bodies[3], {});
    Bind(*joints.back());
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    dynamic_cast<GMGSolver_Eigen&>(*s).AlwaysJudgeGeometrically(true);
    dynamic_cast<GMGSolver_Eigen&>(*s).JudgeGeometricDependence(&objects, 1e-9);
    DoubleArray rhs(s->EquationCount()), out;
    rhs.fill(1.0);
    EXPECT_FALSE(s->Solve(objects, 1e-10, 3, rhs, out));
}

// The same on the chain alone, factorised densely.
TEST_F(Chain, EigenKindJudgedDenseSolvesAreThoseOfThePackedArray) { ExpectJudgedSolvesOfThePackedArray(true); }

// Where G, factorised with the rows the last judgement dropped marked, keeps rows whose pivots bound those of
// J·W·Jᵀ from below and drops rows whose pivots bound them from above, the judgement is left out: each solve is
// bit for bit the one judged every time, with the same rows dropped. On the longer chain (the envelope) with a
// pair of rows between its ends whose second turns from the first by a small angle, from none (twin rows, one
// exactly dependent: left out from the first factorisation on) to one that both matrices keep, past the angles
// where one of them drops the row and the other does not; over a few refactorisations, the bodies turned a
// little between them and G's share of dependence changed.
TEST_F(Chain, EigenKindLeavesOutTheJudgementOnlyWhereItWouldDropTheSameRows)
{
    Lengthen(6);
    for (const double angle : {0.0, 1e-7, 1e-6, 1e-5, 3e-5, 1e-4, 1e-3}) {
        SCOPED_TRACE(angle);
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, angle, 0}}), *bodies[0], {},
                *bodies.back(), {0.1, 0.2, 0});
        Bind(*joints.back());
        auto always = CreateGMGSolver(4), left = CreateGMGSolver(4);
        for (auto* s : {always.get(), left.get()}) {
            Select(*s);
            s->Prepare(objects);
            ASSERT_TRUE(dynamic_cast<GMGSolver_Eigen&>(*s).Envelope());
            dynamic_cast<GMGSolver_Eigen&>(*s).JudgeGeometricDependence(&objects, 1e-9);
        }
        dynamic_cast<GMGSolver_Eigen&>(*always).AlwaysJudgeGeometrically(true);
        const int n = always->EquationCount();
        DoubleArray rhs(n);
        for (int k = 0; k < n; ++k)
            rhs[k] = std::cos(0.9 * k) - 0.3;
        int skipped = 0;
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            for (std::size_t b = 1; b < bodies.size(); ++b) {
                Matrix3 turn, r;
                rotationVectorToMatrix(Vector3{0.01, -0.02, 0.015} * static_cast<double>(b), turn);
                Matrix3::Multiply(bodies[b]->atom.Frame().axes, turn, r);
                bodies[b]->atom.SetFrame({bodies[b]->atom.Frame().origin, r});
            }
            for (auto& j : joints)
                j->ComputeAtomJacobian();
            DoubleArray a, b;
            always->ClearFactorised();
            left->ClearFactorised();
            // G's own share of dependence, in turn below and above those of J·W·Jᵀ: a row that G drops and
            // J·W·Jᵀ keeps is not to be marked in the factorisations after.
            const double tolerance =
                std::array{1e-10, 1e-6, 1e-12, 1e-6, 1e-10, 1e-12}[static_cast<std::size_t>(round)];
            ASSERT_TRUE(always->Solve(objects, tolerance, 0, rhs, a));
            ASSERT_TRUE(left->Solve(objects, tolerance, 0, rhs, b));
            auto& judged = dynamic_cast<GMGSolver_Eigen&>(*always);
            auto& other = dynamic_cast<GMGSolver_Eigen&>(*left);
            EXPECT_FALSE(judged.SkippedGeometricJudgement());
            EXPECT_EQ(other.DependentRows(), judged.DependentRows());
            skipped += other.SkippedGeometricJudgement();
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(a[k], b[k]) << "row " << k;
        }
        if (angle == 0) {
            EXPECT_EQ(skipped, 6);
            EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*left).DependentRows(), 1);
            // A body more, its rows after the twin rows: the rows marked before are of the old structure.
            Lengthen(1);
            for (auto* s : {always.get(), left.get()}) {
                s->Prepare(objects);
                s->ClearFactorised();
            }
            DoubleArray longer(always->EquationCount()), a, b;
            for (int k = 0; k < longer.count(); ++k)
                longer[k] = std::cos(0.9 * k) - 0.3;
            ASSERT_TRUE(always->Solve(objects, 1e-10, 0, longer, a));
            ASSERT_TRUE(left->Solve(objects, 1e-10, 0, longer, b));
            EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*left).DependentRows(), 1);
            for (int k = 0; k < longer.count(); ++k)
                EXPECT_EQ(a[k], b[k]) << "longer, row " << k;
            objects.pop_back();
            bodies[bodies.size() - 2]->part.blocks.pop_back();
            bodies.pop_back();
            joints.pop_back();
        }
        objects.pop_back();
        bodies[0]->part.blocks.pop_back();
        bodies.back()->part.blocks.pop_back();
        joints.pop_back();
    }
}

// A held judgement: a pair of rows between the chain's ends, the second turned from the first by 1e-6 (its
// relative pivot in J·Jᵀ about 1e-12, below the share: dropped), then by 1e-2 (about 1e-4: kept when judged). While
// held, the factorisations of the turned rows drop the row the judgement dropped, and solve G without it; renewed,
// the next factorisation judges again and keeps both. Without the hold every factorisation judges. Dense (the
// chain) and on the envelope (the longer chain); the solutions against Eigen's of the reference G with and without
// the dropped row.
TEST_F(Chain, EigenKindHeldJudgementDropsItsRowsUntilRenewed)
{
    for (const bool dense : {true, false}) {
        SCOPED_TRACE(dense ? "dense" : "envelope");
        if (!dense)
            Lengthen(6);
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0}, {1, 1e-6, 0}}), *bodies[1], {},
                *bodies.back(), {0.1, 0.2, 0});
        Joint& pair = *joints.back();
        Bind(pair);
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        auto& eigen = dynamic_cast<GMGSolver_Eigen&>(*s);
        ASSERT_EQ(eigen.Dense(), dense);
        eigen.JudgeGeometricDependence(&objects, 1e-9);
        const int n = s->EquationCount();
        DoubleArray rhs(n);
        for (int k = 0; k < n; ++k)
            rhs[k] = std::sin(0.7 * k) + 0.2;
        const auto turnSecondRow = [&](double angle) {
            pair.axes[1] = Vector3{1, angle, 0};
            pair.ComputeAtomJacobian();
            s->ClearFactorised();
        };
        // The solve against G with the rows flagged in `without` taken out (their multipliers 0).
        const auto expectSolution = [&](const DoubleArray& x, const std::vector<bool>& without) {
            const Eigen::MatrixXd g = Reference();
            std::vector<int> kept;
            for (int k = 0; k < n; ++k)
                if (!without[static_cast<std::size_t>(k)])
                    kept.push_back(k);
            const auto m = static_cast<Eigen::Index>(kept.size());
            Eigen::MatrixXd reduced(m, m);
            Eigen::VectorXd b(m);
            for (Eigen::Index i = 0; i < m; ++i) {
                b[i] = rhs[kept[static_cast<std::size_t>(i)]];
                for (Eigen::Index j = 0; j < m; ++j)
                    reduced(i, j) = g(kept[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(j)]);
            }
            const Eigen::VectorXd expected = reduced.ldlt().solve(b);
            for (int k = 0; k < n; ++k)
                if (without[static_cast<std::size_t>(k)]) {
                    EXPECT_EQ(x[k], 0) << "row " << k;
                }
            for (Eigen::Index i = 0; i < m; ++i)
                EXPECT_NEAR(x[kept[static_cast<std::size_t>(i)]], expected[i], 1e-7 * (1 + std::fabs(expected[i])))
                    << "row " << kept[static_cast<std::size_t>(i)];
        };
        // The pair's second row is the system's last.
        std::vector<bool> withoutSecond(static_cast<std::size_t>(n), false), none = withoutSecond;
        withoutSecond.back() = true;
        DoubleArray x;
        eigen.HoldGeometricJudgement(true);
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, x));
        EXPECT_FALSE(eigen.TookHeldJudgement());
        EXPECT_EQ(eigen.DependentRows(), 1);
        expectSolution(x, withoutSecond);
        for (int round = 0; round < 2; ++round) {
            turnSecondRow(1e-2);
            ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, x));
            EXPECT_TRUE(eigen.TookHeldJudgement());
            EXPECT_EQ(eigen.DependentRows(), 1);
            expectSolution(x, withoutSecond);
        }
        eigen.RenewHeldJudgement();
        s->ClearFactorised();
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, x));
        EXPECT_FALSE(eigen.TookHeldJudgement());
        EXPECT_EQ(eigen.DependentRows(), 0);
        expectSolution(x, none);
        // Held from the renewed judgement on: the row it kept stays kept at 1e-6, where G's own pivots keep it too
        // (its share of dependence taken below the row's relative pivot there).
        turnSecondRow(1e-6);
        ASSERT_TRUE(s->Solve(objects, 1e-14, 0, rhs, x));
        EXPECT_TRUE(eigen.TookHeldJudgement());
        EXPECT_EQ(eigen.DependentRows(), 0);
        // Not held: judged again, dropped by the judgement.
        eigen.HoldGeometricJudgement(false);
        s->ClearFactorised();
        ASSERT_TRUE(s->Solve(objects, 1e-14, 0, rhs, x));
        EXPECT_FALSE(eigen.TookHeldJudgement());
        EXPECT_EQ(eigen.DependentRows(), 1);
        expectSolution(x, withoutSecond);
        objects.pop_back();
        bodies[1]->part.blocks.pop_back();
        bodies.back()->part.blocks.pop_back();
        joints.pop_back();
    }
}

// Every joint on one body: each pair of equations is coupled, and the factor has no zero below its
// diagonal. Such a system is factorised densely above the dense limit too; some of its rows depend on
// the others (an axis row repeats a point row on the moving side), and the rest solve a consistent
// system to rounding.
struct FullFactor : Chain {
    void SetUp() override
    {
        Body& ground = AddBody(1, {0, 0, 0}, true);
        Body& b1 = AddBody(1.5, {1, 0, 0});
        Body& b2 = AddBody(0.7, {2, 0.5, 0});
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>{{0, 1, 0}}), ground, {0.5, 0, 0}, b1, {-0.5, 0, 0});
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>{{0, 1, 0}, {0, 0.5, 1}}), b1, {0.5, 0.2, 0}, b2,
                {-0.5, 0, 0.1});
        Connect(std::make_unique<Joint>(true, std::vector<Vector3>{{1, 1, 0}}), b1, {0.1, -0.4, 0.2}, b2,
                {0.3, 0.2, -0.1});
        for (auto& b : bodies)
            b->atom.SetFrame(b->atom.Frame());
        for (auto& j : joints)
            Bind(*j);
    }
};

TEST_F(FullFactor, IsFactorisedDenselyAboveTheDenseLimit)
{
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    const int n = s->EquationCount();
    ASSERT_EQ(n, 4 + 5 + 4);
    ASSERT_GT(n, GMGSolver_Eigen::kDenseLimit);
    EXPECT_TRUE(dynamic_cast<GMGSolver_Eigen&>(*s).Dense());
    const Eigen::MatrixXd g = Reference();
    Eigen::VectorXd z(n);
    for (int k = 0; k < n; ++k)
        z[k] = std::cos(0.7 * k) + 0.2;
    const Eigen::VectorXd b = g * z;
    DoubleArray rhs(n), out;
    for (int k = 0; k < n; ++k)
        rhs[k] = b[k];
    ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, out));
    EXPECT_GE(dynamic_cast<GMGSolver_Eigen&>(*s).DependentRows(), 1);
    const Eigen::VectorXd residual = g * Eigen::Map<const Eigen::VectorXd>(out.data(), n) - b;
    EXPECT_LT(residual.lpNorm<Eigen::Infinity>(), 1e-10 * (1 + b.lpNorm<Eigen::Infinity>())) << residual.transpose();
}

// One body on the ground held by n one-row joints, each along its own axis at its own point: the small
// systems of a mechanism of a few rows, factorised by the dense kernels of each size. Six such rows are
// independent (six generic lines); every row beyond them depends on those before it.
struct FewRows : Chain {
    // A solver of the same selection given G through the packed array (Assemble, then Factorise) solves
    // rhs exactly as `solved` did.
    void ExpectSolvedAsFromPacked(const GMGSolverBase& solved, const DoubleArray& rhs, const DoubleArray& out)
    {
        auto packed = CreateGMGSolver(4);
        Select(*packed);
        packed->Prepare(objects);
        packed->Assemble(objects);
        ASSERT_TRUE(packed->Factorise(1e-10, 0));
        DoubleArray expected;
        ASSERT_TRUE(packed->SolveFactorised(rhs, expected));
        ASSERT_EQ(expected.count(), out.count());
        for (std::int64_t k = 0; k < out.count(); ++k)
            EXPECT_EQ(out[k], expected[k]) << "row " << k;
        EXPECT_EQ(dynamic_cast<const GMGSolver_Eigen&>(solved).DependentRows(),
                  dynamic_cast<GMGSolver_Eigen&>(*packed).DependentRows());
    }

    void SetUp() override
    {
        AddBody(1, {0, 0, 0}, true);
        AddBody(1.5, {1, 0, 0});
        for (auto& b : bodies)
            b->atom.SetFrame(b->atom.Frame());
    }

    void Hold(int n)
    {
        for (int k = 0; k < n; ++k) {
            const Vector3 axis{std::cos(1.1 * k), std::sin(2.3 * k), 0.5 + 0.1 * k};
            const Vector3 at{0.3 * k - 0.4, 0.1 * k * k - 0.2, 0.15 * k + 0.05 * (k % 2)};
            Connect(std::make_unique<Joint>(false, std::vector<Vector3>{axis}), *bodies[0], at + Vector3{1, 0, 0},
                    *bodies[1], at);
            Bind(*joints.back());
        }
    }

    // A solver of the dense kind on the joints held, which must give n equations, and its solve of G·z for
    // z_k = cos(0.7 k) + 0.2 (G from the reference assembly).
    struct DenseSolve {
        std::unique_ptr<GMGSolverBase> solver;
        Eigen::MatrixXd g;
        Eigen::VectorXd z, b;
        DoubleArray rhs, out;
    };
    void SolveGz(int n, DenseSolve& d)
    {
        d.solver = CreateGMGSolver(4);
        Select(*d.solver);
        d.solver->Prepare(objects);
        ASSERT_EQ(d.solver->EquationCount(), n);
        ASSERT_TRUE(dynamic_cast<GMGSolver_Eigen&>(*d.solver).Dense());
        d.g = Reference();
        d.z.resize(n);
        for (int k = 0; k < n; ++k)
            d.z[k] = std::cos(0.7 * k) + 0.2;
        d.b = d.g * d.z;
        d.rhs = DoubleArray(n);
        for (int k = 0; k < n; ++k)
            d.rhs[k] = d.b[k];
        ASSERT_TRUE(d.solver->Solve(objects, 1e-10, 0, d.rhs, d.out));
    }

    // Takes the joints off the bodies for the next case.
    void Release()
    {
        for (auto& body : bodies)
            body->part.blocks.clear();
        joints.clear();
        objects.clear();
    }
};

TEST_F(FewRows, EverySizeIsSolvedByItsDenseKernelAndItsDependentRowsDropped)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        Hold(n);
        // A consistent right-hand side, G·z: with dependent rows the multipliers differ from z, the
        // residual does not.
        DenseSolve d;
        ASSERT_NO_FATAL_FAILURE(SolveGz(n, d));
        auto& s = d.solver;
        const Eigen::MatrixXd& g = d.g;
        const Eigen::VectorXd &z = d.z, &b = d.b;
        const DoubleArray &rhs = d.rhs, &out = d.out;
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).DependentRows(), std::max(0, n - 6));
        const Eigen::Map<const Eigen::VectorXd> x(out.data(), n);
        const Eigen::VectorXd residual = g * x - b;
        EXPECT_LT(residual.lpNorm<Eigen::Infinity>(), 1e-10 * (1 + b.lpNorm<Eigen::Infinity>()))
            << residual.transpose();
        if (n <= 6) {
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(out[k], z[k], 1e-9 * (1 + std::fabs(z[k]))) << "row " << k;
        }
        // The entries taken straight into the factor give the factor of the packed array, bit for bit.
        ExpectSolvedAsFromPacked(*s, rhs, out);
        // The next solve against the kept factor gives the same multipliers.
        DoubleArray again;
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, again));
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(again[k], out[k]) << "row " << k;
        // So do a solve in place (out is rhs) and one into an array of another size.
        DoubleArray inPlace(rhs), longer(n + 3);
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, inPlace, inPlace));
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, longer));
        ASSERT_EQ(longer.count(), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(inPlace[k], out[k]) << "row " << k;
            EXPECT_EQ(longer[k], out[k]) << "row " << k;
        }
        Release();
    }
}

// Beyond six rows the dense kernels take four rows and then two side by side (with a last one alone): a second
// body held to the first by one-row joints gives up to twelve independent rows, every size of which is
// factorised without a dropped row and solves G·z for z.
TEST_F(FewRows, IndependentRowsOfEverySizeAboveSixAreSolvedByTheDenseKernels)
{
    Body& second = AddBody(0.8, {1.6, 0.3, -0.2});
    second.atom.SetFrame(second.atom.Frame());
    for (int n = 7; n <= GMGSolver_Eigen::kDenseLimit; ++n) {
        SCOPED_TRACE(n);
        Hold(6);
        for (int k = 6; k < n; ++k) {
            const Vector3 axis{std::sin(0.7 * k) + 0.2, std::cos(1.9 * k), 0.3 - 0.05 * k};
            const Vector3 at{0.2 * k - 1.1, 0.4 - 0.03 * k * k, 0.1 * (k % 3) - 0.1};
            Connect(std::make_unique<Joint>(false, std::vector<Vector3>{axis}), *bodies[1],
                    at + Vector3{0.6, 0.3, -0.2}, second, at);
            Bind(*joints.back());
        }
        DenseSolve d;
        ASSERT_NO_FATAL_FAILURE(SolveGz(n, d));
        auto& s = d.solver;
        const Eigen::MatrixXd& g = d.g;
        const Eigen::VectorXd& z = d.z;
        const DoubleArray &rhs = d.rhs, &out = d.out;
        EXPECT_EQ(dynamic_cast<GMGSolver_Eigen&>(*s).DependentRows(), 0);
        const Eigen::VectorXd singular = g.jacobiSvd().singularValues();
        const double condition = singular.maxCoeff() / singular.minCoeff();
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], z[k], 1e-13 * condition * (1 + std::fabs(z[k]))) << "row " << k;
        ExpectSolvedAsFromPacked(*s, rhs, out);
        DoubleArray inPlace(rhs);
        ASSERT_TRUE(s->Solve(objects, 1e-10, 0, inPlace, inPlace));
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(inPlace[k], out[k]) << "row " << k;
        Release();
    }
}

// Two bodies joined to each other by the first joint and each held to the ground by one more: the two
// holding joints are not coupled (G has a zero block between them), but L fills that block in. Each
// factorisation of entries taken straight into the dense factor starts from G's zeros there, not from
// the last L: the second solve is the first, and both are those of the packed array.
TEST_F(FewRows, ZerosOfGUnderTheFillOfLAreClearedBeforeEachFactorisation)
{
    Body& a = *bodies[1];
    Body& b = AddBody(0.8, {1.5, 0.4, -0.3});
    b.atom.SetFrame(b.atom.Frame());
    Body& ground = *bodies[0];
    Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), a, {0.4, 0.1, 0}, b, {-0.3, 0, 0.2});
    Bind(*joints.back());
    Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), ground, {1, 0.5, 0}, a, {-0.5, 0, 0});
    Bind(*joints.back());
    Connect(std::make_unique<Joint>(true, std::vector<Vector3>{}), ground, {1.2, 0, 0.5}, b, {0.2, 0.3, 0});
    Bind(*joints.back());
    auto s = CreateGMGSolver(4);
    Select(*s);
    s->Prepare(objects);
    const int n = s->EquationCount();
    ASSERT_EQ(n, 3 + 3 + 3);
    ASSERT_TRUE(dynamic_cast<GMGSolver_Eigen&>(*s).Dense());
    ASSERT_EQ(s->Pairs().size(), 2u);
    const Eigen::MatrixXd g = Reference();
    DoubleArray rhs(n), first, second;
    for (int k = 0; k < n; ++k)
        rhs[k] = std::sin(0.8 * k) + 0.4;
    const Eigen::VectorXd expected = g.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
    ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, first));
    s->ClearFactorised();
    ASSERT_TRUE(s->Solve(objects, 1e-10, 0, rhs, second));
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(first[k], expected[k], 1e-10 * (1 + std::fabs(expected[k]))) << "row " << k;
        EXPECT_EQ(second[k], first[k]) << "row " << k;
    }
    ExpectSolvedAsFromPacked(*s, rhs, second);
}

}  // namespace

// J·W·Jᵀ (W the unit weight of every translation, rotation and mode of a moving atom) in G's packed layout,
// on the chain, a longer chain, a loop closed through joints far apart in the list (a pair coupled through
// both its bodies), joints of six and seven equations between two moving bodies, and the chain with modes
// on the blocks of body 2. Every entry against the dense J·Jᵀ and, bit for bit, against the sum of its
// blocks' products over their common moving atoms, each product's terms added from the left and then its
// modal terms, the blocks in the objects' order (a lone coupling product as it is, the others summed from
// zero; a sum of zero terms may differ only in its sign).
struct UnitWeight : Chain, ::testing::WithParamInterface<int> {
    // Modes per block of body 2 (none: 0), their rows made up per equation.
    int modes = 0;

    void AddModes(int count)
    {
        modes = count;
        for (auto& j : joints)
            for (int k = 0; k < 2; ++k) {
                VDCBodyBlock& block = j->Block(k);
                if (block.part != &bodies[2]->part)
                    continue;
                block.modeCount = count;
                std::vector<DoubleArray>& rows = block.Rows().atomModalRows;
                rows.assign(static_cast<std::size_t>(j->EquationCount()), DoubleArray(count));
                for (int e = 0; e < j->EquationCount(); ++e)
                    for (int m = 0; m < count; ++m)
                        rows[static_cast<std::size_t>(e)][m] = std::cos(0.7 * e + 1.9 * m + 0.3 * k) * 0.4;
            }
    }

    // J of the selected rows over every atom's six columns and body 2's modes, independently.
    Eigen::MatrixXd Jacobian() const
    {
        const std::vector<std::pair<const Joint*, int>> rows = SelectedRows();
        const int atoms = static_cast<int>(bodies.size());
        Eigen::MatrixXd jac = Eigen::MatrixXd::Zero(static_cast<int>(rows.size()), 6 * atoms + modes);
        for (int r = 0; r < jac.rows(); ++r) {
            const auto [joint, e] = rows[static_cast<std::size_t>(r)];
            for (int k = 0; k < 2; ++k) {
                const VDCBodyBlock& block = joint->Block(k);
                const int a = BodyIndex(block.part);
                if (bodies[static_cast<std::size_t>(a)]->atom.ground)
                    continue;
                for (int c = 0; c < 6; ++c)
                    jac(r, 6 * a + c) += block.atomJacobian[static_cast<std::size_t>(6 * e + c)];
                for (int m = 0; m < block.modeCount; ++m)
                    jac(r, 6 * atoms + m) += block.Rows().atomModalRows[static_cast<std::size_t>(e)][m];
            }
        }
        return jac;
    }

    void ExpectUnitWeightEntries(const std::string& label)
    {
        auto s = CreateGMGSolver(4);
        Select(*s);
        s->Prepare(objects);
        const std::int64_t count = s->Packed().count();
        DoubleArray packed(count), scattered(count);
        s->AssembleUnitWeight(objects, packed.data());
        // The same entries through slots (here in reverse order).
        std::vector<int> slots(static_cast<std::size_t>(count));
        for (std::int64_t k = 0; k < count; ++k)
            slots[static_cast<std::size_t>(k)] = static_cast<int>(count - 1 - k);
        s->AssembleUnitWeight(objects, scattered.data(), slots.data());

        std::vector<std::pair<int, int>> owner;  // selected row -> (object, equation)
        for (int o = 0; o < s->ObjectCount(); ++o)
            for (int p = 0; p < s->SelectedCount(o); ++p)
                owner.emplace_back(o, s->EquationIndex(s->FirstEquation(o) + p));
        auto sum = [&](int row, int column) {
            const auto [i, ei] = owner[static_cast<std::size_t>(row)];
            const auto [j, ej] = owner[static_cast<std::size_t>(column)];
            const VDCBase& oi = *objects[static_cast<std::size_t>(i)];
            const VDCBase& oj = *objects[static_cast<std::size_t>(j)];
            std::vector<double> products;
            for (const std::int32_t m : oi.AtomBlocks())
                for (const std::int32_t n : oj.AtomBlocks()) {
                    const VDCBodyBlock& bi = oi.Block(m);
                    const VDCBodyBlock& bj = oj.Block(n);
                    const Atom* a = bi.part->atom;
                    if (a->ground || a != bj.part->atom || (i == j && m != n))
                        continue;
                    const double* x = bi.Rows().atomRows.data() + 6 * ei;
                    const double* y = bj.Rows().atomRows.data() + 6 * ej;
                    double dot = x[0] * y[0];
                    for (int t = 1; t < 6; ++t)
                        dot += x[t] * y[t];
                    if (bi.modeCount > 0 && bj.modeCount > 0)
                        for (int t = 0; t < bi.modeCount; ++t)
                            dot += bi.Rows().atomModalRows[static_cast<std::size_t>(ei)][t] *
                                   bj.Rows().atomModalRows[static_cast<std::size_t>(ej)][t];
                    products.push_back(dot);
                }
            if (i != j && products.size() == 1)
                return products[0];
            double total = 0;
            for (const double p : products)
                total += p;
            return total;
        };
        const Eigen::MatrixXd jac = Jacobian();
        const Eigen::MatrixXd jj = jac * jac.transpose();
        ASSERT_EQ(jj.rows(), s->EquationCount()) << label;
        std::int64_t k = 0;
        s->ForEachEntry([&](int row, int column, double) {
            const double value = packed[k];
            EXPECT_EQ(value, sum(row, column)) << label << " entry " << row << ", " << column;
            EXPECT_NEAR(value, jj(row, column), 1e-13 * (1 + std::fabs(jj(row, column))))
                << label << " entry " << row << ", " << column;
            EXPECT_EQ(scattered[count - 1 - k], value) << label << " entry " << k;
            ++k;
        });
        EXPECT_EQ(k, count) << label;
        // Formed together with G, J·W·Jᵀ's entries are the same, and G's those that Assemble forms.
        DoubleArray both(count), unit(count);
        s->AssembleWithUnitWeight(objects, both.data(), unit.data(), slots.data());
        s->Assemble(objects);
        for (std::int64_t e = 0; e < count; ++e) {
            EXPECT_EQ(unit[count - 1 - e], packed[e]) << label << " together, entry " << e;
            EXPECT_EQ(both[count - 1 - e], s->Packed()[e]) << label << " together, entry " << e;
        }
        // Rows that share no moving atom are not coupled.
        for (int r = 0; r < jj.rows(); ++r)
            for (int c = 0; c < jj.cols(); ++c) {
                const int a =
                    std::min(owner[static_cast<std::size_t>(r)].first, owner[static_cast<std::size_t>(c)].first);
                const int b =
                    std::max(owner[static_cast<std::size_t>(r)].first, owner[static_cast<std::size_t>(c)].first);
                bool listed = a == b;
                for (const auto& p : s->Pairs())
                    listed = listed || (p.first == a && p.second == b);
                if (!listed) {
                    EXPECT_EQ(jj(r, c), 0.0) << label << " unlisted " << r << ", " << c;
                }
            }
    }
};

TEST_P(UnitWeight, EntriesAreTheSumsOfJJTransposed)
{
    const std::vector<Vector3> axes{{0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}, {0.3, -1, 0.2}};
    switch (GetParam()) {
    case 0: break;
    case 1: Lengthen(3); break;
    case 2:
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{0, 1, 0}}), *bodies[3], {0.1, 0, 0}, *bodies[1],
                {0, 0.2, 0});
        Bind(*joints.back());
        Connect(std::make_unique<Joint>(false, std::vector<Vector3>{{1, 0, 0.5}}), *bodies[2], {0, 0, 0.1}, *bodies[1],
                {0.2, 0, 0});
        Bind(*joints.back());
        break;
    case 3:
        for (const int n : {6, 7}) {
            Connect(std::make_unique<Joint>(true, std::vector<Vector3>(axes.begin(), axes.begin() + (n - 3))),
                    *bodies[2], {0.1, 0.2, -0.3}, *bodies[3], {-0.4, 0.1, 0.2});
            Bind(*joints.back());
        }
        break;
    default: AddModes(3); break;
    }
    ExpectUnitWeightEntries("shape " + std::to_string(GetParam()));
}

// The chain, a longer chain, a loop, joints of six and seven equations, modes on body 2.
INSTANTIATE_TEST_SUITE_P(Shapes, UnitWeight, ::testing::Range(0, 5));
