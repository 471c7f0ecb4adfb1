// MFB files: the byte layout of version 13 as written, version 12 as read, the read facade's recognition
// rules, round trips in both precisions, mapped tables, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "tests/support/TempDir.h"
#include "tests/flexbody/files/FlexFileFixture.h"

namespace {

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

std::int32_t IntAt(const std::string& bytes, std::size_t at)
{
    std::int32_t x;
    std::memcpy(&x, bytes.data() + at, 4);
    return x;
}

double DoubleAt(const std::string& bytes, std::size_t at)
{
    double x;
    std::memcpy(&x, bytes.data() + at, 8);
    return x;
}

void MarkPresent(AtomFlexData& r, std::initializer_list<int> ids)
{
    for (int id : ids)
        r.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
}

// Every block with a writer, with consistent counts: 3 nodes, 2 modes (1 selected), 2 stress nodes,
// 1 strain node.
AtomFlexData FullRecord()
{
    AtomFlexData r;
    r.title() = "beam";
    r.comment2() = "second comment";
    r.invariantsStored = r.hasInvariants3And4 = true;
    r.nodeCount = 3;
    r.nodeIds = {7, 8, 9};
    r.nodeCoordinates = {{0, 0, 0}, {0.5, 0.25, 0}, {1, 0, -0.125}};
    r.sourceMass = 2.5;
    r.mass = 2.25;
    r.centerOfMass = {0.5, 0.1, 0};
    r.inertia = {1, 2, 3, 0.1, 0.2, 0.3};
    r.modeCount = 2;
    r.frequencies = {12.5, 80};
    r.selectedModeCount = 1;
    r.selectedModes = {1};
    for (int k = 0; k < 6; ++k)
        r.modeShapeStorage.push_back(Vector6{{k + 0.5, -k * 0.25, 1.0 / (k + 3), 0.125 * k, 2, -3}});
    r.UseOwnedModeShapes();
    r.nodalMasses = {0.5, 1, 0.75};
    r.nodalInertiaRadii = {0.01, 0.02, 0.03};
    r.faceCount = 1;
    r.faceNodeListLength = 3;
    r.faceNodes = {0, 1, 2};
    r.faceOffsets = {0};
    r.faceSizes = {3};
    r.interfaceNodeCount = 2;
    r.interfaceNodeIndices = {0, 2};
    r.interfaceNodeIds = {7, 9};
    r.damping.model = 1;
    r.damping.ksiOrAlpha = 0.02;
    r.damping.coefficients = {4 * std::numbers::pi * 0.02 * 80};
    r.damping.ratios = {0.02};
    r.axesSize = 1;
    r.modeForceScales = {5.5, 0.5};
    r.modeMomentScales = {0.625, 0};
    r.hasModalStress = true;
    r.stressNodeCount = 2;
    r.stressNodeIds = {8, 9};
    for (int k = 0; k < 4; ++k)
        r.modalStressStorage.push_back(Vector6{{1e6 * k, 2, 3, 4, 5, 6.5}});
    r.UseOwnedModalStress();
    r.invariant2 = Matrix3{{0, -1, 2, 1, 0, -3, -2, 3, 0}};
    r.invariant3 = {{1, 2, 3}, {4, 5, 6}};
    r.invariant4 = {{-1, -2, -3}, {0.5, 0.25, 0.125}};
    r.invariant5 = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    r.invariant7 = {4, 5, 6, 0.4, 0.5, 0.6};
    r.invariant8 = {Matrix3::identity(), Matrix3{{1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    r.invariant9 = {Matrix3::identity(), Matrix3{}, Matrix3{}, Matrix3::identity()};
    r.hasModalStrain = true;
    r.strainNodeCount = 1;
    r.strainNodeIds = {7};
    r.modalStrainStorage = {Vector6{{1e-3, 0, 0, 0, 0, 2e-3}}, Vector6{{0, 1e-4, 0, 0, 0, 0}}};
    r.UseOwnedModalStrain();
    MarkPresent(r, {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
    return r;
}

void ExpectSameTable(const Vector6Table& a, const Vector6Table& b, double tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::uint64_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(a.at(i, k), b.at(i, k), tolerance * (1 + std::abs(a.at(i, k)))) << i << ' ' << k;
}

}  // namespace

TEST(MfbFile, EmptyRecordIsTheHeaderRegionAlone)
{
    TempDir dir;
    AtomFlexData r;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "empty.mfb", 1));
    const std::string bytes = readFile(dir / "empty.mfb");
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(IntAt(bytes, 0), 1);
    EXPECT_EQ(IntAt(bytes, 4), 13);
    EXPECT_EQ(IntAt(bytes, 8), -1);
    EXPECT_EQ(IntAt(bytes, 1020), -1);
    // Four flags, the 4-byte gap and seven empty texts of four zero bytes each, then the terminator.
    for (std::size_t at = 12; at < 12 + 16 + 4 + 28; ++at)
        EXPECT_EQ(bytes[at], 0) << at;
    EXPECT_EQ(IntAt(bytes, 60), -1);
    // 28 zero flags and zero padding up to the summary's terminator.
    for (std::size_t at = 64; at < 1020; ++at)
        ASSERT_EQ(bytes[at], 0) << at;
}

TEST(MfbFile, NodeRecordsStartAtByte1024InBothPrecisions)
{
    TempDir dir;
    AtomFlexData r;
    r.nodeCount = 3;
    r.nodeIds = {5, 6, 7};
    r.nodeCoordinates = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    MarkPresent(r, {3, 6});
    r.frequencies = {3.5};
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "d.mfb", 1));
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "s.mfb", 0));
    const std::string d = readFile(dir / "d.mfb");
    const std::string s = readFile(dir / "s.mfb");
    EXPECT_EQ(IntAt(d, 1024), 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(IntAt(d, 1028 + 28 * j), 5 + j);
        EXPECT_EQ(DoubleAt(d, 1028 + 28 * j + 4), 1 + 3 * j);
        EXPECT_EQ(IntAt(s, 1028 + 16 * j), 5 + j);
        float x;
        std::memcpy(&x, s.data() + 1028 + 16 * j + 12, 4);
        EXPECT_EQ(x, 3 + 3 * j);
    }
    // EIGENVALUES follows the node terminator directly when GLOBAL_BODY_PROPERTIES is not flagged.
    EXPECT_EQ(IntAt(d, 1028 + 84), -1);
    EXPECT_EQ(IntAt(d, 1028 + 88), 1);
    EXPECT_EQ(DoubleAt(d, 1028 + 92), 3.5);
}

TEST(MfbFile, DoubleRoundTripIsByteIdenticalAndMapsTheTables)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    AtomFlexData back;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(back, dir / "a.mfb", 2)) << reader.error;
    EXPECT_EQ(reader.kind, 2);
    EXPECT_EQ(reader.precision, 1);
    EXPECT_EQ(reader.version, 13);
    EXPECT_NE(back.modeShapeMapping, nullptr);
    EXPECT_TRUE(back.modeShapeStorage.empty());
    EXPECT_NE(back.modalStressMapping, nullptr);
    EXPECT_EQ(back.title(), "beam");
    EXPECT_EQ(back.comment2(), "second comment");
    EXPECT_EQ(back.nodeIndices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(back.interfaceNodeIds, (std::vector<std::int32_t>{7, 9}));
    EXPECT_TRUE(back.hasModalStress);
    EXPECT_TRUE(back.hasModalStrain);
    EXPECT_TRUE(back.blocks.at("MODES").present);
    EXPECT_TRUE(back.blocks.at("MODES").read);
    ExpectSameTable(r.modeShapes, back.modeShapes, 0);
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(back, dir / "b.mfb", 1));
    // The read marks the three header blocks present, so their content flags differ; nothing else does.
    std::string a = readFile(dir / "a.mfb");
    const std::string b = readFile(dir / "b.mfb");
    ASSERT_EQ(a.size(), b.size());
    std::size_t summary = 12 + 16 + 4 + 4;  // after VERSION, the flags, the gap and the header terminator
    for (const std::string& text : r.headerTexts)
        summary += text.size() + 4;
    for (std::size_t at = summary; at < summary + 12; at += 4) {
        EXPECT_EQ(IntAt(a, at), 0);
        EXPECT_EQ(IntAt(b, at), 1);
        a[at] = 1;
    }
    EXPECT_TRUE(a == b);
    AtomFlexData again;
    ASSERT_TRUE(reader.Read(again, dir / "b.mfb", 2));
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(again, dir / "c.mfb", 1));
    EXPECT_TRUE(readFile(dir / "c.mfb") == b);
}

TEST(MfbFile, SinglePrecisionCopyOwnsItsTablesAndAgreesToFloatPrecision)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "d.mfb", 1));
    AtomFlexData mapped;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(mapped, dir / "d.mfb", 3));
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(mapped, dir / "s.mfb", 0));
    AtomFlexData single;
    ASSERT_TRUE(reader.Read(single, dir / "s.mfb", 2)) << reader.error;
    EXPECT_EQ(reader.precision, 0);
    EXPECT_EQ(single.modeShapeMapping, nullptr);
    EXPECT_EQ(single.modeShapes.data(), static_cast<const void*>(single.modeShapeStorage.data()));
    ExpectSameTable(r.modeShapes, single.modeShapes, 1e-7);
    ExpectSameTable(r.modalStress, single.modalStress, 1e-7);
    ExpectSameTable(r.modalStrain, single.modalStrain, 1e-7);
    EXPECT_NEAR(single.inertia.yz, 0.3, 1e-7);
    EXPECT_NEAR(single.invariant7.xz, 0.5, 1e-7);
    EXPECT_NEAR(single.nodeCoordinates[2].z, -0.125, 0);
    EXPECT_EQ(single.invariant9.size(), 4u);
    EXPECT_NEAR(single.damping.coefficients[0], r.damping.coefficients[0], 1e-5);
}

TEST(MfbFile, RecognitionRules)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    const std::string bytes = readFile(dir / "a.mfb");
    FlexFileReader reader;
    AtomFlexData out;

    writeFile(dir / "caps.MFB", bytes);
    EXPECT_FALSE(reader.Read(out, dir / "caps.MFB", 3));
    writeFile(dir / "x.mnf", bytes);
    EXPECT_FALSE(reader.Read(out, dir / "x.mnf", 2));
    EXPECT_FALSE(reader.Read(out, dir / "missing.mfb", 2));
    EXPECT_NE(reader.error.find("missing.mfb"), std::string::npos);
    writeFile(dir / "empty.mfb", "");
    EXPECT_FALSE(reader.Read(out, dir / "empty.mfb", 2));
    for (int version : {11, 14}) {
        std::string v = bytes;
        v[4] = static_cast<char>(version);
        writeFile(dir / "v.mfb", v);
        EXPECT_FALSE(reader.Read(out, dir / "v.mfb", 2)) << version;
        EXPECT_EQ(out.nodeCount, 0);
    }
}

TEST(MfbFile, Version12IsReadWithItsOwnLayouts)
{
    // Written by hand: double precision, nodes, body properties, eigenvalues and damping.
    flexfixture::Bytes b(false);
    b.Int(1).Int(12);
    b.Int(0).Int(0).Int(1).Int(0).Int(0).Int(0).Int(-1);  // stress, strain, four invariant flags
    // Content flags for ids 1, 2, 3, 5, 6, ..., 22.
    for (int id = 1; id <= 22; ++id)
        if (id != 4)
            b.Int(id == 1 || id == 2 || id == 3 || id == 5 || id == 6 || id == 12 || id == 19 ? 1 : 0);
    b.Int(-1).PadTo(1024);
    b.Int(1).Int(42).Reals({1, 2, 3}).Int(-1);
    b.Real(7.5).Reals({0.1, 0.2, 0.3}).Reals({1, 2, 3, 4, 5, 6}).Int(-1);  // xx, xy, xz, yy, yz, zz
    b.Int(2).Reals({10, 20}).Int(1).Int(1).Int(-1);
    b.Int(1).Real(0.02).Real(0).Real(12345).Int(-1);  // model 1: stored coefficient ignored
    b.Reals({1, 2, 3, 4, 5, 6}).Int(-1);              // invariant 7: xx, xy, xz, yy, yz, zz
    TempDir dir;
    writeFile(dir / "old.mfb", b.text);
    AtomFlexData r;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(r, dir / "old.mfb", 2)) << reader.error;
    EXPECT_EQ(reader.version, 12);
    EXPECT_EQ(r.sourceMass, 7.5);
    EXPECT_EQ(r.mass, 7.5);
    EXPECT_EQ(r.inertia.xx, 1);
    EXPECT_EQ(r.inertia.yy, 4);
    EXPECT_EQ(r.inertia.zz, 6);
    EXPECT_EQ(r.inertia.xy, 2);
    EXPECT_EQ(r.inertia.xz, 3);
    EXPECT_EQ(r.inertia.yz, 5);
    EXPECT_EQ(r.invariant7.yy, 4);
    EXPECT_EQ(r.invariant7.yz, 5);
    EXPECT_TRUE(r.invariantsStored);
    EXPECT_TRUE(r.headerTexts[0].empty());
    ASSERT_EQ(r.damping.ratios.size(), 1u);
    EXPECT_EQ(r.damping.ratios[0], 0.02);
    EXPECT_DOUBLE_EQ(r.damping.coefficients[0], 4 * std::numbers::pi * 0.02 * 20);
}

TEST(MfbFile, FailedMiddleBlockLeavesTheLaterOnesRead)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    std::string bytes = readFile(dir / "a.mfb");
    // The GLOBAL_BODY_PROPERTIES terminator follows the 3 node records: damage it.
    const std::size_t bodyEnd = 1024 + 4 + 3 * 28 + 4 + 11 * 8;
    ASSERT_EQ(IntAt(bytes, bodyEnd), -1);
    bytes[bodyEnd] = 0;
    writeFile(dir / "b.mfb", bytes);
    AtomFlexData back;
    FlexFileReader reader;
    EXPECT_FALSE(reader.Read(back, dir / "b.mfb", 2));
    EXPECT_TRUE(back.blocks.at("GLOBAL_BODY_PROPERTIES").present);
    EXPECT_FALSE(back.blocks.at("GLOBAL_BODY_PROPERTIES").read);
    EXPECT_TRUE(back.blocks.at("MODAL_STRAIN").read);
    EXPECT_EQ(back.invariant9.size(), 4u);
    EXPECT_NE(reader.error.find("GLOBAL_BODY_PROPERTIES"), std::string::npos) << reader.error;
    EXPECT_NE(reader.error.find("байт 1116"), std::string::npos) << reader.error;
}

TEST(MfbFile, DamagedCountsAndPositionsFailTheirBlock)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    const std::string bytes = readFile(dir / "a.mfb");
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        const char* block;
    };
    const std::size_t eigen = 1024 + 4 + 3 * 28 + 4 + 11 * 8 + 4;
    const Case cases[] = {
        {"a node count past the file", 1024, 0x7fffffff, "NODE_COORDINATE_DATA"},
        {"a negative node count", 1024, -5, "NODE_COORDINATE_DATA"},
        {"a mode count past the file", eigen, 0x40000000, "EIGENVALUES"},
        {"a selected mode outside the modes", eigen + 4 + 16 + 4, 2, "EIGENVALUES"},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        std::memcpy(damaged.data() + c.at, &c.value, 4);
        writeFile(dir / "d.mfb", damaged);
        AtomFlexData out;
        FlexFileReader reader;
        EXPECT_FALSE(reader.Read(out, dir / "d.mfb", 2)) << c.what;
        EXPECT_NE(reader.error.find(c.block), std::string::npos) << c.what << ": " << reader.error;
    }
    // A file cut inside the mode shapes: the mapped range would pass the end.
    writeFile(dir / "cut.mfb", bytes.substr(0, eigen + 60));
    AtomFlexData out;
    FlexFileReader reader;
    EXPECT_FALSE(reader.Read(out, dir / "cut.mfb", 2));
    EXPECT_FALSE(out.blocks.at("MODES").read);
}

// The damping block holds one coefficient and one ratio per selected mode. A record whose lists are of another
// length (kept for both modes of the file, or empty) was written with them at their own length, and the file did
// not read back; it is written for the selected mode (80 Hz) by the damping model: a constant ratio 0.02 gives
// 4π 0.02 f, the default rule 0.01 up to 100 Hz, Rayleigh α (2π f)² + β.
TEST(MfbFile, DampingIsWrittenForTheSelectedModesAlone)
{
    TempDir dir;
    const double pi = std::numbers::pi, f0 = 12.5, f = 80;
    struct Case {
        const char* what;
        int model;
        double ksiOrAlpha, beta;
        std::vector<double> coefficients, ratios;
        double coefficient, ratio;  // of the selected mode, by hand
    };
    const double rayleigh = 1e-4 * 4 * pi * pi * f * f + 0.5;
    const Case cases[] = {
        {"a ratio for both modes",
         1,
         0.02,
         0,
         {4 * pi * 0.02 * f0, 4 * pi * 0.02 * f},
         {0.02, 0.02},
         4 * pi * 0.02 * f,
         0.02},
        {"the default rule, no lists", 0, 0, 0, {}, {}, 4 * pi * 0.01 * f, 0.01},
        {"Rayleigh, no lists", 2, 1e-4, 0.5, {}, {}, rayleigh, rayleigh / (4 * pi * f)},
    };
    for (const Case& c : cases) {
        for (int precision : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (precision ? " double" : " single"));
            AtomFlexData r = FullRecord();
            r.damping.model = c.model;
            r.damping.ksiOrAlpha = c.ksiOrAlpha;
            r.damping.beta = c.beta;
            r.damping.coefficients = c.coefficients;
            r.damping.ratios = c.ratios;
            ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", precision));
            AtomFlexData back;
            FlexFileReader reader;
            ASSERT_TRUE(reader.Read(back, dir / "a.mfb", 2)) << reader.error;
            const double tolerance = precision ? 1e-12 : 1e-6;
            ASSERT_EQ(back.damping.coefficients.size(), 1u);
            ASSERT_EQ(back.damping.ratios.size(), 1u);
            EXPECT_NEAR(back.damping.coefficients[0], c.coefficient, tolerance * c.coefficient);
            EXPECT_NEAR(back.damping.ratios[0], c.ratio, tolerance * c.ratio);
            EXPECT_EQ(back.invariant9.size(), 4u);
            EXPECT_TRUE(back.blocks.at("MODAL_STRAIN").read);
        }
    }
}

// A file that selects a mode twice would give the body two equal modal coordinates and a singular mass matrix: its
// EIGENVALUES block is refused.
TEST(MfbFile, AModeSelectedTwiceIsRefused)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    r.selectedModeCount = 2;
    r.selectedModes = {1, 1};
    r.damping.coefficients = {1, 1};
    r.damping.ratios = {0.02, 0.02};
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "twice.mfb", 1));
    AtomFlexData back;
    FlexFileReader reader;
    EXPECT_FALSE(reader.Read(back, dir / "twice.mfb", 2));
    EXPECT_FALSE(back.blocks.at("EIGENVALUES").read);
    EXPECT_NE(reader.error.find("EIGENVALUES"), std::string::npos) << reader.error;
    EXPECT_NE(reader.error.find("дважды"), std::string::npos) << reader.error;
    r.selectedModes = {0, 1};
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "both.mfb", 1));
    EXPECT_TRUE(reader.Read(back, dir / "both.mfb", 2)) << reader.error;
}

TEST(MfbFile, BadFaceAndInterfacePositionsAreRefused)
{
    TempDir dir;
    for (int which = 0; which < 2; ++which) {
        AtomFlexData r = FullRecord();
        if (which == 0)
            r.faceNodes[1] = 3;
        ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 0));
        if (which == 1) {
            // The writer refuses such a position itself, so it is put into the bytes: the interface
            // block (count 2, positions 0 and 2, terminator) gets position −1 in place of 2.
            std::string bytes = readFile(dir / "a.mfb");
            const std::string block("\x02\0\0\0\0\0\0\0\x02\0\0\0\xFF\xFF\xFF\xFF", 16);
            const std::size_t at = bytes.find(block);
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(bytes.find(block, at + 1), std::string::npos);
            bytes.replace(at + 8, 4, std::string(4, '\xFF'));
            writeFile(dir / "a.mfb", bytes);
        }
        AtomFlexData out;
        FlexFileReader reader;
        EXPECT_FALSE(reader.Read(out, dir / "a.mfb", 2));
        EXPECT_NE(reader.error.find(which == 0 ? "ELEMENT_FACES" : "INTERFACE_NODES"), std::string::npos)
            << reader.error;
    }
}

TEST(MfbFile, WriterRefusesWhatWouldCorruptTheHeaderAndKeepsTheOldFile)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    const std::string before = readFile(dir / "a.mfb");
    AtomFlexData longTexts = FullRecord();
    longTexts.title().clear();
    longTexts.comment1() = std::string(500, 'a');
    longTexts.comment2() = std::string(345, 'b');
    std::string failure;
    EXPECT_FALSE(Mekvora::FlexBody::WriteMFBFile(longTexts, dir / "a.mfb", 1, &failure));
    EXPECT_NE(failure.find("844"), std::string::npos) << failure;
    EXPECT_EQ(readFile(dir / "a.mfb"), before);
    longTexts.comment2().pop_back();
    EXPECT_TRUE(Mekvora::FlexBody::WriteMFBFile(longTexts, dir / "long.mfb", 1));
    EXPECT_FALSE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 2));
    EXPECT_FALSE(Mekvora::FlexBody::WriteMFBFile(r, dir / "no-such-folder" / "a.mfb", 1, &failure));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(MfbFile, RewritingTheReadFileLeavesItsMappingIntact)
{
    TempDir dir;
    AtomFlexData r = FullRecord();
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(r, dir / "a.mfb", 1));
    AtomFlexData mapped;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(mapped, dir / "a.mfb", 2));
    const double first = mapped.modeShapes.at(0, 0);
    AtomFlexData other;
    MarkPresent(other, {3});
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(other, dir / "a.mfb", 1));
    EXPECT_EQ(mapped.modeShapes.at(0, 0), first);
    EXPECT_EQ(mapped.modeShapes.at(5, 5), -3.0);
}
