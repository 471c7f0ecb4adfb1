// Evaluating the laws allocates nothing: counted by replacing the global allocation functions of this program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include "contact/force/InteractionLaws.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace Mekvora::Contact::Model;

TEST(LawAllocationTest, EvaluatorsAllocateNothing)
{
    BodyMotion a;
    BodyMotion b;
    b.velocity = {0.3, 0, -0.2};
    ContactPointData contact{{0, 0, 0}, {0, 0, -0.001}, {0, 0, 1}, -0.001};
    ContactPointOutput out;
    const PointInputs in{a, b, contact, out};

    const KelvinVoigt::Data kv{1e5, 10, 0.01};
    const ExtendedHertz::Data hertz{1e7, 500};
    const RubberLike::Data rubber{1e5, 50, 0.004};
    UserDefined::Data user;
    user.elastic = [](double x) -> std::optional<double> { return 1e5 * x; };
    user.damping = [](double x, double v) -> std::optional<double> { return 10 * x * v; };
    const Coulomb::Data coulomb{0.4, 0.3, 0.01, 0.02};
    const Brush::Data brushData{0.5, 1.3, 1e4, 10};

    const KelvinVoigt kvLaw(kv, in, true);
    const ExtendedHertz hertzLaw(hertz, in, true);
    const RubberLike rubberLaw(rubber, in, false);
    const UserDefined userLaw(user, in, true);
    const Coulomb coulombLaw(coulomb, out, contact.normal);
    const NoFriction none(NoFriction::Data{}, out);
    Brush brush(brushData, out, contact.normal, a.placement);

    const long before = allocations.load();
    bool ok = true;
    for (int i = 0; i < 100; ++i) {
        contact.p2.z = -0.001 * (1 + i % 3);
        contact.distance = contact.p2.z;
        ok &= kvLaw.Evaluate();
        ok &= hertzLaw.Evaluate();
        ok &= rubberLaw.Evaluate();
        ok &= userLaw.Evaluate();
        ok &= coulombLaw.Evaluate();
        ok &= none.Evaluate();
        ok &= brush.Evaluate();
        brush.Step(i % 17 != 16);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_TRUE(ok);
}
