// The store passes' cast: per dynamic type it remembers only whether the cast can succeed, so that every object
// still gets its own (correctly adjusted) pointer and a type known to fail never becomes one.
#include <gtest/gtest.h>

#include "graphics/StoreCast.h"

using Mekvora::Graphics::StoreCast;

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Left : virtual Base {
    int left = 1;
};
struct Right : virtual Base {
    int right = 2;
};
struct Both : Left, Right {};
struct Other : Base {};

}  // namespace

TEST(StoreCast, GivesWhatTheDynamicCastGivesForEveryObjectAndEveryTime)
{
    Both both1, both2;
    Other other;
    Left left;
    Base* objects[] = {&both1, &other, &left, &both2, &other, &left, &both1};
    for (int pass = 0; pass < 2; ++pass)
        for (Base* object : objects) {
            EXPECT_EQ(StoreCast<Left>(object), dynamic_cast<Left*>(object));
            EXPECT_EQ(StoreCast<Right>(object), dynamic_cast<Right*>(object));
            EXPECT_EQ(StoreCast<Both>(object), dynamic_cast<Both*>(object));
            EXPECT_EQ(StoreCast<Other>(object), dynamic_cast<Other*>(object));
        }
    EXPECT_EQ(StoreCast<Right>(static_cast<Base*>(&both2)), static_cast<Right*>(&both2)) << "its own pointer";
    EXPECT_EQ(StoreCast<Left>(static_cast<Base*>(nullptr)), nullptr);
}
