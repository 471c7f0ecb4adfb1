// Runs of contact elements over model text, and the box scene two of them share: a ground box G
// (1 m x 1 m x 0.2 m, its top face at z = 0) and 1 kg boxes B1, B2, ... of 0.2 m above it, all in one
// "contactMB" F (Kelvin-Voigt k 1e6, c 2000, brush friction 0.5) under gravity, run by constRK4 at 0.25 ms.
#pragma once

#include <string>
#include <vector>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/MultibodyElement.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

// A run fixture with the kernel, the contact templates, "contactMB" and the distance services in place.
class ContactElementRun : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterMultibodyElement();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }
};

// The scene with its boxes centred on the z axis at the given heights, in that order, run to endTime by `method`
// at `step` seconds, with the method's further arguments `more` (", 1" ...).
inline std::string BoxStackText(const std::vector<double>& centres, double endTime,
                                const std::string& method = "constRK4", const std::string& step = "0.00025",
                                const std::string& more = "")
{
    std::string text = "body G = body();\n"
                       "point OG = point(0 [m], 0 [m], -0.1 [m]);\n"
                       "node NG = node(OG, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "solid Floor = box(NG, 1 [m], 1 [m], 0.2 [m]);\n"
                       "body G < (Floor);\nset ground = G;\n";
    std::string names = "G";
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const std::string i = std::to_string(k + 1);
        text += "body B" + i + " = body();\npoint O" + i + " = point(0 [m], 0 [m], " + std::to_string(centres[k]) +
                " [m]);\nnode N" + i + " = node(O" + i + ", 0 [rad], 0 [rad], 0 [rad]);\nsolid S" + i + " = box(N" + i +
                ", 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\nbody B" + i + " < (S" + i + ");\n";
        names += ", B" + i;
    }
    text += "list boxes = list(" + names +
            ");\n"
            "template N = kelvinVoigt1(1000000 [N/m], 2000 [N s/m]);\n"
            "template Fr = brush(0.5);\n"
            "template T = contactParameters(N, frictionParameters = Fr);\n"
            "force F = contactMB(boxes, T);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
            "command run = " +
            method + "(" + std::to_string(endTime) + " [s], " + step + " [s]" + more + ");\n";
    return text;
}
