// A flexible body read from its file on a stand-in level soil (p = k·h): the soil-contact element sees
// the body's faces, frames and modes and hands the body's atom its load. Expected values by hand from
// the four node forces of a 1 m square plate 1 cm deep in the soil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "contact/elements/FlexibleSoilElement.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/soil/SoilInteraction.h"
#include "tests/contact/elements/LevelSoil.h"
#include "tests/flexbody/FlexReaderFixture.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

namespace {

using level_soil::kStiffness;
using level_soil::LevelSoil;

class FlexSoilTest : public FlexReaderTest {};

}  // namespace

TEST_F(FlexSoilTest, ContactLoadsTheBodysAtom)
{
    // Mode 0 heaves every node along z, mode 1 by x.
    AtomFlexData d;
    d.nodeCount = 4;
    d.nodeIds = {1, 2, 3, 4};
    d.nodeCoordinates = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    d.nodalMasses = {1, 1, 1, 1};
    d.nodalInertiaRadii = {0.1, 0.1, 0.1, 0.1};
    d.modeCount = d.selectedModeCount = 2;
    d.frequencies = {5, 9};
    d.selectedModes = {0, 1};
    d.modeShapeStorage.assign(8, Vector6{});
    for (std::size_t node = 0; node < 4; ++node) {
        d.modeShapeStorage[node][2] = 1.0;
        d.modeShapeStorage[4 + node][2] = d.nodeCoordinates[node].x;
    }
    d.UseOwnedModeShapes();
    d.mass = d.sourceMass = 4;
    d.centerOfMass = {0.5, 0.5, 0};
    d.interfaceNodeCount = 1;
    d.interfaceNodeIndices = {0};
    // One face whose outside looks down.
    d.faceCount = 1;
    d.faceNodeListLength = 4;
    d.faceNodes = {0, 3, 2, 1};
    d.faceOffsets = {0};
    d.faceSizes = {4};
    for (int id : {3, 5, 6, 7, 8, 9, 10, 11})
        d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(d, dir / "plate.mfb", 1));
    const double h = 0.01;
    ASSERT_EQ(Read("template T = FEModel(\"" + (dir / "plate.mfb").string() +
                   "\");\npoint P0 = point(0 [m], 0 [m], -0.01 [m]);\n"
                   "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\nflexBody B = flexBody(T, N0);\n"),
              0);
    auto* body = dynamic_cast<dmsFlexBody*>(Find("B"));
    ASSERT_NE(body, nullptr);
    auto* soil = new LevelSoil();
    root->AddChild(soil, true, true);
    auto* e = new dmsContactFlexSoil();
    e->SetName("E");
    root->AddChild(e, true, true);
    e->SetParam(0, soil);
    e->SetParam(1, body);
    ASSERT_TRUE(e->Update());
    ASSERT_TRUE(e->Fixation());
    ASSERT_EQ(body->loads.size(), 1u);
    EXPECT_EQ(body->loads[0], static_cast<AtomFlexLoad*>(e));
    ASSERT_TRUE(e->ComputeForces());
    e->Evaluate();
    // Each node carries f = k·h·A/4 upwards; Q_0 = Σ f, Q_1 = Σ f·x.
    const double f = kStiffness * h / 4;
    EXPECT_NEAR(e->ResultantForce().z, 4 * f, 1e-9 * kStiffness);
    ASSERT_EQ(e->modalForces.count(), 2);
    EXPECT_NEAR(e->modalForces[0], 4 * f, 1e-9 * kStiffness);
    EXPECT_NEAR(e->modalForces[1], 2 * f, 1e-9 * kStiffness);
    e->ReleaseFixation();
}

// A plate strip 1 m long and 0.1 m wide (two rows of 11 nodes, ten faces looking down, the masses of a uniform
// strip lumped on the nodes: a quarter of each face's mass at each of its corners) lying flat, sunk into the
// level soil by h = W / (k A), where its weight W = m g is carried. The soil's load is then the weight's
// opposite, node by node: the resultant is W upwards through the middle, and the modal force of
// any shape is g Σ m_j φ_j,z, the weight's modal force turned up, so the strip rests without bending. Each
// node takes k h of a quarter of each face it closes.
TEST_F(FlexSoilTest, APlateLyingFlatRestsOnTheSoilByItsWeight)
{
    const int cells = 10;
    const double length = 1.0, width = 0.1, mass = 2.0, g = 9.80665;
    const double area = length * width, cell = length / cells;
    const double h = mass * g / (kStiffness * area);
    AtomFlexData d;
    d.nodeCount = 2 * (cells + 1);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= cells; ++i) {
            d.nodeIds.push_back(row * 100 + i + 1);
            d.nodeCoordinates.push_back({cell * i, row == 0 ? -width / 2 : width / 2, 0});
            d.nodalMasses.push_back(mass / cells / 2 * (i == 0 || i == cells ? 0.5 : 1.0));
            d.nodalInertiaRadii.push_back(0.001);
        }
    // Mode 0: a half sine along the strip; mode 1: a twist across it.
    d.modeCount = d.selectedModeCount = 2;
    d.frequencies = {20, 45};
    d.selectedModes = {0, 1};
    d.modeShapeStorage.assign(static_cast<std::size_t>(2 * d.nodeCount), Vector6{});
    for (int j = 0; j < d.nodeCount; ++j) {
        const Vector3& x = d.nodeCoordinates[static_cast<std::size_t>(j)];
        d.modeShapeStorage[static_cast<std::size_t>(j)][2] = std::sin(3.141592653589793 * x.x / length);
        d.modeShapeStorage[static_cast<std::size_t>(d.nodeCount + j)][2] = x.y * (x.x - length / 2);
    }
    d.UseOwnedModeShapes();
    d.mass = d.sourceMass = mass;
    d.centerOfMass = {length / 2, 0, 0};
    d.interfaceNodeCount = 1;
    d.interfaceNodeIndices = {0};
    d.faceCount = cells;
    d.faceNodeListLength = 4 * cells;
    for (int i = 0; i < cells; ++i) {
        const int a = i, b = i + 1, c = cells + 1 + i + 1, e = cells + 1 + i;
        d.faceNodes.insert(d.faceNodes.end(), {a, e, c, b});
        d.faceOffsets.push_back(4 * i);
        d.faceSizes.push_back(4);
    }
    for (int id : {3, 5, 6, 7, 8, 9, 10, 11})
        d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(d, dir / "strip.mfb", 1));
    char place[64];
    std::snprintf(place, sizeof place, "%.17g", -h);
    ASSERT_EQ(Read("template T = FEModel(\"" + (dir / "strip.mfb").string() + "\");\npoint P0 = point(0 [m], 0 [m], " +
                   place + " [m]);\nnode N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\nflexBody B = flexBody(T, N0);\n"),
              0);
    auto* body = dynamic_cast<dmsFlexBody*>(Find("B"));
    ASSERT_NE(body, nullptr);
    auto* soil = new LevelSoil();
    root->AddChild(soil, true, true);
    auto* e = new dmsContactFlexSoil();
    e->SetName("E");
    root->AddChild(e, true, true);
    e->SetParam(0, soil);
    e->SetParam(1, body);
    ASSERT_TRUE(e->Update());
    ASSERT_TRUE(e->Fixation());
    ASSERT_TRUE(e->ComputeForces());
    e->Evaluate();
    EXPECT_NEAR(e->ResultantForce().z, mass * g, 1e-9 * mass * g);
    EXPECT_NEAR(e->ResultantForce().x, 0.0, 1e-9 * mass * g);
    EXPECT_NEAR(e->ResultantForce().y, 0.0, 1e-9 * mass * g);
    // About the body's origin at the strip's end: the weight's lever L/2 along x, none across.
    EXPECT_NEAR(e->ResultantMoment().x, 0.0, 1e-9 * mass * g);
    EXPECT_NEAR(e->ResultantMoment().y, -mass * g * length / 2, 1e-9 * mass * g);
    EXPECT_NEAR(e->ResultantMoment().z, 0.0, 1e-9 * mass * g);
    ASSERT_EQ(e->modalForces.count(), 2);
    for (int k = 0; k < 2; ++k) {
        double weight = 0;
        for (int j = 0; j < d.nodeCount; ++j)
            weight += d.nodalMasses[static_cast<std::size_t>(j)] *
                      d.modeShapeStorage[static_cast<std::size_t>(k * d.nodeCount + j)][2];
        EXPECT_NEAR(e->modalForces[k], g * weight, 1e-9 * mass * g) << k;
    }
    e->ReleaseFixation();
}
