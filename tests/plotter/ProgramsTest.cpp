// The programs of the plotting library as a user starts them: the demonstration program without a display,
// and Qt's own texts in the program's language.
#include "plotter/QtTranslations.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/TempDir.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Without a display the program used to abort in the platform plugin, although it only writes a file.
TEST(PlotterDemo, DrawsWithoutADisplay)
{
    mekvora::test::TempDir dir;
    const std::filesystem::path picture = dir.path() / "sine.png";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" VDPLOTTER_DEMO "' '" +
                                std::string(PLOTTER_TEST_DATA) + "/sine.tbl' '" + picture.string() +
                                "' 640 480 > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 0);
}

// Qt's dialog buttons used to read "Yes" and "Cancel" beside the program's Russian texts.
TEST(QtTranslations, DialogButtonsSpeakTheProgramsLanguage)
{
    plottertest::ensureApplication();
    ASSERT_TRUE(vdPlotter::installQtTranslations());
    EXPECT_TRUE(vdPlotter::installQtTranslations());  // once is enough; a second call changes nothing
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
}

}  // namespace
