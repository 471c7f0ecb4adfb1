#include "plotter/SaveImageDialog.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/TempDir.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(SaveImageArithmetic, MillimetresAndPixels)
{
    struct Case {
        int px;
        int dpi;
        double mm;
    };
    const Case cases[] = {
        {960, 96, 254.002}, {480, 96, 127.001}, {96, 96, 25.4002}, {300, 300, 25.4002}, {1, 72, 0.352781}};
    for (const Case& c : cases) {
        EXPECT_NEAR(pixelsToMillimetres(c.px, c.dpi), c.mm, 1e-6) << c.px << " px";
        // Shown with two decimals, the value still gives back the same pixel count.
        const double shown = std::round(c.mm * 100) / 100;
        if (c.px > 10) {
            EXPECT_EQ(millimetresToPixels(shown, c.dpi), c.px) << c.px << " px";
        }
    }
    EXPECT_EQ(millimetresToPixels(254.00, 96), 960);
    EXPECT_EQ(millimetresToPixels(127.00, 96), 480);
}

TEST(SaveImageArithmetic, FileNameTakesTheFilterExtension)
{
    struct Case {
        const char* name;
        const char* filter;
        const char* result;
    };
    const Case cases[] = {{"picture", "*.png", "picture.png"},
                          {"picture.PNG", "*.png", "picture.PNG"},
                          {"picture.jpg", "*.png", "picture.jpg.png"},
                          {"/tmp/a/b.bmp", "*.bmp", "/tmp/a/b.bmp"},
                          {"x", "*.jpeg", "x.jpeg"}};
    for (const Case& c : cases)
        EXPECT_EQ(completeImageFileName(QString::fromLatin1(c.name), QString::fromLatin1(c.filter)),
                  QString::fromLatin1(c.result))
            << c.name;
}

TEST(SaveImageDialog, SizeFieldsFollowTheArea)
{
    plottertest::ensureApplication();
    SaveImageDialog dialog(QSize(960, 480));
    const int dpi = dialog.dpi();
    EXPECT_NEAR(dialog.widthSpin()->value(), std::round(960 * 25.4002 / dpi * 100) / 100, 1e-9);
    EXPECT_EQ(dialog.imageSize(), QSize(960, 480));
    EXPECT_EQ(dialog.widthSpin()->locale(), QLocale::c());
    dialog.widthSpin()->setValue(10);
    EXPECT_NE(dialog.imageSize().width(), 960);
    QMetaObject::invokeMethod(&dialog, "setAreaSizeAsImageSize");
    EXPECT_EQ(dialog.imageSize(), QSize(960, 480));
}

TEST(SaveImageDialog, NewPathIsAcceptedWithoutQuestion)
{
    plottertest::ensureApplication();
    mekvora::test::TempDir dir;
    SaveImageDialog dialog(QSize(100, 100));
    dialog.pathEdit()->setText(QString::fromStdString((dir / "new.png").string()));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isOverwriteConfirmed());
}

}  // namespace
