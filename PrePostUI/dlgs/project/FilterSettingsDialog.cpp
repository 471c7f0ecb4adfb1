/*
 * Lets the user edit a FilterConfig: whether the filter is on, which object types are open and
 * which first-level objects are listed by name. The constructor builds the widgets; setTreeBuilder
 * must follow, as it fills the object tree, attaches it to the view through the filtering proxy
 * and loads the config into the widgets. The chooser above the tree narrows just what the tree
 * displays and is not saved. Double clicks carry objects from the tree to the list, and the type
 * buttons hold their state in their checked flag. The config is written in accept alone, so
 * cancelling leaves it as it was.
 */
#include "PrePostUI/dlgs/project/FilterSettingsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "shell/files/TypeIcons.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {
namespace {

// One checkable type button: its texts and icon, its grid cell, and the type code under which its
// state is kept in config->typeShown.
struct TypeButtonRow {
    const char* name;
    const char* icon;
    const char* tip;
    int type;
    int row, column;
    bool open;  // in the typical mask
};

// The order of the rows matters: typeButtonList is filled in this order and applyTypicalMask pairs
// the two by index. The type codes must stay distinct, since accept stores one state per code and
// two buttons with the same code would overwrite each other.
const TypeButtonRow kTypeButtons[] = {
    {"toolButton_scalar", "scalar.png", "скаляр (scalar)", 1021, 0, 0, false},
    {"toolButton_string", "string.png", "строка (string)", 1022, 0, 1, false},
    {"toolButton_function", "function.png", "функция (function)", 1020, 0, 2, false},
    {"toolButton_tensor", "tensor.png", "тензор инерции (tensor)", 1024, 0, 3, false},
    {"toolButton_stifness", "symmetric_6x6.png", "матрица жесткости 6x6 (stifness 6x6)", 1023, 0, 4, false},
    {"toolButton_spectrum", "omega_spectrum.png", "шкала спектра (spectralScale)", 1034, 0, 5, false},
    {"toolButton_color", "color.png", "цвет (color)", 1026, 0, 6, false},
    {"toolButton_flag", "flag.png", "флаг (flag)", 1038, 0, 7, false},
    {"toolButton_check", "check.png", "проверка условия (check)", 1046, 1, 0, false},
    {"toolButton_point", "point.png", "точка (point)", 1011, 1, 1, false},
    {"toolButton_node", "node.png", "узел (node)", 1009, 1, 2, false},
    {"toolButton_vector", "vector.png", "вектор (vector)", 1010, 1, 3, false},
    {"toolButton_line", "line.png", "линия (line)", 1007, 1, 4, true},
    {"toolButton_plane", "plane.png", "плоскость (plane)", 1008, 1, 5, true},
    {"toolButton_solid", "solid.png", "тело (solid)", 1005, 1, 6, true},
    {"toolButton_surface", "surface.png", "поверхность (surface)", 1006, 1, 7, true},
    {"toolButton_MIP", "mic.png", "массово-инерционная характеристика (MIP)", 1025, 2, 0, false},
    {"toolButton_road", "road.png", "дорога (road)", 1036, 2, 1, false},
    {"toolButton_soil", "soil.png", "грунт (soil)", 1037, 2, 2, false},
    {"toolButton_body", "body.png", "звено (body)", 1012, 2, 3, true},
    {"toolButton_flex", "flex_body.png", "деформируемое тело (flexBody)", 1039, 2, 4, false},
    {"toolButton_joint", "joint.png", "шарнир (joint)", 1013, 2, 5, true},
    {"toolButton_force", "force.png", "силовой элемент (force)", 1014, 2, 6, true},
    {"toolButton_sensor", "sensor.png", "датчик (sensor)", 1015, 2, 7, true},
    {"toolButton_condition", "condition.png", "условие состояния механизма (condition)", 1003, 4, 0, true},
    {"toolButton_motion", "motion.png", "программное движение (motion)", 1017, 4, 1, true},
    {"toolButton_event", "event.png", "событие (event)", 1018, 4, 2, true},
    {"toolButton_reform", "reform.png", "изменение механизма (reform)", 1019, 4, 3, true},
    {"toolButton_MIP_c", "mip_control.png", "изменение массы (MIP_change)", 1032, 4, 4, false},
    {"toolButton_medium", "medium.png", "среда (medium)", 1028, 4, 5, false},
    {"toolButton_load", "load.png", "внешняя сила на деформируемое тело (load)", 1051, 4, 6, false},
    {"toolButton_forceLoad", "forceload.png", "(forceload)", 1050, 4, 7, false},
    {"toolButton_assembly", "assembly.png", "агрегат (assembly)", 1002, 5, 0, true},
    {"toolButton_structure", "structure.png", "структура (structure)", 1042, 5, 1, true},
    {"toolButton_template", "template.png", "шаблон (template)", 1035, 5, 2, false},
    {"toolButton_group", "group.png", "группа (group)", 1027, 5, 3, true},
    {"toolButton_pair", "pair.png", "пара (pair)", 1053, 5, 4, false},
};

// One line of the chooser above the tree. The icon code is separate from the filter set and need
// not belong to it: "constraint" draws icon 1044 but filters by 1013, 1033, 1014 and 1017. An
// initializer_list does not own its numbers; they last here because the table is static, while a
// row built in a function and copied out would be left pointing at dead ones.
struct ChooserRow {
    const char* text;
    int icon;
    std::initializer_list<int> types;
};

// A line may let in more than its own type: "point" passes 1011 and 1009 to the proxy, "node" just
// 1009, and "function" adds the three codes of "scalar" to 1020. The texts are read as Latin-1, so
// a Cyrillic one would come out garbled.
const ChooserRow kChooser[] = {
    {"scalar", 1021, {1021, 1031, 84}},
    {"string", 1022, {1022}},
    {"function", 1020, {1020, 1021, 1031, 84}},
    {"tensor", 1024, {1024}},
    {"stifness6x6", 1023, {1023}},
    {"spectralScale", 1034, {1034}},
    {"color", 1026, {1026}},
    {"flag", 1038, {1038}},
    {"check", 1046, {1046}},
    {"point", 1011, {1011, 1009}},
    {"node", 1009, {1009}},
    {"vector", 1010, {1010}},
    {"line", 1007, {1007}},
    {"plane", 1008, {1008}},
    {"solid", 1005, {1005}},
    {"surface", 1006, {1006}},
    {"MIP", 1025, {1025}},
    {"road", 1036, {1036}},
    {"soil", 1037, {1037}},
    {"body", 1012, {1012}},
    {"flexBody", 1039, {1039}},
    {"joint", 1013, {1013, 1033}},
    {"force", 1014, {1014}},
    {"sensor", 1015, {1015, 1030, 1021, 1031}},
    {"condition", 1003, {1003}},
    {"motion", 1017, {1017}},
    {"event", 1018, {1018}},
    {"reform", 1019, {1019}},
    {"MIP_change", 1032, {1032}},
    {"medium", 1028, {1028}},
    {"load", 1051, {1051}},
    {"forceload", 1050, {1050}},
    {"assembly", 1002, {1002}},
    {"list", 1041, {1041}},
    {"structure", 1042, {1042}},
    {"template", 1035, {1035}},
    {"group", 1027, {1027}},
    {"parameter", 1001, {1001}},
    {"constraint", 1044, {1013, 1033, 1014, 1017}},
    {"sensor+", 156, {1015, 1030}},
    {"pair", 1053, {1053}},
};

// In each state the paddings on opposite sides add up to 4px (2+2 normal, 3+1 checked or pressed,
// 4+0 checked and pressed), so the icon shifts down and right while the button keeps its size.
// Plain push buttons keep their usual look; the checkable selector picks out pushButton_on.
const char* kStyleSheet =
    "QToolButton, QPushButton[checkable=\"true\"] { border: 2px solid; border-top-color: #f0f0f0; "
    "border-left-color: #f0f0f0; border-right-color: #a0a0a0; border-bottom-color: #a0a0a0; background: #e0e0e0; "
    "border-radius: 4px; padding: 2px; margin: 1px; }\n"
    "QToolButton:hover, QPushButton[checkable=\"true\"]:hover { background: #e8e8e8; }\n"
    "QToolButton:checked, QPushButton[checkable=\"true\"]:checked { border: 2px inset; border-top-color: #a0a0a0; "
    "border-left-color: #a0a0a0; border-right-color: #f0f0f0; border-bottom-color: #f0f0f0; "
    "padding: 3px 1px 1px 3px; background: #d0f0d0; }\n"
    "QToolButton:checked:hover, QPushButton[checkable=\"true\"]:checked:hover { background: #d8f8d8; }\n"
    "QToolButton:checked:pressed, QPushButton[checkable=\"true\"]:checked:pressed { background: #c0e8c0; "
    "padding: 4px 0px 0px 4px; }\n"
    "QToolButton:pressed:!checked, QPushButton[checkable=\"true\"]:pressed:!checked { background: #d0d0d0; "
    "padding: 3px 1px 1px 3px; }\n";

}  // namespace

// Keeps the pointer to the config without reading it, so the config must outlive the dialog. Until
// setTreeBuilder runs, the tree has no source model and the buttons are all up.
FilterSettingsDialog::FilterSettingsDialog(FilterConfig* filterConfig, QWidget* parent)
    : Dialog(parent), config(filterConfig)
{
    setObjectName(QStringLiteral("FilterSettingsDialog"));
    setWindowModality(Qt::WindowModal);
    resize(648, 663);
    setWindowTitle(QStringLiteral("Управление доступом к объектам"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    auto* horizontalLayout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Neither half can be dragged down to nothing; extra width goes to the tree, which has the
    // stretch factor 1 below.
    splitter->setChildrenCollapsible(false);
    horizontalLayout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    comboBox_objectType = new QComboBox(left);
    comboBox_objectType->setObjectName(QStringLiteral("comboBox_objectType"));
    comboBox_objectType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboBox_objectType->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    treeView = new QTreeView(left);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setHeaderHidden(true);
    treeView->setRootIsDecorated(true);
    // A double click adds the object to the list, so it must not also open or close the branch.
    treeView->setExpandsOnDoubleClick(false);
    treeView->setTextElideMode(Qt::ElideNone);
    treeView->header()->setStretchLastSection(true);
    treeView->setSortingEnabled(false);
    leftLayout->addWidget(comboBox_objectType);
    leftLayout->addWidget(treeView);

    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("layoutWidget_2"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    for (const TypeButtonRow& row : kTypeButtons) {
        auto* button = new QToolButton(right);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setCheckable(true);
        button->setIcon(QIcon(QStringLiteral(":/icons/dms_Objects/") + QString::fromLatin1(row.icon)));
        button->setIconSize(QSize(25, 25));
        button->setToolTip(QString::fromUtf8(row.tip));
        gridLayout->addWidget(button, row.row, row.column);
        // Kept in table order for applyTypicalMask; the typeButtons map made from it later does
        // not keep that order.
        typeButtonList.emplace_back(button, row.type);
    }
    top->addLayout(gridLayout);
    auto* gridLayout_3 = new QGridLayout;
    gridLayout_3->setSpacing(3);
    gridLayout_3->setContentsMargins(10, 0, 0, 0);
    // Creates a button in the given row of the command column and stores it in the member passed
    // by reference.
    const auto command = [&](QPushButton*& button, const char* name, const QString& text, int row) {
        button = new QPushButton(text, right);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumHeight(40);
        // A click leaves the keyboard focus where it was, for example in the list, where Delete
        // removes the selected entries.
        button->setFocusPolicy(Qt::NoFocus);
        gridLayout_3->addWidget(button, row, 1);
    };
    command(pushButton_close, "pushButton_close", QStringLiteral("Закрыть все"), 0);
    command(pushButton_open, "pushButton_open", QStringLiteral("Открыть все"), 1);
    // Empty widgets hold rows 2 and 4, setting the mask button and the filter switch apart from
    // their neighbours.
    gridLayout_3->addWidget(new QWidget(right), 2, 1);
    command(pushButton_mask, "pushButton_mask", QStringLiteral("Типовая маска"), 3);
    gridLayout_3->addWidget(new QWidget(right), 4, 1);
    // The trailing space makes this caption 12 characters long, the same as "Выкл. фильтр", so the
    // button changes little in width when toggled. The handler below must use the same text.
    command(pushButton_on, "pushButton_on", QStringLiteral("Вкл. фильтр "), 5);
    pushButton_on->setCheckable(true);
    top->addLayout(gridLayout_3);
    rightLayout->addLayout(top);

    auto* groupBox = new QGroupBox(QStringLiteral("Список открытых объектов"), right);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QVBoxLayout(groupBox);
    listWidget_out = new QListWidget(groupBox);
    listWidget_out->setObjectName(QStringLiteral("listWidget_out"));
    // Several entries can be selected together, and removeFromTable deletes the whole selection.
    listWidget_out->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listWidget_out->setIconSize(QSize(16, 16));
    button_removeItem = new QPushButton(QStringLiteral("Удалить"), groupBox);
    button_removeItem->setObjectName(QStringLiteral("button_removeItem"));
    button_removeItem->setFocusPolicy(Qt::NoFocus);
    groupLayout->addWidget(listWidget_out);
    groupLayout->addWidget(button_removeItem);
    rightLayout->addWidget(groupBox);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    button_accept = new QPushButton(QStringLiteral("Применить"), right);
    button_accept->setObjectName(QStringLiteral("button_accept"));
    button_cancel = new QPushButton(QStringLiteral("Отмена"), right);
    button_cancel->setObjectName(QStringLiteral("button_cancel"));
    for (QPushButton* b : {button_accept, button_cancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Without auto-default QDialog does not choose either of these as the button that Enter
        // presses.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    rightLayout->addLayout(buttons);

    applyDialogFrameMargins(this, 9);
    // The proxy gets no source here: setTreeBuilder attaches the model once it has been filled.
    model = new ObjectTreeModel(this);
    proxy = new ObjectFilterProxyModel(this);
    treeView->setModel(proxy);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    fillObjectTypeComboBox();
    fillAllToolButtons();

    connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(button_accept, &QPushButton::clicked, this, &FilterSettingsDialog::accept);
    connect(button_removeItem, &QPushButton::clicked, this, &FilterSettingsDialog::removeFromTable);
    // Connected after the chooser is filled, because adding its first item makes that item current
    // and would already call the slot. setTreeBuilder calls the slot itself for the starting item.
    connect(comboBox_objectType, &QComboBox::currentIndexChanged, this, &FilterSettingsDialog::onObjectTypeChanged);
    connect(treeView, &QTreeView::doubleClicked, this, &FilterSettingsDialog::onTreeViewDoubleClicked);
    // Names are not elided, so the column is refitted when rows appear or vanish; otherwise a long
    // name deep in the tree could be cut off at the column edge.
    connect(treeView, &QTreeView::expanded, this, [this] { treeView->resizeColumnToContents(0); });
    connect(treeView, &QTreeView::collapsed, this, [this] { treeView->resizeColumnToContents(0); });
    connect(pushButton_open, &QPushButton::clicked, this, &FilterSettingsDialog::setAllToolButtonsState);
    connect(pushButton_close, &QPushButton::clicked, this, &FilterSettingsDialog::setAllToolButtonsState);
    connect(pushButton_mask, &QPushButton::clicked, this, &FilterSettingsDialog::applyTypicalMask);
    // The caption names what the next click will do, so it reads "Выкл." while the filter is on.
    // It follows toggled, not clicked, so that setChecked in applyFilterConfig updates it too.
    connect(pushButton_on, &QPushButton::toggled, this, [this](bool on) {
        pushButton_on->setText(on ? QStringLiteral("Выкл. фильтр") : QStringLiteral("Вкл. фильтр "));
    });
    listWidget_out->installEventFilter(this);
}

FilterSettingsDialog::~FilterSettingsDialog() = default;

// Each item carries its type set as item data, which onObjectTypeChanged reads back, so the
// chooser's order is free to change. The first item, with the set {-1}, becomes current as soon as
// it is added and is what the dialog starts with.
void FilterSettingsDialog::fillObjectTypeComboBox()
{
    comboBox_objectType->clear();
    comboBox_objectType->addItem(QIcon(QStringLiteral(":/icons/dms_Objects/all.png")), QStringLiteral("Все объекты"),
                                 QVariant::fromValue(typeSet({-1})));
    for (const ChooserRow& row : kChooser)
        comboBox_objectType->addItem(objectTypeIcon(row.icon), QString::fromLatin1(row.text),
                                     QVariant::fromValue(typeSet(row.types)));
}

// Builds the button-to-type lookup that accept and setAllToolButtonsState walk, where order does
// not matter.
void FilterSettingsDialog::fillAllToolButtons()
{
    typeButtons.clear();
    for (const auto& [button, type] : typeButtonList)
        typeButtons.insert(button, type);
}

// The builder puts its objects under the model's root before the proxy is attached, so the proxy
// and the view first meet a finished tree. An empty builder is skipped.
void FilterSettingsDialog::setTreeBuilder(const std::function<void(objectItem*)>& build)
{
    if (build)
        build(model->rootItem);
    proxy->setSourceModel(model);
    // Runs before the chooser's type set is applied: the saved names are looked up through the
    // proxy, and a row that is filtered out has no proxy index and would be missed.
    applyFilterConfig();
    // Persistent, because applying the type filter on the next line may rearrange the proxy's rows
    // and leave a plain index stale.
    const QPersistentModelIndex project = proxy->mapFromSource(model->index(0, 0));
    onObjectTypeChanged(comboBox_objectType->currentIndex());
    treeView->expand(project);
}

// Does nothing while no help function is set.
void FilterSettingsDialog::openHelp()
{
    if (helpFunction)
        helpFunction();
}

// Loads the config into the widgets without changing it. A type the config does not mention counts
// as closed: with 1012 true and 1013 false, "body" is down, "joint" is up, and "scalar", being
// absent, is up as well. Using find instead of operator[] keeps such types from being added to the
// map.
void FilterSettingsDialog::applyFilterConfig()
{
    pushButton_on->setChecked(config->enabled);
    for (const auto& [button, type] : typeButtonList) {
        const auto found = config->typeShown.find(type);
        button->setChecked(found != config->typeShown.end() && found->second);
    }
    // Saved names take the same path as a double click, so the first-level and duplicate checks
    // hold for them too. A name that yields no valid proxy index is passed over, and a later
    // accept saves the list without it.
    for (const std::string& name : config->names) {
        const QModelIndex source = model->findItemByFullName(QString::fromStdString(name));
        const QModelIndex shown = proxy->mapFromSource(source);
        if (shown.isValid())
            onTreeViewDoubleClicked(shown);
    }
}

// With no current item the index is -1, and the proxy receives a default-made TypeSet from the
// empty variant.
void FilterSettingsDialog::onObjectTypeChanged(int index)
{
    const QVariant data = index >= 0 ? comboBox_objectType->itemData(index) : QVariant();
    proxy->setTypeFilter(data.value<TypeSet>());
}

// Takes a proxy index, not a source one, and adds its object to the list. For a project holding
// body A with point P inside, A is added, P brings up the warning, and the project row itself is
// ignored without a message.
void FilterSettingsDialog::onTreeViewDoubleClicked(const QModelIndex& index)
{
    const QModelIndex source = proxy->mapToSource(index);
    objectItem* item = source.isValid() ? source.data(kItemRole).value<objectItem*>() : nullptr;
    const objectItem* project = model->itemFromIndex(model->index(0, 0));
    if (!item || item == project)
        return;
    if (item->parent != project) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"),
                        QStringLiteral("В фильтры можно вносить только объекты первого уровня"), QMessageBox::Ok, this);
        vdwin::runModal(box);
        return;
    }
    // Entries are compared by full name, the same text accept saves, so the saved names do not
    // repeat.
    for (int i = 0; i < listWidget_out->count(); ++i)
        if (listWidget_out->item(i)->text() == item->fullName)
            return;
    auto* entry = new QListWidgetItem(objectTypeIcon(item->targetTypeCode), item->fullName);
    // The entry holds a plain pointer to the tree's item and does not own it.
    entry->setData(kItemRole, QVariant::fromValue(item));
    listWidget_out->addItem(entry);
    listWidget_out->scrollToItem(entry);
}

void FilterSettingsDialog::removeFromTable()
{
    // selectedItems returns a separate list, so entries can be taken out during the loop. takeItem
    // hands ownership to the caller, hence the delete.
    for (QListWidgetItem* entry : listWidget_out->selectedItems())
        delete listWidget_out->takeItem(listWidget_out->row(entry));
}

// Serves both the open and the close button and tells them apart by sender(), so it is meant to be
// reached through their signals: a direct call with no sender closes all types. The name list and
// the filter switch are left alone.
void FilterSettingsDialog::setAllToolButtonsState()
{
    const bool open = sender() == pushButton_open;
    for (auto it = typeButtons.begin(); it != typeButtons.end(); ++it)
        if (it.key()->isCheckable())
            it.key()->setChecked(open);
}

// Replaces the current state of the buttons with the open column of the table, closing types the
// user had opened. Index 11, "vector", goes up and index 12, "line", goes down. It does not switch
// the filter on.
void FilterSettingsDialog::applyTypicalMask()
{
    for (std::size_t i = 0; i < typeButtonList.size(); ++i)
        typeButtonList[i].first->setChecked(kTypeButtons[i].open);
}

// The one place that writes the config. The type map is rebuilt from nothing, so codes it held
// before that have no button are dropped, apart from the three set below.
void FilterSettingsDialog::accept()
{
    config->enabled = pushButton_on->isChecked();
    config->typeShown.clear();
    for (auto it = typeButtons.begin(); it != typeButtons.end(); ++it)
        config->typeShown[it.value()] = it.key()->isChecked();
    // These types have no button and are stored as closed whatever the user chose; 1041 can still
    // be picked in the chooser, which affects the tree alone.
    for (int type : {1004, 1040, 1041})
        config->typeShown[type] = false;
    // toStdString gives UTF-8 and applyFilterConfig reads it back with fromStdString, so Cyrillic
    // names survive the round trip.
    config->names.clear();
    for (int i = 0; i < listWidget_out->count(); ++i)
        config->names.push_back(listWidget_out->item(i)->text().toStdString());
    QDialog::accept();
}

// Sees the list's key presses before the list does. Delete removes the selected entries and goes
// no further; other events take the usual way.
bool FilterSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listWidget_out && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeFromTable();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Edits the caller's config in place and returns no result, so a caller learns of a change by
// comparing the config itself. The tree must be built before the modal run starts, since that step
// also loads the config into the widgets.
void runFilterSettingsDialog(const std::function<void(objectItem*)>& build, FilterConfig& config)
{
    FilterSettingsDialog dialog(&config, frameWidget());
    dialog.setTreeBuilder(build);
    dialog.setHelpFunction([] {});
    vdwin::runModal(dialog);
}

}  // namespace vd::window
