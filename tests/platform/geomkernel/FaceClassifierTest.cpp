// The prepared point-in-face test against the kernel's own unprepared one, on planar faces with and without a
// hole, sphere faces and the spline faces of a stretched sphere; and from several threads at once.
#include "KernelFixture.h"

#include <random>
#include <thread>

#include "platform/geomkernel/FaceClassifier.h"

using namespace kerneltest;

namespace {

// Each test builds bodies with the helpers below, prepares a classifier for one face with a
// tolerance and asks it about many points. The reference answer comes from the face's own
// CheckPoint, from hand-computed cases or from a serial run of the same classifier. GoogleTest
// creates a new fixture object for each test, so each test works in its own context.
class FaceClassifierTest : public ::testing::Test {
protected:
    Common::Context c = makeContext();

    // The twelve values are three matrix columns followed by a translation, so {3,0,0, 0,1,0,
    // 0,0,1, 0,0,0} triples x and leaves y and z alone. The helpers check with EXPECT because
    // ASSERT needs a function returning void; after a failure they carry on and return whatever
    // the report holds.
    Topols::Body Transformed(const Topols::Body& body, const std::array<double, 12>& m)
    {
        Math::AffineMap3D a;
        EXPECT_EQ(a.SetMap(m.data(), 12, 1e-7), Common::Success);
        Generators::BodyReport report;
        EXPECT_EQ(Generators::BodyTransformer::Transform(c, {0, body, a}, report), Common::Success);
        return report.GetBody();
    }

    Topols::Body Subtract(const Topols::Body& target, const Topols::Body& tool)
    {
        Generators::BodyReport report;
        EXPECT_EQ(Generators::Boolean::Run(c, {0, target, tool, Generators::Boolean::Function::Subtract}, report),
                  Common::Success);
        return report.GetBody();
    }

    // Points of the face's surface over its parameter box (inside and outside its boundary), half of them
    // moved off the surface by 0.3 or 3 tolerances.
    std::vector<Vector3D> Points(const Topols::Face& face, double tolerance, unsigned seed)
    {
        Math::UVBox box;
        EXPECT_EQ(face.FindUVBox(box), Common::Success);
        // A fixed seed repeats the same points on each run with the same standard library, so a
        // failing point can be found again.
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Vector3D> out;
        for (int i = 0; i < 80; ++i) {
            // The sample covers the whole parameter box, so on a trimmed face some points fall in
            // a hole or past the border and exercise the "off" answer too.
            const double u = box.GetU().GetStart() + box.GetU().GetLength() * unit(random);
            const double v = box.GetV().GetStart() + box.GetV().GetLength() * unit(random);
            Vector3D p;
            EXPECT_EQ(face.GetSurface().EvaluatePoint(c, u, v, p), Common::Success);
            if (i % 2 == 1) {
                // The offset (size, -size, size) has length size * sqrt(3), hence the division: at
                // tolerance 1e-6 it is 3e-7 long for i = 1, 5, 9 and 3e-6 for i = 3, 7, 11. Its
                // direction is fixed, not the surface normal, so the distance to the surface can
                // be smaller. Off an axis-aligned plane the long one still leaves 3 / sqrt(3) =
                // 1.73 tolerances, which is outside.
                const double size = (i % 4 == 1 ? 0.3 : 3.0) * tolerance / std::sqrt(3.0);
                p = p + Vector3D(size, -size, size);
            }
            out.push_back(p);
        }
        return out;
    }
};

TEST_F(FaceClassifierTest, AgreesWithTheKernelsUnpreparedTest)
{
    const double tolerance = 1e-6;
    const Topols::Body holed = Subtract(box(c, {0, 0, 0}, {2, 2, 2}), sphere(c, {1, 1, 2}, 0.5));
    const Topols::Body stretched = Transformed(sphere(c, {0, 0, 0}, 1.0), {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // The second column (0.5, 1, 0) sends (x, y, z) to (x + 0.5y, y, z).
    const Topols::Body sheared = Transformed(sphere(c, {0, 0, 0}, 1.0), {1, 0, 0, 0.5, 1, 0, 0, 0, 1, 0, 0, 0});
    int compared = 0, onFace = 0;
    unsigned seed = 1;
    for (const Topols::Body* body : {&holed, &stretched, &sheared}) {
        for (const Topols::Face& face : body->GetFaces()) {
            Topols::FaceClassifier classifier;
            ASSERT_EQ(Topols::FaceClassifier::Prepare(c, face, tolerance, classifier), Common::Success);
            EXPECT_EQ(classifier.GetTolerance(), tolerance);
            // The seed grows with each face, so no two faces share a random sequence.
            for (const Vector3D& p : Points(face, tolerance, seed++)) {
                int expected = -1, result = -1;
                ASSERT_EQ(face.CheckPoint(c, p, tolerance, expected), Common::Success);
                ASSERT_EQ(classifier.CheckPoint(p, result), Common::Success);
                EXPECT_EQ(result, expected) << p.x() << " " << p.y() << " " << p.z();
                // The answers are 1 on the face and 0 off it, so the sum counts the points on the
                // face.
                onFace += expected;
                ++compared;
            }
        }
    }
    // These two bounds keep the comparison from passing on too little evidence. At 80 points a
    // face, more than 500 needs at least seven faces, and more than a fifth of the points must be
    // on their face, so agreement on "off" alone is not enough.
    EXPECT_GT(compared, 500);
    EXPECT_GT(onFace, compared / 5);
}

// The top face z = 2 of a 2 m box with a spherical hollow r = 0.5 about (1, 1, 2), and the hollow.
TEST_F(FaceClassifierTest, PlanarFaceWithAHoleAndTheHollow)
{
    const Topols::Body holed = Subtract(box(c, {0, 0, 0}, {2, 2, 2}), sphere(c, {1, 1, 2}, 0.5));
    struct Case {
        Vector3D p;
        int top;
        int hollow;
    };
    // In the plane z = 2 the hole reaches 0.5 from (1, 1), so x = 1.6 is on the top face and x =
    // 1.4 is in the hole. (1, 1.3, 1.6) is on the hollow since 0.3² + 0.4² = 0.5². (1, 1, 2.5)
    // lies on the full sphere, but on the half above the box, which is no part of the hollow.
    const Case cases[] = {
        {{1, 1, 2}, 0, 0},   {{1.6, 1, 2}, 1, 0},   {{1.4, 1, 2}, 0, 0}, {{1.6, 1, 2.001}, 0, 0},
        {{1, 1, 1.5}, 0, 1}, {{1, 1.3, 1.6}, 0, 1}, {{1, 1, 2.5}, 0, 0}, {{1, 1, 1.49}, 0, 0},
        {{2.5, 1, 2}, 0, 0}, {{0.1, 1.9, 2}, 1, 0},
    };
    // The faces are picked by a point known to lie on each, so the test does not depend on the
    // order in which the Boolean lists them.
    Topols::Face top, hollow;
    for (const Topols::Face& face : holed.GetFaces()) {
        int r = 0;
        face.CheckPoint(c, {1.6, 1, 2}, 1e-6, r);
        if (r == 1)
            top = face;
        face.CheckPoint(c, {1, 1, 1.5}, 1e-6, r);
        if (r == 1)
            hollow = face;
    }
    ASSERT_FALSE(top.IsEmpty());
    ASSERT_FALSE(hollow.IsEmpty());
    Topols::FaceClassifier onTop, onHollow, unprepared;
    ASSERT_EQ(Topols::FaceClassifier::Prepare(c, top, 1e-6, onTop), Common::Success);
    ASSERT_EQ(Topols::FaceClassifier::Prepare(c, hollow, 1e-6, onHollow), Common::Success);
    for (const Case& k : cases) {
        int r = -1;
        ASSERT_EQ(onTop.CheckPoint(k.p, r), Common::Success);
        EXPECT_EQ(r, k.top) << k.p.x() << " " << k.p.y() << " " << k.p.z();
        ASSERT_EQ(onHollow.CheckPoint(k.p, r), Common::Success);
        EXPECT_EQ(r, k.hollow) << k.p.x() << " " << k.p.y() << " " << k.p.z();
    }
    // A classifier that was never prepared must answer with an error code, and preparing one from
    // an empty face must give the same code.
    int r = -1;
    EXPECT_FALSE(unprepared.IsPrepared());
    EXPECT_EQ(unprepared.CheckPoint({0, 0, 0}, r), Common::EmptyObject);
    EXPECT_EQ(Topols::FaceClassifier::Prepare(c, Topols::Face(), 1e-6, unprepared), Common::EmptyObject);
}

// Eight threads ask one prepared classifier (a spline face) about the same points as the serial run.
TEST_F(FaceClassifierTest, SharedBetweenThreads)
{
    const Topols::Body stretched = Transformed(sphere(c, {0, 0, 0}, 1.0), {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    const Topols::Face face = stretched.GetFaces().front();
    Topols::FaceClassifier classifier;
    ASSERT_EQ(Topols::FaceClassifier::Prepare(c, face, 1e-6, classifier), Common::Success);
    const std::vector<Vector3D> points = Points(face, 1e-6, 99);
    std::vector<int> serial(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        classifier.CheckPoint(points[i], serial[i]);
    // The rows start at -1, which is neither answer, so a query that wrote nothing would show up
    // as a difference from the serial run. Each thread writes to its own row, which leaves the
    // classifier as the object under test that they share.
    std::vector<std::vector<int>> results(8, std::vector<int>(points.size(), -1));
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run. Each
    // thread starts 7 points further on, so thread 3 begins at point 21 of 80, and the modulo
    // wraps it round to cover them all; the threads thus tend to ask about different points at the
    // same moment.
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < points.size(); ++i)
                    classifier.CheckPoint(points[(i + t * 7) % points.size()], results[t][(i + t * 7) % points.size()]);
        });
    // Joining comes before the comparison, so the rows are complete when read and the locals
    // captured by reference outlive the threads.
    for (auto& thread : threads)
        thread.join();
    for (const auto& r : results)
        EXPECT_EQ(r, serial);
}

}  // namespace
