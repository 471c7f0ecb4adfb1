// The status bar of a scene view: the three coordinates of the point under the cursor in Cartesian,
// cylindrical or spherical form, in the project's length and angle units, relative to the project frame or to
// the frame of a chosen node.
#pragma once

#include <QProxyStyle>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include <osg/Matrixd>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class dmsPassport;

namespace Mekvora::Graphics {

class OSGViewport;

// Enlarges the small icons of the coordinate-kind menu.
class IconSizeProxyStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// The three shown values of a point (x, y, z) in the given kind (0 Cartesian, 1 cylindrical, 2 spherical):
// lengths times length_scale, angles times angle_scale. At the origin the spherical polar angle is
// undefined and shown as not-a-number.
std::array<double, 3> DisplayedCoordinates(const std::array<double, 3>& point, int mode, double length_scale,
                                           double angle_scale);
// A value as the status bar shows it: general notation, 6 significant digits.
QString CoordinateText(double value);

class CS_StatusBar : public QWidget {
    Q_OBJECT
public:
    // The text that stands for the project frame in the node list.
    static constexpr const char* kProjectFrame = "projectXYZ";

    CS_StatusBar(OSGViewport* viewport, QWidget* parent = nullptr);

    void set_point(double x, double y, double z);
    void units_changed();
    void select_node(const QString& name);
    void revalidate_node();
    void update_node_frame();
    // Forgets the node when it is the object about to go; the next revalidation finds it again by name or not.
    void forget_node(const dmsPassport* object);
    QAction* select_node_action() const { return select_node_action_; }

    int mode() const { return mode_; }
    dmsPassport* node() const { return node_; }
    const QString& node_name() const { return node_name_; }
    QString value_text(int i) const;
    QString label_text(int i) const;
    QString unit_text(int i) const;

    // The host's look-up of a node by its full name and of a node's frame (row-vector matrix and a valid flag).
    std::function<dmsPassport*(const std::string&)> find_node;
    std::function<bool(dmsPassport*, osg::Matrixd&)> node_matrix;

public slots:
    void set_cartesian();
    void set_cylindrical();
    void set_spherical();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_units();
    void update_display();
    void fit_value_font(int i);
    void set_mode(int mode, QAction* action);
    void back_to_project_frame();

    OSGViewport* viewport_;
    std::array<QLabel*, 3> labels_{};
    std::array<QLineEdit*, 3> values_{};
    std::array<QLineEdit*, 3> units_{};
    QToolButton* cs_button_ = nullptr;
    QToolButton* node_button_ = nullptr;
    QComboBox* node_box_ = nullptr;
    QAction* cartesian_ = nullptr;
    QAction* cylindrical_ = nullptr;
    QAction* spherical_ = nullptr;
    QAction* select_node_action_ = nullptr;
    QString length_unit_text_, angle_unit_text_;
    double length_scale_ = 1, angle_scale_ = 1;
    QString node_name_ = QString::fromLatin1(kProjectFrame);
    dmsPassport* node_ = nullptr;
    int mode_ = 0;
    std::array<double, 3> point_{0, 0, 0};
};

}  // namespace Mekvora::Graphics
