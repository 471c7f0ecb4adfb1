// Media met by the model's other objects: the medium-state array reads a jet's density and temperature at
// its point, and the jet reforms switch a jet off and on again (an array of jets still mixes a jet that is
// off; elements using the jet see its working flag).
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/aero/Media.h"
#include "mechanics/aero/MediumObjects.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/sensors/arrays/MediumArrays.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

using namespace Mekvora::Medium;

constexpr double Ta = 293.15, T0 = 600.0, rhoA = 1.225, muJ = 29.0, muA = 29.97;

// A jet object of the model: r0 0.1 m, u0 100 m/s, T0 600 K, mu 29, cp 1005, nozzle at the origin along +X.
class ModelJet : public dmsPassport, public JetStream {
public:
    ModelJet() : dmsPassport(typecode::MEDIUM, 4506, 0, std::nullopt, nullptr)
    {
        numbers.r0 = 0.1;
        numbers.u0 = 100.0;
        numbers.soundSpeed = 340.0;
        numbers.T0 = T0;
        numbers.muJet = muJ;
        numbers.cp = 1005.0;
        SetNozzle({}, {1, 0, 0});
        Reprofile();
    }
};

class ModelJetArray : public dmsPassport, public JetArray {
public:
    ModelJetArray() : dmsPassport(typecode::MEDIUM, 4507, 0, std::nullopt, nullptr) {}
};

class Listed : public dmsObjList {
public:
    Listed(int elementType, std::vector<dmsPassport*> elements) : dmsObjList(0, 0)
    {
        SetElementType(elementType);
        StoreElements(std::move(elements));
    }
};

class MediaOnModel : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        currentModelTime = 0.0;
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        // In the jet's core, and in its mixing layer at x 0.5 m, r 0.10375 m (eta 0.25).
        ASSERT_EQ(Read("point C = point(0.5 [m], 0 [m], 0 [m]);\npoint M = point(0.5 [m], 0.10375 [m], 0 [m]);\n"
                       "point B = point(-0.5 [m], 0 [m], 0 [m]);\n"),
                  0);
        Add(jet = new ModelJet());
    }
    void TearDown() override
    {
        currentModelTime = 0.0;
        JointTest::TearDown();
    }

    void Add(dmsPassport* object) { root->AddChild(object, true, true); }

    static std::optional<double> Value(dmsSensor* sensor)
    {
        sensor->Invalidate();
        double v = 0;
        if (!sensor->Value(v))
            return std::nullopt;
        return v;
    }
    using JointTest::Read;

    dmsReform* Reform(int method, std::vector<dmsPassport*> elements)
    {
        auto* reform = dynamic_cast<dmsReform*>(CreateReformObject(method));
        if (!reform)
            return nullptr;
        Add(reform);
        auto* list = new Listed(typecode::MEDIUM, std::move(elements));
        Add(list);
        reform->SetParam(0, list);
        return reform->Verify() ? reform : nullptr;
    }

    ModelJet* jet = nullptr;
};

TEST_F(MediaOnModel, TheMediumArrayReadsAJetAtItsPoint)
{
    const double eta = 0.25, s = 1 - 0.125;
    const double u = 100.0 * s * s;
    const double tLayer = Ta + (1 - eta) * (T0 + 100.0 * 100.0 / 2010.0 - Ta) - u * u / 2010.0;
    struct Case {
        const char* point;
        double rho, T;
    };
    for (const Case c : {Case{"C", rhoA * muJ * Ta / (T0 * muA), T0},
                         Case{"M", rhoA * muJ * Ta / (tLayer * muA), tLayer}, Case{"B", rhoA, Ta}}) {
        SCOPED_TRACE(c.point);
        auto* array = new dmsMediumParams();
        Add(array);
        ASSERT_TRUE(array->SetParam(0, root->FindChild(c.point)));
        ASSERT_TRUE(array->SetParam(1, jet));
        ASSERT_TRUE(array->Update());
        const auto& outputs = array->OutputSensors();
        ASSERT_EQ(outputs.size(), 4u);
        EXPECT_NEAR(Value(outputs[0]).value_or(-1), c.rho, 1e-12);
        EXPECT_NEAR(Value(outputs[1]).value_or(-1), 340.0, 1e-12);
        EXPECT_NEAR(Value(outputs[2]).value_or(-1), 101325.0, 1e-9);
        EXPECT_NEAR(Value(outputs[3]).value_or(-1), c.T, 1e-9);
    }
}

TEST_F(MediaOnModel, JetReformsSwitchTheJetOffAndOn)
{
    auto* array = new ModelJetArray();
    Add(array);
    array->jets = {jet};
    dmsReform* off = Reform(dmsMethod::MEDIUMs_OFF, {jet});
    dmsReform* on = Reform(dmsMethod::MEDIUMs_ON, {jet});
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(jet->Working());
    currentModelTime = 1.0;
    ASSERT_TRUE(off->Perform());
    EXPECT_FALSE(jet->Working());
    // The array keeps working itself, but the jet switched off blows nothing into it: still ambient air in
    // its core, until it is switched on again.
    Vector3 v;
    double rho = 0;
    ASSERT_TRUE(array->Velocity({0.5, 0, 0}, v));
    ASSERT_TRUE(array->Density({0.5, 0, 0}, rho));
    EXPECT_EQ(length(v), 0.0);
    EXPECT_DOUBLE_EQ(rho, 1.225);
    EXPECT_TRUE(array->Working());
    currentModelTime = 2.0;
    ASSERT_TRUE(on->Perform());
    EXPECT_TRUE(jet->Working());
    ASSERT_TRUE(array->Velocity({0.5, 0, 0}, v));
    EXPECT_NEAR(v.x, 100.0, 1e-9);
}

TEST_F(MediaOnModel, AUniformFlowIsNoJetForTheReforms)
{
    class ModelUniform : public dmsPassport, public MediumV {
    public:
        ModelUniform() : dmsPassport(typecode::MEDIUM, 4504, 0, std::nullopt, nullptr) {}
    };
    auto* uniform = new ModelUniform();
    Add(uniform);
    EXPECT_EQ(Reform(dmsMethod::MEDIUMs_OFF, {jet, uniform}), nullptr);
    const auto& entries = MessageLog::instance().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().group, 36);
    EXPECT_EQ(entries.back().code, 32);
    EXPECT_TRUE(jet->Working());
}

}  // namespace

namespace {

TEST_F(MediaOnModel, AJetArrayHoldsEachListedJetOnceAndRefusesOtherMedia)
{
    auto* second = new ModelJet();
    Add(second);
    second->SetNozzle({0, 0.5, 0}, {1, 0, 0});
    auto* array = new dmsMediumJetArray();
    Add(array);
    auto* list = new Listed(typecode::MEDIUM, {second, jet, second});
    Add(list);
    ASSERT_TRUE(array->SetParam(0, list));
    ASSERT_TRUE(array->Verify());
    ASSERT_EQ(array->jets.size(), 2u);
    // In the order the list first names them.
    EXPECT_EQ(array->jets[0], static_cast<JetStream*>(second));
    EXPECT_EQ(array->jets[1], static_cast<JetStream*>(jet));
    double rho = 0;
    ASSERT_TRUE(array->Density({0.5, 0, 0}, rho));  // in the core of the jet on the axis only
    EXPECT_NEAR(rho, rhoA * muJ * Ta / (T0 * muA), 1e-12);

    // A uniform medium in the list: refused without a message of the array's own.
    class ModelUniform : public dmsPassport, public MediumV {
    public:
        ModelUniform() : dmsPassport(typecode::MEDIUM, 4504, 0, std::nullopt, nullptr) {}
    };
    auto* uniform = new ModelUniform();
    Add(uniform);
    auto* mixed = new Listed(typecode::MEDIUM, {jet, uniform});
    Add(mixed);
    ASSERT_TRUE(array->SetParam(0, mixed));
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(array->Verify());
    EXPECT_EQ(messageCount(), before);
}

}  // namespace
