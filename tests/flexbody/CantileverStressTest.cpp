// What the cantilever's modal stress and strain give at rest under a 1 N tip load: the root's σ = M c / I through
// the stress sensors (along the beam and turned across it, and in the base node's axes), its strain M c / (E I)
// through the strain fields, and the result fields' deflection and stress read back in each of the body's
// result frames (the body's, the global one, the welded root's and the tip's).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "flexbody/FlexResultFields.h"
#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// A 1 N tip load: at rest, the stress at the root's top fibre is the reduced system's
// Σ_k (φ_k,tip·F / ω_k²)·σ_k,root, which the four modes bring within 10 % of M c / I = P L c / I; it is a
// tensile σ along the beam, so along global x with the beam along x and along global y with the beam
// turned along y. The Mises stress is σ either way, and in the base node N0's axes the components are the
// body's.
TEST_F(CantileverModesTest, RootStressUnderATipLoadIsMcOverI)
{
    const FeBeam& beam = Clamped();
    double reduced = 0;
    for (int c = 0; c < kModes; ++c)
        reduced += beam.w(kElements, c) * -1.0 / (beam.omega(c) * beam.omega(c)) * beam.ModalStress(c, 0);
    const double closedForm = 1.0 * kLength * kC / kI;
    EXPECT_NEAR(reduced / closedForm, 1.0, 0.1);
    struct Case {
        const char* turn;
        const char* tip;
        const char* along;
        const char* across;
    } cases[] = {
        {"0 [rad]", "1 [m], 0 [m], 0 [m]", "stressXX", "stressYY"},
        {"90 [deg]", "0 [m], 1 [m], 0 [m]", "stressYY", "stressXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const std::string lines = std::string("joint J = rigid(list(G, B.ID_1));\n") + "point tip = point(" + c.tip +
                                  ");\nvector down = vector(0, 0, -1);\nsensor load = 1 [N];\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor_array root = sensorStressFLEX(B, 1);\n"
                                  "sensor_array rootInBody = sensorStressFLEX(B, 1, baseNode = N0);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), c.turn, lines)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        // The modal forces are within the force goal of 1e-4: each q_k within 1e-4 / ω_k².
        double tolerance = 0;
        for (int k = 0; k < kModes; ++k)
            tolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0));
        EXPECT_NEAR(Output("root", c.along), reduced, tolerance);
        EXPECT_NEAR(Output("root", c.across), 0.0, 1e-6 * reduced);
        EXPECT_NEAR(Output("root", "stressMises"), reduced, tolerance);
        EXPECT_NEAR(Output("rootInBody", "stressXX"), reduced, tolerance);
        EXPECT_NEAR(Output("rootInBody", "stressYY"), 0.0, 1e-6 * reduced);
        NextCase();
    }
}

// The beam with its modal strain ε_xx = σ_xx / E besides its stress, written to an MFB file and read back, at
// rest under a 1 N tip load: at the root's top fibre the strain field reads the reduced system's
// Σ_k q_k ε_k,root, within the four modes' truncation M c / (E I) = P L c / (E I) (the stress's 10 %); the
// strain of a uniaxial state is its only component, so the equivalent strain, with the shears taken as
// engineering strains, is (2/3)|ε|. The strain fields follow the stress fields in the list.
TEST_F(CantileverModesTest, RootStrainUnderATipLoadIsMcOverEI)
{
    const FeBeam& beam = Clamped();
    const double p = 1.0, youngs = kEI / kI;
    AtomFlexData d = beam.Record(0);
    d.hasModalStrain = true;
    d.strainNodeIds = d.nodeIds;
    d.strainNodeCount = kElements + 1;
    for (int c = 0; c < kModes; ++c)
        for (int i = 0; i <= kElements; ++i)
            d.modalStrainStorage.push_back(Vector6{{beam.ModalStress(c, i) / youngs, 0, 0, 0, 0, 0}});
    d.UseOwnedModalStrain();
    d.blocks[fb::mfbBlockNames.at(22)].present = true;
    double strain = 0;
    for (int c = 0; c < kModes; ++c)
        strain += beam.ModalStress(c, 0) / youngs * beam.w(kElements, c) * -p / (beam.omega(c) * beam.omega(c));
    EXPECT_NEAR(strain / (p * kLength * kC / kEI), 1.0, 0.1);
    const std::string lines = std::string(kWelded) +
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor load = 1 [N];\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n";
    ASSERT_TRUE(ReadBeam(d, "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    fb::FlexResultFields& r = body->ResultFields();
    fb::Field* xx = r.FieldOf(fb::kStrainXX);
    fb::Field* mises = r.FieldOf(fb::kStrainMises);
    fb::Field* stress = r.FieldOf(fb::kStressXX);
    ASSERT_TRUE(xx && mises && stress);
    double tolerance = 0;
    for (int k = 0; k < kModes; ++k)
        tolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0)) / youngs;
    for (int frame : {0, 1, 2, 3}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        xx->Compute();
        mises->Compute();
        stress->Compute();
        ASSERT_EQ(xx->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(xx->values[0], strain, tolerance);
        EXPECT_NEAR(mises->values[0], 2 * std::abs(strain) / 3, tolerance);
        EXPECT_NEAR(stress->values[0], youngs * strain, youngs * tolerance);
    }
    store->ReleaseModel();
}

// The result fields read back after the static equilibrium under a 1 N tip load, q_k = w_k,tip F / ω_k² of
// the reduced system: in the body's frame, the global one and the welded root's the tip sinks by
// Σ_k w_k,tip q_k (PL³/3EI within the four modes), the root not at all; seen from the tip node's frame, turned
// by θ = −ψ_tip about y (ψ the slope), the root sits at Rᵀ(−L, 0, −w) against its undeformed
// (−L, 0, 0): along z −L sin θ − w cos θ, first order −PL³/2EI + PL³/3EI = −PL³/6EI. The stress fields
// give the root's σ_xx of the reduced system in every frame, and so does its Mises value.
TEST_F(CantileverModesTest, ResultFieldsReadBackTheStaticDeflectionInEveryFrame)
{
    const FeBeam& beam = Clamped();
    const double p = 1.0;
    double w = 0, slope = 0, stress = 0;
    for (int c = 0; c < kModes; ++c) {
        const double q = beam.w(kElements, c) * -p / (beam.omega(c) * beam.omega(c));
        w += beam.w(kElements, c) * q;
        slope += beam.psi(kElements, c) * q;
        stress += beam.ModalStress(c, 0) * q;
    }
    const double pl3 = p * std::pow(kLength, 3) / kEI;
    EXPECT_NEAR(w / (-pl3 / 3), 1.0, 0.002);
    EXPECT_NEAR(slope / (-p * kLength * kLength / (2 * kEI)), 1.0, 0.01);
    // A slope turns the tip's axes about y by −ψ.
    const double turn = -slope;
    const double rootZ = -kLength * std::sin(turn) - w * std::cos(turn);
    const double rootX = kLength * (1 - std::cos(turn)) + w * std::sin(turn);
    EXPECT_NEAR(rootZ / (-pl3 / 6), 1.0, 0.02);
    const std::string lines = std::string(kWelded) +
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor load = 1 [N];\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    fb::FlexResultFields& r = body->ResultFields();
    ASSERT_EQ(r.ResultFrameCount(), 4) << "atom, global, root, tip";
    fb::Field* z = r.FieldOf(fb::kDisplacementZ);
    fb::Field* norm = r.FieldOf(fb::kDisplacementNorm);
    fb::Field* xx = r.FieldOf(fb::kStressXX);
    fb::Field* mises = r.FieldOf(fb::kStressMises);
    ASSERT_TRUE(z && norm && xx && mises);
    // The modal forces are within the force goal of 1e-4: each q_k within 1e-4 / ω_k².
    const double tolerance = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
    double stressTolerance = 0;
    for (int k = 0; k < kModes; ++k)
        stressTolerance += 1e-4 / (beam.omega(k) * beam.omega(k)) * std::abs(beam.ModalStress(k, 0));
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        r.UpdateDeformation();
        z->Compute();
        norm->Compute();
        ASSERT_EQ(z->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(z->values[kElements], w, tolerance);
        EXPECT_NEAR(norm->values[kElements], std::abs(w), tolerance);
        EXPECT_NEAR(norm->values[0], 0.0, 1e-12);
        xx->Compute();
        mises->Compute();
        EXPECT_NEAR(xx->values[0], stress, stressTolerance);
        EXPECT_NEAR(mises->values[0], std::abs(stress), stressTolerance);
    }
    r.resultFrameIndex = 3;
    r.UpdateDeformation();
    const std::vector<Vector3> fromTip = r.Displacements();
    ASSERT_EQ(fromTip.size(), static_cast<std::size_t>(kElements + 1));
    EXPECT_NEAR(fromTip[kElements].x, 0.0, 1e-12);
    EXPECT_NEAR(fromTip[kElements].z, 0.0, 1e-12);
    EXPECT_NEAR(fromTip[0].z, rootZ, 2 * tolerance);
    EXPECT_NEAR(fromTip[0].x, rootX, 2 * tolerance);
    EXPECT_NEAR(fromTip[0].y, 0.0, 1e-12);
    store->ReleaseModel();
}

}  // namespace
