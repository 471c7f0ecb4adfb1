// The view controller: a small tool window with buttons that turn the view by a step angle about the screen
// axes, move it by a step distance, centre it, show it from the front, fit the model and zoom by a factor.
// It changes only the viewport's camera.
#pragma once

#include <QRect>
#include <QWidget>

#include <optional>

class QDoubleSpinBox;
class QToolButton;

namespace Mekvora::Graphics {

class OSGViewport;

class Controller : public QWidget {
    Q_OBJECT
public:
    explicit Controller(OSGViewport* viewport);
    ~Controller() override;

    // The step distance in metres (percent: of the visible width) and the step angle in radians.
    double translation_step() const;
    double rotation_step() const;
    int rotation_unit() const { return rotation_unit_; }
    int translation_unit() const { return translation_unit_; }
    QToolButton* button(const char* name) const;
    QDoubleSpinBox* spin_box(const char* name) const;

public slots:
    void on_rotation_units_change();
    void on_translation_units_change();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void use_degrees();
    void use_percent();

    OSGViewport* viewport_;
    std::optional<QRect> saved_geometry_;
    int rotation_unit_ = 0;     // 0 degrees, 1 radians
    int translation_unit_ = 0;  // 0 percent of the visible width, 1 m, 2 cm, 3 mm
    QDoubleSpinBox* rotate_ = nullptr;
    QDoubleSpinBox* translate_ = nullptr;
    QDoubleSpinBox* zoom_ = nullptr;
    QToolButton* rotate_units_ = nullptr;
    QToolButton* translate_units_ = nullptr;
};

}  // namespace Mekvora::Graphics
