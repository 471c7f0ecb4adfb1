// Reading the OpenCRG files the tests write: a data set read for one test, released at its end, with one contact
// point; and the failure of a file that must not read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "platform/opencrg/OpenCrg.h"

namespace mekvora::test {

struct LoadedRoad {
    int id = 0;
    int cp = -1;
    explicit LoadedRoad(const std::filesystem::path& path)
    {
        id = crgLoaderReadFile(path.c_str());
        if (id > 0)
            cp = crgContactPointCreate(id);
    }
    ~LoadedRoad()
    {
        if (id > 0)
            crgDataSetRelease(id);
    }
    LoadedRoad(const LoadedRoad&) = delete;
    LoadedRoad& operator=(const LoadedRoad&) = delete;

    double z(double u, double v) const
    {
        double out = std::numeric_limits<double>::quiet_NaN();
        EXPECT_NE(crgEvaluv2z(cp, u, v, &out), 0) << "u " << u << " v " << v << ": " << crgLastError();
        return out;
    }
};

// Reads a file expected to fail; the text of the failure.
inline std::string failureOf(const std::filesystem::path& path)
{
    const int id = crgLoaderReadFile(path.c_str());
    EXPECT_EQ(id, 0) << path;
    if (id > 0)
        crgDataSetRelease(id);
    return crgLastError();
}

}  // namespace mekvora::test
