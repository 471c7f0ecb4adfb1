// A kernel session for the ru helper tests, made and closed the way an object store does it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "geometry/ru/Queries.h"

class RuTest : public ::testing::Test {
protected:
    RuTest() { session = ru::create_session(storage.get()); }
    ~RuTest() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }

    // A polygon (closed when the last point repeats the first) as straight kernel curves.
    void polygon(const std::vector<RGK::Math::Vector3D>& pts, ru::RgkCurves& curves, ru::RgkIntervals& intervals)
    {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            RGK::Geometry::Line line;
            ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), pts[i], pts[i + 1], line), 0);
            curves.push_back(line);
            intervals.push_back(RGK::Math::Interval(0, pts[i].DistanceTo(pts[i + 1])));
        }
    }
    RGK::Geometry::Circle circle(const RGK::Math::Vector3D& centre, const RGK::Math::Vector3D& normal, double r)
    {
        RGK::Geometry::Circle k;
        EXPECT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), centre, normal, r, k), 0);
        return k;
    }
    double volume(const RGK::Topols::Body& b)
    {
        double v = 0;
        EXPECT_EQ(ru::get_volume(context(), b, v), 0);
        return v;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
};

inline void expectNear3(const RGK::Math::Vector3D& a, const RGK::Math::Vector3D& b, double tol)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}
