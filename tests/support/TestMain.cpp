// Entry point of every test program: the user data folder and the documents folder point into a
// private temporary folder, so that no test reads or writes the settings of the person running it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    mekvora::test::TempDir home;
    const auto appData = home.path() / "appdata";
    const auto docs = home.path() / "documents";
    std::filesystem::create_directories(appData);
    std::filesystem::create_directories(docs);
    ::setenv("APPDATA", appData.c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return RUN_ALL_TESTS();
}
