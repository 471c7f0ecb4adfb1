// For test programs that read models naming library models (":moduleW/tire"): the model library's
// lookups are installed before any test runs, as the program installs them at start-up.
#pragma once

#include <gtest/gtest.h>

#include "project/library/ModelLibrary.h"

struct ModelLibraryEnvironment : ::testing::Environment {
    void SetUp() override { InstallModelLibraryLookups(); }
};

inline ::testing::Environment* const kModelLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new ModelLibraryEnvironment);
