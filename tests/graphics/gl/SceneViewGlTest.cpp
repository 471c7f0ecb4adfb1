// The scene view window on a real 3-D view: its tool bar, projection and context menus, the settings dialog
// (defaults, OK, Apply, Cancel, default filter, show and hide all, colours), the settings applied to the view
// and kept when a view is closed and another opened, and the Russian texts of the embedded translation.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <filesystem>

#include <osg/Geode>
#include <osg/Geometry>

#include "graphics/CoordinateStatusBar.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/SceneViewSettingsDialog.h"
#include "graphics/ViewController.h"
#include "graphics/WorkbenchCallbacks.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

// The environment variable wins only when it is set and not empty; the first test keeps getenv's
// null from being dereferenced, the second makes an empty value fall back to the directory built
// in by the macro.
std::filesystem::path screensDir()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// A unit square outline in the z = 0 plane.
class SquareScene : public IScene {
public:
    // The points are pushed in the order the outline is drawn: the line loop joins 0-1-2-3 and
    // closes back to 0, so a changed order would cross the square. The draw count of 4 must match
    // the number of points.
    SquareScene() : root_(new osg::Group)
    {
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        for (const osg::Vec3 p : {osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(1, 1, 0), osg::Vec3(0, 1, 0)})
            points->push_back(p);
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(points.get());
        osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
        colors->push_back({0, 0, 0, 1});
        // One colour for the whole geometry, which is why the colour array holds a single entry
        // and not one for each point.
        geometry->setColorArray(colors.get(), osg::Array::BIND_OVERALL);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry.get());
        root_->addChild(geode.get());
    }
    // Hands out a bare pointer; root_ keeps the reference, so the node lives as long as this scene
    // does.
    osg::Node* root() override { return root_.get(); }
    // The viewport settings are ignored: the tests drive the window and its dialogs, not picking
    // in the scene.
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings&) override
    {
        return std::make_unique<NullSceneInteractor>();
    }

private:
    osg::ref_ptr<osg::Group> root_;
};

// Gives each test its own container with one open view and a recording host palette. The palette
// callbacks are reached through static accessors and would outlast the fixture, so what SetUp
// assigns TearDown replaces.
class SceneViewGlTest : public FrameFixture {
protected:
    // Qt is started before any widget is made. A fatal failure here, or inside open_view() called
    // from here, makes googletest skip the test body but still run TearDown, which therefore has
    // to cope with a null container.
    void SetUp() override
    {
        startQt();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        // A host palette of distinct colours: type code t has the colour 0x00t0t0-ish pattern below.
        WorkbenchCallbacks::palette_color() = [](int type) -> std::uint32_t {
            // Type 1005 gives 5 * 0x010203 = 0x050A0F and type 1025 gives 0x19324B. Different
            // codes give different colours, so a table row wired to the wrong type shows up in a
            // comparison.
            return static_cast<std::uint32_t>(type - 1000) * 0x010203u;
        };
        // Captures this fixture, so the callback must not stay installed once the fixture is gone.
        WorkbenchCallbacks::set_palette_color() = [this](int type, std::uint32_t rgb) { stored[type] = rgb; };
        container = std::make_unique<SceneViewContainer>(nullptr);
        open_view();
    }
    void TearDown() override
    {
        // The views go first, while the scene and the recording callbacks they may use are still
        // alive; only then are the callbacks replaced by ones that capture nothing.
        container.reset();
        QApplication::processEvents();
        WorkbenchCallbacks::palette_color() = [](int) -> std::uint32_t { return 0x7F7F7Fu; };
        WorkbenchCallbacks::set_palette_color() = [](int, std::uint32_t) {};
        FrameFixture::TearDown();
    }
    // Opens a view on the shared scene and waits until it can be drawn. It also points the view
    // member at the new window, so a test that closed the view or replaced the container calls it
    // before using view again.
    void open_view()
    {
        // The locked pointer is a temporary, so the fixture keeps only a bare pointer and the
        // container decides how long the view lives. An expired result becomes null and is caught
        // by the next line.
        view = container->create_scene_view(&scene, "scene view").lock().get();
        ASSERT_NE(view, nullptr);
        view->resize(900, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        ASSERT_NE(view->viewport(), nullptr);
        // Polls at most 50 times with 20 ms between, about one second; a viewport that is valid
        // already costs no wait.
        for (int i = 0; i < 50 && !view->viewport()->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
    }
    // The object names of a widget's actions, "|" for a separator, hidden actions left out.
    static QStringList names(const QList<QAction*>& actions, bool visible_only)
    {
        QStringList out;
        for (QAction* a : actions) {
            if (visible_only && !a->isVisible())
                continue;
            // Drops the seven characters of the "action_" prefix: "action_Pan" becomes "Pan".
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName().mid(7));
        }
        return out;
    }
    // Asking for the dialog is enough to get one, even if it was never opened; the translation
    // test relies on this. A test about first use must therefore look with findChildren() before
    // it calls this or w().
    SettingsDialog* dialog() { return view->settings_dialog(); }
    template <class T>
    T* w(const char* name)
    {
        return dialog()->widget<T>(name);
    }

    // Declared before the container, so it is destroyed after it: the views are given a pointer to
    // this scene.
    SquareScene scene;
    std::unique_ptr<SceneViewContainer> container;
    // Not owned. It is stale after the view is closed or the container reset, until open_view()
    // sets it again.
    SceneView* view = nullptr;
    // Colours the window has sent to the host, by type code; a later store for the same code
    // replaces the earlier one.
    std::map<int, std::uint32_t> stored;
};

TEST_F(SceneViewGlTest, ToolBarAndMenusHoldTheActionsInTheirOrder)
{
    ASSERT_NE(view->tool_bar(), nullptr);
    // The list is taken with hidden actions included, so SelectBox, BoxSelectDepth, Grid, Shadows
    // and MoveBody appear here although the loop below expects them to be invisible.
    EXPECT_EQ(names(view->tool_bar()->actions(), false).join(' '),
              "SelectSingle SelectBox BoxSelectDepth | FitIn Projection | Pan RotateAroundCursor Rotate ZoomBox Zoom | "
              "AddPoint | Settings FlexBodySettings Grid Filter DisplayMode Shadows Trace | MovePoint MoveBody | "
              "Forces AllForces BodyForces");
    EXPECT_EQ(view->tool_bar()->iconSize(), QSize(32, 32));
    // With this policy Qt neither opens a menu for the bar nor passes the request on to the main
    // window, whose own menu would offer to hide the bar.
    EXPECT_EQ(view->tool_bar()->contextMenuPolicy(), Qt::PreventContextMenu);
    for (const char* hidden :
         {"action_SelectBox", "action_BoxSelectDepth", "action_Grid", "action_Shadows", "action_MoveBody"})
        EXPECT_FALSE(view->action(hidden)->isVisible()) << hidden;
    // Every shown tool-bar action has its drawn icon.
    for (QAction* a : view->tool_bar()->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            EXPECT_FALSE(a->icon().pixmap(32, 32).isNull()) << a->objectName().toStdString();
        }
    }
    auto* projection = qobject_cast<QToolButton*>(view->tool_bar()->widgetForAction(view->action("action_Projection")));
    ASSERT_NE(projection, nullptr);
    // The menu opens on the press itself; the button's own action is not triggered.
    EXPECT_EQ(projection->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(names(view->projection_menu()->actions(), false).join(' '),
              "Projection_Front Projection_Back Projection_Left Projection_Right Projection_Top Projection_Bottom "
              "Projection_Isometric");
    EXPECT_EQ(names(view->context_menu()->actions(), false).join(' '),
              "Settings FlexBodySettings | Toolbar Controller Statusbar CoordinateSystem | ColsestCoordinatePlane "
              "Projection | CopyImage");
    EXPECT_EQ(view->action("action_AddPoint")->shortcut(), QKeySequence(QStringLiteral("F2")));
    EXPECT_EQ(view->action("action_Projection_Bottom")->shortcut(), QKeySequence(QStringLiteral("Shift+U")));
    // The coordinate status bar is a permanent widget of the window's status bar; its actions have their icons.
    EXPECT_EQ(view->status_bar()->parentWidget(), view->statusBar());
    for (const char* name : {"action_Cartesian", "action_Cylindrical", "action_Spherical", "action_SelectNode"})
        EXPECT_FALSE(view->status_bar()->findChild<QAction*>(name)->icon().pixmap(24, 24).isNull()) << name;
}

TEST_F(SceneViewGlTest, ContextMenuShowsTheWindowsLiveState)
{
    // Two parts are changed away from their defaults behind the menu's back and the status bar is
    // left alone, so the check marks are right only if they are read from the window when the menu
    // opens.
    view->tool_bar()->hide();
    view->viewport()->show_coordinate_system(false);
    // Returns while the menu is still open, so the test can inspect it and must hide it itself.
    view->open_context_menu(view->viewport()->mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    EXPECT_TRUE(view->context_menu()->isVisible());
    EXPECT_FALSE(view->action("action_Toolbar")->isChecked());
    EXPECT_TRUE(view->action("action_Statusbar")->isChecked());
    EXPECT_FALSE(view->action("action_CoordinateSystem")->isChecked());
    view->context_menu()->hide();
    // The menu's toggles act on the window.
    view->action("action_Toolbar")->trigger();
    EXPECT_FALSE(view->tool_bar()->isHidden());
    view->action("action_Statusbar")->trigger();
    EXPECT_TRUE(view->statusBar()->isHidden());
}

TEST_F(SceneViewGlTest, NewViewOpensTheDialogWithTheDefaults)
{
    // The dialog is modal, yet the call returns at once; the test goes on with the dialog open and
    // ends it with reject().
    view->open_settings_dialog();
    QApplication::processEvents();
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(dialog()->isModal());
    EXPECT_FALSE(w<QPushButton>("enable_filter_btn")->isChecked());
    for (const char* on :
         {"line_image_btn", "surface_image_btn", "solid_image_btn", "assembly_image_btn", "body_image_btn"})
        EXPECT_TRUE(w<QToolButton>(on)->isChecked()) << on;
    for (const char* off : {"point_image_btn", "node_image_btn", "joint_image_btn", "force_pictogram_btn",
                            "body_label_btn", "line_label_btn", "force_label_btn"})
        EXPECT_FALSE(w<QToolButton>(off)->isChecked()) << off;
    EXPECT_EQ(w<QSlider>("arrow_size_slider")->value(), 50);
    EXPECT_EQ(w<QSlider>("trace_fade_slider")->value(), 50);
    EXPECT_TRUE(w<QRadioButton>("image_style_wireframe_rbtn")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("trace_on_checkbox")->isChecked());
    for (const char* on : {"toolbar_checkbox", "statusbar_checkbox", "coordinate_system_checkbox"})
        EXPECT_TRUE(w<QCheckBox>(on)->isChecked()) << on;
    // The slider ranges; the Quality and Color tabs hidden, the dialog on its first tab.
    EXPECT_EQ(w<QSlider>("arrow_size_slider")->maximum(), 100);
    EXPECT_EQ(w<QSlider>("trace_fade_slider")->maximum(), 99);
    QTabWidget* tabs = dialog()->tab_widget();
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->isTabVisible(0) && tabs->isTabVisible(1) && tabs->isTabVisible(3));
    // Hidden tabs still count and keep their index, so the count above is 5 and the tab after a
    // hidden one does not move up. Widgets on hidden tabs can still be found by name.
    EXPECT_FALSE(tabs->isTabVisible(2) || tabs->isTabVisible(4));
    // Colours: row 0 pure red, rows 1..10 the host colour of their type codes.
    auto* colors = w<QTableWidget>("color_table");
    ASSERT_EQ(colors->rowCount(), 11);
    // Row 0 has a fixed colour and does not ask the host: the test palette has no pure red to give
    // for it.
    EXPECT_EQ(colors->item(0, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(colors->item(1, 1)->background().color(), QColor::fromRgb(5 * 0x010203u));    // 1005 solid
    EXPECT_EQ(colors->item(10, 1)->background().color(), QColor::fromRgb(25 * 0x010203u));  // 1025 MIP
    dialog()->reject();
}

// The two settings dialogs are made on first use; the settings dialog made then applies and keeps a changed
// setting, and the next open shows it in the same dialog.
TEST_F(SceneViewGlTest, TheSettingsDialogsAreMadeOnFirstUseAndKeepAChangedSetting)
{
    // Searched among the children rather than through dialog(), because that call would itself
    // make the dialog.
    EXPECT_TRUE(view->findChildren<SettingsDialog*>().isEmpty());
    EXPECT_TRUE(view->findChildren<FlexBodySettingsDialog*>().isEmpty());
    // Unlike settings_dialog(), this accessor makes nothing and returns null until the action has
    // been used.
    EXPECT_EQ(view->flexbody_settings(), nullptr);
    view->action("action_Settings")->trigger();
    ASSERT_EQ(view->findChildren<SettingsDialog*>().size(), 1);
    SettingsDialog* made = view->findChildren<SettingsDialog*>().front();
    EXPECT_EQ(dialog(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_TRUE(made->isModal());
    w<QSlider>("arrow_size_slider")->setValue(30);
    made->button_box()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view->view_settings().arrow_size, 30);
    // The factor runs from 0.5 at slider 0 to 1.5 at slider 100, so 30 gives 0.5 + 30 / 100 = 0.8.
    EXPECT_NEAR(view->settings().size_factors[1], 0.8, 1e-12);
    view->action("action_Settings")->trigger();
    EXPECT_EQ(view->findChildren<SettingsDialog*>().size(), 1);
    EXPECT_EQ(dialog(), made);
    EXPECT_EQ(w<QSlider>("arrow_size_slider")->value(), 30);
    made->reject();

    view->action("action_FlexBodySettings")->trigger();
    ASSERT_NE(view->flexbody_settings(), nullptr);
    EXPECT_TRUE(view->flexbody_settings()->isVisible());
    // Closing only hides the dialog: the next trigger must show the same one, so the count of
    // children stays 1.
    view->flexbody_settings()->close();
    view->action("action_FlexBodySettings")->trigger();
    EXPECT_EQ(view->findChildren<FlexBodySettingsDialog*>().size(), 1);
    view->flexbody_settings()->close();
}

TEST_F(SceneViewGlTest, ApplyAndOkStoreAndApplyTheRecordCancelLeavesIt)
{
    view->open_settings_dialog();
    // Arrow size 0, 50, 100 and trace fade 0, 50, 99 through the dialog.
    const struct {
        int arrow, fade;
        double factor;
        float alpha;
    } cases[] = {{0, 0, 0.5, 1.0f}, {50, 50, 1.0, 0.95335f}, {100, 99, 1.5, 0.5f}};
    for (const auto& c : cases) {
        w<QSlider>("arrow_size_slider")->setValue(c.arrow);
        w<QSlider>("trace_fade_slider")->setValue(c.fade);
        dialog()->button_box()->button(QDialogButtonBox::Apply)->click();
        EXPECT_TRUE(dialog()->isVisible()) << "Apply keeps the dialog open";
        EXPECT_EQ(view->view_settings().arrow_size, c.arrow);
        EXPECT_NEAR(view->settings().size_factors[1], c.factor, 1e-12);
        // The tolerance is wider than for the factor because the expected alpha is a float given
        // to five decimals.
        EXPECT_NEAR(view->settings().trace_alpha, c.alpha, 1e-5);
    }
    // Apply twice gives the same record.
    dialog()->button_box()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(view->view_settings().arrow_size, 100);

    // The filter with the defaults: masks [0, 0xDB08, 0, 7]; OK closes.
    w<QPushButton>("enable_filter_btn")->setChecked(true);
    // OK does both steps, storing and applying the record and then closing, so the masks below are
    // already those of the view.
    dialog()->button_box()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(view->view_settings().filter_enabled);
    EXPECT_TRUE(view->action("action_Filter")->isChecked());
    const auto& m = view->settings().traversal_masks;
    EXPECT_EQ(m[0], 0u);
    EXPECT_EQ(m[1], 0xDB08u);
    EXPECT_EQ(m[2], 0u);
    EXPECT_EQ(m[3], 7u);

    // Cancel after changes leaves the record; reopening shows the record, not the abandoned widgets.
    view->open_settings_dialog();
    // One slider and one button are changed, so that a record written too early would show in
    // either kind of widget.
    w<QSlider>("arrow_size_slider")->setValue(10);
    w<QToolButton>("point_image_btn")->setChecked(true);
    dialog()->button_box()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(view->view_settings().arrow_size, 100);
    EXPECT_FALSE(view->view_settings().point_image);
    // The same dialog object is reused, so its widgets still hold the abandoned values unless
    // opening loads them from the record again.
    view->open_settings_dialog();
    EXPECT_EQ(w<QSlider>("arrow_size_slider")->value(), 100);
    EXPECT_FALSE(w<QToolButton>("point_image_btn")->isChecked());

    // The window parts follow the record.
    w<QCheckBox>("toolbar_checkbox")->setChecked(false);
    w<QCheckBox>("statusbar_checkbox")->setChecked(false);
    w<QCheckBox>("coordinate_system_checkbox")->setChecked(false);
    w<QRadioButton>("image_style_solid_rbtn")->setChecked(true);
    // Takes the same path as the OK button: the record is applied to the window before the checks
    // below.
    dialog()->accept();
    EXPECT_TRUE(view->tool_bar()->isHidden());
    EXPECT_TRUE(view->statusBar()->isHidden());
    EXPECT_FALSE(view->viewport()->is_coordinate_system_visible());
    // The solid style is display mode 1, and the DisplayMode action is checked for it; the dialog
    // and the action are two ways to set one state.
    EXPECT_EQ(view->display_mode(), 1);
    EXPECT_TRUE(view->action("action_DisplayMode")->isChecked());
}

TEST_F(SceneViewGlTest, DefaultFilterShowAndHideAllAndColours)
{
    view->open_settings_dialog();
    w<QPushButton>("enable_filter_btn")->setChecked(true);
    // A slider, a button that is off by default, one that is on by default and a table colour are
    // all moved away from their defaults, so the reset has to reach each kind.
    w<QSlider>("arrow_size_slider")->setValue(3);
    w<QToolButton>("point_label_btn")->setChecked(true);
    w<QToolButton>("body_image_btn")->setChecked(false);
    auto* colors = w<QTableWidget>("color_table");
    colors->item(3, 1)->setBackground(QColor(1, 2, 3));
    w<QPushButton>("default_filter_btn")->click();
    EXPECT_TRUE(w<QPushButton>("enable_filter_btn")->isChecked()) << "the filter switch keeps its state";
    EXPECT_EQ(w<QSlider>("arrow_size_slider")->value(), 50);
    EXPECT_FALSE(w<QToolButton>("point_label_btn")->isChecked());
    EXPECT_TRUE(w<QToolButton>("body_image_btn")->isChecked());
    // The reset fetches the colour from the host palette: row 3 has type 1007, so it returns to 7
    // * 0x010203 = 0x070E15.
    EXPECT_EQ(colors->item(3, 1)->background().color(), QColor::fromRgb(7 * 0x010203u));  // 1007 line

    // Show all objects: the 14 image and pictogram buttons, no name button, not the visual-representation one.
    w<QPushButton>("hide_all_names_btn")->click();
    w<QPushButton>("show_all_objects_btn")->click();
    int checked = 0;
    for (QToolButton* b : dialog()->findChildren<QToolButton*>())
        checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 14);
    w<QPushButton>("hide_all_objects_btn")->click();
    w<QPushButton>("show_all_names_btn")->click();
    checked = 0;
    for (QToolButton* b : dialog()->findChildren<QToolButton*>())
        checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 11);
    EXPECT_FALSE(w<QToolButton>("force_visual_representation_btn")->isChecked());

    // Colours: column 0 does nothing, a cancelled choice keeps the colour, a chosen one is taken.
    int asked = 0;
    // A default QColor is invalid, which stands for a cancelled choice, as it does for
    // QColorDialog::getColor().
    QColor answer;
    // Replaces the real colour dialog, which would wait for a user. The lambda refers to locals of
    // this test while the dialog lives on until TearDown, so no colour may be chosen after the
    // test body ends.
    dialog()->color_chooser = [&](const QColor&, QWidget*) {
        ++asked;
        return answer;
    };
    dialog()->choose_color(5, 0);
    EXPECT_EQ(asked, 0);
    dialog()->choose_color(5, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(colors->item(5, 1)->background().color(), QColor::fromRgb(9 * 0x010203u));  // 1009 node
    answer = QColor(0, 200, 0);
    dialog()->choose_color(5, 1);
    EXPECT_EQ(colors->item(5, 1)->background().color(), QColor(0, 200, 0));
    // Applied, rows 1..10 reach the palette; row 0 does not.
    answer = QColor(0, 0, 255);
    dialog()->choose_color(0, 1);
    // Emptied just before accepting, so the size checked below counts only what this accept sends.
    stored.clear();
    dialog()->accept();
    EXPECT_EQ(stored.size(), 10u);
    // The palette gets plain RGB, so (0, 200, 0) arrives as 0x00C800. The subscript would insert a
    // missing key, which is why the size is checked first.
    EXPECT_EQ(stored[1009], 0x00C800u);
    // The record keeps the colour with its alpha byte, so opaque blue is 0xFF0000FF.
    EXPECT_EQ(view->view_settings().colors[0], 0xFF0000FFu) << "kept in the record";
}

TEST_F(SceneViewGlTest, SettingsSurviveClosingAndReopeningTheView)
{
    view->open_settings_dialog();
    w<QSlider>("arrow_size_slider")->setValue(0);
    w<QCheckBox>("toolbar_checkbox")->setChecked(false);
    w<QPushButton>("enable_filter_btn")->setChecked(true);
    dialog()->accept();
    // A live change after the dialog, the drawing style, is kept too.
    view->action("action_DisplayMode")->trigger();
    // From here the view pointer must not be used until open_view() has set it again.
    view->close();
    QApplication::processEvents();
    EXPECT_TRUE(container->views().empty());
    open_view();
    EXPECT_EQ(view->view_settings().arrow_size, 0);
    EXPECT_NEAR(view->settings().size_factors[1], 0.5, 1e-12);
    EXPECT_TRUE(view->tool_bar()->isHidden());
    EXPECT_TRUE(view->action("action_Filter")->isChecked());
    EXPECT_EQ(view->display_mode(), 1);
}

TEST_F(SceneViewGlTest, MasksOfANewViewAndTheDisplayModeAction)
{
    // A reference into the view's live settings, not a copy: the check after the trigger reads the
    // new mask through the same name.
    const auto& m = view->settings().traversal_masks;
    EXPECT_EQ(m[0], 0xFFFFFFFFu);
    EXPECT_EQ(m[1], 0xFFFFFB6Fu);
    EXPECT_EQ(m[2], 0xFFFFFFFFu);
    EXPECT_EQ(m[3], 0xFFFFFFFFu);
    view->action("action_DisplayMode")->trigger();
    // In wireframe, bits 4, 7 and 10 of this mask are clear (0xFB6F); in solid mode bits 5, 8 and
    // 11 are clear instead (0xF6DF). Switching the mode moves each cleared bit up by one and
    // leaves the others set.
    EXPECT_EQ(m[1], 0xFFFFF6DFu);
    // The model is not fixed: no trace, and the force view's actions are off.
    EXPECT_FALSE(view->action("action_Trace")->isEnabled());
    EXPECT_FALSE(view->action("action_Trace")->isChecked());
    EXPECT_FALSE(view->action("action_AllForces")->isEnabled());
}

TEST_F(SceneViewGlTest, RussianTextsComeFromTheEmbeddedTranslation)
{
    GraphicsWorkbench workbench;  // the first workbench installs the translation
    // The view opened by SetUp was built before the translation was installed, so it is dropped
    // and a new one is built with the translation in place.
    container.reset();
    container = std::make_unique<SceneViewContainer>(nullptr);
    open_view();
    EXPECT_EQ(view->action("action_Settings")->text(), QString::fromUtf8("Настройки вида проекта"));
    EXPECT_EQ(view->action("action_Projection_Bottom")->text(), QString::fromUtf8("Вид снизу"));
    EXPECT_EQ(view->action("action_ColsestCoordinatePlane")->text(),
              QString::fromUtf8("Ближайшая координатная плоскость"));
    // A text without an entry in the translation falls back to its source string, so it stays
    // English.
    EXPECT_EQ(view->action("action_SelectBox")->text(), QStringLiteral("Box Select")) << "no translation";
    EXPECT_EQ(dialog()->windowTitle(), QString::fromUtf8("Настройки"));
    EXPECT_EQ(w<QPushButton>("default_filter_btn")->text(), QString::fromUtf8("Стандартный фильтр"));
    EXPECT_EQ(w<QToolButton>("force_visual_representation_btn")->text(),
              QString::fromUtf8("Визуальное\nпредставление"));
    EXPECT_EQ(dialog()->tab_widget()->tabText(3), QString::fromUtf8("Состав"));
    EXPECT_EQ(view->status_bar()->findChild<QAction*>("action_SelectNode")->text(),
              QString::fromUtf8("Выбор базового узла"));
    // Makes the controller; before this call controller() would return null.
    view->show_controller();
    EXPECT_EQ(view->controller()->windowTitle(), QString::fromUtf8("Пульт"));
    EXPECT_EQ(view->controller()->button("rotate_units_btn")->text(), QString::fromUtf8("грд"));
    EXPECT_EQ(view->controller()->findChild<QLabel*>("zoom_label")->text(), QString::fromUtf8("Масштаб"));
}

TEST_F(SceneViewGlTest, ModesShowTheirDrawnCursorsWithTheirHotSpots)
{
    OSGViewportModeManager* modes = view->mode_manager();
    const struct {
        int mode;
        QPoint hot_spot;
    } cases[] = {{SceneView::SelectSingle, {13, 12}},
                 {SceneView::AddPoint, {10, 22}},
                 {SceneView::Pan, {15, 15}},
                 {SceneView::ZoomBox, {15, 15}}};
    for (const auto& c : cases) {
        modes->set_current_mode(c.mode);
        const QCursor cursor = view->viewport()->cursor();
        // Qt reports this shape for a cursor made from a picture, so a mode that fell back to a
        // standard cursor would fail here.
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.mode;
        // The hot spot is counted in pixels from the top left of the 32 by 32 picture; for
        // AddPoint it lies at (10, 22), in the lower left part.
        EXPECT_EQ(cursor.hotSpot(), c.hot_spot) << c.mode;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << c.mode;
    }
    modes->set_current_mode(SceneView::SelectSingle);
}

TEST_F(SceneViewGlTest, ControllerTurnsMovesAndZoomsTheView)
{
    OSGViewport* viewport = view->viewport();
    // A known start: the front view counts as no rotation, so the angles read below are those of
    // the controller's steps alone.
    viewport->set_projection(Front);
    viewport->fit_in();
    EXPECT_EQ(view->controller(), nullptr) << "made on first use";
    view->action("action_Controller")->trigger();
    Controller* controller = view->controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->windowFlags() & Qt::Tool);
    // In the viewport's lower-right corner.
    const QPoint corner = viewport->mapToGlobal(QPoint(viewport->width(), viewport->height()));
    EXPECT_EQ(controller->frameGeometry().topLeft(), corner - QPoint(controller->width(), controller->height()));
    EXPECT_FALSE(controller->button("translate_forward_btn")->isEnabled());
    EXPECT_FALSE(controller->button("translate_backward_btn")->isEnabled());
    EXPECT_TRUE(controller->button("rotate_left_btn")->autoRepeat());
    EXPECT_FALSE(controller->button("rotate_to_front_btn")->autoRepeat());

    // 15 degrees about the screen's y axis, and back.
    controller->button("rotate_left_btn")->click();
    double angle = 0;
    osg::Vec3d axis;
    viewport->rotation().getRotate(angle, axis);
    // The angle is in radians: 15 degrees is PI / 12, about 0.2618.
    EXPECT_NEAR(angle, osg::PI / 12, 1e-9);
    // The sign of the axis is left open; only its direction along y is checked.
    EXPECT_NEAR(std::abs(axis.y()), 1.0, 1e-9);
    controller->button("rotate_right_btn")->click();
    viewport->rotation().getRotate(angle, axis);
    EXPECT_NEAR(angle, 0, 1e-9);
    // Degrees to radians and back.
    QDoubleSpinBox* rotate = controller->spin_box("rotate_spinbox");
    controller->button("rotate_units_btn")->click();
    EXPECT_EQ(controller->rotation_unit(), 1);
    // 15 degrees is 0.261799 radians, shown rounded to four decimals. Going back must give 15
    // again, although 0.2618 radians is really about 15.00004 degrees.
    EXPECT_DOUBLE_EQ(rotate->value(), 0.2618);
    controller->button("rotate_units_btn")->click();
    EXPECT_DOUBLE_EQ(rotate->value(), 15);

    // 5 % of the visible width to the right: the window moves left by that much.
    const OrthoWindow before = viewport->window();
    const double width = before.right - before.left;
    controller->button("translate_right_btn")->click();
    EXPECT_NEAR(viewport->window().left, before.left - 0.05 * width, 1e-9 * width);
    QDoubleSpinBox* translate = controller->spin_box("translate_spinbox");
    controller->button("translate_units_btn")->click();  // to metres: the same distance
    // Moving does not change the visible width, so the value from before the click still holds.
    // The tolerance allows for the rounding of the spin box.
    EXPECT_NEAR(translate->value(), 0.05 * width, 1e-4);
    EXPECT_EQ(controller->button("translate_units_btn")->text().isEmpty(), false);
    controller->button("translate_units_btn")->click();  // cm
    controller->button("translate_units_btn")->click();  // mm
    // The unit goes round in a ring: percent 0, metres 1, centimetres 2, millimetres 3, then
    // percent again.
    EXPECT_EQ(controller->translation_unit(), 3);
    controller->button("translate_units_btn")->click();  // percent again, whole numbers
    EXPECT_EQ(controller->translation_unit(), 0);
    EXPECT_EQ(controller->button("translate_units_btn")->text(), QStringLiteral("%"));
    EXPECT_DOUBLE_EQ(translate->value(), 5);

    // The zoom factor is the viewport's; zooming in by 2 halves the visible width.
    QDoubleSpinBox* zoom = controller->spin_box("zoom_spinbox");
    EXPECT_DOUBLE_EQ(zoom->value(), 1.5);
    zoom->setValue(2.5);
    // The spin box clamps what lies outside its range, so 2.5 becomes its maximum, and the
    // viewport takes the clamped value without any button being pressed.
    EXPECT_DOUBLE_EQ(zoom->value(), 2) << "1 to 2";
    EXPECT_DOUBLE_EQ(viewport->wheel_zoom_factor(), 2);
    const double w0 = viewport->view_width();
    controller->button("zoom_in_btn")->click();
    EXPECT_NEAR(viewport->view_width(), w0 / 2, 1e-9 * w0);

    // Closing keeps the geometry; the context menu tells whether the controller is shown; the action hides it.
    controller->move(controller->pos() - QPoint(40, 30));
    const QRect moved = controller->geometry();
    controller->close();
    EXPECT_FALSE(controller->isVisible());
    // Opening the menu refreshes the check mark, which close() by itself need not have done.
    view->open_context_menu(view->viewport()->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(view->action("action_Controller")->isChecked());
    view->context_menu()->hide();
    controller->show();
    EXPECT_EQ(controller->geometry(), moved);
    // show() was called past the action, whose mark is still off. It is set first so that the
    // trigger below flips it to off and hides the window instead of showing it again.
    view->action("action_Controller")->setChecked(true);
    view->action("action_Controller")->trigger();  // unchecked: hidden
    EXPECT_FALSE(controller->isVisible());
    view->action("action_Controller")->trigger();  // the same window again
    EXPECT_EQ(view->controller(), controller);
    EXPECT_TRUE(controller->isVisible());
}

// Pictures of the window with its tool bar and the settings dialog over it, at two screen sizes.
TEST_F(SceneViewGlTest, PicturesOfTheViewAndItsSettingsDialog)
{
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        view->resize(size);
        QApplication::processEvents();
        view->viewport()->fit_in();
        view->open_settings_dialog();
        QApplication::processEvents();
        QTest::qWait(50);
        // Grabbing the view does not include the dialog, which is a window of its own; it is
        // grabbed separately and painted in. RGB32 drops the alpha, so pixels can be compared with
        // plain colours.
        QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), size);
        const QImage form = dialog()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(form.size(), QSize(408, 485));
        // Centres the form: for 1366 x 768 that is ((1366 - 408) / 2, (768 - 485) / 2) = (479,
        // 141).
        const QPoint at((size.width() - form.width()) / 2, (size.height() - form.height()) / 2);
        {
            // The inner block ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            painter.drawImage(at, form);
        }
        std::filesystem::create_directories(screensDir());
        const std::string name =
            "scene-view-settings-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
        image.save(QString::fromStdString((screensDir() / name).string()));
        // The tool bar's icons left of the centre carry ink; the viewport's corner is white.
        const QRect bar = view->tool_bar()->geometry();
        int ink = 0;
        // Only the first 300 pixels of the bar are scanned. The form starts at x = 479 on the
        // smaller picture, so with the bar at the left edge its own dark pixels are not counted as
        // icons.
        for (int x = bar.left(); x < bar.left() + 300 && x < image.width(); ++x)
            for (int y = bar.top(); y <= bar.bottom(); ++y)
                ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(ink, 100) << name;
        // Five pixels in from the edges, clear of the border and far from the square fitted into
        // the middle, so only the background should be seen there.
        const QPoint corner = view->viewport()->geometry().bottomLeft() + QPoint(5, -5);
        EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255)) << name;
        // Closed before the next size, so that each picture starts from a window without an open
        // modal dialog.
        dialog()->reject();
    }
}

}  // namespace
