// Mass controls on a MIP read from model text: the integral of their sensors advanced by hand, the "work" switch,
// the unit check of the sensors, a sensor that cannot be computed, the state record and the release.
#include <cstring>

#include "geometry/mass/dmsMIP.h"
#include "mechanics/bodies/ControlMIC.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/mechanics/motions/MotionTestSupport.h"

namespace {

// A list that holds the sensors it is given.
class SensorList : public dmsObjList {
public:
    SensorList() : dmsObjList(methodcode::DEFINE, 1) {}
    using dmsObjList::StoreElements;
};

class ControlMICTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        ASSERT_EQ(Read("point P = point(0 [m], 0 [m], 0 [m]);\nMIP m = massPoint(P, 10 [kg]);\n"), 0)
            << error.code << " at " << error.line << ":" << error.column;
        loss = Named("loss", "kg/s", -1.0);
        gain = Named("gain", "g/s", 250.0 * 1e-3);
        auto* offFlag = new dmsFLAG(dmsFlag::flagWorkOff);
        offFlag->SetName(std::string_view("offFlag"));
        root->AddChild(offFlag, true, true);
        control = Control("C", {loss}, nullptr);
        Control("Off", {loss, gain}, offFlag);
        ASSERT_TRUE(control->Verify());
        ASSERT_TRUE(dynamic_cast<ControlMIC*>(Find("Off"))->Verify());
    }

    // A list of the given sensors owned by the root model.
    dmsObjList* List(const char* name, std::vector<dmsPassport*> elements)
    {
        auto* list = new SensorList();
        list->SetName(std::string_view(name));
        list->SetElementType(typecode::SENSOR);
        list->StoreElements(std::move(elements));
        root->AddChild(list, true, true);
        return list;
    }

    // A mass control of the MIP "m" over the sensors, with "work" holding the flag when one is given.
    ControlMIC* Control(const char* name, std::vector<dmsPassport*> sensors, dmsPassport* work)
    {
        auto* c = new ControlMIC();
        c->SetName(std::string_view(name));
        root->AddChild(c, true, true);
        c->SetParam(0, Find("m"));
        c->SetParam(1, List((std::string(name) + "_sensors").c_str(), std::move(sensors)));
        if (work)
            c->SetParam(2, work);
        return c;
    }

    // A scripted sensor of constant value under exactly this name.
    ScriptedSensor* Named(const char* name, const char* unit, double value)
    {
        auto* sensor = new ScriptedSensor(2, U(unit));
        sensor->SetName(std::string_view(name));
        sensor->fixed.value = value;
        root->AddChild(sensor, true, true);
        return sensor;
    }

    // Explicit Euler steps of dt on the control's one value, as the integrator would advance it.
    static void Advance(ControlMIC& c, double dt, int steps)
    {
        c.stateOffset = 0;
        for (int i = 0; i < steps; ++i) {
            double derivative = 99;
            ASSERT_TRUE(c.ComputeDerivative(&derivative));
            c.values[0] += derivative * dt;
        }
    }

    ScriptedSensor* loss = nullptr;
    ScriptedSensor* gain = nullptr;
    ControlMIC* control = nullptr;
};

TEST_F(ControlMICTest, TheIntegralOfTheSensorsIsTheAddedMass)
{
    auto* mip = dynamic_cast<dmsMIP*>(Find("m"));
    ASSERT_NE(mip, nullptr);
    EXPECT_TRUE(control->IsSwitchedOn());
    EXPECT_TRUE(control->integrated);
    ASSERT_TRUE(control->Fixation());
    EXPECT_EQ(control->AddedMass(), 0.0);
    Advance(*control, 1.0, 3);
    EXPECT_DOUBLE_EQ(mip->InitialMass() + control->AddedMass(), 7.0);

    // Release zeroes the integral and empties the run-time pointers in place.
    control->runObjects = {mip, control};
    control->ReleaseFixation();
    EXPECT_EQ(control->AddedMass(), 0.0);
    ASSERT_EQ(control->runObjects.size(), 2u);
    EXPECT_EQ(control->runObjects[0], nullptr);
    EXPECT_EQ(control->runObjects[1], nullptr);
}

TEST_F(ControlMICTest, WorkOffSwitchesEverythingOffAndSensorsOfAnyMassRateUnitCount)
{
    auto* off = dynamic_cast<ControlMIC*>(Find("Off"));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->IsSwitchedOn());
    EXPECT_FALSE(off->DerivativeOn());
    EXPECT_FALSE(off->integrated);
    double derivative = 5;
    off->stateOffset = 0;
    ASSERT_TRUE(off->ComputeDerivative(&derivative));
    EXPECT_EQ(derivative, 0.0);
    // Switched on, the gram-per-second sensor adds its value in SI.
    off->SetParam(2, nullptr);
    ASSERT_TRUE(off->Verify());
    ASSERT_TRUE(off->ComputeDerivative(&derivative));
    EXPECT_DOUBLE_EQ(derivative, -1.0 + 0.25);
}

TEST_F(ControlMICTest, ASensorOfAnotherDimensionIsRefused)
{
    ControlMIC* other = Control("Other", {Named("heavy", "kg", 1.0)}, nullptr);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(other->Verify());
    EXPECT_EQ(LastSince(before), std::make_pair(31, 6));
}

TEST_F(ControlMICTest, AFailingSensorAddsNothingAndIsReported)
{
    ASSERT_TRUE(control->Fixation());
    loss->valid = false;
    const std::uint64_t before = messageCount();
    double derivative = 3;
    ASSERT_TRUE(control->ComputeDerivative(&derivative));
    EXPECT_EQ(derivative, 0.0);
    EXPECT_EQ(LastSince(before), std::make_pair(31, 7));
}

TEST_F(ControlMICTest, StateRecordCarriesTheSwitchAndTheIntegral)
{
    ASSERT_TRUE(control->Fixation());
    Advance(*control, 0.5, 3);
    std::vector<std::uint8_t> on;
    control->SaveState(on);
    ASSERT_EQ(on.size(), 12u);
    std::int32_t word = -1;
    double value = 0;
    std::memcpy(&word, on.data(), 4);
    std::memcpy(&value, on.data() + 4, 8);
    EXPECT_EQ(word, 0);
    EXPECT_DOUBLE_EQ(value, -1.5);

    control->SetSwitchedOn(false);
    control->values[0] = 0;
    std::vector<std::uint8_t> off;
    control->SaveState(off);
    std::memcpy(&word, off.data(), 4);
    std::memcpy(&value, off.data() + 4, 8);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(value, 0.0);

    std::size_t offset = 0;
    control->RestoreState(on, offset);
    EXPECT_EQ(offset, 12u);
    EXPECT_TRUE(control->IsSwitchedOn());
    EXPECT_DOUBLE_EQ(control->AddedMass(), -1.5);

    std::vector<std::uint8_t> cut(on.begin(), on.begin() + 11);
    offset = 0;
    EXPECT_THROW(control->RestoreState(cut, offset), std::runtime_error);
    EXPECT_EQ(offset, 0u);
}

}  // namespace
