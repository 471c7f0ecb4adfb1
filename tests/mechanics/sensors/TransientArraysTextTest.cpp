// The transient-process array read from model text: the keyword makes the array, the keys land in the
// tolerances they name, the start-process reform starts it, and a key of the wrong dimension is refused
// when the model is read.
#include <gtest/gtest.h>

#include <string>

#include "base/MessageLog.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/sensors/arrays/TransientArrays.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

TEST(TransientArraysText, KeysLandInTheirTolerances)
{
    ReadModel model;
    ASSERT_EQ(model.Read("sensor y = time * 1 [m/s];\n"
                         "sensor_array P = transientParams(y, 3 [s], relTol = 0.02, absN = 0.05 [m], relN = 0.1);\n"),
              0);
    auto* array = dynamic_cast<dmsTransientParams*>(model.root->FindChild("P"));
    ASSERT_NE(array, nullptr);
    ASSERT_TRUE(array->Update());
    EXPECT_EQ(array->Input(), model.root->FindChild("y"));
    EXPECT_EQ(array->Interval(), 3.0);
    EXPECT_EQ(array->RelAccuracy(), 0.02);
    EXPECT_EQ(array->AbsBand(), 0.05);
    EXPECT_EQ(array->RelBand(), 0.1);
    EXPECT_EQ(array->AbsAccuracy(), 0.0);
    // The outputs are sensors named within the array.
    for (const char* name : {"definedSS", "steadyState", "timeP", "peak", "timeN", "mean", "deviation"})
        EXPECT_NE(dynamic_cast<dmsSensor*>(array->FindChild(name)), nullptr) << name;
}

// The start-process reform starts the array's process; the finish-process reform does not take it.
TEST(TransientArraysText, TheStartProcessReformStartsTheProcess)
{
    ReadModel model;
    ASSERT_EQ(model.Read("sensor y = time * 1 [m/s];\n"
                         "sensor_array P = transientParams(y, 3 [s]);\n"
                         "reform go = startProcess(list(P));\n"),
              0);
    auto* array = dynamic_cast<dmsTransientParams*>(model.root->FindChild("P"));
    auto* go = dynamic_cast<dmsReform*>(model.root->FindChild("go"));
    ASSERT_NE(array, nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(array->Started());
    ASSERT_TRUE(go->Perform());
    EXPECT_TRUE(array->Started());

    ReadModel refused;
    refused.Read("sensor y = time * 1 [m/s];\n"
                 "sensor_array P = transientParams(y, 3 [s]);\n"
                 "reform stop = finishProcess(list(P));\n");
    auto* stop = dynamic_cast<dmsReform*>(refused.root->FindChild("stop"));
    ASSERT_NE(stop, nullptr);
    const std::size_t before = MessageLog::instance().entries().size();
    EXPECT_FALSE(stop->Verify());
    const auto& entries = MessageLog::instance().entries();
    ASSERT_GT(entries.size(), before);
    EXPECT_EQ(std::make_pair(entries.back().group, entries.back().code), std::make_pair(22, 5));
}

TEST(TransientArraysText, BandOfAnotherDimensionIsRefused)
{
    ReadModel model;
    model.Read("sensor y = time * 1 [m/s];\n"
               "sensor_array P = transientParams(y, 3 [s], absN = 0.05 [s]);\n");
    auto* array = dynamic_cast<dmsTransientParams*>(model.root->FindChild("P"));
    ASSERT_NE(array, nullptr);
    const std::size_t before = MessageLog::instance().entries().size();
    EXPECT_FALSE(array->Verify());
    const auto& entries = MessageLog::instance().entries();
    ASSERT_GT(entries.size(), before);
    EXPECT_EQ(std::make_pair(entries.back().group, entries.back().code), std::make_pair(20, 88));
}

}  // namespace
