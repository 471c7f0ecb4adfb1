// Aerodynamic elements and media read from model text: a ball body in a uniform flow of 1.225 kg/m³ and
// 340 m/s whose speed and direction the test chooses, with constant coefficients as scalars. The
// element's block is set by hand to a chosen point velocity and body rate, so that each load can be
// compared with its value worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mechanics/aero/AeroElements.h"
#include "mechanics/aero/MediumObjects.h"
#include "model/core/RealTimePacing.h"
#include "tests/support/RunFixture.h"

class AeroTest : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        currentModelTime = 0;
    }

    // The flow: speed (m/s) along the unit vector "flow" = (fx, fy, fz).
    static std::string Air(double speed, const std::string& flow = "1, 0, 0")
    {
        return "vector flow = vector(" + flow + ");\n" + "function wind(t[s]) = " + std::to_string(speed) +
               " [m/s] + 0 [m/s2] * #t;\n" + "medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n";
    }
    // The ball with a point "P" at the origin and a node "N" there, turned about x by `turn` rad (the node's
    // three angles are a rotation vector).
    static std::string Ball(double turn = 0)
    {
        return "body ball = body();\n"
               "point P = point(0 [m], 0 [m], 0 [m]);\n"
               "node N = node(P, " +
               std::to_string(turn) +
               " [rad], 0 [rad], 0 [rad]);\n"
               "list none = list( time );\n";
    }

    template <typename T>
    T* Element(const char* name = "aero")
    {
        return dynamic_cast<T*>(store->FindByName(name));
    }

    // The load of the element with its point moving at v and its body turning at omega.
    static Wrench Load(dmsAeroElement& element, const Vector3& v = {}, const Vector3& omega = {})
    {
        element.Block(0).Motion().globalVelocity = v;
        element.Block(0).Motion().angularVelocity = omega;
        EXPECT_TRUE(element.ComputeForces());
        return element.Block(0).appliedWrench();
    }

    static void ExpectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-9)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
};
