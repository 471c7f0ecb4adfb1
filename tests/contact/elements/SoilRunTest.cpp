// A point on deformable soil in a dynamic run: a 2 kg slider on a vertical translational joint starts
// with its force point on the surface of a linear soil (p = k·h) and sinks under gravity. The patch of
// radius r acts as a spring of stiffness k·π r², so z = -(g/ω²)(1 - cos ωt) with ω² = k π r² / m. The
// explicit and the implicit methods run it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "contact/elements/SoilElements.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kStiffness = 2e5;  // Pa/m
constexpr double kRadius = 0.1;
constexpr double kSliderMass = 2.0;

class FlatSoil : public dmsPassport, public Mekvora::Soil::SoilSource, public Mekvora::Soil::SoilModel {
public:
    FlatSoil() : dmsPassport(typecode::SOIL, methodcode::SOIL_PLANE, 0, std::string("G"), nullptr) {}
    const SoilModel* ContactSoil() const override { return this; }
    CoordinateFrame BaseFrame() const override { return {}; }
    double SurfaceHeight(double, double) const override { return 0.0; }
    Mekvora::Soil::PressResponse Press(double h) const override { return {kStiffness * h, h, 0.0}; }
};

const std::string kSlider = "body base = body();\n"
                            "body slider = body();\n"
                            "point O = point(0 [m], 0 [m], 1 [m]);\n"
                            "body base < (O);\n"
                            "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                            "MIP m = massNode(cm, 2 [kg], inertia);\n"
                            "body slider < (centre, cm, m);\n"
                            "vector ez = vector(0, 0, 1);\n"
                            "vector down = vector(0, 0, -1);\n"
                            "joint slide = translational(base, slider, centre, ez);\n"
                            "gravity earth = parallel(down);\n"
                            "set ground = base;\n"
                            "scalar R = 0.1 [m];\n"
                            "command run = constRK4(0.2 [s], 0.0001 [s]);\n";

class SoilRun : public RunFixture {
protected:
    // The slider run by the given command (in place of the model's constRK4) with its point on the flat soil.
    bool RunSlider(const std::string& command)
    {
        std::string text = kSlider;
        const std::string rk4 = "constRK4(0.2 [s], 0.0001 [s])";
        text.replace(text.find(rk4), rk4.size(), command);
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        auto* soil = new FlatSoil();
        root->AddChild(soil, true, true);
        store->objectList.Append(soil);
        auto* element = new dmsContactPSoil();
        element->SetName("E");
        root->AddChild(element, true, true);
        store->objectList.Append(element);
        if (!element->SetParam(0, soil) || !element->SetParam(1, store->FindByName("centre")) ||
            !element->SetParam(2, store->FindByName("R")) || !element->Update())
            return false;
        recorder.body = dynamic_cast<const Part*>(store->FindByName("slider"));
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        if (!recorder.body || !run)
            return false;
        SetRunServices(&recorder);
        const bool ran = store->FixModel() && run->Execute();
        store->ReleaseModel();
        return ran;
    }

    BodyFrames recorder;
};

}  // namespace

TEST_F(SoilRun, PointSinksAsOnASpringOfThePatchStiffness)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(kSlider), 0) << Last();
    auto* soil = new FlatSoil();
    root->AddChild(soil, true, true);
    store->objectList.Append(soil);
    auto* element = new dmsContactPSoil();
    element->SetName("E");
    root->AddChild(element, true, true);
    store->objectList.Append(element);
    ASSERT_TRUE(element->SetParam(0, soil));
    ASSERT_TRUE(element->SetParam(1, store->FindByName("centre")));
    ASSERT_TRUE(element->SetParam(2, store->FindByName("R")));
    ASSERT_TRUE(element->Update()) << Last();

    recorder.body = dynamic_cast<const Part*>(store->FindByName("slider"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(recorder.body, nullptr);
    ASSERT_NE(run, nullptr);
    // "Rz" averaged over the last three accepted steps (the default count).
    dmsSensor* rz = element->SystemSensors().Sensors().at(2);
    recorder.probe = [rz] {
        double value = 0;
        rz->Invalidate();
        return rz->CurrentValue(value) ? value : -1.0;
    };
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();

    const double g = 9.80665;
    const double omega2 = kStiffness * std::numbers::pi * kRadius * kRadius / kSliderMass;
    const double omega = std::sqrt(omega2);
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    EXPECT_NEAR(t.back(), 0.2, 1e-9);
    double deepest = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(p[i].z - p[0].z, -(g / omega2) * (1 - std::cos(omega * t[i])), 1e-7) << t[i];
        deepest = std::min(deepest, p[i].z - p[0].z);
    }
    // The reaction is m g (1 - cos ωt); its mean over [t - 3Δt, t] is
    // m g (1 - (sin ωt - sin ω(t - 3Δt)) / (3 ω Δt)) once three steps are stored.
    ASSERT_EQ(recorder.probes.size(), t.size());
    const double span = 3 * (t[1] - t[0]);
    for (std::size_t i = 3; i < t.size(); ++i) {
        const double mean =
            kSliderMass * g * (1 - (std::sin(omega * t[i]) - std::sin(omega * (t[i] - span))) / (omega * span));
        EXPECT_NEAR(recorder.probes[i], mean, 1e-6) << t[i];
    }
    // The deepest sinkage 2g/ω² = 2mg/(k π r²) is reached within the run (π/ω ≈ 0.056 s).
    EXPECT_NEAR(-deepest, 2 * g / omega2, 1e-6);
}

// The implicit methods take the soil element's force derivatives by differences: at the same step the slider
// follows the same closed form, within 1 % of the sinkage's amplitude 2g/ω² (6.2 mm).
class SoilRunImplicit : public SoilRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoilRunImplicit, PointSinksAsOnASpringOfThePatchStiffness)
{
    // The one start step is not split.
    ASSERT_TRUE(RunSlider(std::string(GetParam()) + "(0.2 [s], 0.0001 [s], 1)")) << Last();
    const double g = 9.80665;
    const double omega2 = kStiffness * std::numbers::pi * kRadius * kRadius / kSliderMass;
    const double omega = std::sqrt(omega2);
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    EXPECT_NEAR(t.back(), 0.2, 1e-9);
    const double amplitude = 2 * g / omega2;
    double deepest = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(p[i].z - p[0].z, -(g / omega2) * (1 - std::cos(omega * t[i])), 0.01 * amplitude) << t[i];
        deepest = std::min(deepest, p[i].z - p[0].z);
    }
    EXPECT_NEAR(-deepest, amplitude, 0.01 * amplitude);
}

INSTANTIATE_TEST_SUITE_P(Methods, SoilRunImplicit, ::testing::Values("constGear", "constPARK"),
                         [](const auto& info) { return std::string(info.param); });
