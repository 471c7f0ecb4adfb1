/*
 * Builds the tool window's buttons and boxes and turns their clicks into camera calls on the
 * viewport. The step boxes are read at the moment of the click through rotation_step() and
 * translation_step(), which answer in radians and metres whatever unit is shown. The two unit
 * buttons rewrite the shown number so that it stands for the same step in the next unit, and for
 * translation that conversion needs the old unit index until it is done. The zoom factor lives in
 * the viewport: the zoom box writes it there and the zoom buttons read it back.
 */
#include "graphics/ViewController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

#include "graphics/OSGViewport.h"
#include "graphics/ViewportNavigation.h"

namespace Mekvora::Graphics {

namespace {

// The form's texts are translated in the context "Controller".
QString FormTr(const char* text) { return QCoreApplication::translate("Controller", text); }

// Changes a copy, so the widget whose font was passed in is unaffected until the result is given
// to its setFont().
QFont PointSize(QFont font, int size)
{
    font.setPointSize(size);
    return font;
}

// The parent owns the label. The text goes through FormTr() and may differ by language, while the
// object name stays fixed.
QLabel* Title(const char* text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(FormTr(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(PointSize(label->font(), 12));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Leaves range, decimals and step to the caller. A typed number below the range moves to the
// nearest bound instead of falling back to the last valid one: 0.5 in the zoom box becomes 1.
QDoubleSpinBox* SpinBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumHeight(27);
    box->setFont(PointSize(box->font(), 12));
    box->setAlignment(Qt::AlignCenter);
    box->setAccelerated(true);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The viewport must not be null: it is asked for its width and zoom factor before the constructor
// ends. It is also the parent, so Qt destroys this window with it and the raw pointer held by the
// button closures does not outlive its target.
Controller::Controller(OSGViewport* viewport) : QWidget(viewport, Qt::Tool), viewport_(viewport)
{
    setObjectName(QStringLiteral("Controller"));
    resize(137, 390);
    setMaximumSize(137, 390);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFont(PointSize(font(), 6));
    setWindowTitle(FormTr("Controller"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(2, 2, 2, 2);
    // From here the layout's size hint fixes the window's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto make = [this](const char* name, QSize icon, bool repeat, std::function<void()> act) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        QString file = QString::fromLatin1(name);
        // The icon file is the object name without its last four characters: "rotate_top_btn"
        // loads rotate_top.png. A button name therefore has to end in "_btn" and have an image of
        // that name.
        file.chop(4);  // "_btn"
        b->setIcon(QIcon(QStringLiteral(":/Workbench/controller/") + file + QStringLiteral(".png")));
        b->setIconSize(icon);
        // With repeat on, Qt sends clicked again and again while the button is held, so each
        // repeat performs one more step.
        b->setAutoRepeat(repeat);
        // An empty function is left unconnected, since calling one would throw.
        if (act)
            connect(b, &QToolButton::clicked, this, act);
        return b;
    };
    const QSize square(24, 24), tall(24, 36), wide(32, 24);
    OSGViewport* v = viewport_;
    // The closure holds the direction but not the angle; the step is read at each click, so a new
    // value or unit in the box counts from the next click on.
    auto turn = [this, v](double sign, double x, double y, double z) {
        return [this, v, sign, x, y, z] { v->rotate_by(sign * rotation_step(), x, y, z); };
    };
    // A diagonal move gets the full step along both axes: with a step of 0.1 m, top left calls
    // pan_by(-0.1, 0.1).
    auto move = [this, v](double sx, double sy) {
        return [this, v, sx, sy] {
            const double d = translation_step();
            v->pan_by(sx * d, sy * d);
        };
    };

    layout->addWidget(Title("Rotate", this, "rotate_label"));
    auto* rotation = new QHBoxLayout;
    auto* rotation_grid = new QGridLayout;
    rotation_grid->setSpacing(1);
    // Opposite buttons share an axis and differ in sign: top left is -1 about (1, 1, 0) and bottom
    // right is +1 about it, so one undoes the direction of the other.
    rotation_grid->addWidget(make("rotate_top_left_btn", square, true, turn(-1, 1, 1, 0)), 0, 0);
    rotation_grid->addWidget(make("rotate_top_btn", square, true, turn(-1, 1, 0, 0)), 0, 1);
    rotation_grid->addWidget(make("rotate_top_right_btn", square, true, turn(1, -1, 1, 0)), 0, 2);
    rotation_grid->addWidget(make("rotate_left_btn", square, true, turn(-1, 0, 1, 0)), 1, 0);
    rotation_grid->addWidget(make("rotate_to_front_btn", square, false, [v] { v->set_projection(Front); }), 1, 1);
    rotation_grid->addWidget(make("rotate_right_btn", square, true, turn(1, 0, 1, 0)), 1, 2);
    rotation_grid->addWidget(make("rotate_bottom_left_btn", square, true, turn(-1, -1, 1, 0)), 2, 0);
    rotation_grid->addWidget(make("rotate_bottom_btn", square, true, turn(1, 1, 0, 0)), 2, 1);
    rotation_grid->addWidget(make("rotate_bottom_right_btn", square, true, turn(1, 1, 1, 0)), 2, 2);
    rotation->addLayout(rotation_grid);
    auto* spin = new QVBoxLayout;
    spin->addWidget(make("rotate_counterclockwise_btn", tall, true, turn(1, 0, 0, 1)));
    spin->addWidget(make("rotate_clockwise_btn", tall, true, turn(-1, 0, 0, 1)));
    rotation->addLayout(spin);
    layout->addLayout(rotation);
    auto* rotate_row = new QHBoxLayout;
    rotate_units_ = new QToolButton(this);
    rotate_units_->setObjectName(QStringLiteral("rotate_units_btn"));
    rotate_units_->setFixedSize(31, 29);
    rotate_units_->setFont(PointSize(rotate_units_->font(), 10));
    rotate_ = SpinBox(this, "rotate_spinbox");
    rotate_row->addWidget(rotate_units_);
    rotate_row->addWidget(rotate_);
    layout->addLayout(rotate_row);

    layout->addWidget(Title("Translate", this, "translate_label"));
    auto* translation = new QHBoxLayout;
    auto* translation_grid = new QGridLayout;
    translation_grid->setSpacing(1);
    translation_grid->addWidget(make("translate_top_left_btn", square, true, move(-1, 1)), 0, 0);
    translation_grid->addWidget(make("translate_top_btn", square, true, move(0, 1)), 0, 1);
    translation_grid->addWidget(make("translate_top_right_btn", square, true, move(1, 1)), 0, 2);
    translation_grid->addWidget(make("translate_left_btn", square, true, move(-1, 0)), 1, 0);
    translation_grid->addWidget(make("translate_center_btn", square, false, [v] { v->center_view(); }), 1, 1);
    translation_grid->addWidget(make("translate_right_btn", square, true, move(1, 0)), 1, 2);
    translation_grid->addWidget(make("translate_bottom_left_btn", square, true, move(-1, -1)), 2, 0);
    translation_grid->addWidget(make("translate_bottom_btn", square, true, move(0, -1)), 2, 1);
    translation_grid->addWidget(make("translate_bottom_right_btn", square, true, move(1, -1)), 2, 2);
    translation->addLayout(translation_grid);
    auto* depth = new QVBoxLayout;
    QToolButton* forward = make("translate_forward_btn", tall, true, {});
    QToolButton* backward = make("translate_backward_btn", tall, true, {});
    forward->setEnabled(false);
    backward->setEnabled(false);
    depth->addWidget(forward);
    depth->addWidget(backward);
    translation->addLayout(depth);
    layout->addLayout(translation);
    auto* translate_row = new QHBoxLayout;
    translate_units_ = new QToolButton(this);
    translate_units_->setObjectName(QStringLiteral("translate_units_btn"));
    translate_units_->setFixedSize(31, 29);
    translate_units_->setFont(PointSize(translate_units_->font(), 10));
    translate_ = SpinBox(this, "translate_spinbox");
    translate_row->addWidget(translate_units_);
    translate_row->addWidget(translate_);
    layout->addLayout(translate_row);

    layout->addWidget(Title("Zoom", this, "zoom_label"));
    auto* zoom_row = new QHBoxLayout;
    zoom_row->addWidget(make("fit_in_btn", wide, false, [v] { v->fit_in(); }));
    // The factor comes from the viewport rather than from the box, so the buttons zoom by the same
    // factor as the mouse wheel.
    zoom_row->addWidget(make("zoom_in_btn", wide, true, [v] { v->zoom(false, v->wheel_zoom_factor()); }));
    zoom_row->addWidget(make("zoom_out_btn", wide, true, [v] { v->zoom(true, v->wheel_zoom_factor()); }));
    layout->addLayout(zoom_row);
    zoom_ = SpinBox(this, "zoom_spinbox");
    // The lower bound of 1 keeps the two zoom buttons from changing places, as a factor below 1
    // would reverse them.
    zoom_->setRange(1, 2);
    zoom_->setSingleStep(0.05);
    zoom_->setValue(1.5);
    layout->addWidget(zoom_);

    connect(rotate_units_, &QToolButton::clicked, this, &Controller::on_rotation_units_change);
    connect(translate_units_, &QToolButton::clicked, this, &Controller::on_translation_units_change);
    rotation_unit_ = 1;
    use_degrees();
    // Set after use_degrees(), which converts the number it finds: a 15 already in the box would
    // be taken for radians, become 859 and be cut to 360.
    rotate_->setValue(15);
    // use_percent() reads the old step through translation_step() and so needs a unit index; the
    // box still holds 0, which is 0 percent at any width.
    translation_unit_ = 3;
    use_percent();
    translate_->setValue(5);
    zoom_->setValue(viewport_->wheel_zoom_factor());
    // Connected after the box is filled, because the box rounds to two decimals and clips to 1..2,
    // and that altered number must not be written back to the viewport unasked.
    connect(zoom_, &QDoubleSpinBox::valueChanged, this, [this](double f) { viewport_->set_wheel_zoom_factor(f); });
}

Controller::~Controller() = default;

// Searches the child widgets by the object names given in the constructor; null if no tool button
// has that name.
QToolButton* Controller::button(const char* name) const { return findChild<QToolButton*>(QString::fromLatin1(name)); }

QDoubleSpinBox* Controller::spin_box(const char* name) const
{
    return findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
}

// In radians: 15 in degree mode gives about 0.2618, while in radian mode the box value is returned
// as it is.
double Controller::rotation_step() const
{
    return rotation_unit_ == 0 ? rotate_->value() * kPi / 180.0 : rotate_->value();
}

// In metres, reading the box in the unit that translation_unit_ names. With a visible width of 2
// m, 5 percent is 0.1 m; the percent step thus shrinks and grows with the zoom.
double Controller::translation_step() const
{
    const double value = translate_->value();
    switch (translation_unit_) {
    case 0: return value * viewport_->view_width() / 100.0;
    case 1: return value;
    case 2: return value / 100.0;
    default: return value / 1000.0;
    }
}

void Controller::on_rotation_units_change()
{
    if (rotation_unit_ == 0) {
        rotate_units_->setText(tr("rad"));
        // The box rounds to its decimals and clips to its maximum, so both are opened before the
        // conversion and narrowed after it. 15 degrees becomes 0.26179939 and then 0.2618; with
        // the zero decimals of the degree display it would become 0.
        rotate_->setDecimals(8);
        rotate_->setMaximum(std::numeric_limits<double>::max());
        rotate_->setValue(rotate_->value() * kPi / 180.0);
        rotate_->setDecimals(4);
        rotate_->setMaximum(2 * kPi);
        rotate_->setSingleStep(0.05);
        rotation_unit_ = 1;
    } else {
        use_degrees();
    }
}

// Takes the number in the box as radians, whatever rotation_unit_ says, so it must not run while
// degrees are shown. The result is rounded to whole degrees: 0.05 rad is 2.86 degrees and is shown
// as 3.
void Controller::use_degrees()
{
    rotate_units_->setText(tr("deg"));
    rotate_->setDecimals(8);
    rotate_->setMaximum(std::numeric_limits<double>::max());
    rotate_->setValue(rotate_->value() * 180.0 / kPi);
    rotate_->setDecimals(0);
    rotate_->setMaximum(360);
    rotate_->setSingleStep(1);
    rotation_unit_ = 0;
}

// Goes round percent, m, cm, mm and back to percent, keeping the distance apart from rounding and
// clipping. With a visible width of 2 m, 5 percent becomes 0.1 m, 10 cm, 100 mm and 5 percent
// again.
void Controller::on_translation_units_change()
{
    translate_->setDecimals(8);
    translate_->setMaximum(std::numeric_limits<double>::max());
    // Read before translation_unit_ changes, since the index tells how the number in the box is to
    // be understood.
    const double metres = translation_step();
    switch (translation_unit_) {
    case 0:
        translate_->setValue(metres);
        translate_->setDecimals(4);
        // The upper bounds of the three metric units are the same distance: 100 m, 10000 cm and
        // 100000 mm.
        translate_->setMaximum(100);
        translate_units_->setText(tr("M"));
        translation_unit_ = 1;
        break;
    case 1:
        translate_->setValue(metres * 100);
        translate_->setDecimals(1);
        translate_->setMaximum(10000);
        translate_units_->setText(tr("cm"));
        translation_unit_ = 2;
        break;
    case 2:
        translate_->setMinimum(0);
        translate_->setValue(metres * 1000);
        translate_->setDecimals(0);
        translate_->setMaximum(100000);
        translate_units_->setText(tr("mm"));
        translation_unit_ = 3;
        break;
    default: use_percent(); return;
    }
    translate_->setSingleStep(1);
}

// Uses the visible width of this moment, so the percentage can differ from the one the round began
// with if the view was zoomed. A step wider than the view is cut to 100.
void Controller::use_percent()
{
    translate_->setDecimals(8);
    translate_->setMaximum(std::numeric_limits<double>::max());
    const double metres = translation_step();
    const double width = viewport_->view_width();
    // Without a positive width there is nothing to divide by, and the number is kept as it stands.
    translate_->setValue(width > 0 ? metres / width * 100.0 : translate_->value());
    translate_->setDecimals(0);
    translate_->setMaximum(100);
    translate_->setSingleStep(1);
    translate_units_->setText(QStringLiteral("%"));
    translation_unit_ = 0;
}

// Remembers where the window was, for showEvent() to put it back there when it is opened again.
void Controller::closeEvent(QCloseEvent* event)
{
    saved_geometry_ = geometry();
    QWidget::closeEvent(event);
}

void Controller::showEvent(QShowEvent* event)
{
    // Empty until the first close, so the first opening keeps the default placement.
    if (saved_geometry_)
        setGeometry(*saved_geometry_);
    QWidget::showEvent(event);
}

}  // namespace Mekvora::Graphics
