// The soil interaction creators with a stand-in soil: each kind accepts only its own record, the
// model it makes copies the records, shares the contact surface and keeps the sensor values.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "base/Vector3.h"
#include "mechanics/forces/SurfaceInteractionCreators.h"

namespace {

struct StandInSoil {
    struct Common {
        double step = 0;
    };
    struct Sensors {
        double values[4] = {};
    };
    template <int N>
    struct Surface {
        std::string name;
    };
    template <int N>
    struct Record {
        std::shared_ptr<Surface<N>> surface;
        Vector3 a, b, c, d;
    };
    struct Base {
        virtual ~Base() = default;
        virtual int Kind() const = 0;
    };
    template <int N>
    struct Model : Base {
        Model(const Common& common, const Record<N>& record, Sensors& sensors)
            : common(common), record(record), sensors(sensors)
        {
        }
        int Kind() const override { return N; }
        Common common;
        Record<N> record;
        Sensors& sensors;
    };
};

using Soil = StandInSoil;

}  // namespace

TEST(SurfaceInteractionCreators, EachKindMakesItsModelFromItsOwnRecord)
{
    Soil::Common common{0.01};
    Soil::Sensors sensors;
    auto surface = std::make_shared<Soil::Surface<0>>();
    surface->name = "ground";
    std::any value = Soil::Record<0>{surface, {1, 2, 3}, {}, {}, {}};

    std::unique_ptr<Soil::Base> model = SurfaceInteractionCreators<Soil>()[0](common, value, sensors);
    ASSERT_NE(model, nullptr);
    auto* made = dynamic_cast<Soil::Model<0>*>(model.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(surface.use_count(), 3);  // ours, the value's record and the model's copy

    // The model keeps its copies: the common data and the record may change or go at once; the
    // shared surface and the sensor values stay shared.
    common.step = 1;
    std::any_cast<Soil::Record<0>&>(value).a = {9, 9, 9};
    value.reset();
    EXPECT_EQ(made->common.step, 0.01);
    EXPECT_EQ(made->record.a, (Vector3{1, 2, 3}));
    surface->name = "clay";
    EXPECT_EQ(made->record.surface->name, "clay");
    sensors.values[2] = 5;
    EXPECT_EQ(made->sensors.values[2], 5);

    model.reset();
    EXPECT_EQ(surface.use_count(), 1);

    for (int kind : {1, 2}) {
        std::any other = kind == 1 ? std::any(Soil::Record<1>{}) : std::any(Soil::Record<2>{});
        auto m = SurfaceInteractionCreators<Soil>()[static_cast<std::size_t>(kind)](common, other, sensors);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Kind(), kind);
    }
}

TEST(SurfaceInteractionCreators, AnyOtherValueIsABadCast)
{
    Soil::Common common;
    Soil::Sensors sensors;
    auto surface = std::make_shared<Soil::Surface<1>>();
    const std::any wrong[] = {std::any{}, std::any(Soil::Record<1>{surface, {}, {}, {}, {}}), std::any(42),
                              std::any(Soil::Common{})};
    for (const std::any& value : wrong)
        EXPECT_THROW(SurfaceInteractionCreators<Soil>()[0](common, value, sensors), std::bad_any_cast);
    // Nothing made keeps a share of the surface.
    EXPECT_EQ(surface.use_count(), 2);
    EXPECT_THROW(SurfaceInteractionCreators<Soil>()[1](common, std::any(Soil::Record<0>{}), sensors),
                 std::bad_any_cast);
    EXPECT_THROW(SurfaceInteractionCreators<Soil>()[2](common, std::any(Soil::Record<1>{}), sensors),
                 std::bad_any_cast);
}
