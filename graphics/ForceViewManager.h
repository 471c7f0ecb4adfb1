// The force view of one scene view: arrows of the loads on chosen bodies while the model is fixed for a
// calculation, and for each chosen body a table of its loads (shown or not, colour, magnitudes in the current
// units, reduction point) whose selected row is highlighted and sets the arrow scales by two sliders.
#pragma once

#include <QAbstractTableModel>
#include <QAction>
#include <QPixmap>
#include <QWidget>

#include <osg/Group>

#include <functional>
#include <memory>
#include <unordered_map>

#include "graphics/ForceView.h"

class QItemSelection;
class QLabel;
class QSlider;
class QTableView;
class QToolButton;
class dmsPassport;

namespace Mekvora::Graphics {

class OSGViewport;

namespace ForceView {

class Manager;

// The rows are the body's loads; columns: object (icon by kind), shown (check box), colour, force, moment,
// reduction point.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TableModel(Data* data, Body* body, OSGViewport* viewport, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every load of the body shown or hidden; the check boxes follow.
    void set_all_shown(bool on);
    // The load of a row, null beyond them.
    Force* force(int row) const;
    // The data is gone (the force view was reset): no row is left.
    void forget_data();

    // The magnitude as the table writes it: width 13, 5 digits in exponent form, a blank and the unit.
    static QString format_force(double si);
    static QString format_moment(double si);

private:
    void repaint() const;

    Data* data_;
    Body* body_;
    OSGViewport* viewport_;
    QPixmap gravity_icon_, force_icon_, joint_icon_, motion_icon_;
};

class Dialog : public QWidget {
    Q_OBJECT
public:
    Dialog(Manager* manager, Data* data, Body* body, OSGViewport* viewport, QWidget* parent);
    ~Dialog() override;

    void clear_selection();
    // The point goes to the selected row's load (none selected: ignored, the action stays checked).
    void set_reduction_point(dmsPassport* point);
    // The magnitudes shown anew.
    void refresh_values();
    // The sliders from the selected load (no signals).
    void sync_sliders();
    bool is_select_point_checked() const;
    // The data is gone: the table empties and does nothing more.
    void forget_data();
    // Wide and high enough for every column and row.
    void fit_to_contents();

    TableModel* table_model() const { return model_; }
    QTableView* table_view() const { return table_view_; }
    QSlider* force_slider() const { return force_slider_; }
    QSlider* moment_slider() const { return moment_slider_; }
    QAction* select_point_action() const { return select_point_; }
    QToolButton* show_all_button() const { return show_all_; }
    QToolButton* hide_all_button() const { return hide_all_; }
    int selected_row() const { return selected_row_; }
    Body* body() const { return body_; }

    // Asks for a colour (the standard colour dialog; tests answer through it).
    static std::function<QColor(const QColor& initial, QWidget* parent)>& color_chooser();

signals:
    void select_reduction_point_checked();

public slots:
    void on_selection_change(const QItemSelection& selected, const QItemSelection& deselected);
    void on_table_cell_clicked(const QModelIndex& index);
    void on_force_slider_value_change(int value);
    void on_moment_slider_value_change(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Force* selected_force() const;
    double view_extent() const;
    void repaint() const;

    TableModel* model_;
    Manager* manager_;
    Data* data_;
    Body* body_;
    OSGViewport* viewport_;
    int selected_row_ = -1;
    QAction* select_point_ = nullptr;
    QToolButton* point_button_ = nullptr;
    QToolButton* show_all_ = nullptr;
    QToolButton* hide_all_ = nullptr;
    QLabel* force_label_ = nullptr;
    QLabel* moment_label_ = nullptr;
    QSlider* force_slider_ = nullptr;
    QSlider* moment_slider_ = nullptr;
    QTableView* table_view_ = nullptr;
};

// Never shown itself: the parent of the tables. Its group holds every arrow; the scene view adds it to the
// view's scene while the force view is on.
class Manager : public QWidget {
    Q_OBJECT
public:
    Manager(OSGViewport* viewport, QWidget* parent);
    ~Manager() override;

    void set_enabled(bool on);
    // Back to off without data; the tables are closed and go.
    void reset();
    // The picked body is shown and its table opens (a body the data does not know opens nothing).
    void open_body_forces(dmsPassport* model_body);
    // Every load of every body shown.
    void show_all_forces();
    // The picked point goes to the first table waiting for one.
    void set_reduction_point(dmsPassport* point);
    // After every redraw of the view: the loads anew, the scales settled, the open tables' values.
    void refresh();
    // The view's extent changed: the limits follow (1 % and 500 % of it); the scales stay.
    void on_view_resized();
    // Only one table keeps a selected row.
    void clear_other_selections(Dialog* table);

    QAction* select_point_action() const { return select_point_action_; }
    osg::Group* group() const { return group_.get(); }
    Data* data() const { return data_.get(); }
    bool enabled() const { return enabled_; }
    bool scales_settled() const { return scales_settled_; }
    // The table of a model body, null before it opened.
    Dialog* dialog(dmsPassport* model_body) const;
    double view_extent() const;

private:
    void settle();
    void automatic_scales();

    OSGViewport* viewport_;
    QAction* select_point_action_;
    bool enabled_ = false;
    bool scales_settled_ = false;
    bool force_scale_settled_ = false;
    bool moment_scale_settled_ = false;
    osg::ref_ptr<osg::Group> group_ = new osg::Group;
    std::unique_ptr<Data> data_;
    std::unordered_map<dmsPassport*, Dialog*> dialogs_;
};

}  // namespace ForceView
}  // namespace Mekvora::Graphics
