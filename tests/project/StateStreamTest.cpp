// The state stream and the layout of one results frame: bytes laid out by hand, a round trip through
// model-side sections, and damaged frames that must be refused without reading past their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "project/StateFrame.h"
#include "project/StateStream.h"

namespace {

// Bodies write a frame each; sensors a double each; every other kind nothing.
struct Objects : FrameObjects {
    std::vector<CoordinateFrame> bodies;
    std::vector<double> sensors;
    // How many bytes too few (negative: too many) a restored sensor reads, to model a broken object.
    int sensorReadShortBy = 0;

    void SaveSection(std::int32_t kind, StateStream& s) override
    {
        if (kind == 1012)
            for (const auto& f : bodies)
                s.WriteFrame(f);
        if (kind == 1015)
            for (double v : sensors)
                s.WriteDouble(v);
    }
    bool RestoreSection(std::int32_t kind, StateStream& s) override
    {
        if (kind == 1012)
            for (auto& f : bodies)
                if (!s.ReadFrame(f))
                    return false;
        if (kind == 1015)
            for (double& v : sensors) {
                if (sensorReadShortBy > 0) {
                    std::uint32_t part = 0;
                    return s.ReadUInt32(part);
                }
                if (!s.ReadDouble(v))
                    return false;
                if (sensorReadShortBy < 0) {
                    std::uint8_t extra = 0;
                    if (!s.ReadByte(extra))
                        return false;
                }
            }
        return true;
    }
};

FrameHeader Header()
{
    FrameHeader h;
    h.time = 0.5;
    h.commandIndex = 2;
    for (std::size_t i = 0; i < 7; ++i) {
        h.counters[i] = 100 + i;
        h.valid[i] = i % 2;
    }
    return h;
}

TEST(StateStream, NumbersAreLittleEndian)
{
    StateStream s;
    s.WriteInt32(0x01020304);
    s.WriteUInt64(0x1122334455667788ull);
    s.WriteDouble(1.0);
    const std::vector<std::uint8_t> expected = {4,    3,    2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                                0x22, 0x11, 0, 0, 0,    0,    0,    0,    0xF0, 0x3F};
    EXPECT_EQ(s.bytes, expected);
    std::int32_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    EXPECT_TRUE(s.ReadInt32(i) && s.ReadUInt64(u) && s.ReadDouble(d));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(u, 0x1122334455667788ull);
    EXPECT_EQ(d, 1.0);
    EXPECT_FALSE(s.ReadByte(*reinterpret_cast<std::uint8_t*>(&i)));
}

TEST(StateStream, ShortReadsChangeNothing)
{
    StateStream s;
    s.WriteDouble(1);
    s.WriteDouble(2);
    Vector3 v{7, 7, 7};
    EXPECT_FALSE(s.ReadVector3(v));
    EXPECT_EQ(v, (Vector3{7, 7, 7}));
    EXPECT_EQ(s.readPosition, 0u);
    s.readLimit = 4;
    double d = 0;
    EXPECT_FALSE(s.ReadDouble(d));
    s.Clear();
    EXPECT_TRUE(s.bytes.empty());
    EXPECT_EQ(s.Remaining(), 0u);
}

TEST(StateFrame, LayoutOfAFrame)
{
    Objects objects;
    objects.bodies = {CoordinateFrame{}};
    objects.sensors = {3.25, -1};
    StateStream s;
    WriteFrame(Header(), objects, s);
    // Header, ten sections of 12 bytes each plus their bodies (96 and 16 bytes), end marker.
    ASSERT_EQ(s.bytes.size(), kFrameHeaderSize + 10 * 12 + 96 + 16 + 4);
    double time = 0;
    std::memcpy(&time, s.bytes.data(), 8);
    EXPECT_EQ(time, 0.5);
    EXPECT_EQ(s.bytes[8], 2);
    EXPECT_EQ(s.bytes[12], 100);  // counter 0
    EXPECT_EQ(s.bytes[20], 0);    // its flag
    EXPECT_EQ(s.bytes[21], 101);  // counter 1
    EXPECT_EQ(s.bytes[29], 1);    // its flag
    const std::size_t first = kFrameHeaderSize;
    EXPECT_EQ(s.bytes[first], 0xF4);  // 1012 = 0x03F4
    EXPECT_EQ(s.bytes[first + 1], 0x03);
    EXPECT_EQ(s.bytes[first + 4], 96);  // the body section's length
    const std::size_t second = first + 12 + 96;
    EXPECT_EQ(s.bytes[second], 0x0F);  // 1039 = 0x040F
    EXPECT_EQ(s.bytes[second + 4], 0);
    const std::vector<std::uint8_t> end(s.bytes.end() - 4, s.bytes.end());
    EXPECT_EQ(end, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    double t = 0;
    EXPECT_TRUE(ReadFrameTime(s, t));
    EXPECT_EQ(t, 0.5);
}

TEST(StateFrame, RoundTrip)
{
    Objects recorded;
    recorded.bodies = {{{1, 2, 3}, Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}}, {}};
    recorded.sensors = {0.125};
    StateStream s;
    WriteFrame(Header(), recorded, s);

    Objects restored;
    restored.bodies.resize(2);
    restored.sensors.resize(1);
    FrameHeader h;
    ASSERT_TRUE(ReadFrame(s, h, restored));
    EXPECT_EQ(h.time, 0.5);
    EXPECT_EQ(h.counters[6], 106u);
    EXPECT_EQ(h.valid[5], 1);
    EXPECT_EQ(restored.bodies[0].origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(restored.bodies[0].axes, recorded.bodies[0].axes);
    EXPECT_EQ(restored.sensors[0], 0.125);
}

TEST(StateFrame, DamagedFramesAreRefused)
{
    Objects recorded;
    recorded.bodies = {CoordinateFrame{}};
    recorded.sensors = {1.5, 2.5};
    StateStream good;
    WriteFrame(Header(), recorded, good);
    const std::size_t sensorKindAt = kFrameHeaderSize + 12 + 96 + 6 * 12;

    struct Case {
        const char* what;
        std::function<void(StateStream&, Objects&)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated in the header", [](StateStream& s, Objects&) { s.bytes.resize(40); }},
        {"truncated in a section", [](StateStream& s, Objects&) { s.bytes.resize(kFrameHeaderSize + 50); }},
        {"no end marker", [](StateStream& s, Objects&) { s.bytes.resize(s.bytes.size() - 4); }},
        {"unknown kind", [=](StateStream& s, Objects&) { s.bytes[sensorKindAt] = 0x7F; }},
        {"length past the end", [=](StateStream& s, Objects&) { s.bytes[sensorKindAt + 4 + 7] = 0x40; }},
        {"an object reads too little", [](StateStream&, Objects& o) { o.sensorReadShortBy = 4; }},
        {"an object reads too much", [](StateStream&, Objects& o) { o.sensorReadShortBy = -1; }},
    };
    for (const Case& c : cases) {
        StateStream s = good;
        Objects restored;
        restored.bodies.resize(1);
        restored.sensors.resize(2);
        c.damage(s, restored);
        FrameHeader h;
        EXPECT_FALSE(ReadFrame(s, h, restored)) << c.what;
        EXPECT_LE(s.readPosition, s.bytes.size()) << c.what;
    }
}

}  // namespace
