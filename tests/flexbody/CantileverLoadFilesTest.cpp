// Loads that the cantilever takes from load files at its nodes: tip forces, tip moments and a uniform load in
// global axes against the beam's static deflections, a middle load on the beam propped by a ball joint at rest
// and in a run (the propped cantilever's deflection and frequency), and the beam placed away from the global
// origin, whose load files still act at its nodes, at rest, in its result fields and drawing, and in runs.
#include <gtest/gtest.h>

#include <Eigen/Dense>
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

// Load files in global axes bend the welded beam to its static tip deflection: a tip force (PL³/3EI), a
// tip moment (ML²/2EI) given about y and, on the beam turned by 90° about z, about −x, and a uniform load
// lumped on the nodes (qL⁴/8EI). Exactly, the reduced system q_k = Φ_kᵀ F / ω_k² gives the tip
// w_tip = Σ_k w_k(tip) q_k; the closed forms hold within the four modes' truncation.
TEST_F(CantileverModesTest, LoadFilesBendTheBeamByTheirStaticDeflections)
{
    const FeBeam& beam = Clamped();
    const double p = 2.0, moment = 3.0, q = 40.0, h = kLength / kElements;
    struct Case {
        const char* name;
        const char* turn;
        std::string file;
        // The load in body axes: z force and y moment per node.
        std::vector<double> fz, my;
        double closedForm, truncation;
    };
    std::vector<Case> cases;
    const std::size_t nodes = kElements + 1;
    {
        Case c{"tip force",
               "0 [rad]",
               "21 0 0 -2\n",
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -p * std::pow(kLength, 3) / (3 * kEI),
               0.005};
        c.fz[kElements] = -p;
        cases.push_back(c);
    }
    for (const char* turn : {"0 [rad]", "90 [deg]"}) {
        // Body y is global y unturned, global −x turned by 90° about z.
        Case c{"tip moment",
               turn,
               std::string(turn[0] == '0' ? "21 0 0 0 0 3 0\n" : "21 0 0 0 -3 0 0\n"),
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -moment * kLength * kLength / (2 * kEI),
               0.03};
        c.my[kElements] = moment;
        cases.push_back(c);
    }
    {
        Case c{"uniform load",
               "0 [rad]",
               "",
               std::vector<double>(nodes),
               std::vector<double>(nodes),
               -q * std::pow(kLength, 4) / (8 * kEI),
               0.005};
        for (int i = 1; i <= kElements; ++i) {
            const double f = -q * h * (i == kElements ? 0.5 : 1.0);
            c.fz[static_cast<std::size_t>(i)] = f;
            c.file += std::to_string(i + 1) + " 0 0 " + std::to_string(f) + "\n";
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.turn);
        // The tip and the centre of mass, Σ_j m_j w_j / m, of the reduced system.
        double reduced = 0, centre = 0;
        for (int k = 0; k < kModes; ++k) {
            double force = 0, moment = 0;
            for (int j = 0; j <= kElements; ++j) {
                force += beam.w(j, k) * c.fz[static_cast<std::size_t>(j)] -
                         beam.psi(j, k) * c.my[static_cast<std::size_t>(j)];
                moment += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, k);
            }
            reduced += beam.w(kElements, k) * force / (beam.omega(k) * beam.omega(k));
            centre += moment / (kRhoA * kLength) * force / (beam.omega(k) * beam.omega(k));
        }
        EXPECT_NEAR(reduced / c.closedForm, 1.0, c.truncation);
        mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n" + c.file + "</LoadFB>\n");
        ASSERT_TRUE(ReadBeam(beam.Record(0), c.turn,
                             kWelded + "load L = loadFB2(B, \"" + (dir / "load.txt").string() +
                                 "\");\n"
                                 "sensor_array tipMesh = sensorFLEX(B, 21);\n"))
            << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        const double goal = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
        EXPECT_NEAR(tip->globalFrame().origin.z, reduced, goal);
        EXPECT_NEAR(Output("tipMesh", "posZ"), reduced, goal);
        // CS0 follows the body's centre of mass as the beam bends.
        auto* cs0 = body->CS0();
        ASSERT_NE(cs0, nullptr);
        cs0->BringUpToDate();
        EXPECT_NEAR(cs0->get_LSK_in_SKP().origin.z, centre, goal);
        NextCase();
    }
}

// Welded at its root and held at its tip by a ball joint, a beam loaded at its middle by a load file is
// the propped cantilever, a closed loop through the ground: the middle sinks by 7PL³/768EI within the
// modes' truncation, and exactly by the reduced system on the null space of the tip's deflection,
// q = N (Nᵀ Ω² N)⁻¹ Nᵀ Q. The hinge at the tip carries 5P/16.
TEST_F(CantileverModesTest, ProppedByABallJointTheBeamCarriesAMiddleLoadAsTheProppedCantilever)
{
    const FeBeam& beam = Clamped();
    const double p = 10.0;
    const int middle = kElements / 2;
    Eigen::VectorXd tip(kModes), load(kModes), mid(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        mid(a) = beam.w(middle, a);
        load(a) = -p * beam.w(middle, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd n = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    const Eigen::VectorXd q = n * (n.transpose() * k * n).ldlt().solve(n.transpose() * load);
    const double reduced = mid.dot(q);
    EXPECT_NEAR(reduced / (-7 * p * std::pow(kLength, 3) / (768 * kEI)), 1.0, 0.03);
    mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n11 0 0 -10\n</LoadFB>\n");
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         kWelded +
                             "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                             "joint P = spherical(G, B.ID_21, tip);\n"
                             "load L = loadFB2(B, \"" +
                             (dir / "load.txt").string() +
                             "\");\n"
                             "sensor_array middle = sensorFLEX(B, 11);\n"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    EXPECT_NEAR(Output("middle", "posZ"), reduced, kModes * 1e-4 / (beam.omega(0) * beam.omega(0)));
    const auto* tipNode = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tipNode, nullptr);
    EXPECT_NEAR(tipNode->globalFrame().origin.z, 0.0, 1e-9);
    store->ReleaseModel();
}

// The propped cantilever of above in a run: a smooth push at its middle through a load file scaled by a
// sensor, then free swinging under an explicit and an implicit method. The middle swings at the first
// frequency of the reduced system on the null space of the tip's deflection (the push is too slow to stir
// the second), and the ball joint holds the tip on the ground.
TEST_F(CantileverModesTest, ProppedByABallJointTheBeamSwingsAtTheProppedFrequency)
{
    const FeBeam& beam = Clamped();
    Eigen::VectorXd tip(kModes);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(kModes, kModes);
    for (int a = 0; a < kModes; ++a) {
        tip(a) = beam.w(kElements, a);
        k(a, a) = beam.omega(a) * beam.omega(a);
    }
    const Eigen::MatrixXd n = Eigen::FullPivLU<Eigen::MatrixXd>(tip.transpose()).kernel();
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> held(n.transpose() * k * n, n.transpose() * n);
    const double expected = std::sqrt(held.eigenvalues()(0)) / kTwoPi;
    EXPECT_NEAR(expected / ClosedFormFrequency(3.9266023120479), 1.0, 0.003);
    mekvora::test::writeFile(dir / "push.txt", "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n");
    for (const char* run : {"constRK4(0.8 [s], 0.0001 [s])", "constPARK(0.8 [s], 0.0002 [s], 2)"}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             kWelded +
                                 "point tip = point(1 [m], 0 [m], 0 [m]);\n"
                                 "joint P = spherical(G, B.ID_21, tip);\n"
                                 "sensor s = (time - 0.08 [s]) / 0.02 [s];\nsensor push = exp(0 - s * s);\n"
                                 "load L = loadFB2(B, \"" +
                                 (dir / "push.txt").string() +
                                 "\", scaleLoad = push);\n"
                                 "sensor_array middle = sensorFLEX(B, 11);\n"
                                 "command run = " +
                                 run + ";\n"))
            << Last();
        std::vector<double> z;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            z.push_back(Output("middle", "posZ"));
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.8, 1e-9);
        double tipDrift = 0, largest = 0;
        for (std::size_t i = 0; i < frames.positions.size(); ++i) {
            tipDrift = std::max(tipDrift, std::abs(frames.positions[i].z));
            largest = std::max(largest, std::abs(z[i]));
        }
        EXPECT_GT(largest, 1e-5);
        EXPECT_LT(tipDrift, 1e-6 * largest);
        const std::vector<double> crossings = Crossings(frames.times, z, 0.2);
        ASSERT_GE(crossings.size(), 10u);
        EXPECT_NEAR(CrossingFrequency(crossings) / expected, 1.0, 1e-3);
        NextCase();
    }
}

// The beam placed away from the global origin, at o = (1, 2, 3) m and turned 90° about z, so that it runs
// along y from o. Free and rigid, pushed down by 1 N from a load file at its middle node, through its centre
// of mass: it falls as one mass, z = 3 − F t²/2m, without turning (the load's moment is taken about the
// body's origin, where the lever from o is zero). Welded at its root and elastic, a load file's 1 N at the
// tip: the tip node, its mesh sensor and the result fields in the body's, the global and the root's frames
// read the reduced system's Σ w_k q_k, q_k = −w_k F / ω_k², from the tip's design place (1, 3, 3), and the
// drawing at ten times the deformation puts the tip ten times as far below it in every frame.
TEST_F(CantileverModesTest, ABeamAwayFromTheOriginTakesItsLoadFilesAtItsNodes)
{
    const FeBeam& beam = Clamped();
    const std::string origin = "1 [m], 2 [m], 3 [m]";
    mekvora::test::writeFile((dir / "middle.txt").string(), "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n");
    mekvora::test::writeFile((dir / "tip.txt").string(), "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    const double m = kRhoA * kLength;
    {
        const std::string lines = "load L = loadFB2(B, \"" + (dir / "middle.txt").string() +
                                  "\");\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n";
        AtomFlexData d = beam.Record(0);
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / "beam.mfb", 1));
        const std::string text = "template T = FEModel(\"" + (dir / "beam.mfb").string() + "\");\npoint P0 = point(" +
                                 origin +
                                 ");\nnode N0 = node(P0, 0 [rad], 0 [rad], 90 [deg]);\n"
                                 "flexBody B = flexBody(T, N0, flexibility = rigid:);\n"
                                 "body G = body();\nset ground = G;\n" +
                                 lines;
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        ASSERT_NE(body, nullptr);
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [tip] { return tip->globalFrame().origin.z; }));
        const double t = frames.times.back();
        ASSERT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() - 3, -t * t / (2 * m), 1e-6 * t * t / (2 * m));
        EXPECT_NEAR(tip->globalFrame().origin.x, 1.0, 1e-9);
        EXPECT_NEAR(tip->globalFrame().origin.y, 3.0, 1e-9);
        EXPECT_NEAR(length(frames.angularVelocities.back()), 0.0, 1e-9);
        NextCase();
    }
    double w = 0;
    for (int c = 0; c < kModes; ++c)
        w += beam.w(kElements, c) * -beam.w(kElements, c) / (beam.omega(c) * beam.omega(c));
    const std::string lines = std::string(kWelded) + "load L = loadFB2(B, \"" + (dir / "tip.txt").string() +
                              "\");\nsensor_array tipMesh = sensorFLEX(B, 21);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "90 [deg]", lines, "", origin)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    const double goal = kModes * 1e-4 / (beam.omega(0) * beam.omega(0));
    EXPECT_NEAR(tip->globalFrame().origin.z, 3 + w, goal);
    EXPECT_NEAR(tip->globalFrame().origin.x, 1.0, 1e-9);
    EXPECT_NEAR(tip->globalFrame().origin.y, 3.0, 1e-6);
    EXPECT_NEAR(Output("tipMesh", "posX"), 1.0, 1e-9);
    EXPECT_NEAR(Output("tipMesh", "posY"), 3.0, 1e-6);
    EXPECT_NEAR(Output("tipMesh", "posZ"), 3 + w, goal);
    fb::FlexResultFields& r = body->ResultFields();
    fb::Field* z = r.FieldOf(fb::kDisplacementZ);
    fb::Field* norm = r.FieldOf(fb::kDisplacementNorm);
    ASSERT_TRUE(z && norm);
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        r.resultFrameIndex = frame;
        r.UpdateDeformation();
        z->Compute();
        norm->Compute();
        ASSERT_EQ(z->values.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(z->values[kElements], w, goal);
        EXPECT_NEAR(norm->values[kElements], std::abs(w), goal);
        EXPECT_NEAR(norm->values[0], 0.0, 1e-12);
        // Drawn ten times deformed: the tip at its design place (1, 3, 3) and ten times its sag below it.
        r.deformationScale = 10;
        r.UpdateDeformation();
        const std::vector<Vector3>& drawn = r.DisplayedPositions();
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kElements + 1));
        EXPECT_NEAR(length(drawn[kElements] - Vector3{1, 3, 3 + 10 * w}), 0.0, 10 * goal);
        EXPECT_NEAR(length(drawn[0] - Vector3{1, 2, 3}), 0.0, 1e-9);
        r.deformationScale = 1;
    }
    store->ReleaseModel();
    NextCase();

    // Free and elastic, struck at the tip by a smooth pulse from a load file scaled by a sensor: the same
    // motion as the beam placed at the origin, shifted by o.
    mekvora::test::writeFile((dir / "tipUp.txt").string(), "<LoadFB Nodal>\n21 0.3 0 1\n</LoadFB>\n");
    const std::string struck = "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor pulse = exp(0 - s * s);\n"
                               "load L = loadFB2(B, \"" +
                               (dir / "tipUp.txt").string() +
                               "\", scaleLoad = pulse);\ncommand run = constRK4(0.1 [s], 0.0001 [s]);\n";
    std::vector<Vector3> paths[2];
    std::vector<double> modes[2];
    const char* origins[2] = {"0 [m], 0 [m], 0 [m]", "1 [m], 2 [m], 3 [m]"};
    for (int placed = 0; placed < 2; ++placed) {
        ASSERT_TRUE(ReadBeam(beam.Record(0), "90 [deg]", struck, "", origins[placed])) << Last();
        const auto* moved = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(moved, nullptr);
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            paths[placed].push_back(moved->globalFrame().origin);
            modes[placed].push_back(body->q[0]);
            return 0.0;
        }));
        NextCase();
    }
    ASSERT_EQ(paths[0].size(), paths[1].size());
    ASSERT_GT(paths[0].size(), 100u);
    EXPECT_GT(std::abs(modes[0].back()), 1e-6);
    for (std::size_t i = 0; i < paths[0].size(); ++i) {
        const Vector3 d = paths[1][i] - paths[0][i] - Vector3{1, 2, 3};
        ASSERT_LT(length(d), 1e-9) << i;
        ASSERT_NEAR(modes[1][i], modes[0][i], 1e-9 * std::abs(modes[0].back()) + 1e-12) << i;
    }
}

}  // namespace
