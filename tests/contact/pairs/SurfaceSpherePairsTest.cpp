// A sphere against a kernel plane face of a moved box: the signed and plain distances in closed form, the
// order of the geometries and the clamping to the face's rectangle.
#include "contact/pairs/SurfaceSpherePairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "contact/pairs/CurvePointPairs.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SurfaceCurvePairs.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "platform/geomkernel/Generators.h"
#include "platform/geomkernel/Utils.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

class PlaneSphere : public ::testing::Test {
protected:
    PlaneSphere()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
        // Turned by 0.7 about (1, 2, 2) / 3 and moved.
        const double c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
        const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
        placement.axes = Matrix3{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                                  t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
        placement.origin = {0.4, -0.3, 1.1};
        // The box [-1, 1] x [-1, 1] x [-0.5, 0.5]; its top face is the plane z = 0.5 of the body.
        RGK::Topols::Body kernelBody;
        EXPECT_EQ(ru::make_box(session->mainContext, RGK::Math::LCS3D({-1, -1, -0.5}), {2, 2, 1}, kernelBody), 0);
        body = Topology::MakeRGKBodyTopology(kernelBody, placement);
        EXPECT_TRUE(body);
        const Vector3 up = placement.axes * Vector3{0, 0, 1};
        for (const auto& face : body->faces) {
            auto* plane = dynamic_cast<Geometry::RGKPlane*>(face->geometry.get());
            if (plane && length(plane->GlobalNormal() - up) < 1e-9)
                top = face->geometry;
        }
        EXPECT_TRUE(top);
        sphereFrame = std::make_shared<CoordinateFrame>();
        sphere = Geometry::MakeBoundingSphere(sphereFrame, 1.0);
    }
    ~PlaneSphere() override { ru::close_session(session); }

    // Places the sphere's centre at body coordinates.
    void CentreAt(const Vector3& local) { sphereFrame->origin = placement.toGlobal(local); }
    Vector3 Global(const Vector3& local) const { return placement.toGlobal(local); }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
    CoordinateFrame placement;
    std::shared_ptr<Topology::ContactRGKBody> body;
    GeometryPtr top;
    std::shared_ptr<CoordinateFrame> sphereFrame;
    GeometryPtr sphere;
};

void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(PlaneSphere, HalfBehindThePlane)
{
    ASSERT_TRUE(top);
    for (const bool sphereFirst : {false, true}) {
        auto p = sphereFirst ? Create(sphere, top) : Create(top, sphere);
        ASSERT_NE(dynamic_cast<RGKPlaneSphere*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), top);
        EXPECT_EQ(p->SecondGeometry(), sphere);
        CentreAt({0.3, -0.2, 0.0});  // 0.5 behind the top face
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, -1.5, 1e-9);
        ExpectNear(p->firstPoint, Global({0.3, -0.2, 0.5}), 1e-9);
        ExpectNear(p->secondPoint, Global({0.3, -0.2, -1.0}), 1e-9);
        ExpectNear(p->normal, placement.axes * Vector3{0, 0, 1}, 1e-12);
        EXPECT_EQ(p->Separation(), 0.0);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, 0.5, 1e-9);
        ExpectNear(p->secondPoint, Global({0.3, -0.2, 1.0}), 1e-9);
    }
}

TEST_F(PlaneSphere, ApartEntersAndClamps)
{
    ASSERT_TRUE(top);
    RGKPlaneSphere p(top, sphere);
    CentreAt({0.3, -0.2, 2.5});
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, 1.0, 1e-9);
    EXPECT_NEAR(p.Separation(), 1.0, 1e-9);
    EXPECT_FALSE(p.inContact);
    CentreAt({0.3, -0.2, 1.4999});
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -1e-4, 1e-9);
    EXPECT_TRUE(p.inContact);

    // Beyond the face's edge x = 1: the plane point is clamped to the border, the sphere point faces it.
    CentreAt({4.0, 0.0, 4.5});
    ASSERT_TRUE(p.Evaluate());
    ExpectNear(p.firstPoint, Global({1.0, 0.0, 0.5}), 1e-9);
    EXPECT_NEAR(p.distance, 5.0 - 1.0, 1e-9);

    // The centre on the plane: the sphere point along the plane's normal in both forms.
    CentreAt({0.1, 0.1, 0.5});
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -1.0, 1e-9);
    ExpectNear(p.secondPoint, Global({0.1, 0.1, -0.5}), 1e-9);
}

// The pair keeps the plane's frame from one evaluation to the next while the plane stays: once the body moves, the
// distances follow the plane where it is now.
TEST_F(PlaneSphere, FollowsThePlaneWhenItsBodyMoves)
{
    ASSERT_TRUE(top);
    RGKPlaneSphere p(top, sphere);
    CentreAt({0.3, -0.2, 1.4});  // 0.1 deep
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.1, 1e-9);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.1, 1e-9);
    // Lifted by 0.05 along its own z and moved 0.2 along its own x, the body's top face lies 0.15 into the sphere,
    // under the same global centre; then back where it was.
    const Vector3 centre = sphereFrame->origin;
    CoordinateFrame moved = placement;
    moved.origin = placement.toGlobal({0.2, 0.0, 0.05});
    body->SetPlacement(moved);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.15, 1e-9);
    ExpectNear(p.firstPoint, centre - (1.4 - 0.5 - 0.05) * (placement.axes * Vector3{0, 0, 1}), 1e-9);
    body->SetPlacement(placement);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.1, 1e-9);
    ExpectNear(p.firstPoint, Global({0.3, -0.2, 0.5}), 1e-9);
}

// A capsule of radius 0.2 whose axis runs 0.4 along the body's z (or x) about a centre given in body
// coordinates.
TEST_F(PlaneSphere, CapsuleAcrossAlongAndApart)
{
    ASSERT_TRUE(top);
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(frame);
    capsule->radius = 0.2;
    capsule->halfAxis = {0, 0, 0.2};
    GeometryPtr capsuleGeometry = capsule;
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    struct Case {
        Vector3 centre;
        Vector3 halfAxis;
        double signedDistance;
        Vector3 planePoint;
    };
    const Case cases[] = {
        {{0.1, 0.2, 0.6}, {0, 0, 0.2}, -0.3, {0.1, 0.2, 0.5}},   // the lower end 0.1 behind the plane
        {{0.1, 0.2, 1.0}, {0, 0, 0.2}, 0.1, {0.1, 0.2, 0.5}},    // apart, the lower end 0.3 above
        {{-0.3, 0.4, 0.9}, {0.2, 0, 0}, 0.2, {-0.3, 0.4, 0.5}},  // parallel: the axis middle
        {{0.1, 0.2, 0.5}, {0, 0, 0.2}, -0.4, {0.1, 0.2, 0.5}},   // the middle on the plane
    };
    for (const Case& c : cases) {
        frame->origin = Global(c.centre);
        capsule->halfAxis = c.halfAxis;
        auto p = Create(capsuleGeometry, top);
        ASSERT_NE(dynamic_cast<RGKPlaneSphereLine*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), top);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c.signedDistance, 1e-9);
        ExpectNear(p->normal, up, 1e-9);
        ExpectNear(p->firstPoint, Global(c.planePoint), 1e-9);
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
    }
}

// A point against the top face: signed along the normal inside the rectangle, clamped to the border outside.
TEST_F(PlaneSphere, PointOnThePlaneFace)
{
    ASSERT_TRUE(top);
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    auto p = Create(point, top);
    ASSERT_NE(dynamic_cast<RGKPlanePoint*>(p.get()), nullptr);
    EXPECT_EQ(p->FirstGeometry(), top);
    EXPECT_EQ(p->SecondGeometry(), point);
    struct Case {
        Vector3 local;
        Vector3 planePoint;
        double signedDistance;
    };
    const Case cases[] = {
        {{0.3, -0.2, 0.8}, {0.3, -0.2, 0.5}, 0.3},
        {{0.3, -0.2, 0.1}, {0.3, -0.2, 0.5}, -0.4},
        {{1.5, 2.0, 0.5}, {1.0, 1.0, 0.5}, 0.0},  // outside the rectangle, in the plane
        {{-3.0, 0.0, 1.5}, {-1.0, 0.0, 0.5}, 1.0},
    };
    for (const Case& c : cases) {
        frame->origin = Global(c.local);
        ASSERT_TRUE(p->EvaluateTracked());
        ExpectNear(p->firstPoint, Global(c.planePoint), 1e-9);
        EXPECT_NEAR(p->distance, c.signedDistance, 1e-9);
        ExpectNear(p->normal, placement.axes * Vector3{0, 0, 1}, 1e-12);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, length(c.local - c.planePoint), 1e-9);
    }
}

// A point near the box's edge between the top face and the face x = 1. Before any neighbouring pair hands
// its normal over, the pair still measures a signed distance oriented by the two faces, so it enters contact
// when the point passes into the box across the edge.
TEST_F(PlaneSphere, PointAtABoxEdgeBeforeAnyHandOver)
{
    GeometryPtr edge;
    for (const auto& [kernelEdge, e] : body->edgeMap.left) {
        const Vector3 mid = placement.axes.transposed() * (e->geometry->PointAt(0.0) - placement.origin);
        if (std::abs(mid.x - 1.0) < 1e-9 && std::abs(mid.z - 0.5) < 1e-9)
            edge = e->geometry;
    }
    ASSERT_TRUE(edge);
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    auto p = Create(point, edge);
    auto* linePoint = dynamic_cast<RGKLinePoint*>(p.get());
    ASSERT_NE(linePoint, nullptr);
    EXPECT_TRUE(linePoint->hasAdjacentFaces);
    EXPECT_EQ(p->FirstGeometry(), edge);

    frame->origin = Global({1.3, 0.2, 0.9});
    ASSERT_TRUE(p->EvaluateTracked());
    ExpectNear(p->firstPoint, Global({1.0, 0.2, 0.5}), 1e-9);
    EXPECT_NEAR(p->distance, 0.5, 1e-9);
    ExpectNear(p->normal, placement.axes * Vector3{0.6, 0, 0.8}, 1e-9);
    EXPECT_FALSE(p->inContact);

    frame->origin = Global({0.9, 0.2, 0.4});
    ASSERT_TRUE(p->EvaluateTracked());
    EXPECT_NEAR(p->distance, -std::sqrt(0.02), 1e-9);
    ExpectNear(p->normal, placement.axes * Vector3{std::sqrt(0.5), 0, std::sqrt(0.5)}, 1e-9);
    EXPECT_TRUE(p->inContact);

    // A normal handed over by a neighbour is used as it is.
    linePoint->edgeNormal = placement.axes * Vector3{0, 0, 1};
    ASSERT_TRUE(p->EvaluateTracked());
    EXPECT_NEAR(p->distance, -0.1, 1e-9);

    // Beyond the end of the edge: the end point.
    frame->origin = Global({1.0, 3.0, 0.5});
    ASSERT_TRUE(p->Evaluate());
    EXPECT_NEAR(p->distance, 2.0, 1e-9);
}

// Eight threads, each evaluating its own spheres, capsules and points against the one shared top face: the
// results equal those of the serial run bit for bit.
TEST_F(PlaneSphere, EightThreadsOnOneSharedFace)
{
    ASSERT_TRUE(top);
    constexpr int threads = 8, perThread = 6, steps = 50;
    struct Job {
        std::vector<std::shared_ptr<CoordinateFrame>> frames;
        std::vector<std::unique_ptr<ContactPair>> pairs;
        std::vector<double> results;
    };
    auto makeJobs = [&] {
        std::vector<Job> jobs(threads);
        for (int k = 0; k < threads; ++k) {
            for (int i = 0; i < perThread; ++i) {
                auto frame = std::make_shared<CoordinateFrame>();
                frame->axes = placement.axes;
                GeometryPtr g;
                if (i % 3 == 0) {
                    g = Geometry::MakeBoundingSphere(frame, 0.3);
                } else if (i % 3 == 1) {
                    auto line = std::make_shared<Geometry::SphereLine>(frame);
                    line->radius = 0.1;
                    line->halfAxis = {0.2, 0.1, 0.2};
                    g = line;
                } else {
                    g = std::make_shared<Geometry::Point>(frame);
                }
                jobs[k].frames.push_back(frame);
                jobs[k].pairs.push_back(Create(g, top));
            }
        }
        return jobs;
    };
    auto run = [&](Job& job, int k) {
        for (int step = 0; step < steps; ++step) {
            for (std::size_t i = 0; i < job.pairs.size(); ++i) {
                const double a = 0.1 * step + 0.7 * k + 0.3 * i;
                job.frames[i]->origin = Global({0.8 * std::cos(a), 0.8 * std::sin(a), 0.5 + 0.4 * std::sin(2 * a)});
                ContactPair& p = *job.pairs[i];
                p.EvaluateTracked();
                job.results.insert(job.results.end(), {p.distance, p.firstPoint.x, p.firstPoint.y, p.firstPoint.z,
                                                       p.secondPoint.x, p.normal.z, double(p.inContact)});
            }
        }
    };
    std::vector<Job> serial = makeJobs();
    for (int k = 0; k < threads; ++k)
        run(serial[k], k);
    std::vector<Job> parallel = makeJobs();
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&, k] { run(parallel[k], k); });
    for (auto& t : pool)
        t.join();
    for (int k = 0; k < threads; ++k) {
        ASSERT_EQ(serial[k].results.size(), parallel[k].results.size());
        for (std::size_t i = 0; i < serial[k].results.size(); ++i)
            ASSERT_EQ(std::memcmp(&serial[k].results[i], &parallel[k].results[i], sizeof(double)), 0) << k << " " << i;
    }
}

// 100 random separated poses of a sphere, a point and a capsule shrunk to a ball over the top face
// and beyond its border: the distances equal the kernel's exact distances to the face (less the radius), the
// points lie on their geometries, the normal is unit and (p2 - p1) . n is the signed distance.
TEST_F(PlaneSphere, RandomPosesAgainstTheKernel)
{
    ASSERT_TRUE(top);
    const RGK::Topols::Face* kernelFace = nullptr;
    for (const auto& [face, contactFace] : body->faceMap.left)
        if (contactFace->geometry == top)
            kernelFace = &face;
    ASSERT_NE(kernelFace, nullptr);
    auto kernelDistance = [&](const Vector3& local) {
        using Calculator = RGK::Utils::DistanceCalculator;
        Calculator::Report report;
        EXPECT_EQ(Calculator::FindGlobal(session->mainContext,
                                         {Calculator::Entity(*kernelFace),
                                          Calculator::Entity(RGK::Math::Vector3D(local.x, local.y, local.z)), 1e-9},
                                         report),
                  0);
        return report.GetDistance();
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(-2.0, 2.0), above(0.9, 2.5);
    auto pointFrame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(pointFrame);
    auto capsuleFrame = std::make_shared<CoordinateFrame>();
    capsuleFrame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(capsuleFrame);
    capsule->radius = 0.3;
    capsule->halfAxis = {0.0, 0.0, 0.0};
    GeometryPtr capsuleGeometry = capsule;
    RGKPlaneSphere spherePair(sphere, top);
    RGKPlanePoint pointPair(top, point);
    RGKPlaneSphereLine capsulePair(top, capsuleGeometry);
    const double r = 1.0;
    for (int i = 0; i < 100; ++i) {
        const Vector3 local{across(random), across(random), above(random) + r};
        const double exact = kernelDistance(local);
        CentreAt(local);
        pointFrame->origin = Global(local);
        capsuleFrame->origin = Global(local);
        capsule->radius = r;
        for (ContactPair* p : {static_cast<ContactPair*>(&spherePair), static_cast<ContactPair*>(&pointPair),
                               static_cast<ContactPair*>(&capsulePair)}) {
            const double expected = p == &pointPair ? exact : exact - r;
            ASSERT_TRUE(p->Evaluate());
            EXPECT_NEAR(p->distance, expected, 1e-6 * expected) << i;
            ASSERT_TRUE(p->EvaluateTracked());
            // The signed forms of the sphere and the point measure along the plane's normal, which is the
            // exact distance only over the rectangle.
            const bool overFace = std::abs(local.x) < 1.0 && std::abs(local.y) < 1.0;
            if (overFace || p == &capsulePair) {
                EXPECT_NEAR(p->distance, expected, 1e-6 * expected) << i;
            }
            EXPECT_NEAR(length(p->normal), 1.0, 1e-12);
            EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
            // The first point lies on the face's rectangle, the second on its own geometry.
            const Vector3 f = placement.axes.transposed() * (p->firstPoint - placement.origin);
            EXPECT_NEAR(f.z, 0.5, 1e-9);
            EXPECT_LE(std::abs(f.x), 1.0 + 1e-9);
            EXPECT_LE(std::abs(f.y), 1.0 + 1e-9);
            const double fromCentre = length(p->secondPoint - Global(local));
            EXPECT_NEAR(fromCentre, p == &pointPair ? 0.0 : r, 1e-9);
        }
    }
}

// A point near the top circle of a kernel cylinder r = 1 over z in [-1, 1]: the curve searches find the
// nearest circle point; outside and inside the body the signed distance takes the side its faces give.
TEST_F(PlaneSphere, PointAtACircularEdge)
{
    RGK::Topols::Body kernelCylinder;
    ASSERT_EQ(ru::make_cylinder(session->mainContext, RGK::Math::LCS3D({0, 0, -1}), 1.0, 2.0, kernelCylinder), 0);
    const auto cylinder = Topology::MakeRGKBodyTopology(kernelCylinder, placement);
    ASSERT_TRUE(cylinder);
    GeometryPtr circle;
    for (const auto& [kernelEdge, e] : cylinder->edgeMap.left) {
        const Vector3 q = placement.axes.transposed() * (e->geometry->PointAt(0.3) - placement.origin);
        if (e->geometry->Kind() == Geometry::GeometryKind::RGKCurve && std::abs(q.z - 1.0) < 1e-9)
            circle = e->geometry;
    }
    ASSERT_TRUE(circle);
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    auto p = Create(point, circle);
    ASSERT_NE(dynamic_cast<ParameterizedCurvePoint*>(p.get()), nullptr);
    EXPECT_EQ(p->FirstGeometry(), circle);
    struct Case {
        Vector3 local;
        Vector3 nearest;
        double signedDistance;
    };
    const double c = std::cos(0.8), s = std::sin(0.8);
    const Case cases[] = {
        {{2 * c, 2 * s, 1.5}, {c, s, 1}, std::sqrt(1.25)},
        {{0.9 * c, 0.9 * s, 0.95}, {c, s, 1}, -std::sqrt(0.0125)},
        {{-3, 0, 1}, {-1, 0, 1}, 2.0},
    };
    for (const Case& k : cases) {
        frame->origin = Global(k.local);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, k.signedDistance, 1e-6);
        EXPECT_NEAR(length(p->firstPoint - Global(k.nearest)), 0.0, 1e-5);
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
    }
}

// A ball of radius 0.1 over a flat spline sheet over [-1, 1]^2 in z = 0 (its parameters over the knots, its
// kernel tangents of length 2): over the sheet and beyond its edge x = 1 the distance and the foot are those of
// the square. The sheet's plane put its own points twice as far out along both tangents as the sheet's, so that its
// feet lay off the sheet and its distances were wrong by up to 1 along a path over the sheet's corner.
TEST_F(PlaneSphere, BallOverAFlatSplineSheet)
{
    std::vector<RGK::Math::Vector3D> grid;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            grid.push_back({-1 + 0.4 * i, -1 + 0.4 * j, 0.0});
        }
    }
    std::vector<double> ku, kv;
    RGK::Geometry::NURBSSurface patch;
    ASSERT_EQ(RGK::Utils::NURBSInterpolationBuilder::CreateSurfaceGlobalInt(session->mainContext, 6, 6, grid, ku, kv,
                                                                            1e-9, patch, 3, 3),
              0);
    RGK::Math::UVBox box;
    ASSERT_EQ(patch.GetUVBox(box), 0);
    RGK::Generators::BodyReport sheet;
    ASSERT_EQ(RGK::Generators::SheetBodyCreator::Create(session->mainContext, {0, patch, box}, sheet), 0);
    const auto sheetBody = Topology::MakeRGKBodyTopology(sheet.GetBody(), placement);
    ASSERT_TRUE(sheetBody);
    ASSERT_EQ(sheetBody->faces.size(), 1u);
    const GeometryPtr face = sheetBody->faces.front()->geometry;
    ASSERT_EQ(face->Kind(), Geometry::GeometryKind::RGKPlane);
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr ball = Geometry::MakeBoundingSphere(frame, 0.1);
    struct Case {
        Vector3 centre;
        Vector3 foot;
        double distance;
    };
    const Case cases[] = {
        {{0.6, -0.4, 0.5}, {0.6, -0.4, 0}, 0.4},
        {{-0.3, 0.7, 0.1}, {-0.3, 0.7, 0}, 0.0},
        {{1.3, 0.2, 0.4}, {1, 0.2, 0}, 0.4},
        {{1.3, -1.4, 0.0}, {1, -1, 0}, 0.4},
    };
    for (const Case& k : cases) {
        frame->origin = Global(k.centre);
        auto p = Create(face, ball);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, k.distance, 1e-9);
        ExpectNear(p->firstPoint, Global(k.foot), 1e-9);
    }
}

// A sphere and a capsule against the box's edge x = 1, z = 0.5 (along y over [-1, 1]).
TEST_F(PlaneSphere, SphereAndCapsuleAgainstABoxEdge)
{
    GeometryPtr edge;
    for (const auto& [kernelEdge, e] : body->edgeMap.left) {
        const Vector3 mid = placement.axes.transposed() * (e->geometry->PointAt(0.0) - placement.origin);
        if (std::abs(mid.x - 1.0) < 1e-9 && std::abs(mid.z - 0.5) < 1e-9)
            edge = e->geometry;
    }
    ASSERT_TRUE(edge);
    auto ballFrame = std::make_shared<CoordinateFrame>();
    GeometryPtr ball = Geometry::MakeBoundingSphere(ballFrame, 0.5);
    ballFrame->origin = Global({1.6, 0.3, 1.3});
    auto sp = Create(edge, ball);
    ASSERT_NE(dynamic_cast<SphereRGKLine*>(sp.get()), nullptr);
    EXPECT_EQ(sp->FirstGeometry(), ball);
    EXPECT_EQ(sp->SecondGeometry(), edge);
    ASSERT_TRUE(sp->EvaluateTracked());
    EXPECT_NEAR(sp->distance, 0.5, 1e-9);
    ExpectNear(sp->normal, placement.axes * Vector3{-0.6, 0, -0.8}, 1e-9);
    ExpectNear(sp->secondPoint, Global({1.0, 0.3, 0.5}), 1e-9);
    ExpectNear(sp->firstPoint, Global({1.3, 0.3, 0.9}), 1e-9);
    // The line through the centre: the previous normal stays, the depth is the radius.
    ballFrame->origin = Global({1.0, 0.3, 0.5});
    ASSERT_TRUE(sp->EvaluateTracked());
    ExpectNear(sp->normal, placement.axes * Vector3{-0.6, 0, -0.8}, 1e-9);
    EXPECT_NEAR(sp->distance, -0.5, 1e-9);

    auto capsuleFrame = std::make_shared<CoordinateFrame>();
    capsuleFrame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(capsuleFrame);
    capsule->radius = 0.2;
    capsule->halfAxis = {0.3, 0, 0};
    GeometryPtr capsuleGeometry = capsule;
    capsuleFrame->origin = Global({2.0, 0.2, 1.5});
    auto lp = Create(edge, capsuleGeometry);
    ASSERT_NE(dynamic_cast<SphereLineRGKLine*>(lp.get()), nullptr);
    EXPECT_EQ(lp->FirstGeometry(), capsuleGeometry);
    ASSERT_TRUE(lp->EvaluateTracked());
    EXPECT_NEAR(lp->distance, std::sqrt(1.49) - 0.2, 1e-9);
    ExpectNear(lp->secondPoint, Global({1.0, 0.2, 0.5}), 1e-9);
    ASSERT_TRUE(lp->Evaluate());
    EXPECT_NEAR(lp->distance, std::sqrt(1.49) - 0.2, 1e-9);
    // An axis crossing the line: a unit normal and the radius as the depth.
    capsuleFrame->origin = Global({1.0, 0.2, 0.5});
    capsule->halfAxis = {0, 0, 0.3};
    ASSERT_TRUE(lp->EvaluateTracked());
    EXPECT_NEAR(length(lp->normal), 1.0, 1e-12);
    EXPECT_NEAR(lp->distance, -0.2, 1e-9);
}

}  // namespace
