// A dictionary prepared with one family's vocabulary registered, and resource texts that name their ids
// ("R<id>"), so that captions can be checked by number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/vocabulary/dmsDictionary.h"

template <void (*Register)()>
class VocabularyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Register();
        dmsFrameHooks frame;
        frame.loadResourceString = [](std::int32_t id) { return "R" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(frame);
        d = dmsDictionary::Prepare(true);
    }
    void TearDown() override { dmsDictionary::SetFrameHooks({}); }
    dmsDictionary* d = nullptr;
};
