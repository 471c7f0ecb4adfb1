// The tire geometry and parameter templates read from model text: defaults, the checks and their messages, the
// segment layout of the circular profile, and the deflection laws and load tables built at fixation. Expected
// values are closed forms: segment centres -B/2 + (i + 1/2) B/n, the standard law hN (F/Fnom)^(2/3) and its
// inverse Fnom (delta/hN)^(3/2).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "tests/model/language/ReaderFixture.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/BrushContactPatch.h"
#include "tire/tire/dmsTireParameters.h"

namespace {

using Message = std::pair<int, int>;
constexpr Message kNone{0, 0};

const char* const kGeometry = "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n";

class TireTemplatesTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        RegisterTireTemplates();
        ReaderTest::SetUpTestSuite();
    }

    // Reads "template T<n> = <definition>;" after the lines of prelude (read once per test). The reader checks
    // the new object, so a refused template fails the reading with its message. Answers the object (null when
    // refused) and the (group, code) of the last message, (0, 0) when none was logged.
    std::pair<dmsPassport*, Message> Template(const std::string& definition)
    {
        const std::string name = "T" + std::to_string(++count_);
        const std::uint64_t before = Mark();
        const int code = Read("template " + name + " = " + definition + ";\n");
        if (Mark() == before) {
            EXPECT_EQ(code, 0) << definition;
            return {Find(name), kNone};
        }
        EXPECT_NE(code, 0) << definition;
        return {nullptr, {Last().group, Last().code}};
    }

    // Runs a fixation or check and answers its message, (0, 0) when it passed without one.
    template <class Step>
    Message Outcome(Step step)
    {
        const std::uint64_t before = Mark();
        const bool passed = step();
        if (passed) {
            EXPECT_EQ(Mark(), before);
            return kNone;
        }
        if (Mark() == before)
            return {-1, -1};
        return {Last().group, Last().code};
    }

    static const LogMessage& Last() { return MessageLog::instance().entries().back(); }

    void ReadPrelude(const std::string& text) { ASSERT_EQ(Read(text), 0) << text; }

    int count_ = 0;
};

double StandardLaw(double load) { return 0.02 * std::cbrt((load / 4000) * (load / 4000)); }

}  // namespace

// ---- geometry templates ----

TEST_F(TireTemplatesTest, SegmentGeometryTakesItsParametersAndLaysOutTheSegments)
{
    for (const char* keyword : {"tireGeom", "tireGeometrySimple"}) {
        SCOPED_TRACE(keyword);
        auto [object, message] = Template(std::string(keyword) + "(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m])");
        ASSERT_EQ(message, kNone);
        auto* g = dynamic_cast<dmsTireGeom*>(object);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->geometry_kind(), 0);
        EXPECT_DOUBLE_EQ(g->width, 0.2);
        EXPECT_DOUBLE_EQ(g->freeRadius, 0.3);
        EXPECT_DOUBLE_EQ(g->seatRadius, 0.2);
        EXPECT_DOUBLE_EQ(g->profileRadius, 0.15);
        EXPECT_EQ(g->segmentCount, 11u);
        EXPECT_EQ(g->sectorCount, 500u);
        // Centres -B/2 + (i + 1/2) B/n: from -0.0909... in steps of 0.01818...; the middle one reaches R.
        ASSERT_EQ(g->segmentLateral.size(), 11u);
        for (std::size_t i = 0; i < 11; ++i)
            EXPECT_NEAR(g->segmentLateral[i], -0.1 + (i + 0.5) * 0.2 / 11, 1e-12) << i;
        EXPECT_NEAR(g->segmentRadius[5], 0.3, 1e-12);
        // rho 0.15 about a centre 0.15 from the axis: r(y) = 0.15 + sqrt(0.15² - y²).
        EXPECT_NEAR(g->segmentRadius[0], 0.15 + std::sqrt(0.15 * 0.15 - 0.1 / 1.1 * 0.1 / 1.1), 1e-12);
    }
}

TEST_F(TireTemplatesTest, SegmentAndSectorCountsAreWholeParts)
{
    const struct {
        const char* keys;
        std::size_t segments, sectors;
    } cases[] = {
        {"", 11, 500},
        {", tireCyl = 7.9", 7, 500},
        {", tireSect = 120.99", 11, 120},
        {", tireCyl = 1, tireSect = 1", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto [object, message] = Template(std::string("tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]") + c.keys + ")");
        ASSERT_EQ(message, kNone);
        auto* g = dynamic_cast<dmsTireGeom*>(object);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->segmentCount, c.segments);
        EXPECT_EQ(g->sectorCount, c.sectors);
        EXPECT_EQ(g->segmentLateral.size(), c.segments);
    }
}

TEST_F(TireTemplatesTest, SegmentGeometryRefusals)
{
    const struct {
        const char* definition;
        Message message;
    } cases[] = {
        {"tireGeom(0.2, 0.3, 0.2, 0.15)", kNone},                    // plain numbers are taken in metres
        {"tireGeom(0.2 [m], 0.2 [m], 0.2 [m], 0.15 [m])", {33, 0}},  // free radius = seat radius
        {"tireGeom(0.2 [m], 0.200000005 [m], 0.2 [m], 0.15 [m])", {33, 0}},
        {"tireGeom(0.2 [m], 0.19 [m], 0.2 [m], 0.15 [m])", {33, 0}},
        {"tireGeom(0.2 [deg], 0.3 [m], 0.2 [m], 0.15 [m])", {26, 132}},
        {"tireGeom(-1e-9 [m], 0.3 [m], 0.2 [m], 0.15 [m])", kNone},  // rounding below zero is accepted
        {"tireGeom(-0.001 [m], 0.3 [m], 0.2 [m], 0.15 [m])", {26, 133}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.1 [m])", kNone},  // the profile just spans the width
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.09 [m])", {33, 4}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0 [m])", {33, 4}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = 0)", {33, 19}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = 0.5)", {33, 19}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = -1e-9)", {33, 19}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = -1)", {26, 133}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = 0)", {33, 20}},
        {"tireGeometrySimple(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = 0.9)", {33, 20}},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = 2 [m])", {26, 132}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(Template(c.definition).second, c.message);
    }
}

TEST_F(TireTemplatesTest, MessagesNameTheTemplateAndTheScalar)
{
    ASSERT_NE(Read("template Equal = tireGeom(0.2 [m], 0.2 [m], 0.2 [m], 0.15 [m]);\n"), 0);
    EXPECT_EQ(Message(Last().group, Last().code), Message(33, 0));
    ASSERT_EQ(Last().args.size(), 1u);
    EXPECT_EQ(Last().args[0], "Equal");

    ASSERT_NE(Read("scalar wide = 10 [deg];\ntemplate Wrong = tireGeom(wide, 0.3 [m], 0.2 [m], 0.15 [m]);\n"), 0);
    EXPECT_EQ(Message(Last().group, Last().code), Message(26, 132));
    ASSERT_EQ(Last().args.size(), 3u);
    EXPECT_EQ(Last().args[0], "wide");
    EXPECT_EQ(Last().args[1], "Wrong");
    Unit metre;
    ASSERT_TRUE(parseUnit(metre, "m"));
    EXPECT_EQ(Last().args[2], unitToString(metre));
}

TEST_F(TireTemplatesTest, FixationBuildsTheTablesOfTheLastCheck)
{
    ReadPrelude(kGeometry);
    auto* g = dynamic_cast<dmsTireGeom*>(Find("G"));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->volumeTable.zValues.empty());
    EXPECT_EQ(Outcome([&] { return g->Fixation(); }), kNone);
    EXPECT_FALSE(g->volumeTable.zValues.empty());
    EXPECT_FALSE(g->deflectionTable.zValues.empty());
    EXPECT_FALSE(g->shiftTable.zValues.empty());
    // Upright, the footprint at zero deflection is empty.
    EXPECT_NEAR(g->footprintAreaTable.value(0.0), 0.0, 1e-12);
    // A second fixation rebuilds the same tables, not appended ones.
    const std::size_t rows = g->volumeTable.zValues.size();
    EXPECT_EQ(Outcome([&] { return g->Fixation(); }), kNone);
    EXPECT_EQ(g->volumeTable.zValues.size(), rows);
}

TEST_F(TireTemplatesTest, PreciseGeometryTakesASurfaceOnly)
{
    ReadPrelude("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                "function f(x[m], y[m]) = 0.1 * #x;\nsurface S = functionXY(C, f);\n");
    auto [object, message] = Template("tireGeometryPrecise(C, S)");
    ASSERT_EQ(message, kNone);
    auto* p = dynamic_cast<dmsTireGeometryPrecise*>(object);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->geometry_kind(), 1);
    EXPECT_FALSE(p->mesh.triangles.empty());
    EXPECT_GT(p->boxSize, 0.0);
    // The same surface again keeps the mesh it has: an emptied mesh stays empty.
    p->mesh = {};
    EXPECT_EQ(Outcome([&] { return p->Verify(); }), kNone);
    EXPECT_TRUE(p->mesh.triangles.empty());

    // Anything but a surface in the second place, as an edit would put it there.
    ASSERT_TRUE(p->SetParam(1, Find("O")));
    EXPECT_EQ(Outcome([&] { return p->Verify(); }), Message(42, 9));
    EXPECT_EQ(Last().args.size(), 1u);
}

// ---- Mekvora parameter templates ----

TEST_F(TireTemplatesTest, MekvoraParametersDefaultsAndModelChoice)
{
    ReadPrelude(kGeometry);
    auto* geometry = dynamic_cast<Mekvora::Tire::MekvoraTireGeometry*>(Find("G"));
    ASSERT_NE(geometry, nullptr);
    const struct {
        const char* keys;
        std::size_t kind;
        int bits;
    } cases[] = {
        {"", 0, 0},
        {", tireModel = M1:", 0, 0},
        {", tireModel = M2:", 1, 0},
        {", tireModel = M3:", 2, 0},
        {", tireRegim = noFriction:", 0, 2},
        {", tireRegim = friction:", 0, 0},
        {", tireModel = M3:, tireRegim = noFriction:", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto [object, message] =
            Template(std::string("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]") + c.keys + ")");
        ASSERT_EQ(message, kNone);
        auto* t = dynamic_cast<dmsMekvoraTireParametersLegacy*>(object);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->model_kind(), c.kind);
        EXPECT_EQ(t->variant_bits(), c.bits);
        EXPECT_EQ(t->geometry, geometry);
        EXPECT_DOUBLE_EQ(t->nominalLoad, 4000.0);
        EXPECT_DOUBLE_EQ(t->corneringStiffness, 50000.0);
        EXPECT_EQ(t->tireNc, 40u);
        EXPECT_DOUBLE_EQ(t->tireRKx, 2.0);
        EXPECT_DOUBLE_EQ(t->tireKyA, 0.25);
        EXPECT_DOUBLE_EQ(t->tireKsi, 0.25);
    }
}

TEST_F(TireTemplatesTest, KeysReachTheirFields)
{
    ReadPrelude(kGeometry);
    auto [legacy, m1] = Template("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireRKx = 1.5, tireKyA = 0.1, "
                                 "tireKyB = 0.2, tireKxA = 0.3, tireKxB = 0.4, moverDamp = 0.5, moverDampV2 = 0.6, "
                                 "tireKa = 0.7, tireKpz = 0.8, tireKsi = 0.9)");
    ASSERT_EQ(m1, kNone);
    auto [current, m2] = Template("mekvoraTireParameters(G, 4000 [N], 0.02 [m], 2e5 [Pa], 0.9, 50000 [N/rad], "
                                  "tireRKx = 1.5, tireKyA = 0.1, tireKyB = 0.2, tireKxA = 0.3, tireKxB = 0.4, "
                                  "moverDamp = 0.5, moverDampV2 = 0.6, tireKa = 0.7, tireKpz = 0.8, tireKsi = 0.9)");
    ASSERT_EQ(m2, kNone);
    for (dmsPassport* object : {legacy, current}) {
        auto* t = dynamic_cast<dmsMekvoraTireParametersBase*>(object);
        ASSERT_NE(t, nullptr);
        const double expected[] = {1.5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        const double actual[] = {t->tireRKx,   t->tireKyA,     t->tireKyB, t->tireKxA, t->tireKxB,
                                 t->moverDamp, t->moverDampV2, t->tireKa,  t->tireKpz, t->tireKsi};
        for (int i = 0; i < 10; ++i)
            EXPECT_DOUBLE_EQ(actual[i], expected[i]) << i;
    }
    auto* t = dynamic_cast<dmsMekvoraTireParameters*>(current);
    EXPECT_DOUBLE_EQ(t->nominalPressure, 2e5);
    EXPECT_DOUBLE_EQ(t->pressureRatio, 0.9);
}

TEST_F(TireTemplatesTest, MekvoraParameterRefusals)
{
    ReadPrelude(std::string(kGeometry) +
                "template Other = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\npoint O = point(0, 0, 0);\n"
                "node C = node(O, 0, 0, 0);\nfunction f(x[m], y[m]) = 0.1 * #x;\nsurface S = functionXY(C, f);\n"
                "template P = tireGeometryPrecise(C, S);\n");
    const struct {
        const char* definition;
        Message message;
    } cases[] = {
        {"tireParams(P, 4000 [N], 0.02 [m], 50000 [N/rad])", {33, 22}},
        {"tireParams(Other, 4000 [N], 0.02 [m], 50000 [N/rad])", {33, 22}},
        {"tireParams(G, 4000 [m], 0.02 [m], 50000 [N/rad])", {26, 132}},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N])", {26, 132}},
        {"tireParams(G, -4000 [N], 0.02 [m], 50000 [N/rad])", {26, 133}},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireKsi = 1 [m])", {26, 132}},
        {"tireParams(G, 4000 [N], 0.02 [s], 50000 [N/rad])", {26, 120}},
        {"mekvoraTireParameters(G, 4000 [N], 0.02 [m], 2e5 [N], 1, 50000 [N/rad])", {26, 132}},
        {"mekvoraTireParameters(G, 4000 [N], 0.02 [m], 2e5 [Pa], -1, 50000 [N/rad])", {26, 133}},
        {"keldyshTireParameters(P, 4000 [N], 0.02 [m], 0 [Pa], 1, 1 [N/m], 1 [N m/rad], 1, 1 [m], 1 [1/m rad], "
         "1 [1/m^2], 1 [1/m rad])",
         {33, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(Template(c.definition).second, c.message);
    }
}

TEST_F(TireTemplatesTest, ContactPointCountIsMadeEven)
{
    ReadPrelude(kGeometry);
    const struct {
        const char* value;
        Message message;
        std::uint64_t count;
    } cases[] = {
        {"2", kNone, 2},      {"7", kNone, 8},    {"8.6", kNone, 8},     {"41", kNone, 42},
        {"1.5", {33, 25}, 0}, {"0", {33, 25}, 0}, {"7 [m]", {5, 13}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto [object, message] =
            Template(std::string("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireNc = ") + c.value + ")");
        EXPECT_EQ(message, c.message);
        if (c.message == kNone) {
            auto* t = dynamic_cast<dmsMekvoraTireParametersLegacy*>(object);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->tireNc, c.count);
        }
    }
    // The message names the template.
    ASSERT_NE(Read("template Few = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireNc = 1.5);\n"), 0);
    ASSERT_EQ(Last().args.size(), 1u);
    EXPECT_EQ(Last().args[0], "Few");
}

TEST_F(TireTemplatesTest, ARemovedModelKeyGivesM1Again)
{
    ReadPrelude(kGeometry);
    auto [object, message] = Template("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = M3:, "
                                      "tireRegim = noFriction:)");
    ASSERT_EQ(message, kNone);
    auto* t = dynamic_cast<dmsMekvoraTireParametersLegacy*>(object);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model_kind(), 2u);
    ASSERT_EQ(t->variant_bits(), 2);
    ASSERT_TRUE(t->SetParam(4, nullptr));
    ASSERT_TRUE(t->SetParam(5, nullptr));
    EXPECT_EQ(Outcome([&] { return t->Verify(); }), kNone);
    EXPECT_EQ(t->model_kind(), 0u);
    EXPECT_EQ(t->variant_bits(), 0);
}

TEST_F(TireTemplatesTest, ConstantDeflectionGivesTheStandardLaw)
{
    ReadPrelude(kGeometry);
    auto* g = dynamic_cast<dmsTireGeom*>(Find("G"));
    ASSERT_TRUE(g && g->Fixation());
    for (const char* keyword : {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad])",
                                "mekvoraTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 50000 [N/rad])"}) {
        SCOPED_TRACE(keyword);
        auto [object, message] = Template(keyword);
        ASSERT_EQ(message, kNone);
        auto* t = dynamic_cast<dmsMekvoraTireParametersBase*>(object);
        ASSERT_NE(t, nullptr);
        const auto law = t->make_standard_function();
        for (double load : {0.0, 500.0, 4000.0, 6000.0})
            EXPECT_NEAR(law(load), StandardLaw(load), 1e-15) << load;
        EXPECT_EQ(Outcome([&] { return t->Fixation(); }), kNone);
        // Without pressure the deflection by load follows the law itself.
        for (double load : {1000.0, 4000.0})
            EXPECT_NEAR(t->deflectionByLoadTable.value(load), StandardLaw(load), 2e-4) << load;
        EXPECT_GT(t->lateralPatchStiffness, 0.0);
        // The load tables are read off that deflection table: finite, and the nominal load at 20 mm.
        ASSERT_FALSE(t->loadTable.yValues.empty());
        for (double value : t->loadTable.yValues)
            ASSERT_TRUE(std::isfinite(value));
        EXPECT_NEAR(t->loadTable.value(0.02), 4000.0, 0.01 * 4000);
    }
}

TEST_F(TireTemplatesTest, ADeflectionFunctionIsEvaluatedAtTheLoad)
{
    ReadPrelude(std::string(kGeometry) + "function h(F[N]) = 5e-6 [m/N] * #F;\nfunction t(F[s]) = 1 [m];\n");
    auto* g = dynamic_cast<dmsTireGeom*>(Find("G"));
    ASSERT_TRUE(g && g->Fixation());
    auto [object, message] = Template("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad])");
    ASSERT_EQ(message, kNone);
    auto* t = dynamic_cast<dmsMekvoraTireParametersLegacy*>(object);
    ASSERT_NE(t, nullptr);
    // A function of the load in the deflection's place, as an edit would put it there.
    ASSERT_TRUE(t->SetParam(2, Find("h")));
    EXPECT_EQ(Outcome([&] { return t->Verify(); }), kNone);
    EXPECT_EQ(t->deflectionSource.Kind(), 1020);
    const auto law = t->make_user_function();
    EXPECT_NEAR(law(2000.0), 0.01, 1e-15);
    EXPECT_NEAR(law(4000.0), 0.02, 1e-15);
    EXPECT_EQ(Outcome([&] { return t->Fixation(); }), kNone);
    EXPECT_NEAR(t->deflectionByLoadTable.value(3000.0), 0.015, 2e-4);
    // A function of another argument is refused by the deflection's own check.
    ASSERT_TRUE(t->SetParam(2, Find("t")));
    EXPECT_EQ(Outcome([&] { return t->Verify(); }), Message(26, 121));
}

TEST_F(TireTemplatesTest, ValuesGivingNoTablesAreRefusedAtFixation)
{
    ReadPrelude(kGeometry);
    auto* g = dynamic_cast<dmsTireGeom*>(Find("G"));
    ASSERT_TRUE(g && g->Fixation());
    for (const char* definition : {
             "mekvoraTireParameters(G, 4000 [N], 0.02 [m], 1e9 [Pa], 1, 50000 [N/rad])",  // pressure carries all
             "keldyshTireParameters(G, 4000 [N], 0.02 [m], 1e9 [Pa], 1, 1 [N/m], 1 [N m/rad], 1, 1 [m], "
             "1 [1/m rad], 1 [1/m^2], 1 [1/m rad])",
         }) {
        SCOPED_TRACE(definition);
        auto [object, message] = Template(definition);
        ASSERT_EQ(message, kNone);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Outcome([object = object] { return object->Fixation(); }), Message(33, 86));
        EXPECT_EQ(Last().args.size(), 1u);
    }
}

// Values no tire can have, which would leave the tables or the stiffnesses undefined in the run, are refused
// when the template is checked, naming the template, the quantity and the value.
TEST_F(TireTemplatesTest, ValuesNoTireCanHaveAreRefusedAtTheCheck)
{
    ReadPrelude(std::string(kGeometry) +
                "function zero(F[N]) = 0 [m/N] * #F;\nfunction sinking(F[N]) = -5e-6 [m/N] * #F;\n");
    const char* const keldysh = ", 0 [Pa], 1, 1 [N/m], 1 [N m/rad], 1, 1 [m], 1 [1/m rad], 1 [1/m^2], 1 [1/m rad]";
    const struct {
        std::string definition;
        const char* quantity;
        const char* value;
    } cases[] = {
        {"tireParams(G, 0 [N], 0.02 [m], 50000 [N/rad])", "Номинальная нагрузка", "0"},
        {"tireParams(G, 4000 [N], 0 [m], 50000 [N/rad])", "Деформация шины под номинальной нагрузкой", "0"},
        {"tireParams(G, 4000 [N], 0.02 [m], 0 [N/rad])",
         "Коэффициент сопротивления боковому уводу при номинальной нагрузке", "0"},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireRKx = 0)", "tireRKx", "0"},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireKyA = 0)", "tireKyA", "0"},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireKyB = 0)", "tireKyB", "0"},
        {"mekvoraTireParameters(G, 4000 [N], 0.02 [m], 2e5 [Pa], 1, 50000 [N/rad], tireKxA = 0)", "tireKxA", "0"},
        {"mekvoraTireParameters(G, 4000 [N], 0.02 [m], 2e5 [Pa], 1, 50000 [N/rad], tireKxB = 0)", "tireKxB", "0"},
        {std::string("keldyshTireParameters(G, 0 [N], 0.02 [m]") + keldysh + ")", "Номинальная нагрузка", "0"},
        {std::string("keldyshTireParameters(G, 4000 [N], 0 [m]") + keldysh + ")",
         "Деформация шины под номинальной нагрузкой", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        const std::string name = "T" + std::to_string(count_ + 1);
        EXPECT_EQ(Template(c.definition).second, Message(33, 92));
        ASSERT_EQ(Last().args.size(), 3u);
        EXPECT_EQ(Last().args[0], name);
        EXPECT_EQ(toUtf8(Last().args[1]), c.quantity);
        EXPECT_NE(toUtf8(Last().text).find(std::string(c.quantity) + " = " + c.value), std::string::npos);
        EXPECT_EQ(Last().args[2], c.value);
    }
    // A deflection law that gives no positive deflection at the nominal load, as an edit would put it there.
    auto [object, message] = Template("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad])");
    ASSERT_EQ(message, kNone);
    for (const auto& [law, value] : {std::pair{"zero", "0"}, std::pair{"sinking", "-0.02"}}) {
        SCOPED_TRACE(law);
        ASSERT_TRUE(object->SetParam(2, Find(law)));
        EXPECT_EQ(Outcome([object = object] { return object->Verify(); }), Message(33, 92));
        ASSERT_EQ(Last().args.size(), 3u);
        EXPECT_EQ(toUtf8(Last().args[1]), "Деформация шины под номинальной нагрузкой");
        EXPECT_EQ(Last().args[2], value);
    }
    // The same values just inside: a zero seat radius, zero damping scales, a zero nominal pressure.
    for (const char* definition : {"tireGeom(0.2 [m], 0.3 [m], 0 [m], 0.15 [m])",
                                   "tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], moverDamp = 0, moverDampV2 = 0)",
                                   "mekvoraTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 50000 [N/rad])"}) {
        SCOPED_TRACE(definition);
        EXPECT_EQ(Template(definition).second, kNone);
    }
}

// What the templates lay out from their counts is sized first: over the memory limit the template is refused,
// named with the size (a centre and a radius per segment: 16 bytes; a bristle per contact point).
TEST_F(TireTemplatesTest, CountsWhoseLayoutExceedsTheMemoryLimitAreRefused)
{
    ReadPrelude(kGeometry);
    const double saved = calcSettings().table_memory_limit_MB;
    calcSettings().table_memory_limit_MB = 1;
    const std::string bristleMegabytes = std::to_string(sizeof(Mekvora::Tire::BrushBristle));
    const struct {
        const char* definition;
        const char* what;  // null: accepted
        std::string megabytes;
    } cases[] = {
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = 1000000)", "разбиения шины на сегменты", "16"},
        {"tireGeometrySimple(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = 5000000)", "разбиения шины на сегменты",
         "80"},
        {"tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireCyl = 60000)", nullptr, ""},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireNc = 1000000)", "точек пятна контакта",
         bristleMegabytes},
        {"tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireNc = 1000)", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        const std::string name = "T" + std::to_string(count_ + 1);
        const std::uint64_t before = Mark();
        auto [object, message] = Template(c.definition);
        if (!c.what) {
            EXPECT_EQ(message, kNone);
            EXPECT_NE(object, nullptr);
            continue;
        }
        EXPECT_EQ(object, nullptr);
        ASSERT_GT(Mark(), before);
        const std::string text = toUtf8(MessageLog::instance().entries().back().text);
        EXPECT_NE(text.find("< " + name + " > " + c.what + " потребовалось бы " + c.megabytes +
                            " МБ памяти, больше "
                            "допустимых 1 МБ"),
                  std::string::npos)
            << text;
    }
    calcSettings().table_memory_limit_MB = saved;
}

// ---- Keldysh parameter template ----

TEST_F(TireTemplatesTest, KeldyshParametersAndTheirLoadTable)
{
    ReadPrelude(kGeometry);
    auto* g = dynamic_cast<dmsTireGeom*>(Find("G"));
    ASSERT_TRUE(g && g->Fixation());
    auto [object, message] =
        Template("keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], 2e4 [N m/rad], 0.5, 0.1 [m], "
                 "3 [1/m rad], 4 [1/m^2], 5 [1/m rad], moverDamp = 0.6, moverDampV2 = 0.7)");
    ASSERT_EQ(message, kNone);
    auto* k = dynamic_cast<dmsKeldyshTireParameters*>(object);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->model_kind(), 3u);
    EXPECT_EQ(k->variant_bits(), 0);
    EXPECT_EQ(k->geometry, dynamic_cast<Mekvora::Tire::MekvoraTireGeometry*>(g));
    const double expected[] = {4000, 0, 1, 1e5, 2e4, 0.5, 0.1, 3, 4, 5, 0.6, 0.7};
    const double actual[] = {k->nominalLoad,
                             k->nominalPressure,
                             k->pressureRatio,
                             k->lateralStiffness,
                             k->heelStiffness,
                             k->sigma,
                             k->ro,
                             k->gammaCoefficient,
                             k->alpha,
                             k->beta,
                             k->moverDamp,
                             k->moverDampV2};
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << i;

    const auto law = k->make_standard_function();
    EXPECT_NEAR(law(4000.0), 0.02, 1e-15);
    EXPECT_NEAR(law(2000.0), StandardLaw(2000.0), 1e-15);
    EXPECT_EQ(Outcome([&] { return k->Fixation(); }), kNone);

    // Volumes of the geometry's deflection grid; at each the load of the inverse law Fnom (delta/hN)^(3/2) at
    // the zero-camber deflection, up to the quarter section height 0.025 m, where the load table ends at
    // Fmax = 4000 (0.025/0.02)^1.5; beyond it the table goes on along the straight line of its last interval.
    const double fMax = 4000 * std::pow(0.025 / 0.02, 1.5);
    ASSERT_NEAR(fMax, 5590.17, 0.01);
    const Table2D& d = g->deflectionTable;
    ASSERT_EQ(k->loadTable.xValues, d.yValues);
    ASSERT_FALSE(k->loadTable.yValues.empty());
    std::vector<std::pair<double, double>> beyond;
    for (std::size_t i = 0; i < k->loadTable.yValues.size(); ++i) {
        const double delta = d.zValues[0][i];
        const double load = k->loadTable.yValues[i];
        if (delta <= 0.025)
            EXPECT_NEAR(load, 4000 * std::pow(delta / 0.02, 1.5), 0.01 * 4000) << i;
        else
            beyond.emplace_back(delta, load);
    }
    ASSERT_GE(beyond.size(), 2u);
    const auto [d1, f1] = beyond.front();
    const auto [d2, f2] = beyond.back();
    const double slope = (f2 - f1) / (d2 - d1);
    EXPECT_NEAR(f1 - slope * (d1 - 0.025), fMax, 0.002 * fMax);
}
