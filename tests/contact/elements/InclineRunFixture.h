// The run fixture of the groove and pipe scenes: bodies under gravity on an element inclined 30°, written as
// model text with exact numbers and run with the body frames recorded.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "base/Vector3.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/GroovePipeElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

namespace incline_run {

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTheta = kPi / 6;

// A number as model text, read back to the same double.
inline std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A named point statement at p.
inline std::string Point(const char* name, const Vector3& p)
{
    return std::string("point ") + name + " = point(" + Number(p.x) + " [m], " + Number(p.y) + " [m], " + Number(p.z) +
           " [m]);\n";
}

class InclineRun : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterGroovePipeElements();
    }

    BodyFrames recorder;
};

}  // namespace incline_run
