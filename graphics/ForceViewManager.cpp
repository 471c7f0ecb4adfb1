/*
 * Draws no arrows itself, but steers a data object that does and shows its loads in tables. The
 * manager obtains that data when first enabled, keeps one table window per opened body and owns
 * the limits and start values of the arrow scales. A table's check boxes, colours and sliders
 * write straight into the shared data, then ask the viewport to redraw. Sliders and scales are two
 * forms of one value, so code that moves a slider to match a scale blocks its signals. Tables hold
 * plain pointers into the data, so on reset each must forget it before it is destroyed.
 */
#include "graphics/ForceViewManager.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Unit.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/OSGViewport.h"
#include "graphics/WorkbenchCallbacks.h"

namespace Mekvora::Graphics::ForceView {

namespace {

// Looks texts up under the context "ForceViewDialog". The class's own tr() would use its full name
// with namespaces as context and miss translations filed under this one.
QString DialogTr(const char* text) { return QCoreApplication::translate("ForceViewDialog", text); }

// The exponents stand for mass, length and time first: kg·m/s² gives 1, 1, -2. MomentUnit differs
// by one more power of length, kg·m²/s².
Unit ForceUnit()
{
    Unit u;
    u.exponents = {1, 1, -2, 0, 0, 0};
    u.quantityCode = kQuantityForce;
    return u;
}

Unit MomentUnit()
{
    Unit u;
    u.exponents = {1, 2, -2, 0, 0, 0};
    u.quantityCode = kComposedUnit;
    return u;
}

// Takes the value in SI and converts it to the current unit system before printing, so number and
// unit text must come from the same unit. A converted value of 1234.5 prints as two blanks and
// 1.23450e+03, filling the width of 13.
QString Magnitude(double si, const Unit& unit)
{
    char number[64];
    std::snprintf(number, sizeof number, "%13.5e", unit.valueInCurrentSystem(si));
    return QString::fromLatin1(number) + QLatin1Char(' ') + QString::fromStdString(unitToString(unit));
}

// value/99 of the extent per magnitude: the slider's place of an arrow of length scale * magnitude.
int SliderValue(double magnitude, double extent, double scale)
{
    // Written as a negated comparison so that a NaN extent is caught together with zero and
    // negative ones, before the division.
    if (!(extent > 0))
        return 0;
    // With extent 10, magnitude 400 and scale 0.005 the arrow is 2 long, which gives 2 / 10 * 99 =
    // 19.8 and so the place 19. Arrows longer than the extent stay at 99, and a NaN fails both
    // comparisons and gives 0.
    const double v = magnitude / extent * scale * 99;
    return v >= 99 ? 99 : v > 0 ? static_cast<int>(v) : 0;
}

}  // namespace

// ---- table model ----

TableModel::TableModel(Data* data, Body* body, OSGViewport* viewport, QObject* parent)
    : QAbstractTableModel(parent), data_(data), body_(body), viewport_(viewport),
      gravity_icon_(QStringLiteral(":/Workbench/force_view/gravity.png")),
      force_icon_(QStringLiteral(":/Workbench/force_view/force.png")),
      joint_icon_(QStringLiteral(":/Workbench/force_view/joint.png")),
      motion_icon_(QStringLiteral(":/Workbench/force_view/motion.png"))
{
}

// The one place where a row becomes a load. Row -1 (nothing selected), a row past the end and a
// model whose data is gone all give null, so callers need to check only the result. The body's
// list keeps ownership.
Force* TableModel::force(int row) const
{
    if (!data_ || !body_ || row < 0)
        return nullptr;
    ForceList& list = body_->force_list();
    return row < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(row)].get() : nullptr;
}

void TableModel::forget_data()
{
    // Both pointers are cleared between begin and end, so when the views ask again after the
    // reset, rowCount already answers 0.
    beginResetModel();
    data_ = nullptr;
    body_ = nullptr;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a view is asking for children of a cell. A flat table has none, so the
    // answer must be 0 there and not the number of loads.
    if (parent.isValid() || !data_ || !body_)
        return 0;
    return static_cast<int>(body_->force_list().size());
}

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QString TableModel::format_force(double si) { return Magnitude(si, ForceUnit()); }
QString TableModel::format_moment(double si) { return Magnitude(si, MomentUnit()); }

// Each column answers only the role it uses: text, icon, check state or background. Other
// combinations fall through to the empty QVariant, which lets the view use its default.
QVariant TableModel::data(const QModelIndex& index, int role) const
{
    Force* f = index.isValid() ? force(index.row()) : nullptr;
    if (!f)
        return {};
    switch (index.column()) {
    case 0:
        if (role == Qt::DisplayRole)
            return f->name;
        if (role == Qt::DecorationRole) {
            switch (f->kind) {
            case Force::BodyLoad: return gravity_icon_;
            case Force::Joint: return joint_icon_;
            case Force::Motion: return motion_icon_;
            default: return force_icon_;
            }
        }
        break;
    case 1:
        if (role == Qt::CheckStateRole)
            return f->shown ? Qt::Checked : Qt::Unchecked;
        break;
    case 2:
        if (role == Qt::BackgroundRole)
            return f->color;
        break;
    case 3:
        if (role == Qt::DisplayRole)
            return format_force(f->force_magnitude);
        break;
    case 4:
        if (role == Qt::DisplayRole)
            return format_moment(f->moment_magnitude);
        break;
    case 5:
        if (role == Qt::DisplayRole)
            return f->has_reduction_point ? f->reduction_point_name : tr("object point");
        break;
    default: break;
    }
    return {};
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check box in column 1 can be written. For any other column or role the load stays
    // null and the edit is refused.
    Force* f = index.isValid() && index.column() == 1 && role == Qt::CheckStateRole ? force(index.row()) : nullptr;
    if (!f)
        return false;
    // Qt passes the check state as a number, so the comparison is with Qt::Checked (2); any other
    // state hides the load.
    data_->set_force_shown(*f, value.toInt() == Qt::Checked, *body_);
    repaint();
    return true;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("Object");
    case 1: return tr("Image");
    case 2: return tr("Color");
    case 3: return tr("Force");
    case 4: return tr("Moment");
    case 5: return tr("Reduction point");
    default: return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags base = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 1)
        base |= Qt::ItemIsUserCheckable;
    return base;
}

// Changes the flags directly and adds or removes arrows one load at a time.
// Manager::show_all_forces does the same for all bodies, so a change to these steps probably
// concerns both.
void TableModel::set_all_shown(bool on)
{
    if (!data_ || !body_)
        return;
    for (const auto& f : body_->force_list()) {
        // Loads already in the wanted state are skipped, so a load that is drawn is not added a
        // second time.
        if (f->shown == on)
            continue;
        f->shown = on;
        // The flag is kept even for a body that is not selected, but arrows are added or removed
        // only while the body is selected.
        if (!body_->selected)
            continue;
        if (on) {
            data_->add_drawn(f.get());
            data_->update_arrows(*f);
        } else {
            data_->remove_drawn(f.get());
        }
    }
    // With no rows the last index would be row -1, which is invalid, so the signal is sent only
    // when there is something to refresh.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 1), index(rows - 1, 1));
    repaint();
}

void TableModel::repaint() const
{
    if (viewport_)
        viewport_->update();
}

// ---- table window ----

std::function<QColor(const QColor&, QWidget*)>& Dialog::color_chooser()
{
    static std::function<QColor(const QColor&, QWidget*)> chooser = [](const QColor& initial, QWidget* parent) {
        return QColorDialog::getColor(initial, parent, QString(), {});
    };
    return chooser;
}

Dialog::Dialog(Manager* manager, Data* data, Body* body, OSGViewport* viewport, QWidget* parent)
    : QWidget(parent, Qt::Tool), model_(new TableModel(data, body, viewport, this)), manager_(manager), data_(data),
      body_(body), viewport_(viewport)
{
    setObjectName(QStringLiteral("ForceViewDialog"));
    resize(800, 400);
    select_point_ = new QAction(QIcon(QStringLiteral(":/Workbench/force_view/select_point.png")),
                                DialogTr("Select Reduction Point"), this);
    select_point_->setObjectName(QStringLiteral("action_SelectReductionPoint"));
    select_point_->setCheckable(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(6, 3, 6, 6);
    auto* row = new QHBoxLayout;
    point_button_ = new QToolButton(this);
    point_button_->setObjectName(QStringLiteral("point_btn"));
    point_button_->setIconSize(QSize(32, 32));
    point_button_->setDefaultAction(select_point_);
    show_all_ = new QToolButton(this);
    show_all_->setObjectName(QStringLiteral("show_all_btn"));
    show_all_->setIcon(QIcon(QStringLiteral(":/Workbench/force_view/show_all.png")));
    show_all_->setIconSize(QSize(32, 32));
    hide_all_ = new QToolButton(this);
    hide_all_->setObjectName(QStringLiteral("hide_all_btn"));
    hide_all_->setIcon(QIcon(QStringLiteral(":/Workbench/force_view/hide_all.png")));
    hide_all_->setIconSize(QSize(32, 32));
    auto* sliders = new QFormLayout;
    force_label_ = new QLabel(DialogTr("Force"), this);
    force_label_->setObjectName(QStringLiteral("force_label"));
    force_slider_ = new QSlider(Qt::Horizontal, this);
    force_slider_->setObjectName(QStringLiteral("force_hslider"));
    moment_label_ = new QLabel(DialogTr("Moment"), this);
    moment_label_->setObjectName(QStringLiteral("moment_label"));
    moment_slider_ = new QSlider(Qt::Horizontal, this);
    moment_slider_->setObjectName(QStringLiteral("moment_hslider"));
    for (QSlider* s : {force_slider_, moment_slider_}) {
        // The range matches SliderValue and the slider handlers, which all use 99 as the full view
        // extent. Changing it here alone would break the conversion both ways.
        s->setRange(0, 99);
        s->setEnabled(false);
    }
    sliders->addRow(force_label_, force_slider_);
    sliders->addRow(moment_label_, moment_slider_);
    row->addWidget(point_button_);
    row->addWidget(show_all_);
    row->addWidget(hide_all_);
    row->addLayout(sliders, 1);
    layout->addLayout(row);
    table_view_ = new QTableView(this);
    table_view_->setObjectName(QStringLiteral("table_view"));
    table_view_->setModel(model_);
    table_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_view_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Mouse presses on a table reach its viewport widget, not the view itself, so the filter has
    // to sit there for eventFilter to see them.
    table_view_->viewport()->installEventFilter(this);
    layout->addWidget(table_view_);

    // Uses triggered and not toggled: it reports the user's action, while the setChecked(false) in
    // set_reduction_point passes without a signal to this handler.
    connect(select_point_, &QAction::triggered, this, [this](bool checked) {
        if (checked)
            emit select_reduction_point_checked();
    });
    connect(show_all_, &QToolButton::clicked, this, [this] { model_->set_all_shown(true); });
    connect(hide_all_, &QToolButton::clicked, this, [this] { model_->set_all_shown(false); });
    // The selection model is created by setModel, so this connection must come after it. Setting
    // another model later would bring a new selection model without this connection.
    connect(table_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Dialog::on_selection_change);
    connect(table_view_, &QTableView::clicked, this, &Dialog::on_table_cell_clicked);
    connect(force_slider_, &QSlider::valueChanged, this, &Dialog::on_force_slider_value_change);
    connect(moment_slider_, &QSlider::valueChanged, this, &Dialog::on_moment_slider_value_change);
}

Dialog::~Dialog() = default;

void Dialog::forget_data()
{
    // The selection goes before the rows: its change must not reach the data any more.
    data_ = nullptr;
    body_ = nullptr;
    selected_row_ = -1;
    model_->forget_data();
    // With data_ null, on_selection_change returns at once and no longer resets the sliders, so it
    // is done here.
    for (QSlider* s : {force_slider_, moment_slider_}) {
        s->setEnabled(false);
        const QSignalBlocker block(s);
        s->setValue(0);
    }
}

// Null when the data is gone or no row is selected, since selected_row_ is then -1 and
// TableModel::force refuses it.
Force* Dialog::selected_force() const { return data_ ? model_->force(selected_row_) : nullptr; }

double Dialog::view_extent() const { return manager_ ? manager_->view_extent() : 0; }

void Dialog::repaint() const
{
    if (viewport_)
        viewport_->update();
}

// An invalid current index empties the selection and so leads to on_selection_change, which resets
// selected_row_ and the sliders. The highlighted load in the data is left as it is; a caller that
// wants it dropped must do so itself, as eventFilter does.
void Dialog::clear_selection() { table_view_->setCurrentIndex(QModelIndex()); }

// Adds up headers, cells, frame and margins after the columns and rows have taken their final
// size. With the constructor's margins this adds 12 to the width and 9 to the height, plus 2 of
// spacing below the button row.
void Dialog::fit_to_contents()
{
    table_view_->resizeColumnsToContents();
    table_view_->resizeRowsToContents();
    const QHeaderView* top = table_view_->horizontalHeader();
    const QHeaderView* side = table_view_->verticalHeader();
    const int frame = 2 * table_view_->frameWidth();
    const QMargins margins = layout()->contentsMargins();
    const int width = side->width() + top->length() + frame + margins.left() + margins.right();
    const int height = top->height() + side->length() + frame + margins.top() + margins.bottom() + layout()->spacing() +
                       point_button_->sizeHint().height();
    adjustSize();
    // The layout's own hint can be larger than the sum, for example with few rows or tall sliders,
    // so the greater of the two wins in each direction.
    resize(std::max(width, sizeHint().width()), std::max(height, sizeHint().height()));
}

bool Dialog::is_select_point_checked() const { return select_point_->isChecked(); }

void Dialog::refresh_values()
{
    const int rows = model_->rowCount();
    // Covers only columns 3 and 4, the force and moment texts; the other columns do not depend on
    // the magnitudes.
    if (rows > 0)
        emit model_->dataChanged(model_->index(0, 3), model_->index(rows - 1, 4));
}

void Dialog::sync_sliders()
{
    Force* f = selected_force();
    if (!f)
        return;
    const double e = view_extent();
    // Without the blockers, setValue would call the slider handlers, which would write the
    // truncated place back as a scale. A place of 19.8 shown as 19 would shorten the arrow from
    // 0.2 to 0.192 of the extent, although nobody moved the slider.
    const QSignalBlocker block_force(force_slider_);
    const QSignalBlocker block_moment(moment_slider_);
    force_slider_->setValue(SliderValue(f->force_magnitude, e, data_->force_scale));
    moment_slider_->setValue(SliderValue(f->moment_magnitude, e, data_->moment_scale));
}

void Dialog::on_selection_change(const QItemSelection& selected, const QItemSelection&)
{
    if (!data_)
        return;
    // Moving from one row to another reports the new row as selected, so an empty list means that
    // the selection was cleared. The highlight is not touched here, because another table may be
    // taking it over at this moment.
    if (selected.indexes().isEmpty()) {
        selected_row_ = -1;
        for (QSlider* s : {force_slider_, moment_slider_}) {
            s->setEnabled(false);
            const QSignalBlocker block(s);
            s->setValue(0);
        }
        return;
    }
    selected_row_ = selected.indexes().first().row();
    force_slider_->setEnabled(true);
    moment_slider_->setEnabled(true);
    // Empties the other tables first. Their handlers take the branch for an empty selection above,
    // which does not call the manager, so this cannot go round in circles.
    if (manager_)
        manager_->clear_other_selections(this);
    sync_sliders();
    Force* f = selected_force();
    // One load at most is highlighted across all tables, as the pointer lives in the shared data.
    // The old one is released before the new one is marked, and selecting the same load again
    // changes nothing.
    if (f && data_->highlighted != f) {
        if (data_->highlighted)
            data_->highlighted->unhighlight();
        data_->highlighted = f;
        f->highlight();
    }
    repaint();
}

void Dialog::on_table_cell_clicked(const QModelIndex& index)
{
    if (index.column() != 2 || !data_)
        return;
    if (Force* f = model_->force(index.row())) {
        const QColor chosen = color_chooser()(f->color, this);
        // An invalid colour means the dialog was cancelled; the load then keeps its colour.
        if (chosen.isValid()) {
            f->color = chosen;
            f->update_color();
        }
    }
    // The click on the colour cell also selected its row. Clearing it disables the sliders again,
    // while the highlight on the load stays.
    table_view_->setCurrentIndex(QModelIndex());
    repaint();
}

void Dialog::on_force_slider_value_change(int value)
{
    Force* f = selected_force();
    // A load of no magnitude has nothing to scale by: the scale stays.
    if (!f || !(f->force_magnitude > 0))
        return;
    // The inverse of SliderValue: the selected arrow gets value / 99 of the view extent. With
    // extent 10 and magnitude 200, the place 99 gives the scale 0.05 and a length of 10. The scale
    // belongs to the shared data, so it applies to the forces of all bodies, not just the selected
    // one.
    data_->force_scale = value / 99.0 * view_extent() / f->force_magnitude;
    data_->update();
    repaint();
}

void Dialog::on_moment_slider_value_change(int value)
{
    Force* f = selected_force();
    // Same rule as for forces, with a scale of its own, so moving this slider leaves the force
    // arrows' scale alone.
    if (!f || !(f->moment_magnitude > 0))
        return;
    data_->moment_scale = value / 99.0 * view_extent() / f->moment_magnitude;
    data_->update();
    repaint();
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_view_->viewport() && event->type() == QEvent::MouseButtonPress && data_ &&
        selected_row_ >= 0) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A press below or beside the cells drops both highlight and selection. The event is still
        // passed on, so the table handles the press as usual.
        if (!table_view_->indexAt(at).isValid()) {
            if (data_->highlighted) {
                data_->highlighted->unhighlight();
                data_->highlighted = nullptr;
            }
            clear_selection();
            repaint();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Dialog::set_reduction_point(dmsPassport* point)
{
    Force* f = selected_force();
    if (!f)
        return;
    f->set_reduction_point(point);
    // The whole row is refreshed before the action is unchecked. Unchecking ends the wait for a
    // point, which Manager::set_reduction_point looks for.
    emit model_->dataChanged(model_->index(selected_row_, 0), model_->index(selected_row_, 5));
    select_point_->setChecked(false);
    repaint();
}

// ---- manager ----

Manager::Manager(OSGViewport* viewport, QWidget* parent)
    : QWidget(parent), viewport_(viewport), select_point_action_(new QAction(this))
{
    setObjectName(QStringLiteral("ForceViewManager"));
    // An explicit hide keeps this child widget from appearing when its parent is shown. The tables
    // are windows of their own and can still be shown.
    hide();
}

// Left to Qt's ownership, the tables would be deleted only in the base class destructor, after the
// members and so after data_ had gone.
Manager::~Manager()
{
    // The tables go first: they refer to the data.
    for (auto& [body, dialog] : dialogs_)
        delete dialog;
    dialogs_.clear();
}

double Manager::view_extent() const { return viewport_ ? viewport_->view_size() : 0; }

Dialog* Manager::dialog(dmsPassport* model_body) const
{
    const auto it = dialogs_.find(model_body);
    return it == dialogs_.end() ? nullptr : it->second;
}

// Turning off only clears the flag: data, tables and scales stay for the next time. Use reset to
// drop them.
void Manager::set_enabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on)
        return;
    if (!data_) {
        GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
        // The data is made once and kept until reset. A workbench supplies it through its
        // callbacks; without one the plain DataImpl is used, and both receive the group that holds
        // the arrows.
        data_ = workbench ? workbench->callbacks().make_force_view_data(group_) : std::make_unique<DataImpl>(group_);
    }
    dialogs_.reserve(std::max(dialogs_.size(), data_->bodies.size()));
    data_->update();
}

void Manager::reset()
{
    enabled_ = scales_settled_ = force_scale_settled_ = moment_scale_settled_ = false;
    group_->removeChildren(0, group_->getNumChildren());
    // The tables use the data: they are closed and let go of it before it goes.
    for (auto& [body, dialog] : dialogs_)
        if (dialog) {
            dialog->hide();
            dialog->forget_data();
            // Deletion waits for the event loop, so a table lives on for a while after data_ is
            // gone. That works because forget_data has cleared its pointers, which its handlers
            // check. Clearing the map afterwards keeps the destructor from deleting the same
            // tables again.
            dialog->deleteLater();
        }
    dialogs_.clear();
    data_.reset();
}

void Manager::open_body_forces(dmsPassport* model_body)
{
    if (!data_ || !model_body)
        return;
    Body* body = nullptr;
    for (const auto& b : data_->bodies)
        if (b->model_body() == model_body) {
            body = b.get();
            break;
        }
    if (!body)
        return;
    // The body must be shown before settle runs, because automatic_scales looks only at selected
    // bodies.
    data_->set_body_shown(*body, true);
    data_->update();
    if (!scales_settled_)
        settle();
    // A reference into the map: a missing entry is created as null and filled below, so each body
    // gets one table that is reused when it is opened again.
    Dialog*& table = dialogs_[model_body];
    if (!table) {
        table = new Dialog(this, data_.get(), body, viewport_, this);
        table->setWindowTitle(body->name);
        connect(table, &Dialog::select_reduction_point_checked, select_point_action_, &QAction::trigger);
    }
    // Texts come before fit_to_contents, since the column widths are measured from them, and the
    // window is shown only at its final size.
    table->refresh_values();
    table->sync_sliders();
    table->fit_to_contents();
    table->show();
}

void Manager::show_all_forces()
{
    if (!data_)
        return;
    for (const auto& body : data_->bodies) {
        for (const auto& f : body->force_list())
            if (!f->shown) {
                f->shown = true;
                if (body->selected) {
                    data_->add_drawn(f.get());
                    data_->update_arrows(*f);
                }
            }
        // A body not yet selected is switched on as a whole, after all its flags are set. For
        // selected bodies the arrows were added one by one above.
        if (!body->selected)
            data_->set_body_shown(*body, true);
    }
    data_->update();
    if (!scales_settled_)
        settle();
    for (auto& [b, table] : dialogs_)
        if (table)
            emit table->table_model()->dataChanged(
                table->table_model()->index(0, 1),
                table->table_model()->index(table->table_model()->rowCount() - 1, 1));
    if (viewport_)
        viewport_->update();
}

// The map has no defined order, so with several tables waiting, which of them gets the point is
// not determined. Only one table receives it.
void Manager::set_reduction_point(dmsPassport* point)
{
    for (auto& [body, table] : dialogs_)
        if (table && table->is_select_point_checked()) {
            table->set_reduction_point(point);
            return;
        }
}

// Runs after each redraw, so it must not call the viewport's update itself: every redraw would
// then ask for the next one.
void Manager::refresh()
{
    if (!enabled_ || !data_)
        return;
    data_->update();
    // Tried again on each call until both scales are settled, as the loads may still be zero the
    // first time.
    if (!scales_settled_)
        settle();
    for (auto& [body, table] : dialogs_)
        if (table && table->isVisible()) {
            table->refresh_values();
            table->sync_sliders();
        }
}

void Manager::on_view_resized()
{
    if (!enabled_ || !data_)
        return;
    for (auto& [body, table] : dialogs_)
        if (table && table->isVisible())
            table->sync_sliders();
    // With an extent of 10 the limits are 0.1 and 50. settle sets the same two values, so both
    // places must change together.
    data_->minimum_length = 0.01 * view_extent();
    data_->maximum_length = 5 * view_extent();
    data_->update();
    if (viewport_)
        viewport_->update();
}

void Manager::clear_other_selections(Dialog* keep)
{
    for (auto& [body, table] : dialogs_)
        if (table && table != keep)
            table->clear_selection();
}

// The first update comes before the magnitudes are read for the scales, the second lets the arrows
// take the new scales.
void Manager::settle()
{
    data_->minimum_length = 0.01 * view_extent();
    data_->maximum_length = 5 * view_extent();
    data_->update();
    automatic_scales();
    data_->update();
}

void Manager::automatic_scales()
{
    if (scales_settled_ || !data_)
        return;
    const double e = view_extent();
    // The greatest magnitude among selected bodies, counting loads whose arrows are hidden. It is
    // 0 when no body is selected or all loads are zero.
    auto largest = [this](bool moments) {
        double m = 0;
        for (const auto& body : data_->bodies)
            if (body->selected)
                for (const auto& f : body->force_list())
                    m = std::max(m, moments ? f->moment_magnitude : f->force_magnitude);
        return m;
    };
    // Force and moment settle separately, each once a magnitude above zero is found. A model
    // without moments therefore keeps trying for them, without overwriting a force scale that the
    // user has since changed by slider.
    if (!force_scale_settled_) {
        double m = largest(false);
        if (m > 0)
            force_scale_settled_ = true;
        else
            m = 1;
        // The largest arrow becomes a fifth of the extent: with extent 10 and a largest force of
        // 400 the scale is 0.005 and the length 2. If all are zero, 1 stands in to avoid dividing
        // by zero, and the scale remains provisional.
        data_->force_scale = e / 5 / m;
    }
    if (!moment_scale_settled_) {
        double m = largest(true);
        if (m > 0)
            moment_scale_settled_ = true;
        else
            m = 1;
        data_->moment_scale = e / 5 / m;
    }
    scales_settled_ = force_scale_settled_ && moment_scale_settled_;
}

}  // namespace Mekvora::Graphics::ForceView
