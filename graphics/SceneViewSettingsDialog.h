// The dialog that edits a scene view's settings record: the content filter, arrow size, drawing style and
// trace, the visible parts of the window and the category colours. It only moves values between its widgets
// and the record; the view applies the record when the dialog is accepted (OK or Apply).
#pragma once

#include <QColor>
#include <QDialog>

#include <functional>
#include <vector>

#include "graphics/SceneViewSettings.h"

class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace Mekvora::Graphics {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(SceneViewSettings* settings, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void set_settings(const SceneViewSettings& settings);
    void get_settings(SceneViewSettings& settings) const;
    void load_settings() { set_settings(*settings_); }
    void store_settings() { get_settings(*settings_); }

    // Row 0 opaque red, rows 1..10 the host's colours of their type codes.
    static std::array<std::uint32_t, 11> default_colors() { return SceneViewSettings::DefaultColors(); }

    // The widget of that object name in the form, or null.
    template <class T>
    T* widget(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }
    QTabWidget* tab_widget() const { return tabs_; }
    QDialogButtonBox* button_box() const { return buttons_; }

    // Restores the defaults in the widgets, keeping the state of "Enable filter".
    void restore_defaults();
    // Checks or unchecks the 14 object buttons (images and pictograms) / the 11 name buttons.
    void set_all_objects(bool on);
    void set_all_names(bool on);
    // A click on a colour cell: the colour dialog (column 1 only).
    void choose_color(int row, int column);
    // The colour chooser; a host or a test may replace it. An invalid colour means cancelled.
    std::function<QColor(const QColor& initial, QWidget* parent)> color_chooser;

private:
    struct FlagButton {
        bool SceneViewSettings::*field;
        QToolButton* button;
    };
    QToolButton* flag_button(const char* name, bool SceneViewSettings::*field, const char* icon, bool name_button);
    // The tabs of the form, built in their order.
    QWidget* filters_tab();
    QVBoxLayout* auxiliary_filters(QWidget* filters);
    QVBoxLayout* main_filters(QWidget* filters);
    QVBoxLayout* filter_buttons(QWidget* filters);
    QWidget* image_tab();
    QWidget* elements_tab();
    QWidget* color_tab();

    SceneViewSettings* settings_;
    QTabWidget* tabs_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    std::vector<FlagButton> flags_;
    std::vector<QToolButton*> object_buttons_, name_buttons_;
    QPushButton* enable_filter_ = nullptr;
    QSlider* arrow_size_ = nullptr;
    QSlider* trace_fade_ = nullptr;
    QRadioButton* wireframe_ = nullptr;
    QRadioButton* solid_ = nullptr;
    QCheckBox* trace_on_ = nullptr;
    QCheckBox* toolbar_ = nullptr;
    QCheckBox* statusbar_ = nullptr;
    QCheckBox* coordinate_system_ = nullptr;
    QTableWidget* color_table_ = nullptr;
};

}  // namespace Mekvora::Graphics
