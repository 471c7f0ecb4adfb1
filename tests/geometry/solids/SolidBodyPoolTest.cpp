// Bodies built on the body pool beside a reading against the same reading with every body built at its
// statement: the same mass properties and bodies for every kind, a refused body reported at its own statement with
// the serial reading's messages, and a store that goes while bodies are being built.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/ru/Queries.h"
#include "geometry/solids/Solid.h"
#include "geometry/solids/SolidBodyPool.h"
#include "model/loading/ModelLoading.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;

// Every kind of solid the pool takes and the ones around it: primitives, a capsule, an extrusion, a revolution,
// a super-ellipsoid, Booleans (two unit cubes offset by half an edge along x) and a mirrored copy of a union.
const char* const kEveryKind =
    "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\n"
    "point O = point(0, 0, 0);\npoint H = point(0.5, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
    "node D = node(H, 0, 0, 0);\nsolid A = box(C, 1 [m], 1 [m], 1 [m]);\n"
    "solid B = box(D, 1 [m], 1 [m], 1 [m]);\nlist AB = list(A, B);\n"
    "solid U = union(AB, density = 1);\nsolid S = subtraction(A, B, density = 1);\n"
    "solid I = intersection(A, B, density = 2);\n"
    "point M = point(3, 0, 0);\nsolid Ball = sphere(M, 0.4 [m]);\nlist ABall = list(A, Ball, B);\n"
    "solid UB = union(ABall, mass = 3 [kg]);\n"
    "point T0 = point(0, 3, 0);\npoint T1 = point(1, 3, 0.5);\n"
    "solid Cap = sphereLine(T0, T1, 0.3 [m], density = 1);\n"
    "point K = point(6, 0, 0);\npoint KT = point(6, 0, 1.5);\nline Ci = circle(K, ez, 0.5 [m]);\n"
    "solid Ext = extrude(Ci, K, KT, density = 1);\n"
    "point R0 = point(9, 0, 0);\npoint R1 = point(9.8, 0, 0);\npoint R2 = point(9.8, 0, 1);\n"
    "point R3 = point(9, 0, 1);\nlist Pr = list(R0, R1, R2, R3, R0);\nline Pl = polyLine(Pr);\n"
    "solid Rev = spin(Pl, ez, spinFi = 270 [deg], density = 1);\n"
    "point E = point(12, 0, 0);\nnode EC = node(E, 0, 0, 0);\n"
    "solid Sel = superellipsoid(EC, 0.8 [m], 0.6 [m], 0.5 [m], 0.5, 1.5, density = 1);\n"
    "plane Pm = plane(ex, 25);\nsolid Mir = mirror(UB, Pm);\nsolid MirU = mirror(U, Pm);\n"
    "list UU = list(U, MirU);\nsolid Both = union(UU, density = 1);\n";

const std::vector<std::string> kSolids{"A",   "B",   "U",   "S",   "I",   "Ball", "UB",
                                       "Cap", "Ext", "Rev", "Sel", "Mir", "MirU", "Both"};

// What a solid is after the reading: mass properties in its frame and in the global one, frame, body sizes.
struct Built {
    std::vector<double> values;
    std::size_t faces = 0;
    std::size_t edges = 0;
};

Built Describe(dmsSolid& solid)
{
    Built b;
    const RGK::Topols::Body& body = solid.get_rgk_body_in_LSK();
    const MassInertia& m = solid.m_MIP_in_LSK;
    const MassInertia g = solid.MassInertiaIn(CoordinateFrame{});
    double volume = 0;
    EXPECT_EQ(ru::get_volume(*SolidKernelContext(), body, volume), 0);
    b.values = {m.mass,
                m.cx,
                m.cy,
                m.cz,
                m.Ixx,
                m.Iyy,
                m.Izz,
                m.Ixy,
                m.Ixz,
                m.Iyz,
                g.mass,
                g.cx,
                g.cy,
                g.cz,
                g.Ixx,
                g.Iyy,
                g.Izz,
                volume,
                solid.m_LSK_in_SKP.origin.x,
                solid.m_LSK_in_SKP.origin.y,
                solid.m_LSK_in_SKP.origin.z};
    b.faces = body.GetFaces().size();
    b.edges = body.GetEdges().size();
    return b;
}

struct PoolModel : VectorPlaneModel {
    ~PoolModel() { SetSolidBodyThreads(0); }

    // Reads the text with the pool open (threads > 1: pooled) and describes every solid.
    std::vector<Built> ReadEveryKind(int threads)
    {
        SetSolidBodyThreads(threads);
        OpenSolidBodyPool();
        const bool pooled = SolidBodyPoolOpen();
        const int code = Read(kEveryKind);
        // Bodies made on the pool wait in their solids until first used or the pool closes (the Booleans nothing
        // reads here).
        std::size_t waiting = 0;
        for (const std::string& name : kSolids)
            if (auto* solid = Find<dmsSolid>(name); solid && solid->BodyPending())
                ++waiting;
        EXPECT_EQ(waiting > 0, threads > 1);
        EXPECT_FALSE(CloseSolidBodyPool()) << Messages();
        EXPECT_EQ(pooled, threads > 1);
        EXPECT_EQ(code, 0) << Messages();
        std::vector<Built> out;
        for (const std::string& name : kSolids) {
            auto* solid = Find<dmsSolid>(name);
            EXPECT_NE(solid, nullptr) << name;
            out.push_back(solid ? Describe(*solid) : Built{});
            EXPECT_TRUE(solid && !solid->BodyPending()) << name;
        }
        return out;
    }
};

TEST(SolidBodyPool, PooledBodiesAreThoseOfTheSerialReading)
{
    std::vector<Built> serial, pooled;
    std::vector<std::pair<int, int>> serialCodes, pooledCodes;
    {
        PoolModel model;
        serial = model.ReadEveryKind(1);
        serialCodes = model.Codes();
    }
    {
        PoolModel model;
        pooled = model.ReadEveryKind(4);
        pooledCodes = model.Codes();
    }
    ASSERT_EQ(serial.size(), pooled.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        // The same kernel calls on the same inputs: equal to the last bit.
        EXPECT_EQ(serial[i].values, pooled[i].values) << kSolids[i];
        EXPECT_EQ(serial[i].faces, pooled[i].faces) << kSolids[i];
        EXPECT_EQ(serial[i].edges, pooled[i].edges) << kSolids[i];
    }
    EXPECT_EQ(serialCodes, pooledCodes);
    // The Booleans' volumes: union 1.5, subtraction 0.5, intersection 0.5 (mass 1 at density 2); a given mass.
    EXPECT_NEAR(pooled[2].values[0], 1.5, 1e-6);
    EXPECT_NEAR(pooled[3].values[0], 0.5, 1e-6);
    EXPECT_NEAR(pooled[3].values[1], -0.25, 1e-6);
    EXPECT_NEAR(pooled[4].values[0], 1.0, 1e-6);
    EXPECT_NEAR(pooled[6].values[0], 3.0, 1e-9);
    EXPECT_NEAR(pooled[6].values[17], 1.5 + 4.0 / 3 * M_PI * 0.064, 1e-4);
    // The union of a union and its mirror image: twice its volume, the halves apart.
    EXPECT_NEAR(pooled[13].values[0], 3.0, 1e-6);
}

// Two disjoint cubes have no intersection: its mass properties are refused at its statement. A pooled reading
// learns it later, so it is read again serially: the same messages, the same place, nothing of the statements after.
TEST(SolidBodyPool, ARefusedBodyIsReportedAtItsStatementAsInTheSerialReading)
{
    mekvora::test::TempDir dir;
    const std::string text = "point O = point(0, 0, 0);\npoint H = point(5, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                             "node D = node(H, 0, 0, 0);\nsolid A = box(C, 1 [m], 1 [m], 1 [m]);\n"
                             "solid B = box(D, 1 [m], 1 [m], 1 [m]);\n"
                             "solid I = intersection(A, B, density = 1);\n"
                             "solid J = intersection(A, B, density = 1);\n"
                             "scalar after = 1 [kg] + 1 [m];\n";
    mekvora::test::writeFile(dir / "refused.mlr", text);
    struct Outcome {
        bool loaded = true;
        std::vector<std::string> texts;
        bool afterRead = false;
    };
    auto load = [&](int threads) {
        PoolModel model;
        InstallModelReader();
        SetSolidBodyThreads(threads);
        model.ClearCodes();
        Outcome out;
        {
            dmsObjectStore fresh;
            fresh.MakeCurrent();
            fresh.PublishCalcStamps();
            out.loaded = LoadRootModel(fresh, (dir / "refused.mlr").string(), 0, nullptr);
            out.afterRead = fresh.Root() && fresh.Root()->FindChild("J");
            model.store->MakeCurrent();
        }
        for (const LogMessage& m : MessageLog::instance().entries())
            out.texts.push_back(std::to_string(m.group) + "," + std::to_string(m.code) + " " + m.text);
        return out;
    };
    const Outcome serial = load(1);
    const Outcome pooled = load(4);
    EXPECT_FALSE(serial.loaded);
    EXPECT_FALSE(pooled.loaded);
    ASSERT_FALSE(serial.texts.empty());
    EXPECT_EQ(serial.texts, pooled.texts);
    EXPECT_FALSE(serial.afterRead);
    EXPECT_FALSE(pooled.afterRead);
}

// A store deleted while its bodies are still being built (a project closed or read again): every solid waits for
// its own, and the pool closes after with nothing left.
TEST(SolidBodyPool, AStoreGoneWhileBodiesAreBuiltLeavesNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        PoolModel model;
        SetSolidBodyThreads(4);
        OpenSolidBodyPool();
        ASSERT_EQ(model.Read(kEveryKind), 0) << model.Messages();
        bool pending = false;
        for (const std::string& name : kSolids)
            if (auto* solid = model.Find<dmsSolid>(name))
                pending = pending || solid->BodyPending();
        (void)pending;  // some may be done already
        model.store.reset();
        EXPECT_FALSE(CloseSolidBodyPool());
        EXPECT_FALSE(SolidBodyPoolOpen());
        model.store = std::make_unique<dmsObjectStore>();
        model.store->MakeCurrent();
    }
}

}  // namespace
