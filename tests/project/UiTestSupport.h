// A QApplication for the window tests, and the pictures of windows saved for review: into
// $MEKVORA_WINDOW_PICTURES when set, else into the test's temporary folder.
#pragma once

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace mekvora::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline bool saveWindowPicture(QWidget& window, const TempDir& temp, const QString& name)
{
    window.show();
    QApplication::processEvents();
    const char* folder = std::getenv("MEKVORA_WINDOW_PICTURES");
    const QString dir =
        folder && *folder ? QString::fromLocal8Bit(folder) : QString::fromStdString(temp.path().string());
    return window.grab().save(dir + "/" + name + ".png");
}

}  // namespace mekvora::test
