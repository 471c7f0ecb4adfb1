#include "graphics/SceneViewSettingsDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Mekvora::Graphics {

namespace {

// The dialog's texts are translated in the context "SettingsDialog".
QString Tr(const char* text) { return QCoreApplication::translate("SettingsDialog", text); }

QColor FromArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }

QSpacerItem* VerticalSpacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }
QSpacerItem* HorizontalSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

QPushButton* WideButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

SettingsDialog::SettingsDialog(SceneViewSettings* settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(Tr("Settings"));
    resize(408, 485);
    setMinimumSize(400, 400);
    setMaximumSize(408, 485);
    color_chooser = [](const QColor& initial, QWidget* parent) {
        return QColorDialog::getColor(initial, parent, QString());
    };

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tab_widget"));
    tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(tabs_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                        QDialogButtonBox::Help,
                                    Qt::Horizontal, this);
    buttons_->setObjectName(QStringLiteral("button_box"));
    layout->addWidget(buttons_);

    tabs_->addTab(filters_tab(), Tr("Filters"));
    tabs_->addTab(image_tab(), Tr("Image"));
    // Empty, hidden.
    auto* quality = new QWidget;
    quality->setObjectName(QStringLiteral("quality"));
    tabs_->addTab(quality, Tr("Quality"));
    tabs_->addTab(elements_tab(), Tr("UI Elements"));
    tabs_->addTab(color_tab(), Tr("Color"));
    tabs_->setTabVisible(2, false);
    tabs_->setTabVisible(4, false);
    tabs_->setCurrentIndex(0);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_->button(QDialogButtonBox::Apply), &QAbstractButton::clicked, this, &QDialog::accepted);
}

// The content filter: the auxiliary objects on the left, the main ones and the buttons of the whole filter on the
// right.
QWidget* SettingsDialog::filters_tab()
{
    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("filters"));
    auto* columns = new QHBoxLayout(filters);
    columns->setObjectName(QStringLiteral("horizontalLayout_2"));
    columns->addLayout(auxiliary_filters(filters), 2);
    columns->addLayout(main_filters(filters), 4);
    return filters;
}

// The image and name buttons of the auxiliary objects.
QVBoxLayout* SettingsDialog::auxiliary_filters(QWidget* filters)
{
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_1"));
    auto* auxiliary = new QLabel(Tr("Auxiliary"), filters);
    auxiliary->setObjectName(QStringLiteral("auxiliary_label"));
    left->addWidget(auxiliary);
    auto* centred = new QHBoxLayout;
    centred->setObjectName(QStringLiteral("horizontalLayout_1"));
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    static const struct {
        const char* image;
        const char* label;
        bool SceneViewSettings::*image_field;
        bool SceneViewSettings::*label_field;
        const char* icon;
    } auxiliary_rows[] = {
        {"point_image_btn", "point_label_btn", &SceneViewSettings::point_image, &SceneViewSettings::point_label,
         "point.png"},
        {"vector_image_btn", "vector_label_btn", &SceneViewSettings::vector_image, &SceneViewSettings::vector_label,
         "vector.png"},
        {"node_image_btn", "node_label_btn", &SceneViewSettings::node_image, &SceneViewSettings::node_label,
         "node.png"},
        {"line_image_btn", "line_label_btn", &SceneViewSettings::line_image, &SceneViewSettings::line_label,
         "line.png"},
        {"plane_image_btn", "plane_label_btn", &SceneViewSettings::plane_image, &SceneViewSettings::plane_label,
         "plane.png"},
        {"surface_image_btn", "surface_label_btn", &SceneViewSettings::surface_image, &SceneViewSettings::surface_label,
         "surface.png"},
        {"solid_image_btn", "solid_label_btn", &SceneViewSettings::solid_image, &SceneViewSettings::solid_label,
         "solid.png"},
        {"mip_image_btn", "mip_label_btn", &SceneViewSettings::mip_image, &SceneViewSettings::mip_label, "mic.png"},
    };
    int row = 0;
    for (const auto& r : auxiliary_rows) {
        grid->addWidget(flag_button(r.image, r.image_field, r.icon, false), row, 0);
        grid->addWidget(flag_button(r.label, r.label_field, nullptr, true), row, 1);
        ++row;
    }
    centred->addItem(HorizontalSpacer());
    centred->addLayout(grid);
    centred->addItem(HorizontalSpacer());
    left->addLayout(centred);
    left->addItem(VerticalSpacer());
    return left;
}

// The image, name and pictogram buttons of the main objects, and below them the filter's buttons.
QVBoxLayout* SettingsDialog::main_filters(QWidget* filters)
{
    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* main_label = new QLabel(Tr("Main"), filters);
    main_label->setObjectName(QStringLiteral("main_label"));
    right->addWidget(main_label);
    auto* grid2 = new QGridLayout;
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    grid2->addWidget(flag_button("assembly_image_btn", &SceneViewSettings::assembly_image, "assembly.png", false), 0,
                     0);
    grid2->addWidget(flag_button("body_image_btn", &SceneViewSettings::body_image, "body.png", false), 1, 0);
    grid2->addWidget(flag_button("joint_image_btn", &SceneViewSettings::joint_image, "joint.png", false), 2, 0);
    grid2->addWidget(flag_button("force_image_btn", &SceneViewSettings::force_image, "force.png", false), 3, 0);
    grid2->addWidget(flag_button("body_label_btn", &SceneViewSettings::body_label, nullptr, true), 1, 1);
    grid2->addWidget(flag_button("joint_label_btn", &SceneViewSettings::joint_label, nullptr, true), 2, 1);
    grid2->addWidget(flag_button("force_label_btn", &SceneViewSettings::force_label, nullptr, true), 3, 1);
    grid2->addWidget(
        flag_button("joint_pictogram_btn", &SceneViewSettings::joint_pictogram, "joint_pictogram.png", false), 2, 2);
    grid2->addWidget(
        flag_button("force_pictogram_btn", &SceneViewSettings::force_pictogram, "force_pictogram.png", false), 3, 2);
    // Laid out and checkable; nothing reads it.
    auto* visual = new QToolButton(filters);
    visual->setObjectName(QStringLiteral("force_visual_representation_btn"));
    visual->setText(Tr("Visual\nrepresentation"));
    visual->setCheckable(true);
    visual->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    visual->setFixedHeight(40);
    grid2->addWidget(visual, 3, 3);
    right->addLayout(grid2);
    right->addLayout(filter_buttons(filters));
    return right;
}

// Showing or hiding all objects or all names, the default filter and the filter's switch.
QVBoxLayout* SettingsDialog::filter_buttons(QWidget* filters)
{
    auto* buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("verticalLayout_3"));
    buttons->setSpacing(3);
    auto* objects_label = new QLabel(Tr("Objects"), filters);
    objects_label->setObjectName(QStringLiteral("objects_label"));
    objects_label->setAlignment(Qt::AlignCenter);
    buttons->addWidget(objects_label);
    auto* objects_row = new QHBoxLayout;
    objects_row->setObjectName(QStringLiteral("horizontalLayout_6"));
    QPushButton* show_objects = WideButton(Tr("Show all"), "show_all_objects_btn", filters);
    QPushButton* hide_objects = WideButton(Tr("Hide all"), "hide_all_objects_btn", filters);
    objects_row->addWidget(show_objects);
    objects_row->addWidget(hide_objects);
    buttons->addLayout(objects_row);
    auto* names_label = new QLabel(Tr("Names"), filters);
    names_label->setObjectName(QStringLiteral("names_label"));
    names_label->setAlignment(Qt::AlignCenter);
    buttons->addWidget(names_label);
    auto* names_row = new QHBoxLayout;
    names_row->setObjectName(QStringLiteral("horizontalLayout_7"));
    QPushButton* show_names = WideButton(Tr("Show all"), "show_all_names_btn", filters);
    QPushButton* hide_names = WideButton(Tr("Hide all"), "hide_all_names_btn", filters);
    names_row->addWidget(show_names);
    names_row->addWidget(hide_names);
    buttons->addLayout(names_row);
    QPushButton* default_filter = WideButton(Tr("Default filter"), "default_filter_btn", filters);
    buttons->addWidget(default_filter);
    buttons->addItem(VerticalSpacer());
    enable_filter_ =
        new QPushButton(QIcon(QStringLiteral(":/Workbench/settings_dialog/filter.png")), Tr("Enable filter"), filters);
    enable_filter_->setObjectName(QStringLiteral("enable_filter_btn"));
    enable_filter_->setCheckable(true);
    enable_filter_->setIconSize(QSize(32, 32));
    enable_filter_->setMinimumHeight(40);
    buttons->addWidget(enable_filter_);
    buttons->addItem(VerticalSpacer());
    connect(default_filter, &QPushButton::clicked, this, &SettingsDialog::restore_defaults);
    connect(show_objects, &QPushButton::clicked, this, [this] { set_all_objects(true); });
    connect(hide_objects, &QPushButton::clicked, this, [this] { set_all_objects(false); });
    connect(show_names, &QPushButton::clicked, this, [this] { set_all_names(true); });
    connect(hide_names, &QPushButton::clicked, this, [this] { set_all_names(false); });
    return buttons;
}

// Arrow size, style and trace.
QWidget* SettingsDialog::image_tab()
{
    auto* image = new QWidget;
    image->setObjectName(QStringLiteral("image"));
    auto* image_layout = new QVBoxLayout(image);
    image_layout->setObjectName(QStringLiteral("verticalLayout_7"));
    auto* arrow_box = new QGroupBox(Tr("Arrow size"), image);
    arrow_box->setObjectName(QStringLiteral("arrow_size_gbox"));
    auto* arrow_row = new QHBoxLayout(arrow_box);
    auto* smaller = new QLabel(Tr("Smaller"), arrow_box);
    smaller->setObjectName(QStringLiteral("arrow_size_smaller_label"));
    arrow_size_ = new QSlider(Qt::Horizontal, arrow_box);
    arrow_size_->setObjectName(QStringLiteral("arrow_size_slider"));
    arrow_size_->setRange(0, 100);
    auto* bigger = new QLabel(Tr("Bigger"), arrow_box);
    bigger->setObjectName(QStringLiteral("arrow_size_bigger_label"));
    arrow_row->addWidget(smaller);
    arrow_row->addWidget(arrow_size_);
    arrow_row->addWidget(bigger);
    image_layout->addWidget(arrow_box);
    auto* style_box = new QGroupBox(Tr("Style"), image);
    style_box->setObjectName(QStringLiteral("image_style_gbox"));
    auto* style_row = new QHBoxLayout(style_box);
    wireframe_ = new QRadioButton(Tr("Wireframe"), style_box);
    wireframe_->setObjectName(QStringLiteral("image_style_wireframe_rbtn"));
    solid_ = new QRadioButton(Tr("Solid"), style_box);
    solid_->setObjectName(QStringLiteral("image_style_solid_rbtn"));
    style_row->addWidget(wireframe_);
    style_row->addWidget(solid_);
    image_layout->addWidget(style_box);
    auto* trace_box = new QGroupBox(Tr("Trace"), image);
    trace_box->setObjectName(QStringLiteral("trace_gbox"));
    auto* trace_layout = new QVBoxLayout(trace_box);
    trace_on_ = new QCheckBox(Tr("On"), trace_box);
    trace_on_->setObjectName(QStringLiteral("trace_on_checkbox"));
    trace_layout->addWidget(trace_on_);
    auto* fade_box = new QGroupBox(Tr("Fade"), trace_box);
    fade_box->setObjectName(QStringLiteral("trace_fade_gbox"));
    auto* fade_row = new QHBoxLayout(fade_box);
    auto* fade_off = new QLabel(Tr("Off"), fade_box);
    fade_off->setObjectName(QStringLiteral("trace_fade_off"));
    trace_fade_ = new QSlider(Qt::Horizontal, fade_box);
    trace_fade_->setObjectName(QStringLiteral("trace_fade_slider"));
    trace_fade_->setRange(0, 99);
    auto* fade_max = new QLabel(Tr("Max"), fade_box);
    fade_max->setObjectName(QStringLiteral("trace_fade_max"));
    fade_row->addWidget(fade_off);
    fade_row->addWidget(trace_fade_);
    fade_row->addWidget(fade_max);
    trace_layout->addWidget(fade_box);
    image_layout->addWidget(trace_box);
    image_layout->addItem(VerticalSpacer());
    return image;
}

// The visible parts of the window.
QWidget* SettingsDialog::elements_tab()
{
    auto* elements = new QWidget;
    elements->setObjectName(QStringLiteral("ui_elements"));
    auto* elements_layout = new QVBoxLayout(elements);
    toolbar_ = new QCheckBox(Tr("Toolbar"), elements);
    toolbar_->setObjectName(QStringLiteral("toolbar_checkbox"));
    QFont small = toolbar_->font();
    small.setPointSize(8);
    toolbar_->setFont(small);
    statusbar_ = new QCheckBox(Tr("Statusbar"), elements);
    statusbar_->setObjectName(QStringLiteral("statusbar_checkbox"));
    coordinate_system_ = new QCheckBox(Tr("Coordinate system"), elements);
    coordinate_system_->setObjectName(QStringLiteral("coordinate_system_checkbox"));
    elements_layout->addWidget(toolbar_);
    elements_layout->addWidget(statusbar_);
    elements_layout->addWidget(coordinate_system_);
    elements_layout->addItem(VerticalSpacer());
    return elements;
}

// The category colours (hidden).
QWidget* SettingsDialog::color_tab()
{
    auto* color = new QWidget;
    color->setObjectName(QStringLiteral("color"));
    color_table_ = new QTableWidget(11, 2, color);
    color_table_->setObjectName(QStringLiteral("color_table"));
    color_table_->setGeometry(30, 10, 201, 301);
    color_table_->horizontalHeader()->setVisible(false);
    color_table_->verticalHeader()->setVisible(false);
    color_table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    color_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    color_table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    color_table_->setAutoScroll(false);
    color_table_->setShowGrid(true);
    static const struct {
        const char* text;
        const char* icon;
    } color_rows[] = {{QT_TR_NOOP("selection"), ":/Workbench/cursors/select.png"},
                      {QT_TR_NOOP("solid"), ":/Workbench/settings_dialog/solid.png"},
                      {QT_TR_NOOP("surface"), ":/Workbench/settings_dialog/surface.png"},
                      {QT_TR_NOOP("line"), ":/Workbench/settings_dialog/line.png"},
                      {QT_TR_NOOP("plane"), ":/Workbench/settings_dialog/plane.png"},
                      {QT_TR_NOOP("node"), ":/Workbench/settings_dialog/node.png"},
                      {QT_TR_NOOP("vector"), ":/Workbench/settings_dialog/vector.png"},
                      {QT_TR_NOOP("point"), ":/Workbench/settings_dialog/point.png"},
                      {QT_TR_NOOP("joint"), ":/Workbench/settings_dialog/joint.png"},
                      {QT_TR_NOOP("force"), ":/Workbench/settings_dialog/force.png"},
                      {QT_TR_NOOP("MIP"), ":/Workbench/settings_dialog/mic.png"}};
    for (int i = 0; i < 11; ++i) {
        auto* category = new QTableWidgetItem(QIcon(QString::fromLatin1(color_rows[i].icon)), Tr(color_rows[i].text));
        category->setFlags(Qt::ItemIsEnabled);
        color_table_->setItem(i, 0, category);
        auto* cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled);
        color_table_->setItem(i, 1, cell);
    }
    connect(color_table_, &QTableWidget::cellClicked, this, &SettingsDialog::choose_color);
    return color;
}

SettingsDialog::~SettingsDialog() = default;

QToolButton* SettingsDialog::flag_button(const char* name, bool SceneViewSettings::*field, const char* icon,
                                         bool name_button)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setFixedSize(40, 40);
    if (icon) {
        button->setIcon(QIcon(QStringLiteral(":/Workbench/settings_dialog/") + QString::fromLatin1(icon)));
        button->setIconSize(QSize(32, 32));
    }
    if (name_button) {
        button->setText(Tr("Name"));
        name_buttons_.push_back(button);
    } else {
        object_buttons_.push_back(button);
    }
    flags_.push_back({field, button});
    return button;
}

void SettingsDialog::set_settings(const SceneViewSettings& s)
{
    enable_filter_->setChecked(s.filter_enabled);
    for (const FlagButton& flag : flags_)
        flag.button->setChecked(s.*flag.field);
    (s.solid_style ? solid_ : wireframe_)->setChecked(true);
    trace_on_->setChecked(s.trace);
    arrow_size_->setValue(s.arrow_size);
    trace_fade_->setValue(s.trace_fade);
    toolbar_->setChecked(s.toolbar);
    statusbar_->setChecked(s.statusbar);
    coordinate_system_->setChecked(s.coordinate_system);
    for (int i = 0; i < 11; ++i)
        color_table_->item(i, 1)->setBackground(QBrush(FromArgb(s.colors[static_cast<std::size_t>(i)])));
}

void SettingsDialog::get_settings(SceneViewSettings& s) const
{
    s.filter_enabled = enable_filter_->isChecked();
    for (const FlagButton& flag : flags_)
        s.*flag.field = flag.button->isChecked();
    s.solid_style = solid_->isChecked();
    s.trace = trace_on_->isChecked();
    s.arrow_size = arrow_size_->value();
    s.trace_fade = trace_fade_->value();
    s.toolbar = toolbar_->isChecked();
    s.statusbar = statusbar_->isChecked();
    s.coordinate_system = coordinate_system_->isChecked();
    for (int i = 0; i < 11; ++i)
        s.colors[static_cast<std::size_t>(i)] = color_table_->item(i, 1)->background().color().rgba();
}

void SettingsDialog::restore_defaults()
{
    const bool filter = enable_filter_->isChecked();
    set_settings(SceneViewSettings{});
    enable_filter_->setChecked(filter);
}

void SettingsDialog::set_all_objects(bool on)
{
    for (QToolButton* button : object_buttons_)
        button->setChecked(on);
}

void SettingsDialog::set_all_names(bool on)
{
    for (QToolButton* button : name_buttons_)
        button->setChecked(on);
}

void SettingsDialog::choose_color(int row, int column)
{
    if (column != 1 || row < 0 || row >= color_table_->rowCount())
        return;
    QTableWidgetItem* cell = color_table_->item(row, 1);
    const QColor chosen = color_chooser(cell->background().color(), color_table_);
    if (chosen.isValid())
        cell->setBackground(QBrush(chosen));
}

}  // namespace Mekvora::Graphics
