// The tip of a flexible cantilever resting on a plane through a contact element: a small sphere on the tip
// node against a plane on the ground, the beam bent by its own weight. Expected values from the reduced
// system of the body's data: the tip rests where the elastic law's force F(δ) = F_U (δ/δ_U)^1.5 and the
// weight balance, z = z_g + c F(δ(z)), z_g = Σ_k w_k (−g Σ_j m_j w_jk) / ω_k² and c = Σ_k w_k² / ω_k²
// (w_k the tip's deflection in mode k).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/SurfaceElements.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "project/ActiveProjectFile.h"
#include "tests/flexbody/ClosedFormCantilever.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;
using closedbeam::Frequency;
using closedbeam::kElements;
using closedbeam::kRadius;
using closedbeam::kRhoA;
using closedbeam::NodeMass;
using closedbeam::Shape;
constexpr double kBeamLength = closedbeam::kLength;

constexpr int kModes = 4;
constexpr double kG = 9.80665;

// The clamped beam's closed-form modes sampled at its nodes, scaled to unit modal mass over the lumped
// masses; root and tip are the interface nodes; every mode damped at ζ.
AtomFlexData Record(double zeta)
{
    AtomFlexData d;
    d.nodeCount = kElements + 1;
    for (int i = 0; i <= kElements; ++i) {
        d.nodeIds.push_back(i + 1);
        d.nodeCoordinates.push_back({kBeamLength * i / kElements, 0, 0});
        d.nodalMasses.push_back(NodeMass(i));
    }
    d.nodalInertiaRadii.assign(static_cast<std::size_t>(kElements + 1), kRadius);
    d.modeCount = d.selectedModeCount = kModes;
    for (int n = 0; n < kModes; ++n) {
        d.frequencies.push_back(Frequency(n));
        d.selectedModes.push_back(n);
        double sum = 0;
        for (int i = 0; i <= kElements; ++i) {
            double w = 0, s = 0;
            Shape(n, kBeamLength * i / kElements, w, s);
            sum += NodeMass(i) * w * w;
        }
        for (int i = 0; i <= kElements; ++i) {
            double w = 0, s = 0;
            if (i > 0)
                Shape(n, kBeamLength * i / kElements, w, s);
            d.modeShapeStorage.push_back(Vector6{{0, 0, w / std::sqrt(sum), 0, -s / std::sqrt(sum), 0}});
        }
    }
    d.UseOwnedModeShapes();
    d.mass = d.sourceMass = kRhoA * kBeamLength;
    d.centerOfMass = {kBeamLength / 2, 0, 0};
    d.interfaceNodeCount = 2;
    d.interfaceNodeIndices = {0, kElements};
    for (int id : {3, 5, 6, 7, 8, 9, 11, 14})
        d.blocks[fb::mfbBlockNames.at(id)].present = true;
    d.damping.model = 1;
    d.damping.ksiOrAlpha = zeta;
    d.damping.Recompute(d.frequencies);
    d.blocks[fb::mfbBlockNames.at(12)].present = true;
    return d;
}

std::string& ProjectFile()
{
    static std::string path;
    return path;
}

class FlexContactTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        InstallFlexibleBodyTemplates();
        RunFixture::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterContactElements();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }

    void SetUp() override
    {
        RunFixture::SetUp();
        ProjectFile() = (dir / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
    }

    void TearDown() override
    {
        RunFixture::TearDown();
        SetActiveProjectFileSource(nullptr);
    }

    bool ReadBeam(AtomFlexData d, const std::string& lines)
    {
        if (!fb::WriteMFBFile(d, dir / "beam.mfb", 1))
            return false;
        const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() +
                                 "\");\n"
                                 "point P0 = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "flexBody B = flexBody(T, N0);\n"
                                 "body G = body();\nset ground = G;\n"
                                 "joint J = rigid(list(G, B.ID_1));\n" +
                                 lines;
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        return body != nullptr;
    }

    mekvora::test::TempDir dir;
    dmsFlexBody* body = nullptr;
};

}  // namespace

// A sphere of radius 1 cm and 1 g, on a body welded to the tip node, 2 mm above a plane (3 m square) on the
// ground; the beam's own weight would sag the tip by 5.5 mm, so it comes to rest on the plane. The damped beam
// settles there under the explicit and an implicit method, and the static equilibrium finds the same pose:
// the tip at the root of z = z_g + c (F(δ(z)) − m_s g), δ = −0.012 − (z − 0.01), and the contact's normal
// force F(δ).
TEST_F(FlexContactTest, TheBentBeamsTipRestsOnAPlane)
{
    const AtomFlexData d = Record(0.3);
    const double plane = -0.012, radius = 0.01, sphereMass = 0.001;
    const auto law = [](double delta) { return delta > 0 ? 10 * std::pow(delta / 0.001, 1.5) : 0.0; };
    double sag = 0, compliance = 0;
    for (int k = 0; k < kModes; ++k) {
        const auto shape = [&](int j) {
            return d.modeShapeStorage[static_cast<std::size_t>(k * (kElements + 1) + j)][2];
        };
        double weight = 0;
        for (int j = 0; j <= kElements; ++j)
            weight += NodeMass(j) * shape(j);
        const double omega2 = std::pow(2 * std::numbers::pi * Frequency(k), 2);
        sag += shape(kElements) * (-kG * weight) / omega2;
        compliance += shape(kElements) * shape(kElements) / omega2;
    }
    EXPECT_LT(sag - radius, plane);
    double lo = sag - sphereMass * kG * compliance, hi = 0;
    for (int i = 0; i < 200; ++i) {
        const double z = 0.5 * (lo + hi);
        (z > sag + compliance * (law(plane - (z - radius)) - sphereMass * kG) ? hi : lo) = z;
    }
    const double rest = 0.5 * (lo + hi), force = law(plane - (rest - radius));
    EXPECT_GT(force, 1.0);
    for (const char* run : {"constRK4(2 [s], 0.0001 [s])", "constGear(2 [s], 0.0005 [s], 2)", ""}) {
        SCOPED_TRACE(*run ? run : "static equilibrium");
        const std::string lines = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                  "vector up = vector(0, 0, 1);\nplane P = plane(up, -0.012, l1 = 3 [m], l2 = 3 [m]);\n"
                                  "body G < (P);\n"
                                  "point C = point(1 [m], 0 [m], 0 [m]);\n"
                                  "solid S = sphere(C, 0.01 [m], mass = 0.001 [kg]);\n"
                                  "body tipBody = body();\nbody tipBody < (C, S);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "template N = extendedHertz1(0.001 [m], 10 [N], 1 [m/s], 0.001 [m], 1 [N], nU = 1.5, "
                                  "nDV = 1, nDP = 1.5);\n"
                                  "template TC = contactParameters(N);\n"
                                  "force K = contactGG(S, P, TC);\n"
                                  "command run = " +
                                  std::string(*run ? run : "constRK4(0.001 [s], 0.0001 [s])") + ";\n";
        ASSERT_TRUE(ReadBeam(d, lines)) << ::testing::PrintToString(Logged());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        dmsPassport* contact = store->FindByName("K");
        auto* normal = contact ? dynamic_cast<dmsSensor*>(contact->FindChild("Fn")) : nullptr;
        ASSERT_TRUE(tip && normal);
        double z = std::nan(""), fn = std::nan("");
        if (*run) {
            BodyFrames frames;
            frames.body = tip;
            frames.probe = [&] {
                normal->Invalidate();
                if (!normal->Value(fn))
                    fn = std::nan("");
                return tip->globalFrame().origin.z;
            };
            ASSERT_TRUE(RunRecorded(frames)) << ::testing::PrintToString(Logged());
            ASSERT_NEAR(frames.times.back(), 2.0, 1e-9);
            z = frames.probes.back();
        } else {
            ASSERT_TRUE(store->FixModel()) << Last();
            auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
            ASSERT_NE(statics, nullptr);
            ASSERT_TRUE(statics->Execute()) << ::testing::PrintToString(Logged());
            z = tip->globalFrame().origin.z;
            normal->Invalidate();
            if (!normal->Value(fn))
                fn = std::nan("");
            store->ReleaseModel();
        }
        // The static equilibrium's force goal is 1e-4 per coordinate: within 1e-4 of the contact force.
        EXPECT_NEAR(z, rest, 2e-4 * compliance);
        EXPECT_NEAR(std::abs(fn), force, 2e-4 + 1e-6 * force);
        TearDown();
        SetUp();
    }
}
