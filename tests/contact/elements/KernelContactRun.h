// The run fixture of scenes whose kernel solids touch through contact elements: the contact templates and
// elements, the kernel session and the contact distance services installed once; exact numbers for the model
// text, and how far a body has turned.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/Vector3.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

class KernelContactRun : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterContactElements();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }

    // Reads the model text and runs its command "run" from time 0, recording body B's frames; true when the run
    // came to the span.
    bool RunBodyB(const std::string& text, BodyFrames& frames, double span)
    {
        frames = BodyFrames{};
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        return frames.body && RunRecorded(frames) && !frames.times.empty() &&
               std::abs(frames.times.back() - span) < 1e-9;
    }
};

namespace kernel_contact_run {

// A number as model text, read back to the same double.
inline std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The angle of the rotation with these axes, from their trace.
inline double TurnAngle(const Matrix3& a)
{
    const double trace = a.element(0, 0) + a.element(1, 1) + a.element(2, 2);
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

}  // namespace kernel_contact_run
