#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/PrecisionDialog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "shell/files/TypeIcons.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

constexpr int kBody = 1012, kFlexBody = 1039, kSolid = 1005, kMip = 1025, kStructure = 1042, kNode = 1009;

}  // namespace

MIC_baseDialog::MIC_baseDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (const UnitSystem* system = currentUnitSystem()) {
        Unit unit;
        if (parseUnit(unit, system->unitName(kQuantityMass)))
            massFactor = unit.factor;
        if (parseUnit(unit, system->unitName(kQuantityLength)))
            lengthFactor = unit.factor;
    }
    inertiaFactor = lengthFactor * lengthFactor * massFactor;
    buildUnitTexts();
    digits = VisualSettings::instance().digits_after_point;
    zeroThreshold = VisualSettings::instance().min_not_zero;
}

MIC_baseDialog::~MIC_baseDialog() = default;

void MIC_baseDialog::buildUnitTexts()
{
    const UnitSystem* system = currentUnitSystem();
    const QString mass = system ? qt(toUtf8(system->unitName(kQuantityMass))) : QStringLiteral("kg");
    const QString length = system ? qt(toUtf8(system->unitName(kQuantityLength))) : QStringLiteral("m");
    inertiaUnitText = QStringLiteral(" [") + mass + QLatin1Char(' ') + length + QStringLiteral("2]");
    massUnitText = QStringLiteral(" [") + mass + QLatin1Char(']');
    lengthUnitText = QStringLiteral(" [") + length + QLatin1Char(']');
}

void MIC_baseDialog::applyZeroThreshold(MassInertia& m) const { vd::window::applyZeroThreshold(m, zeroThreshold); }

void MIC_baseDialog::convertToDisplayUnits(MassInertia& m) const
{
    vd::window::convertToDisplayUnits(m, massFactor, lengthFactor);
}

void MIC_baseDialog::changeFormat()
{
    PrecisionDialog dialog(this);
    vdwin::runModal(dialog);
    digits = VisualSettings::instance().digits_after_point;
    zeroThreshold = VisualSettings::instance().min_not_zero;
    updateMICFormat();
}

void MIC_baseDialog::done(int result)
{
    setResult(result);
    setParent(nullptr);
    hide();
    deleteLater();
}

void MIC_baseDialog::buildValueBlock(const QString& massCaption)
{
    label_massUnit = new QLabel(massCaption, this);
    label_massUnit->setObjectName(QStringLiteral("label_massUnit"));
    label_massUnit->setFrameShape(QFrame::NoFrame);
    label_massUnit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_mass = valueLabel(this, "label_mass");

    groupBox_massCenter = new QGroupBox(QStringLiteral("Центр масс") + lengthUnitText, this);
    groupBox_massCenter->setObjectName(QStringLiteral("groupBox_massCenter"));
    auto* centre = new QHBoxLayout(groupBox_massCenter);
    label_massCenterX = valueLabel(groupBox_massCenter, "label_massCenterX");
    label_massCenterY = valueLabel(groupBox_massCenter, "label_massCenterY");
    label_massCenterZ = valueLabel(groupBox_massCenter, "label_massCenterZ");
    centre->addWidget(caption(QStringLiteral("X: "), groupBox_massCenter));
    centre->addWidget(label_massCenterX, 1);
    centre->addWidget(caption(QStringLiteral("Y: "), groupBox_massCenter));
    centre->addWidget(label_massCenterY, 1);
    centre->addWidget(caption(QStringLiteral("Z: "), groupBox_massCenter));
    centre->addWidget(label_massCenterZ, 1);

    groupBox_tensor = new QGroupBox(QStringLiteral("Тензор инерции") + inertiaUnitText, this);
    groupBox_tensor->setObjectName(QStringLiteral("groupBox_tensor"));
    label_massTensorXX = valueLabel(groupBox_tensor, "label_massTensorXX");
    label_massTensorXY = valueLabel(groupBox_tensor, "label_massTensorXY");
    label_massTensorXZ = valueLabel(groupBox_tensor, "label_massTensorXZ");
    label_massTensorYY = valueLabel(groupBox_tensor, "label_massTensorYY");
    label_massTensorYZ = valueLabel(groupBox_tensor, "label_massTensorYZ");
    label_massTensorZZ = valueLabel(groupBox_tensor, "label_massTensorZZ");
}

namespace {

QGridLayout* tensorGrid(QWidget* box, QLabel* xx, QLabel* xy, QLabel* xz, QLabel* yy, QLabel* yz, QLabel* zz)
{
    auto* grid = new QGridLayout;
    const struct {
        int row, column;
        const char* text;
        QLabel* value;
    } cells[] = {{0, 0, "XX:", xx}, {0, 2, "XY:", xy}, {0, 4, "XZ:", xz},
                 {1, 2, "YY:", yy}, {1, 4, "YZ:", yz}, {2, 4, "ZZ:", zz}};
    for (const auto& c : cells) {
        grid->addWidget(new QLabel(QString::fromLatin1(c.text), box), c.row, c.column);
        grid->addWidget(c.value, c.row, c.column + 1);
    }
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    return grid;
}

}  // namespace

void MIC_baseDialog::writeValueLabels()
{
    MassInertia m = mic;
    applyZeroThreshold(m);
    label_mass->setText(qt(exponentText(m.mass, digits)) + massUnitText);
    const std::pair<QLabel*, double> values[] = {
        {label_massCenterX, m.cx},   {label_massCenterY, m.cy},   {label_massCenterZ, m.cz},
        {label_massTensorXX, m.Ixx}, {label_massTensorXY, m.Ixy}, {label_massTensorYY, m.Iyy},
        {label_massTensorYZ, m.Iyz}, {label_massTensorZZ, m.Izz}, {label_massTensorXZ, m.Ixz}};
    for (const auto& [label, value] : values)
        label->setText(qt(valueLabelText(value, digits)));
}

// ---------------------------------------------------------------------------------------------------------------

MIC_projectDialog::MIC_projectDialog(QWidget* parent) : MIC_baseDialog(parent)
{
    setObjectName(QStringLiteral("MIC_projectDialog"));
    resize(415, 248);
    setWindowTitle(QStringLiteral("Массово-инерционные характеристики звеньев проекта"));
    buildValueBlock(QStringLiteral("   Масса:   "));
    auto* layout = new QVBoxLayout(this);
    auto* massRow = new QHBoxLayout;
    massRow->addWidget(label_massUnit);
    massRow->addWidget(label_mass, 1);
    layout->addLayout(massRow);
    layout->addWidget(groupBox_massCenter);
    groupBox_tensor->setTitle(groupBox_tensor->title() + QStringLiteral(" (относительно центра масс)"));
    groupBox_tensor->setLayout(tensorGrid(groupBox_tensor, label_massTensorXX, label_massTensorXY, label_massTensorXZ,
                                          label_massTensorYY, label_massTensorYZ, label_massTensorZZ));
    layout->addWidget(groupBox_tensor);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    button_format = new QPushButton(QStringLiteral("Формат"), this);
    button_format->setObjectName(QStringLiteral("button_format"));
    button_close = new QPushButton(QStringLiteral("Закрыть"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    for (QPushButton* b : {button_format, button_close})
        b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(button_format);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(button_close);
    layout->addLayout(buttons);
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(button_format, &QPushButton::clicked, this, &MIC_projectDialog::changeFormat);
}

MIC_projectDialog::~MIC_projectDialog() = default;

void MIC_projectDialog::setCalculationFunction(const std::function<void(MassInertia&)>& compute)
{
    if (compute)
        compute(mic);
    convertToDisplayUnits(mic);
    updateMICFormat();
}

void MIC_projectDialog::updateMICFormat() { writeValueLabels(); }

// ---------------------------------------------------------------------------------------------------------------

MIC_objectDialog::MIC_objectDialog(QWidget* parent) : MIC_baseDialog(parent)
{
    setObjectName(QStringLiteral("MIC_objectDialog"));
    setWindowModality(Qt::WindowModal);
    resize(568, 530);
    setWindowTitle(QStringLiteral("Массово-инерционные характеристики"));
    buildValueBlock(QStringLiteral("   Масса:"));

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    comboBox_objectOrNode = new QComboBox(left);
    comboBox_objectOrNode->setObjectName(QStringLiteral("comboBox_objectOrNode"));
    comboBox_objectType = new QComboBox(left);
    comboBox_objectType->setObjectName(QStringLiteral("comboBox_objectType"));
    treeView = new QTreeView(left);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setHeaderHidden(true);
    treeView->setRootIsDecorated(true);
    treeView->setExpandsOnDoubleClick(false);
    treeView->setTextElideMode(Qt::ElideNone);
    treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    treeView->header()->setStretchLastSection(true);
    leftLayout->addWidget(comboBox_objectOrNode);
    leftLayout->addWidget(comboBox_objectType);
    leftLayout->addWidget(treeView);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* systemRow = new QHBoxLayout;
    systemRow->addWidget(new QLabel(QStringLiteral("Система координат:"), right));
    comboBox_coordinateSystem = new QComboBox(right);
    comboBox_coordinateSystem->setObjectName(QStringLiteral("comboBox_coordinateSystem"));
    systemRow->addWidget(comboBox_coordinateSystem, 1);
    rightLayout->addLayout(systemRow);
    listWidget_out = new QListWidget(right);
    listWidget_out->setObjectName(QStringLiteral("listWidget_out"));
    listWidget_out->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listWidget_out->setIconSize(QSize(16, 16));
    rightLayout->addWidget(listWidget_out);
    auto* removeRow = new QHBoxLayout;
    removeRow->setContentsMargins(0, 0, 0, 10);
    button_removeItem = new QPushButton(QStringLiteral("Исключить"), right);
    button_removeItem->setObjectName(QStringLiteral("button_removeItem"));
    button_removeItemAll = new QPushButton(QStringLiteral("Исключить все"), right);
    button_removeItemAll->setObjectName(QStringLiteral("button_removeItemAll"));
    removeRow->addWidget(button_removeItem);
    removeRow->addWidget(button_removeItemAll);
    rightLayout->addLayout(removeRow);

    auto* massRow = new QHBoxLayout;
    massRow->addWidget(label_massUnit);
    massRow->addWidget(label_mass, 1);
    rightLayout->addLayout(massRow);
    rightLayout->addWidget(groupBox_massCenter);
    auto* tensorLayout = new QVBoxLayout(groupBox_tensor);
    radioButton_relativeMassCenter = new QRadioButton(QStringLiteral("относительно центра масс"), groupBox_tensor);
    radioButton_relativeMassCenter->setObjectName(QStringLiteral("radioButton_relativeMassCenter"));
    radioButton_relativeMassCenter->setChecked(true);
    radioButton_relativeCoordinateSystem =
        new QRadioButton(QStringLiteral("относительно центра выбранной системы координат"), groupBox_tensor);
    radioButton_relativeCoordinateSystem->setObjectName(QStringLiteral("radioButton_relativeCoordinateSystem"));
    tensorLayout->addWidget(radioButton_relativeMassCenter);
    tensorLayout->addWidget(radioButton_relativeCoordinateSystem);
    QGridLayout* grid = tensorGrid(groupBox_tensor, label_massTensorXX, label_massTensorXY, label_massTensorXZ,
                                   label_massTensorYY, label_massTensorYZ, label_massTensorZZ);
    grid->setContentsMargins(0, 0, 0, 5);
    tensorLayout->addLayout(grid);
    rightLayout->addWidget(groupBox_tensor);

    auto* buttons = new QHBoxLayout;
    button_format = new QPushButton(QStringLiteral("Формат"), right);
    button_format->setObjectName(QStringLiteral("button_format"));
    button_save = new QPushButton(QStringLiteral("Запись в файл"), right);
    button_save->setObjectName(QStringLiteral("button_save"));
    button_close = new QPushButton(QStringLiteral("Закрыть"), right);
    button_close->setObjectName(QStringLiteral("button_close"));
    button_help = new QPushButton(QStringLiteral("Помощь"), right);
    button_help->setObjectName(QStringLiteral("button_help"));
    for (QPushButton* b : {button_format, button_save, button_close, button_help})
        b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(button_format);
    buttons->addWidget(button_save);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(button_close);
    buttons->addWidget(button_help);
    rightLayout->addLayout(buttons);

    // 2. The model and the proxy; the view shows the proxy before it has a source.
    model = new ObjectTreeModel(this);
    proxy = new ObjectFilterProxyModel(this);
    treeView->setModel(proxy);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    // 3. The choices.
    comboBox_objectOrNode->addItem(QIcon(), QStringLiteral("Объекты проекта"));
    comboBox_objectOrNode->addItem(QIcon(), QStringLiteral("Системы координат"));
    comboBox_objectType->addItem(QIcon(), QStringLiteral("Body/Flexbody"),
                                 QVariant::fromValue(typeSet({kBody, kFlexBody})));
    comboBox_objectType->addItem(QIcon(), QStringLiteral("Solid/MIP"),
                                 QVariant::fromValue(typeSet({kSolid, kMip, kStructure})));
    comboBox_coordinateSystem->addItem(QIcon(), QStringLiteral("Проект"));

    // 5. The connections.
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(button_format, &QPushButton::clicked, this, &MIC_objectDialog::changeFormat);
    connect(button_removeItem, &QPushButton::clicked, this, &MIC_objectDialog::removeFromTable);
    connect(button_removeItemAll, &QPushButton::clicked, this, [this] {
        listWidget_out->clear();
        calculateMIC(mic, radioButton_relativeCoordinateSystem->isChecked());
        updateMICFormat();
    });
    connect(comboBox_objectType, &QComboBox::currentIndexChanged, this, &MIC_objectDialog::onObjectTypeChanged);
    connect(comboBox_objectOrNode, &QComboBox::currentIndexChanged, this, &MIC_objectDialog::toggleCoordinateSystem);
    connect(button_save, &QPushButton::clicked, this, &MIC_objectDialog::saveToFile);
    connect(listWidget_out->model(), &QAbstractItemModel::rowsInserted, this, &MIC_objectDialog::updateMICDisplay);
    connect(listWidget_out->model(), &QAbstractItemModel::rowsRemoved, this, &MIC_objectDialog::updateMICDisplay);
    connect(comboBox_coordinateSystem, &QComboBox::currentIndexChanged, this, &MIC_objectDialog::updateMICDisplay);
    connect(radioButton_relativeMassCenter, &QRadioButton::toggled, this, &MIC_objectDialog::updateMICDisplay);
    connect(radioButton_relativeCoordinateSystem, &QRadioButton::toggled, this, &MIC_objectDialog::updateMICDisplay);
    connect(button_help, &QPushButton::clicked, this, &MIC_objectDialog::onButtonHelpClicked);
    connect(treeView, &QTreeView::doubleClicked, this, &MIC_objectDialog::onTreeViewDoubleClicked);
    connect(treeView, &QTreeView::expanded, this, [this] { treeView->resizeColumnToContents(0); });
    connect(treeView, &QTreeView::collapsed, this, [this] { treeView->resizeColumnToContents(0); });

    // 6. Delete in the list and in the systems' pop-up.
    listWidget_out->installEventFilter(this);
    comboBox_coordinateSystem->view()->installEventFilter(this);
    updateMICFormat();
}

MIC_objectDialog::~MIC_objectDialog() = default;

void MIC_objectDialog::setTreeBuilder(const std::function<void(objectItem*)>& build)
{
    if (build)
        build(model->rootItem);
    proxy->setSourceModel(model);
    const QPersistentModelIndex first = proxy->mapFromSource(model->index(0, 0));
    onObjectTypeChanged(comboBox_objectType->currentIndex());
    treeView->expand(first);
}

TypeSet MIC_objectDialog::typesOf(int entry) const
{
    if (entry < 0 || entry >= comboBox_objectType->count())
        return {};
    return comboBox_objectType->itemData(entry).value<TypeSet>();
}

void MIC_objectDialog::onButtonHelpClicked()
{
    if (helpFunction)
        helpFunction();
}

void MIC_objectDialog::calculateMIC(MassInertia& result, bool isRelativeNodeCenter)
{
    std::vector<const MassInertia*> parts;
    for (int i = 0; i < listWidget_out->count(); ++i) {
        auto* item = dynamic_cast<objectItemMIP*>(listWidget_out->item(i)->data(kItemRole).value<objectItem*>());
        if (item && std::holds_alternative<std::unique_ptr<MassInertia>>(item->data))
            parts.push_back(std::get<std::unique_ptr<MassInertia>>(item->data).get());
    }
    SystemFrame frame;
    bool haveFrame = false;
    if (comboBox_coordinateSystem->currentIndex() >= 0) {
        auto* node = dynamic_cast<objectItemMIP*>(comboBox_coordinateSystem->currentData().value<objectItem*>());
        if (node && std::holds_alternative<std::unique_ptr<NodeFrame>>(node->data)) {
            const NodeFrame& f = *std::get<std::unique_ptr<NodeFrame>>(node->data);
            std::copy(std::begin(f.origin), std::end(f.origin), frame.origin);
            std::copy(std::begin(f.orientation), std::end(f.orientation), frame.axes);
            haveFrame = true;
        }
    }
    result = combinedMassInertia(parts, haveFrame ? &frame : nullptr, isRelativeNodeCenter);
    convertToDisplayUnits(result);
}

void MIC_objectDialog::updateMICDisplay()
{
    if (walking_)
        return;
    calculateMIC(mic, radioButton_relativeCoordinateSystem->isChecked());
    updateMICFormat();
}

void MIC_objectDialog::updateMICFormat() { writeValueLabels(); }

void MIC_objectDialog::removeFromTable()
{
    for (QListWidgetItem* entry : listWidget_out->selectedItems())
        delete listWidget_out->takeItem(listWidget_out->row(entry));
}

void MIC_objectDialog::onObjectTypeChanged(int index)
{
    listWidget_out->clear();
    updateMICDisplay();
    proxy->setTypeFilter(typesOf(index));
}

void MIC_objectDialog::toggleCoordinateSystem()
{
    if (comboBox_objectOrNode->currentIndex() == 1) {
        proxy->setTypeFilter(typeSet({kNode}));
        comboBox_objectType->hide();
    } else {
        proxy->setTypeFilter(typesOf(comboBox_objectType->currentIndex()));
        comboBox_objectType->show();
    }
}

void MIC_objectDialog::onTreeViewDoubleClicked(const QModelIndex& index)
{
    const QModelIndex source = proxy->mapToSource(index);
    // A branch may add thousands of entries: the result is computed once, when the walk is done.
    listedNames_.clear();
    for (int i = 0; i < listWidget_out->count(); ++i)
        listedNames_.insert(listWidget_out->item(i)->text());
    lastAdded_ = nullptr;
    walking_ = true;
    processItemAndChildren(source.isValid() ? source.data(kItemRole).value<objectItem*>() : nullptr);
    walking_ = false;
    listedNames_.clear();
    if (lastAdded_)
        listWidget_out->scrollToItem(lastAdded_);
    updateMICDisplay();
}

void MIC_objectDialog::warn(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok, this);
    vdwin::runModal(box);
}

void MIC_objectDialog::processItemAndChildren(objectItem* item)
{
    if (!item)
        return;
    if (comboBox_objectOrNode->currentIndex() == 1) {
        if (item->targetTypeCode == kNode) {
            if (comboBox_coordinateSystem->findText(item->fullName, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                comboBox_coordinateSystem->addItem(QIcon(), item->fullName, QVariant::fromValue(item));
            comboBox_coordinateSystem->setCurrentText(item->fullName);
            return;
        }
        for (const auto& child : item->children)
            processItemAndChildren(child.get());
        return;
    }
    if (!typesOf(comboBox_objectType->currentIndex()).contains(static_cast<dmsObject>(item->targetTypeCode))) {
        for (const auto& child : item->children)
            processItemAndChildren(child.get());
        return;
    }
    const QString dotted = item->fullName + QLatin1Char('.');
    // While a branch is walked the listed names are also kept sorted: a name that meets none of them is added
    // without reading the list; only a conflict is looked up in list order, for its message.
    bool conflict = !walking_;
    if (walking_) {
        conflict = listedNames_.count(item->fullName) != 0;
        const auto after = listedNames_.lower_bound(dotted);
        conflict = conflict || (after != listedNames_.end() && after->startsWith(dotted));
        for (qsizetype dot = item->fullName.indexOf(QLatin1Char('.')); !conflict && dot > 0;
             dot = item->fullName.indexOf(QLatin1Char('.'), dot + 1))
            conflict = listedNames_.count(item->fullName.left(dot)) != 0;
    }
    for (int i = 0; conflict && i < listWidget_out->count(); ++i) {
        const QString listed = listWidget_out->item(i)->text();
        if (listed == item->fullName)
            return;
        if (listed.startsWith(dotted)) {
            warn(QStringLiteral("Выбранный объект (%1) частично включен в список для рассчета (%2)")
                     .arg(item->fullName, listed));
            return;
        }
        if (item->fullName.startsWith(listed + QLatin1Char('.'))) {
            warn(QStringLiteral("Выбранный объект (%1) является частью включенного в список для рассчета объекта (%2)")
                     .arg(item->fullName, listed));
            return;
        }
    }
    auto* entry = new QListWidgetItem(objectTypeIcon(item->targetTypeCode), item->fullName);
    entry->setData(kItemRole, QVariant::fromValue(item));
    listWidget_out->addItem(entry);
    if (walking_) {
        listedNames_.insert(item->fullName);
        lastAdded_ = entry;
    } else {
        listWidget_out->scrollToItem(entry);
    }
}

bool MIC_objectDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == listWidget_out) {
            removeFromTable();
            return true;
        }
        if (watched == comboBox_coordinateSystem->view()) {
            const QModelIndex current = comboBox_coordinateSystem->view()->currentIndex();
            if (current.isValid()) {
                if (current.row() != 0)
                    comboBox_coordinateSystem->removeItem(current.row());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MIC_objectDialog::selectObject(const QString& fullName)
{
    listWidget_out->clear();
    const QModelIndex found = model->findItemByFullName(fullName);
    if (!found.isValid())
        return;
    const objectItem* item = model->itemFromIndex(found);
    int entry = -1;
    for (int i = 0; i < comboBox_objectType->count() && entry < 0; ++i)
        if (typesOf(i).contains(static_cast<dmsObject>(item->targetTypeCode)))
            entry = i;
    comboBox_objectType->setCurrentIndex(entry);
    const QModelIndex shown = proxy->mapFromSource(found);
    treeView->scrollTo(shown, QAbstractItemView::PositionAtCenter);
    treeView->setCurrentIndex(shown);
    onTreeViewDoubleClicked(shown);
}

QString MIC_objectDialog::reportText() const
{
    MassInertiaReport report;
    for (int i = 0; i < listWidget_out->count(); ++i)
        report.objects.push_back(utf8(listWidget_out->item(i)->text()));
    report.system = utf8(comboBox_coordinateSystem->currentText());
    report.mass = utf8(label_mass->text());
    report.centre[0] = utf8(label_massCenterX->text());
    report.centre[1] = utf8(label_massCenterY->text());
    report.centre[2] = utf8(label_massCenterZ->text());
    report.xx = utf8(label_massTensorXX->text());
    report.yy = utf8(label_massTensorYY->text());
    report.zz = utf8(label_massTensorZZ->text());
    report.xy = utf8(label_massTensorXY->text());
    report.xz = utf8(label_massTensorXZ->text());
    report.yz = utf8(label_massTensorYZ->text());
    report.lengthUnit = utf8(lengthUnitText);
    report.inertiaUnit = utf8(inertiaUnitText);
    report.reference =
        utf8(radioButton_relativeCoordinateSystem->isChecked() ? radioButton_relativeCoordinateSystem->text()
                                                               : radioButton_relativeMassCenter->text());
    return qt(massInertiaReportText(report));
}

bool MIC_objectDialog::writeReport(const QString& chosen)
{
    QString name = chosen;
    if (!name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name += QStringLiteral(".txt");
    const auto tell = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QStringLiteral("Запись файла"), text, QMessageBox::Ok, this);
        vdwin::runModal(box);
    };
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        tell(QMessageBox::Warning, QStringLiteral("Не удалось открыть файл для записи: %1").arg(file.errorString()));
        return false;
    }
    const QByteArray bytes = reportText().toUtf8();
    // A short write or a failed replacement leaves the earlier file as it was and is said as such.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        tell(QMessageBox::Warning, QStringLiteral("Не удалось записать файл: %1").arg(reason));
        return false;
    }
    tell(QMessageBox::Information, QStringLiteral("Файл успешно сохранен: %1").arg(name));
    return true;
}

void MIC_objectDialog::saveToFile()
{
    // Run through the modal hook like every other dialog of the program.
    QFileDialog chooser(this, QStringLiteral("Сохранить файл"), QDir::homePath(),
                        QStringLiteral("Запись таблицы в файл (*.txt)"));
    chooser.setObjectName(QStringLiteral("reportFileChooser"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    if (vdwin::runModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString name = chooser.selectedFiles().front();
    if (name.isEmpty())
        return;
    writeReport(name);
}

void runProjectMassInertiaDialog(const std::function<void(MassInertia&)>& compute)
{
    auto* dialog = new MIC_projectDialog(frameWidget());
    dialog->setCalculationFunction(compute);
    vdwin::runModal(*dialog);
}

void runObjectMassInertiaDialog(const std::function<void(objectItem*)>& build, const QString& select)
{
    auto* dialog = new MIC_objectDialog(frameWidget());
    dialog->setTreeBuilder(build);
    dialog->setHelpFunction([] {});
    if (!select.isEmpty())
        dialog->selectObject(select);
    vdwin::runModal(*dialog);
}

}  // namespace vd::window
