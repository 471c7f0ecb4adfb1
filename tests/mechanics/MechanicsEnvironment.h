// For test programs outside mechanics that read models holding bodies, joints or gravity (the bundled
// examples, the writer fixtures): the mechanics families join the dictionary before any test builds it.
#pragma once

#include <gtest/gtest.h>

#include "mechanics/MechanicsFamilies.h"

struct MechanicsFamiliesEnvironment : ::testing::Environment {
    void SetUp() override { InstallMechanicsFamilies(); }
};

inline ::testing::Environment* const kMechanicsFamiliesEnvironment =
    ::testing::AddGlobalTestEnvironment(new MechanicsFamiliesEnvironment);
