// The medium-state array with a stand-in medium whose density falls linearly with height: the values at
// the point, the outputs a medium without pressure leaves without value, and the refusal of a missing
// point or medium before any value is asked for.
#include <gtest/gtest.h>

#include <optional>

#include "base/MessageLog.h"
#include "mechanics/sensors/arrays/MediumArrays.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

// ρ(z) = 1.2 − 0.1·z kg/m³, a = 340 m/s, T = 288.15 K, no pressure.
class LayeredAir : public dmsPassport, public Mekvora::Medium::MediumBase {
public:
    LayeredAir() : dmsPassport(typecode::MEDIUM, 4504, 0, std::nullopt, nullptr) {}
    bool Density(const Vector3& p, double& out) override
    {
        out = 1.2 - 0.1 * p.z;
        return true;
    }
    bool SoundSpeed(const Vector3&, double& out) override
    {
        out = 340.0;
        return true;
    }
    bool Pressure(const Vector3&, double& out) override
    {
        out = 101325.0;
        return true;
    }
    bool Temperature(const Vector3&, double& out) override
    {
        out = 288.15;
        return true;
    }
    bool HasPressure() const override { return false; }
    bool HasTemperature() const override { return true; }
};

class MediumArrays : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        ASSERT_EQ(Read("point P = point(1 [m], 2 [m], 3 [m]);\npoint Q = point(0 [m], 0 [m], 5 [m]);\n"), 0);
        air = new LayeredAir();
        root->AddChild(air, true, true);
        array = new dmsMediumParams();
        root->AddChild(array, true, true);
    }

    static std::optional<double> Read(dmsSensor* sensor)
    {
        sensor->Invalidate();
        double v = 0;
        if (!sensor->Value(v))
            return std::nullopt;
        return v;
    }
    using JointTest::Read;

    LayeredAir* air = nullptr;
    dmsMediumParams* array = nullptr;
};

TEST_F(MediumArrays, GiveTheStateOfTheMediumAtThePoint)
{
    ASSERT_TRUE(array->SetParam(0, root->FindChild("P")));
    ASSERT_TRUE(array->SetParam(1, air));
    ASSERT_TRUE(array->Update());
    const auto& outputs = array->OutputSensors();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_NEAR(Read(outputs[0]).value_or(-1), 0.9, 1e-12);  // 1.2 − 0.1·3
    EXPECT_NEAR(Read(outputs[1]).value_or(-1), 340.0, 1e-12);
    EXPECT_FALSE(Read(outputs[2]).has_value());  // the medium has no pressure
    EXPECT_NEAR(Read(outputs[3]).value_or(-1), 288.15, 1e-12);
    // Another point: the density follows its height.
    ASSERT_TRUE(array->SetParam(0, root->FindChild("Q")));
    ASSERT_TRUE(array->Verify());
    EXPECT_NEAR(Read(outputs[0]).value_or(-1), 0.7, 1e-12);
}

TEST_F(MediumArrays, AMissingPointOrMediumIsRefusedBeforeAnyValue)
{
    struct Case {
        const char* point;  // null: no point
        bool medium;        // false: a point stands where the medium belongs
    };
    for (const Case c : {Case{"P", false}, Case{nullptr, true}}) {
        SCOPED_TRACE(c.point ? c.point : "no point");
        if (c.point) {
            ASSERT_TRUE(array->SetParam(0, root->FindChild(c.point)));
        }
        ASSERT_TRUE(array->SetParam(1, c.medium ? static_cast<dmsPassport*>(air) : root->FindChild("Q")));
        if (!c.point) {
            array->SetParam(0, nullptr);
        }
        EXPECT_FALSE(array->Update());
        ASSERT_FALSE(MessageLog::instance().entries().empty());
        EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
        EXPECT_EQ(MessageLog::instance().entries().back().code, 12);
        EXPECT_EQ(array->Medium(), nullptr);
        for (dmsArrayOutputSensor* output : array->OutputSensors()) {
            EXPECT_FALSE(Read(output).has_value());
        }
    }
}

}  // namespace
