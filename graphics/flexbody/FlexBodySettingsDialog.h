// The display settings of the flexible bodies of a project, edited in a dialog each scene view owns, and the
// colour legend the view paints over its viewport for the body the dialog has current.
#pragma once

#include <QDialog>
#include <QLinearGradient>
#include <QString>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "flexbody/FlexBodyDisplay.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPaintDevice;
class QPushButton;
class dmsFlexBody;
class dmsPassport;

namespace Mekvora::Graphics {

// The names of the result fields by id (0..17) and the unit group and unit names of each.
struct FlexFieldUnit {
    int group = 0;
    std::vector<std::string> names;
};
const std::unordered_map<int, std::string>& FlexFieldNames();
const std::unordered_map<int, FlexFieldUnit>& FlexFieldUnits();

// One flexible body as the dialog sees it: the body (only to recognise it) and its settings record.
struct FlexBodyRecord {
    const dmsPassport* body = nullptr;
    FlexBodyDisplaySettings* settings = nullptr;
};
// The flexible bodies of the current model, names refreshed, in model order.
std::vector<FlexBodyRecord> CurrentFlexBodyRecords();

class ColorLegend {
public:
    // Attaches the record (null detaches) and updates.
    void attach(FlexBodyDisplaySettings* record);
    void update();
    void refresh_auto_range();
    // Paints the bar, its five values and the title at the right edge of the device; only while visible.
    void paint(QPaintDevice* device) const;
    // The labels as painted, top first.
    std::vector<QString> value_labels() const;

    bool visible = false;
    bool manual = false;
    FlexBodyDisplaySettings* settings = nullptr;
    double top = 0;
    double span = 0;
    double display_scale = 1.0;
    std::string title;
    QLinearGradient gradient;
};

class FlexBodySettingsDialog : public QDialog {
    Q_OBJECT
public:
    using RecordSource = std::function<std::vector<FlexBodyRecord>()>;
    // The host's list of records; the current model's flexible bodies when none is given.
    FlexBodySettingsDialog(ColorLegend* legend, QWidget* parent = nullptr, RecordSource source = {});
    ~FlexBodySettingsDialog() override;

    // While the dialog is visible and the range automatic: the range edits show the range in use.
    void refresh_range();
    // A body is about to be deleted: its record leaves the list; when it was current, the dialog and the
    // legend let it go and the controls are cleared.
    void forget_body(const dmsPassport* body);

    FlexBodyDisplaySettings* current_settings() const { return current_; }
    const std::vector<FlexBodyRecord>& bodies() const { return bodies_; }
    QComboBox* body_box;
    QComboBox* base_box;
    QComboBox* field_box;
    QComboBox* unit_box;
    QComboBox* palette_box;
    QCheckBox* manual_box;
    QCheckBox* legend_box;
    QCheckBox* scale_box;
    QLineEdit* max_edit;
    QLineEdit* min_edit;
    QLineEdit* scale_edit;
    QPushButton* all_button;
    QPushButton* accept_button;
    QPushButton* ok_button;

signals:
    void settings_changed();

public slots:
    void select_flexbody(int index);
    void select_basenode(int index);
    void select_field(int index);
    void select_unit(int index);
    void select_palette(int index);
    void clicked_manual_range();
    void clicked_legend();
    void clicked_scale();
    void change_max(const QString& text);
    void change_min(const QString& text);
    void change_scale(const QString& text);
    void acc_to_all_clicked();
    void accept_clicked();
    void ok_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_form();
    void clear_controls();
    void fill(bool on_show);
    void fill_lists();  // steps 1-4
    void fill_units();  // step 4
    void refresh_range_edits();
    void mark_dirty();
    void update_all_drawings();
    std::string unit_text() const;
    double to_display_unit(double x) const;
    double to_si(double x) const;
    // The current record when it is still in the list; else null (and the controls cleared).
    FlexBodyDisplaySettings* live_current();

    RecordSource source_;
    ColorLegend* legend_;
    std::vector<FlexBodyRecord> bodies_;
    FlexBodyDisplaySettings* current_ = nullptr;
};

}  // namespace Mekvora::Graphics
