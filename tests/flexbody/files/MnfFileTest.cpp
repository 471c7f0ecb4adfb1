// Modal neutral files written by the test's generator: what is read and passed over, the content check,
// null-shape nodes, the finishing into SI units, and the path on to an MFB file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "flexbody/files/ModalFinishing.h"
#include "tests/support/TempDir.h"
#include "tests/flexbody/files/FlexFileFixture.h"

namespace {

using flexfixture::MnfFile;
using flexfixture::SmallBody;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

struct ReadResult {
    bool ok;
    AtomFlexData record;
    FlexFileReader reader;
};

ReadResult ReadMnf(const MnfFile& file)
{
    TempDir dir;
    writeFile(dir / "body.mnf", file.Write());
    ReadResult result{false, {}, {}};
    result.ok = result.reader.Read(result.record, dir / "body.mnf", 1);
    return result;
}

// The seven invariant blocks of selection 0xFE for 2 modes (raw reals after each block's unused word).
std::map<int, std::vector<double>> Invariants(int modes, bool withFirst)
{
    std::map<int, std::vector<double>> inv;
    if (withFirst)
        inv[18] = {42};
    inv[19] = {1, 2, 3};
    inv[20] = std::vector<double>(static_cast<std::size_t>(3 * modes), 0.5);
    inv[21] = std::vector<double>(static_cast<std::size_t>(3 * modes), 0.25);
    inv[22] = std::vector<double>(static_cast<std::size_t>(3 * modes * modes), 1);
    inv[23] = {0, 0.1, 0.2, 0.1, 2, 0.3, 0.2, 0.3, 5};
    inv[24] = std::vector<double>(static_cast<std::size_t>(9 * modes), 2);
    inv[25] = std::vector<double>(static_cast<std::size_t>(9 * modes * modes), 3);
    return inv;
}

}  // namespace

TEST(MnfFile, SmallBodyInBothWidths)
{
    for (bool doubles : {true, false}) {
        ReadResult r = ReadMnf(SmallBody(doubles));
        ASSERT_TRUE(r.ok) << r.reader.error;
        EXPECT_EQ(r.reader.kind, 1);
        EXPECT_EQ(r.reader.precision, doubles ? 1 : 0);
        EXPECT_EQ(r.reader.version, 60);
        const AtomFlexData& d = r.record;
        EXPECT_EQ(d.headerTexts[0], "test body");
        EXPECT_EQ(d.nodeCount, 3);
        EXPECT_EQ(d.nodeIds, (std::vector<std::int32_t>{10, 20, 30}));
        EXPECT_EQ(d.nodeCoordinates[2], (Vector3{2, 0.5, -1}));
        EXPECT_EQ(d.modeCount, 2);
        EXPECT_EQ(d.frequencies, (std::vector<double>{10, 250}));
        EXPECT_EQ(d.selectedModeCount, 2);
        EXPECT_EQ(d.selectedModes, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(d.inertia.xy, doubles ? 0.1 : static_cast<double>(0.1f));
        EXPECT_EQ(d.inertia.yz, doubles ? 0.3 : static_cast<double>(0.3f));
        EXPECT_EQ(d.modeShapes.size(), 6u);
        EXPECT_EQ(d.modeShapes.at(4, 5), doubles ? 0.25 : 0.25f);
        // Radii of inertia from the inertia values and unit masses.
        EXPECT_EQ(d.nodalInertiaRadii, (std::vector<double>{2, 3, 4}));
        EXPECT_EQ(d.faceCount, 1);
        EXPECT_EQ(d.faceNodeListLength, 3);
        EXPECT_EQ(d.faceNodes, (std::vector<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(d.faceOffsets, (std::vector<std::int32_t>{0}));
        EXPECT_EQ(d.interfaceNodeIds, (std::vector<std::int32_t>{10, 30}));
        EXPECT_FALSE(d.invariantsStored);
        EXPECT_EQ(d.invariant2, Matrix3::identity());
        EXPECT_EQ(d.axesSize, 2);
        EXPECT_NEAR(d.modeForceScales[0], 3, 1e-7);
        EXPECT_NEAR(d.modeMomentScales[1], 0.5, 1e-7);
        EXPECT_TRUE(d.blocks.at("VISUALIZATION_DATA").read);
        EXPECT_TRUE(d.blocks.at("GENERALIZED_DAMPING").present);
        EXPECT_EQ(d.damping.ratios, (std::vector<double>{0.01, 0.1}));
    }
}

TEST(MnfFile, ContentCheck)
{
    MnfFile noInertia = SmallBody();
    noInertia.nodalInertia = false;
    ReadResult r = ReadMnf(noInertia);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.record.blocks.at("NODE_COORDINATE_DATA").present) << "nothing after the summary is read";

    // Without the inertia block but with invariants 2, 3, 4, 7: the mass block is passed over.
    MnfFile withInvariants = SmallBody();
    withInvariants.nodalInertia = false;
    auto inv = Invariants(2, false);
    withInvariants.invariants = {{19, inv[19]}, {20, inv[20]}, {21, inv[21]}, {23, inv[23]}};
    r = ReadMnf(withInvariants);
    ASSERT_TRUE(r.ok) << r.reader.error;
    EXPECT_TRUE(r.record.nodalMasses.empty());
    EXPECT_TRUE(r.record.invariantsStored);
    EXPECT_TRUE(r.record.hasInvariants3And4);
    EXPECT_FALSE(r.record.hasInvariants5And8);
    EXPECT_EQ(r.record.invariant7.xx, 5.0) << "a zero diagonal element takes the largest";
    EXPECT_EQ(r.record.invariant7.yy, 2.0);
    EXPECT_EQ(r.record.invariant7.xz, 0.2);
    EXPECT_EQ(r.record.invariant2, (Matrix3{{0, -3, 2, 3, 0, -1, -2, 1, 0}}));
    EXPECT_EQ(r.record.invariant3.size(), 2u);
    EXPECT_EQ(r.record.invariant3[1], (Vector3{0.5, 0.5, 0.5}));

    // Invariants stored with an all-zero inertia diagonal: the read fails.
    withInvariants.invariants[23] = {0, 1, 1, 1, 0, 1, 1, 1, 0};
    EXPECT_FALSE(ReadMnf(withInvariants).ok);
}

TEST(MnfFile, AllEightInvariantsAndBlocksPassedOver)
{
    MnfFile f = SmallBody();
    f.invariants = Invariants(2, true);
    f.topology = true;
    f.preload = true;
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    EXPECT_TRUE(r.record.hasInvariant9);
    EXPECT_EQ(r.record.invariant5.size(), 4u);
    EXPECT_EQ(r.record.invariant9.size(), 4u);
    EXPECT_EQ(r.record.invariant9[3].m[8], 3.0);
    // The stored invariant 1 is passed over: invariant 2 is read from the bytes after it.
    EXPECT_EQ(r.record.invariant2.m[1], -3.0);
    EXPECT_EQ(r.record.mass, 3.0) << "ELEMENT_TOPOLOGY has no bytes";
}

TEST(MnfFile, NullShapeNodesAreDroppedEverywhere)
{
    MnfFile f = SmallBody();
    // No face draws node 20 (position 1), which has a null shape in mode 1 only, and no mass.
    f.faces = {{0, 2}};
    for (int k = 0; k < 6; ++k)
        f.shapes[1][6 + static_cast<std::size_t>(k)] = k == 1 ? 1e-9 : 0;
    f.masses[1] = 0;
    f.interfaceNodes = {2, 0};
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    const AtomFlexData& d = r.record;
    EXPECT_EQ(d.nodeCount, 2);
    EXPECT_EQ(d.nodeIds, (std::vector<std::int32_t>{10, 30}));
    EXPECT_EQ(d.nodalMasses.size(), 2u);
    EXPECT_EQ(d.modeShapes.size(), 4u);
    EXPECT_EQ(d.modeShapes.at(1, 0), -1.0) << "mode 0, node 30";
    EXPECT_EQ(d.modeShapes.at(3, 0), 0.125) << "mode 1, node 30";
    EXPECT_EQ(d.interfaceNodeIndices, (std::vector<std::int32_t>{1, 0})) << "node 30 moved up";

    // The same node as an interface node stays, with its shapes, and its zero mass has no rotary inertia.
    f.interfaceNodes = {1, 2};
    r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    EXPECT_EQ(r.record.nodeCount, 3);
    EXPECT_EQ(r.record.nodeIds, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(r.record.interfaceNodeIds, (std::vector<std::int32_t>{20, 30}));
    EXPECT_EQ(r.record.interfaceNodeIndices, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(r.record.modeShapes.size(), 6u);
    EXPECT_EQ(r.record.modeShapes.at(4, 1), 1e-9) << "mode 1, node 20";
    ASSERT_EQ(r.record.nodalInertiaRadii.size(), 3u);
    EXPECT_EQ(r.record.nodalInertiaRadii[1], 0.0);

    // A zero mass at a node that keeps its shape fails the mass block.
    MnfFile bad = SmallBody();
    bad.masses[1] = 0;
    r = ReadMnf(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reader.error.find("NODAL_MASS_PROPERTIES"), std::string::npos) << r.reader.error;
}

// The surface stays whole: a node that a face draws stays, whatever its shapes, and the faces name the
// positions the nodes have once the others are dropped. A clamped edge: nodes 20 and 40 are null in every
// mode, 40 on the drawn surface, 20 inside; the record goes on to an MFB file and reads back.
TEST(MnfFile, FacesKeepTheirNodesWhenNullShapeNodesAreDropped)
{
    MnfFile f = SmallBody();
    f.nodes.push_back({40, 3, 0, 0});
    f.masses.push_back(2);
    f.inertiaRecords.push_back({40, 8});
    for (std::vector<double>& shape : f.shapes) {
        for (int k = 0; k < 6; ++k)
            shape[6 + static_cast<std::size_t>(k)] = 0;
        shape.insert(shape.end(), 6, 0.0);
    }
    f.faces = {{0, 2, 3}, {3, 2}};
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    const AtomFlexData& d = r.record;
    EXPECT_EQ(d.nodeIds, (std::vector<std::int32_t>{10, 30, 40}));
    EXPECT_EQ(d.nodeCount, 3);
    EXPECT_EQ(d.faceCount, 2);
    EXPECT_EQ(d.faceNodes, (std::vector<std::int32_t>{0, 1, 2, 2, 1}));
    EXPECT_EQ(d.faceOffsets, (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(d.faceSizes, (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(d.interfaceNodeIndices, (std::vector<std::int32_t>{0, 1}));
    ASSERT_EQ(d.modeShapes.size(), 6u);
    EXPECT_EQ(d.modeShapes.at(5, 0), 0.0) << "mode 1, node 40";
    ASSERT_EQ(d.nodalMasses.size(), 3u);
    EXPECT_EQ(d.nodalMasses[2], 2.0);
    EXPECT_EQ(d.nodalInertiaRadii[2], 2.0) << "√(8 / 2)";

    TempDir dir;
    AtomFlexData copy = d;
    std::string failure;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(copy, dir / "body.mfb", 1, &failure)) << failure;
    AtomFlexData back;
    FlexFileReader mfb;
    ASSERT_TRUE(mfb.Read(back, dir / "body.mfb", 2)) << mfb.error;
    EXPECT_EQ(back.faceNodes, d.faceNodes);
    EXPECT_EQ(back.nodeIds, d.nodeIds);
}

// Dropped on its own, a node takes the faces that draw it with it, and the other faces name the nodes'
// new positions.
TEST(MnfFile, DroppingANodeDropsTheFacesThatDrawIt)
{
    AtomFlexData d;
    d.nodeCount = 4;
    d.nodeIds = {1, 2, 3, 4};
    d.nodeCoordinates.resize(4);
    d.faceNodes = {0, 1, 2, 2, 3, 0, 3};
    d.faceOffsets = {0, 3, 5};
    d.faceSizes = {3, 2, 2};
    d.faceCount = 3;
    d.faceNodeListLength = 7;
    Mekvora::FlexBody::DropNullShapeNodes(d, {1});
    EXPECT_EQ(d.nodeIds, (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(d.faceNodes, (std::vector<std::int32_t>{1, 2, 0, 2}));
    EXPECT_EQ(d.faceOffsets, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(d.faceSizes, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(d.faceCount, 2);
    EXPECT_EQ(d.faceNodeListLength, 4);
}

TEST(MnfFile, NodalInertiaRecords)
{
    MnfFile f = SmallBody();
    f.inertiaRecords = {{10, 4}, {10, 16}, {30, 9}};
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.record.nodalInertiaRadii, (std::vector<double>{4, 0, 3}));

    f.inertiaRecords = {{10, 4}, {99, 1}};
    r = ReadMnf(f);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reader.error.find("99"), std::string::npos) << r.reader.error;
}

TEST(MnfFile, HeaderTextFillingItsCapacityIsTakenWhole)
{
    MnfFile f = SmallBody();
    f.title = std::string(128, 'T');
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.record.headerTexts[0], std::string(128, 'T'));
    EXPECT_TRUE(r.record.headerTexts[1].empty());
}

TEST(MnfFile, UnitsAreConvertedToSi)
{
    MnfFile f = SmallBody();
    f.units[0] = "GRAM";
    f.units[1] = "MILLIMETER";
    f.units[2] = "MILLISECOND";
    f.units[3] = "KNEWTON";
    f.stress = true;
    f.stressNodes = {20};
    f.stressValues = {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}};
    f.invariants = Invariants(2, false);
    ReadResult plain = ReadMnf(SmallBody());
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    const AtomFlexData& d = r.record;
    const double sqrtM = std::sqrt(0.001);
    EXPECT_EQ(d.massUnit, "GRAM");
    EXPECT_EQ(d.sourceMass, 3.0);
    EXPECT_DOUBLE_EQ(d.mass, 0.003);
    EXPECT_DOUBLE_EQ(d.nodeCoordinates[1].x, 0.001);
    EXPECT_DOUBLE_EQ(d.axesSize, 0.002);
    EXPECT_DOUBLE_EQ(d.inertia.zz, 3e-9);
    EXPECT_DOUBLE_EQ(d.invariant7.zz, 5e-9);
    EXPECT_DOUBLE_EQ(d.frequencies[1], 250000);
    EXPECT_DOUBLE_EQ(d.modeShapes.at(1, 0), 1 / sqrtM);
    EXPECT_DOUBLE_EQ(d.modeShapes.at(1, 3), 4 / (sqrtM * 0.001));
    EXPECT_DOUBLE_EQ(d.modalStress.at(0, 1), 2 * 1000 / (1e-9 * sqrtM));
    EXPECT_DOUBLE_EQ(d.invariant2.m[1], -3 * 0.001 * 0.001);
    EXPECT_DOUBLE_EQ(d.invariant3[0].x, 0.5 * sqrtM);
    EXPECT_DOUBLE_EQ(d.invariant4[0].x, 0.25 * sqrtM * 0.001);
    EXPECT_DOUBLE_EQ(d.invariant8[1].m[0], 2 * sqrtM * 0.001);
    EXPECT_EQ(d.invariant5[0].x, 1.0) << "invariant 5 keeps the file's units";
    EXPECT_DOUBLE_EQ(d.nodalInertiaRadii[2], 4 * 0.001);
    EXPECT_DOUBLE_EQ(d.modeForceScales[0], plain.record.modeForceScales[0] / sqrtM);
    // The default damping follows the converted frequencies (10 and 250 kHz).
    EXPECT_EQ(d.damping.ratios, (std::vector<double>{1.0, 1.0}));
}

TEST(MnfFile, ModalStrainIsConvertedPerModalCoordinate)
{
    AtomFlexData r;
    r.massUnit = "GRAM";
    r.lengthUnit = "MILLIMETER";
    r.modalStrainStorage = {Vector6{{1, 0, 0, 0, 0, 0}}};
    r.UseOwnedModalStrain();
    Mekvora::FlexBody::ConvertToSI(Mekvora::FlexBody::MakeUnitFactors(), r);
    EXPECT_DOUBLE_EQ(r.modalStrain.at(0, 0), 1 / (std::sqrt(0.001) * 0.001));
}

TEST(MnfFile, UnknownUnitFailsTheReadWithItsName)
{
    MnfFile f = SmallBody();
    f.units[1] = "FURLONG";
    ReadResult r = ReadMnf(f);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reader.error.find("FURLONG"), std::string::npos) << r.reader.error;
    // A mass name in the length field is accepted with its factor.
    f.units[1] = "KILOGRAM";
    EXPECT_TRUE(ReadMnf(f).ok);
}

TEST(MnfFile, HugeCountsAreRefusedWithoutAllocating)
{
    MnfFile f = SmallBody();
    std::string bytes = f.Write();
    const std::int32_t huge = 0x7fffffff;
    std::int32_t big;
    std::memcpy(&big, &huge, 4);
    const char be[4] = {0x7f, static_cast<char>(0xff), static_cast<char>(0xff), static_cast<char>(0xff)};
    std::memcpy(bytes.data() + 2580, be, 4);
    TempDir dir;
    writeFile(dir / "huge.mnf", bytes);
    AtomFlexData d;
    FlexFileReader reader;
    EXPECT_FALSE(reader.Read(d, dir / "huge.mnf", 1));
    EXPECT_NE(reader.error.find("NODE_COORDINATE_DATA"), std::string::npos) << reader.error;
    EXPECT_TRUE(d.nodeIds.empty());
}

TEST(MnfFile, OnToAnMfbFileAndBack)
{
    MnfFile f = SmallBody();
    f.invariants = Invariants(2, false);
    f.stress = true;
    f.stressNodes = {20, 30};
    f.stressValues = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4, -5, -6, 1, 1, 1, 1, 1, 1}};
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    TempDir dir;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r.record, dir / "body.mfb", 1));
    AtomFlexData back;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(back, dir / "body.mfb", 3)) << reader.error;
    const AtomFlexData& a = r.record;
    EXPECT_EQ(back.nodeIds, a.nodeIds);
    EXPECT_EQ(back.nodeCoordinates, a.nodeCoordinates);
    EXPECT_EQ(back.frequencies, a.frequencies);
    EXPECT_EQ(back.selectedModes, a.selectedModes);
    EXPECT_EQ(back.nodalMasses, a.nodalMasses);
    EXPECT_EQ(back.nodalInertiaRadii, a.nodalInertiaRadii);
    EXPECT_EQ(back.faceNodes, a.faceNodes);
    EXPECT_EQ(back.interfaceNodeIds, a.interfaceNodeIds);
    EXPECT_EQ(back.stressNodeIds, a.stressNodeIds);
    EXPECT_EQ(back.invariant5, a.invariant5);
    EXPECT_EQ(back.invariant9, a.invariant9);
    EXPECT_EQ(back.invariant7.xx, a.invariant7.xx);
    EXPECT_EQ(back.damping.ratios, a.damping.ratios);
    EXPECT_EQ(back.damping.coefficients, a.damping.coefficients);
    EXPECT_EQ(back.modeForceScales, a.modeForceScales);
    EXPECT_EQ(back.axesSize, a.axesSize);
    EXPECT_EQ(back.headerTexts, a.headerTexts);
    ASSERT_EQ(back.modeShapes.size(), a.modeShapes.size());
    for (std::uint64_t i = 0; i < a.modeShapes.size(); ++i)
        EXPECT_EQ(back.modeShapes[i], a.modeShapes[i]);
    for (std::uint64_t i = 0; i < a.modalStress.size(); ++i)
        EXPECT_EQ(back.modalStress[i], a.modalStress[i]);
}

// GENERALIZED_STIFFNESS, GENERALIZED_MASS, GENERALIZED_DAMPING, MODE_SHAPE_TRANSFORMATION, PRELOAD and
// MODAL_LOADS are passed over by their lengths, in either width: the blocks after each of them (faces,
// interface nodes, modal stress, the invariants) read as written.
TEST(MnfFile, BlocksABodyDoesNotUseArePassedOverByTheirLengths)
{
    for (bool doubles : {true, false}) {
        SCOPED_TRACE(doubles ? "8-byte reals" : "4-byte reals");
        MnfFile f = SmallBody(doubles);
        f.generalized = true;
        f.preload = true;
        f.modalLoadCases = 2;
        f.stress = true;
        f.stressNodes = {20, 30};
        f.stressValues = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4, -5, -6, 1, 1, 1, 1, 1, 1}};
        f.invariants = Invariants(2, true);
        ReadResult r = ReadMnf(f);
        ASSERT_TRUE(r.ok) << r.reader.error;
        const AtomFlexData& d = r.record;
        EXPECT_EQ(d.faceNodes, (std::vector<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(d.faceSizes, (std::vector<std::int32_t>{3}));
        EXPECT_EQ(d.interfaceNodeIds, (std::vector<std::int32_t>{10, 30}));
        EXPECT_EQ(d.stressNodeIds, (std::vector<std::int32_t>{20, 30}));
        ASSERT_EQ(d.modalStress.size(), 4u);
        EXPECT_EQ(d.modalStress[3].v[5], 1.0);
        EXPECT_EQ(d.modalStress[2].v[0], -1.0);
        EXPECT_EQ(d.invariant2.m[1], -3.0);
        ASSERT_EQ(d.invariant9.size(), 4u);
        EXPECT_EQ(d.invariant9[3].m[8], 3.0);
        EXPECT_EQ(d.frequencies, (std::vector<double>{10, 250}));
    }
}

// A file cut short anywhere is refused, never read with zeros in place of what is missing: a modal
// neutral file (with blocks read and blocks passed over) and the MFB file written from it, in both
// widths. The modal neutral file's error says that the file breaks off; one cut inside the blocks passed
// over at its end (PRELOAD, MODAL_LOADS) still gives every value it uses.
TEST(MnfFile, FilesCutShortAnywhereAreRefused)
{
    for (bool doubles : {true, false}) {
        SCOPED_TRACE(doubles ? "8-byte reals" : "4-byte reals");
        MnfFile f = SmallBody(doubles);
        f.generalized = true;
        f.stress = true;
        f.stressNodes = {20, 30};
        f.stressValues = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4, -5, -6, 1, 1, 1, 1, 1, 1}};
        f.invariants = Invariants(2, true);
        f.preload = true;
        f.modalLoadCases = 1;
        const std::string whole = f.Write();
        TempDir dir;
        writeFile(dir / "whole.mnf", whole);
        AtomFlexData read;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(read, dir / "whole.mnf", 1)) << reader.error;
        const std::size_t r = doubles ? 8 : 4;
        const std::size_t unusedTail = (8 + 2 * r) + (8 + (6 * r * 2 + 260));
        // From the first byte after the content summary to the last but one.
        for (std::size_t length = 2580; length < whole.size(); ++length) {
            writeFile(dir / "cut.mnf", whole.substr(0, length));
            AtomFlexData d;
            FlexFileReader cut;
            if (length >= whole.size() - unusedTail) {
                ASSERT_TRUE(cut.Read(d, dir / "cut.mnf", 1)) << length << ": " << cut.error;
                EXPECT_EQ(d.invariant9.size(), 4u);
                EXPECT_EQ(d.invariant9[3].m[8], 3.0);
                continue;
            }
            ASSERT_FALSE(cut.Read(d, dir / "cut.mnf", 1)) << "cut at " << length << " of " << whole.size();
            EXPECT_NE(cut.error.find("выходит за конец файла"), std::string::npos) << length << ": " << cut.error;
        }
        for (int precision : {0, 1}) {
            ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(read, dir / "whole.mfb", precision));
            const std::string mfb = mekvora::test::readFile(dir / "whole.mfb");
            AtomFlexData back;
            FlexFileReader again;
            ASSERT_TRUE(again.Read(back, dir / "whole.mfb", 2)) << again.error;
            for (std::size_t length = 1; length < mfb.size(); ++length) {
                writeFile(dir / "cut.mfb", mfb.substr(0, length));
                AtomFlexData d;
                FlexFileReader cut;
                EXPECT_FALSE(cut.Read(d, dir / "cut.mfb", 2)) << "precision " << precision << ", cut at " << length;
            }
        }
    }
}

// The display sizes a modal file gives a mode are its largest translation and rotation components, signed (as
// they are stored in the body's files): a mode that moves the nodes the negative way, with a tiny positive
// component beside (as a finite-element solution leaves), has the size 1e-12. The mode-shape display bounds such
// a size by the mode's own largest translation (see the flexible body display's tests), so it is not drawn 1e12
// times too large.
TEST(MnfFile, DisplaySizesAreTheLargestSignedComponents)
{
    MnfFile f = SmallBody();
    f.shapes[0] = {-0.1, -0.2, -0.3, -0.01, -0.02, -0.03, -1, -2, -3, -4, -5, -6, -1, -2, 1e-12, -4, -5, -6};
    ReadResult r = ReadMnf(f);
    ASSERT_TRUE(r.ok) << r.reader.error;
    const AtomFlexData& d = r.record;
    ASSERT_EQ(d.modeForceScales.size(), 2u);
    ASSERT_EQ(d.modeMomentScales.size(), 2u);
    EXPECT_DOUBLE_EQ(d.modeForceScales[0], 1e-12);
    EXPECT_DOUBLE_EQ(d.modeMomentScales[0], -0.01);
}
