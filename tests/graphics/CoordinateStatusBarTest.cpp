// The coordinate status bar: the three forms of a point with hand-worked values, the unit labels, and the
// choice of the reference node (found by name, re-checked, forgotten when it goes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QStatusBar>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/Unit.h"
#include "graphics/CoordinateStatusBar.h"
#include "model/core/dmsPassport.h"
#include "tests/support/LineEditRoom.h"

using namespace Mekvora::Graphics;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "graphics_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qApp ? qApp : new QApplication(argc, argv);
    return *static_cast<QApplication*>(instance);
}

struct Node : dmsPassport {
    Node() : dmsPassport(1009, 0, 0, std::nullopt, nullptr) {}
};

}  // namespace

TEST(CoordinateStatusBar, DisplayedFormsOfPoints)
{
    struct Case {
        std::array<double, 3> point;
        int mode;
        std::array<const char*, 3> texts;
    } cases[] = {
        {{3, 4, 0}, 1, {"0.927295", "5", "0"}},  // atan2(4, 3), 5, 0
        {{3, 4, -7}, 1, {"0.927295", "5", "-7"}},
        {{0, 1, 0}, 1, {"1.5708", "1", "0"}},
        {{0, 0, 1}, 2, {"0", "0", "1"}},
        {{0, 0, 5}, 1, {"0", "0", "5"}},  // on the Z axis the azimuth is 0
        {{1, 1, std::sqrt(2.0)}, 2, {"0.785398", "0.785398", "2"}},
        {{1.5, -2, 1e-7}, 0, {"1.5", "-2", "1e-07"}},
    };
    for (const Case& c : cases) {
        const auto shown = DisplayedCoordinates(c.point, c.mode, 1, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CoordinateText(shown[i]), QString::fromLatin1(c.texts[i])) << c.mode << " " << i;
    }
    // Millimetres and degrees: lengths times 1000, angles times 180/pi.
    const auto scaled = DisplayedCoordinates({0, 2, 0}, 1, 1000, 180 / M_PI);
    EXPECT_EQ(CoordinateText(scaled[0]), QStringLiteral("90"));
    EXPECT_EQ(CoordinateText(scaled[1]), QStringLiteral("2000"));
    // At the origin the polar angle has no value.
    EXPECT_TRUE(std::isnan(DisplayedCoordinates({0, 0, 0}, 2, 1, 1)[1]));
}

TEST(CoordinateStatusBar, ModesRelabelTheFieldsAndShowThePoint)
{
    app();
    CS_StatusBar bar(nullptr);
    bar.set_point(3, 4, 0);
    EXPECT_EQ(bar.label_text(0), QStringLiteral("X"));
    EXPECT_EQ(bar.value_text(0), QStringLiteral("3"));
    bar.set_cylindrical();
    EXPECT_EQ(bar.mode(), 1);
    EXPECT_EQ(bar.label_text(0), QString::fromUtf8("φ"));
    EXPECT_EQ(bar.value_text(0), QStringLiteral("0.927295"));
    EXPECT_EQ(bar.value_text(1), QStringLiteral("5"));
    EXPECT_EQ(bar.value_text(2), QStringLiteral("0"));
    EXPECT_NE(bar.unit_text(0), bar.unit_text(1));  // an angle unit, then a length unit
    bar.set_spherical();
    EXPECT_EQ(bar.label_text(1), QString::fromUtf8("θ"));
    EXPECT_EQ(bar.unit_text(1), bar.unit_text(0));
    bar.set_cartesian();
    EXPECT_EQ(bar.label_text(2), QStringLiteral("Z"));
    EXPECT_EQ(bar.unit_text(0), bar.unit_text(2));
    EXPECT_EQ(bar.unit_text(1), bar.unit_text(2));
}

// In a view as wide as it is beside the reference book on a 1366 x 768 screen the fields are narrower than a
// coordinate's text: each shows the text from its beginning, sign and first digits. They showed its end, so that
// -0.183427 m read "183427" m.
TEST(CoordinateStatusBar, ANarrowFieldShowsItsCoordinateFromTheBeginning)
{
    app();
    CS_StatusBar bar(nullptr);
    bar.resize(612, 32);
    bar.show();
    QApplication::processEvents();
    bar.set_point(-0.183427, -0.372472, 12345.678);
    QApplication::processEvents();
    for (const char* name : {"x_line_edit", "y_line_edit", "z_line_edit"}) {
        const auto* field = bar.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        const bool fits = field->fontMetrics().horizontalAdvance(field->text()) < field->contentsRect().width() - 4;
        EXPECT_TRUE(fits || field->cursorPosition() == 0)
            << name << ": \"" << field->text().toStdString() << "\" in " << field->width() << " pixels";
    }
}

// The unit fields hold their whole unit text: "[mm]" in a field of 36 pixels showed as "nm]".
TEST(CoordinateStatusBar, TheUnitFieldsHoldTheirWholeText)
{
    app();
    buildUnitSystems();
    UnitSystem* system = currentUnitSystem();
    ASSERT_NE(system, nullptr);
    const std::string length = system->unitName(kQuantityLength);
    const std::string angle = system->unitName(kQuantityAngle);
    CS_StatusBar bar(nullptr);
    bar.resize(612, 32);
    bar.show();
    for (const auto& [lengthUnit, angleUnit] :
         {std::pair{"mm", "deg"}, std::pair{"mcm", "rad"}, std::pair{"m", "rad"}}) {
        system->text(kQuantityLength) = lengthUnit;
        system->text(kQuantityAngle) = angleUnit;
        bar.units_changed();
        for (int mode = 0; mode < 3; ++mode) {
            (mode == 0 ? bar.set_cartesian() : mode == 1 ? bar.set_cylindrical() : bar.set_spherical());
            QApplication::processEvents();
            for (const char* name : {"x_units", "y_units", "z_units"}) {
                const auto* field = bar.findChild<QLineEdit*>(QString::fromLatin1(name));
                ASSERT_NE(field, nullptr) << name;
                EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width() - 8)
                    << name << ": \"" << field->text().toStdString() << "\" in " << field->width() << " pixels";
            }
        }
    }
    system->text(kQuantityLength) = length;
    system->text(kQuantityAngle) = angle;
}

// In the status bar of a view 599 pixels wide (a view beside the reference book on a 1366x768 screen) the three
// fields show a coordinate of ten characters whole, as wide as "-1234.5678" (the six digits of -0.0123457), written
// a little smaller (8 points at least) where the field lacks the room. They held eight characters ("-1234.57") and
// cut the rest. In a view of a 1920x1080 screen the fields keep the bar's 10-point font and stay
// at most 150 pixels wide; on both the node box stays whole, inside the view.
TEST(CoordinateStatusBar, TheFieldsShowATenCharacterCoordinateWholeInANarrowView)
{
    app();
    const char* folder = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path screens = folder && *folder ? folder : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(screens);
    for (const int viewWidth : {599, 1180}) {
        SCOPED_TRACE(viewWidth);
        QMainWindow view;
        auto* bar = new CS_StatusBar(nullptr, &view);
        view.setCentralWidget(new QWidget(&view));
        view.statusBar()->setSizeGripEnabled(false);  // as the scene view has it
        view.statusBar()->addPermanentWidget(bar, 1);
        view.resize(viewWidth, 300);
        view.show();
        QApplication::processEvents();
        ASSERT_EQ(view.width(), viewWidth);
        const auto* nodes = bar->findChild<QComboBox*>(QStringLiteral("node_cbox"));
        ASSERT_NE(nodes, nullptr);
        for (const auto& p : {std::array<double, 3>{-0.0123457, -1234.5678, -0.0123457},
                              std::array<double, 3>{-0.183427, -0.0123457, 12345.678}}) {
            bar->set_point(p[0], p[1], p[2]);
            QApplication::processEvents();
            for (const char* name : {"x_line_edit", "y_line_edit", "z_line_edit"}) {
                const auto* field = bar->findChild<QLineEdit*>(QString::fromLatin1(name));
                ASSERT_NE(field, nullptr) << name;
                EXPECT_GE(mekvora::test::lineEditTextRoom(*field),
                          field->fontMetrics().horizontalAdvance(field->text()))
                    << name << " shows \"" << field->text().toStdString() << "\" in " << field->width() << " pixels at "
                    << field->font().pointSizeF() << " points";
                EXPECT_GE(field->font().pointSizeF(), 8.0) << name;
                if (field->text().size() == 10) {  // as wide as "-1234.5678" in the same font
                    EXPECT_GE(mekvora::test::lineEditTextRoom(*field),
                              field->fontMetrics().horizontalAdvance(QStringLiteral("-1234.5678")))
                        << name;
                }
                if (viewWidth >= 1180) {
                    EXPECT_EQ(field->font().pointSizeF(), bar->font().pointSizeF()) << name;
                }
                EXPECT_LE(field->width(), 150) << name;
            }
            EXPECT_GE(nodes->width(), 150);
            EXPECT_LE(nodes->mapTo(&view, QPoint(nodes->width(), 0)).x(), view.width());
        }
        bar->set_point(-0.0123457, -1234.5678, -0.0123457);
        QApplication::processEvents();
        EXPECT_TRUE(view.statusBar()->grab().save(QString::fromStdString(
            (screens / ("coordinates-in-a-view-" + std::to_string(viewWidth) + ".png")).string())));
    }
}

TEST(CoordinateStatusBar, ReferenceNodesAreFoundByNameAndDroppedWhenGone)
{
    app();
    CS_StatusBar bar(nullptr);
    Node node;
    bool exists = true;
    bar.find_node = [&](const std::string& name) -> dmsPassport* {
        return exists && name == "model.base" ? &node : nullptr;
    };
    bar.select_node(QStringLiteral("model.base"));
    EXPECT_EQ(bar.node(), &node);
    EXPECT_EQ(bar.node_name(), QStringLiteral("model.base"));
    // Picking it again selects the same entry.
    bar.select_node(QStringLiteral("model.base"));
    EXPECT_EQ(bar.node(), &node);
    // The notice before the node is deleted drops the pointer; the check by name then finds it gone.
    bar.forget_node(&node);
    EXPECT_EQ(bar.node(), nullptr);
    exists = false;
    bar.revalidate_node();
    EXPECT_EQ(bar.node(), nullptr);
    EXPECT_EQ(bar.node_name(), QString::fromLatin1(CS_StatusBar::kProjectFrame));
    // A name that is no node falls back to the project frame at once.
    bar.select_node(QStringLiteral("model.nothing"));
    EXPECT_EQ(bar.node(), nullptr);
    EXPECT_EQ(bar.node_name(), QString::fromLatin1(CS_StatusBar::kProjectFrame));
}
