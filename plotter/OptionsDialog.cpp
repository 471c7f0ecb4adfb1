// Options dialog: the records, creation, the "Graphs" page with its edited-axis logic and the
// validation lock.
#include "plotter/OptionsDialog.h"
#include "plotter/Callbacks.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLocale>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace {

// Translations are looked up by context and by the exact source text, so the leading spaces of "
// Axis " and the line breaks in some labels are part of the key. Changing them here loses the
// translation and shows the source text.
QString axesText(const char* text) { return QCoreApplication::translate("AxesOptionsWdg", text); }
QString dialogText(const char* text) { return QCoreApplication::translate("OptionsDialog", text); }

// The shortest text that reads back as the same number: 17 digits would show -8e-05 as
// "-8.0000000000000007e-05".
QString numberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QFrame* boxFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    return frame;
}

}  // namespace

// Leaves the dialog empty: the widgets are made by initialize, which create calls. A dialog
// constructed directly has no pages, and methods that use the fields cannot run on it.
OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {}

OptionsDialog::~OptionsDialog() = default;

// Returns a fully built dialog or nullptr. Both a false from initialize and an exception end in
// deletion of the half-built dialog, so the caller has one failure to test for. On success the
// caller gets the pointer and can hand it to destroyDialog; a non-null parent also deletes it as
// its child.
OptionsDialog* OptionsDialog::create(QWidget* parent, const AxisOptions& abscissa, const QList<AxisOptions>& ordinates,
                                     const WindowOptions& window)
{
    // Declared outside the try so that the handler can reach it. If the constructor itself throws,
    // it is still null and the delete there does nothing.
    OptionsDialog* dialog = nullptr;
    try {
        dialog = new OptionsDialog(parent);
        if (!dialog->initialize(abscissa, ordinates, window)) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    } catch (...) {
        delete dialog;
        return nullptr;
    }
}

// Takes the pointer by reference and clears it, so the caller is not left with a dangling one. A
// null pointer is accepted, and a second call has no effect.
void OptionsDialog::destroyDialog(OptionsDialog*& dialog)
{
    delete dialog;
    dialog = nullptr;
}

// Builds the "Graphs" page from its two frames. The page has no parent yet and gets one when
// initialize adds it to the tab widget. The order matters: each build method uses a frame or group
// made before it as the parent of its own widgets.
void OptionsDialog::buildAxesPage()
{
    auto& a = axes;
    a.page = new QWidget;
    a.page->setObjectName(QStringLiteral("AxesOptionsWdg"));
    a.page->resize(567, 501);
    a.page->setFixedHeight(501);
    auto* pageLayout = new QHBoxLayout(a.page);
    // The page's height is fixed; its frames and rows share it without the style's generous margins, so that
    // every row keeps the height it needs also when the " Graph " group is shown.
    pageLayout->setContentsMargins(0, 0, 0, 0);

    buildFunctionNamesFrame();
    pageLayout->addWidget(a.functionsNamesFrame);

    a.functionOptionsFrame = boxFrame(a.page, "functionOptionsFrame");
    auto* right = new QVBoxLayout(a.functionOptionsFrame);
    right->setContentsMargins(6, 4, 6, 4);
    buildAxisGroup();
    right->addWidget(a.axisGroupBox);
    buildGraphGroup();
    right->addWidget(a.graphGroupBox);
    right->addStretch();
    pageLayout->addWidget(a.functionOptionsFrame);
}

// The frame of the function names: the abscissa, the buttons that move an ordinate, and the ordinates.
void OptionsDialog::buildFunctionNamesFrame()
{
    auto& a = axes;
    a.functionsNamesFrame = boxFrame(a.page, "functionsNamesFrame");
    auto* left = new QVBoxLayout(a.functionsNamesFrame);
    a.abscissaList = new QListWidget(a.functionsNamesFrame);
    a.abscissaList->setObjectName(QStringLiteral("abscissaList"));
    a.abscissaList->setToolTip(axesText("Horizontal axis"));
    // The width of 150 is read back in fillAxisLists as the width of the row frames in the
    // ordinates list, so changing it here resizes those rows as well.
    a.abscissaList->setFixedSize(150, 30);
    a.abscissaList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a.abscissaList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a.abscissaList->setAutoScroll(false);
    a.abscissaList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    a.abscissaList->setDropIndicatorShown(false);
    a.abscissaList->setSelectionBehavior(QAbstractItemView::SelectRows);
    left->addWidget(a.abscissaList);
    left->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* moveRow = new QWidget(a.functionsNamesFrame);
    moveRow->setObjectName(QStringLiteral("widget"));
    moveRow->setFixedHeight(24);
    auto* moveLayout = new QHBoxLayout(moveRow);
    moveLayout->setSpacing(0);
    moveLayout->setContentsMargins(0, 0, 0, 0);
    a.moveUpBtn = new QToolButton(moveRow);
    a.moveUpBtn->setObjectName(QStringLiteral("moveUpBtn"));
    a.moveUpBtn->setToolTip(axesText("Move up"));
    a.moveUpBtn->setArrowType(Qt::UpArrow);
    a.moveUpBtn->setFixedSize(24, 24);
    // With auto-repeat a held button keeps emitting clicked, so the row goes on moving one place
    // at a time and wraps round at the end, as moveOrdinateBy does for single clicks.
    a.moveUpBtn->setAutoRepeat(true);
    a.moveDownBtn = new QToolButton(moveRow);
    a.moveDownBtn->setObjectName(QStringLiteral("moveDownBtn"));
    a.moveDownBtn->setToolTip(axesText("Move down"));
    a.moveDownBtn->setArrowType(Qt::DownArrow);
    a.moveDownBtn->setFixedSize(24, 24);
    a.moveDownBtn->setAutoRepeat(true);
    moveLayout->addWidget(a.moveUpBtn);
    moveLayout->addWidget(a.moveDownBtn);
    moveLayout->addStretch();
    left->addWidget(moveRow);
    a.ordinatesList = new QListWidget(a.functionsNamesFrame);
    a.ordinatesList->setObjectName(QStringLiteral("ordinatesList"));
    a.ordinatesList->setToolTip(axesText("Vertical axes"));
    a.ordinatesList->setFixedWidth(166);
    a.ordinatesList->setFrameShape(QFrame::NoFrame);
    a.ordinatesList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    a.ordinatesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a.ordinatesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    a.ordinatesList->setUniformItemSizes(true);
    left->addWidget(a.ordinatesList);
}

// The " Axis " group of the selected function: title, units, bounds, subdivisions or step, digits and scale type.
void OptionsDialog::buildAxisGroup()
{
    auto& a = axes;
    a.axisGroupBox = new QGroupBox(axesText(" Axis "), a.functionOptionsFrame);
    a.axisGroupBox->setObjectName(QStringLiteral("axisGroupBox"));
    a.axisGroupBox->setMinimumWidth(333);
    auto* grid = new QGridLayout(a.axisGroupBox);
    grid->setVerticalSpacing(3);
    auto label = [&](const char* text, int row) {
        grid->addWidget(new QLabel(axesText(text), a.axisGroupBox), row, 0);
    };
    auto lineEdit = [&](const char* name) {
        auto* e = new QLineEdit(a.axisGroupBox);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    label("Title:", 0);
    a.axisTitleEdit = lineEdit("axisTitleEdit");
    grid->addWidget(a.axisTitleEdit, 0, 1, 1, 3);
    label("Units:", 1);
    a.unitsEdit = lineEdit("unitsEdit");
    grid->addWidget(a.unitsEdit, 1, 1);
    auto* spare = new QWidget(a.axisGroupBox);
    spare->setObjectName(QStringLiteral("widget_3"));
    spare->setEnabled(false);
    spare->setContextMenuPolicy(Qt::NoContextMenu);
    grid->addWidget(spare, 1, 2);
    label("Lower bound:", 2);
    a.lowerBoundEdit = lineEdit("lowerBoundEdit");
    // The placeholder is also the value an empty field stands for: changeDataAxisLowerBound passes
    // the same "0.0" to editNumber. The two must be changed together, and so must "1.0" of the
    // upper bound.
    a.lowerBoundEdit->setPlaceholderText(QStringLiteral("0.0"));
    grid->addWidget(a.lowerBoundEdit, 2, 1, 1, 2);
    a.fixLowerBndChBox = new QCheckBox(axesText("fix"), a.axisGroupBox);
    a.fixLowerBndChBox->setEnabled(false);
    grid->addWidget(a.fixLowerBndChBox, 2, 3);
    label("Upper bound:", 3);
    a.upperBoundEdit = lineEdit("upperBoundEdit");
    a.upperBoundEdit->setPlaceholderText(QStringLiteral("1.0"));
    grid->addWidget(a.upperBoundEdit, 3, 1, 1, 2);
    a.fixUpperBndChBox = new QCheckBox(axesText("fix"), a.axisGroupBox);
    a.fixUpperBndChBox->setEnabled(false);
    grid->addWidget(a.fixUpperBndChBox, 3, 3);
    a.subdivsNumRadioBtn = new QRadioButton(axesText("Number of\nsubdivisions:"), a.axisGroupBox);
    a.subdivsNumRadioBtn->setObjectName(QStringLiteral("subdivsNumRadioBtn"));
    grid->addWidget(a.subdivsNumRadioBtn, 4, 0);
    a.subdivsNumSpinBox = new QSpinBox(a.axisGroupBox);
    a.subdivsNumSpinBox->setObjectName(QStringLiteral("subdivsNumSpinBox"));
    // Only the minimum is set, so the default maximum of QSpinBox, 99, stays in force and the
    // field holds 1 to 99. A count of 0 is excluded here.
    a.subdivsNumSpinBox->setMinimum(1);
    a.subdivsNumSpinBox->setValue(1);
    grid->addWidget(a.subdivsNumSpinBox, 4, 1, 1, 2);
    a.autoSetSubdivsChBox = new QCheckBox(axesText("auto"), a.axisGroupBox);
    a.autoSetSubdivsChBox->setMinimumWidth(63);
    grid->addWidget(a.autoSetSubdivsChBox, 4, 3);
    a.stepRadioBtn = new QRadioButton(axesText("Step:"), a.axisGroupBox);
    a.stepRadioBtn->setObjectName(QStringLiteral("stepRadioBtn"));
    grid->addWidget(a.stepRadioBtn, 5, 0);
    a.stepEdit = lineEdit("stepEdit");
    grid->addWidget(a.stepEdit, 5, 1, 1, 2);
    // Exactly one of the two ways to divide the axis is chosen. Because the group is exclusive,
    // connectAxesPage needs the toggled signal of only one button to learn of both choices.
    auto* radios = new QButtonGroup(a.axisGroupBox);
    radios->setExclusive(true);
    radios->addButton(a.subdivsNumRadioBtn);
    radios->addButton(a.stepRadioBtn);
    label("Number of\ndigits in marks:", 6);
    a.maxMarkWidthSpinBox = new QSpinBox(a.axisGroupBox);
    a.maxMarkWidthSpinBox->setObjectName(QStringLiteral("maxMarkWidthSpinBox"));
    a.maxMarkWidthSpinBox->setRange(2, 20);
    grid->addWidget(a.maxMarkWidthSpinBox, 6, 1, 1, 2);
    label("Scale type:", 7);
    auto* scaleBox = new QWidget(a.axisGroupBox);
    scaleBox->setObjectName(QStringLiteral("widget_2"));
    // The same height as the logarithmic options beside it, so the row does not jump when those
    // are shown or hidden.
    scaleBox->setFixedHeight(46);
    auto* scaleLayout = new QHBoxLayout(scaleBox);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    a.scaleTypeComboBox = new QComboBox(scaleBox);
    a.scaleTypeComboBox->setObjectName(QStringLiteral("scaleTypeComboBox"));
    // The index of the entry is what the record keeps as scaleType: 0 is linear and 1 logarithmic.
    // showScaleOptions and changeDataAxisScaleType test these numbers, so the order of the entries
    // must stay.
    a.scaleTypeComboBox->addItems({axesText("linear"), axesText("logarithmic")});
    scaleLayout->addWidget(a.scaleTypeComboBox);
    grid->addWidget(scaleBox, 7, 1);
    // Has to run before the next line, which places the widget it creates.
    buildLogScaleOptions();
    grid->addWidget(a.logScaleOptionsWdg, 7, 2, 1, 2);
}

// The base and multiplier of a logarithmic scale.
void OptionsDialog::buildLogScaleOptions()
{
    auto& a = axes;
    a.logScaleOptionsWdg = new QWidget(a.axisGroupBox);
    a.logScaleOptionsWdg->setObjectName(QStringLiteral("logScaleOptionsWdg"));
    a.logScaleOptionsWdg->setFixedHeight(46);
    // Two rows of fields in a row of fixed height 46: no margins, and little room between them.
    auto* logLayout = new QGridLayout(a.logScaleOptionsWdg);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setVerticalSpacing(2);
    logLayout->addWidget(new QLabel(axesText("base:"), a.logScaleOptionsWdg), 0, 0);
    a.logBaseComboBox = new QComboBox(a.logScaleOptionsWdg);
    a.logBaseComboBox->setObjectName(QStringLiteral("logBaseComboBox"));
    // The record keeps the index of the entry, not the base itself, so inserting or reordering
    // entries would change the meaning of stored records. Index 3, chosen below, is the base 10.
    a.logBaseComboBox->addItems(
        {axesText("(1/3 of octave)"), axesText("2 (1 octave)"), QStringLiteral("e"), QStringLiteral("10")});
    a.logBaseComboBox->setCurrentIndex(3);
    logLayout->addWidget(a.logBaseComboBox, 0, 1);
    logLayout->addWidget(new QLabel(axesText("multiplier:"), a.logScaleOptionsWdg), 1, 0);
    a.logMultEdit = new QLineEdit(a.logScaleOptionsWdg);
    a.logMultEdit->setObjectName(QStringLiteral("logMultEdit"));
    a.logMultEdit->setPlaceholderText(QStringLiteral("1.0"));
    logLayout->addWidget(a.logMultEdit, 1, 1);
}

// The " Graph " group: the line's sample, style, colour and thickness, and the decimation.
void OptionsDialog::buildGraphGroup()
{
    auto& a = axes;
    a.graphGroupBox = new QGroupBox(axesText(" Graph "), a.functionOptionsFrame);
    a.graphGroupBox->setObjectName(QStringLiteral("graphGroupBox"));
    auto* graphLayout = new QVBoxLayout(a.graphGroupBox);
    auto* lineBox = new QGroupBox(axesText(" Line "), a.graphGroupBox);
    lineBox->setObjectName(QStringLiteral("lineGroupBox"));
    auto* lineGrid = new QGridLayout(lineBox);
    a.sampleFrame = new QFrame(lineBox);
    a.sampleFrame->setObjectName(QStringLiteral("sampleFrame"));
    a.sampleFrame->setFrameStyle(QFrame::Box | QFrame::Raised);
    a.sampleFrame->setMinimumSize(76, 76);
    a.sampleFrame->setContentsMargins(5, 5, 5, 5);
    QPalette white = a.sampleFrame->palette();
    // All three colour groups are set, so that the sample's background stays white when the window
    // loses focus or the frame is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Base, QColor(255, 255, 255));
        white.setColor(group, QPalette::Window, QColor(255, 255, 255));
    }
    a.sampleFrame->setPalette(white);
    // Qt fills the background before it delivers the paint event. The line that eventFilter draws
    // during that event therefore lands on the white and is not erased by it.
    a.sampleFrame->setAutoFillBackground(true);
    lineGrid->addWidget(a.sampleFrame, 0, 0, 3, 1);
    lineGrid->addItem(new QSpacerItem(15, 20), 1, 1);
    lineGrid->addWidget(new QLabel(axesText("Style:"), lineBox), 0, 2);
    a.lineStyleComboBox = new QComboBox(lineBox);
    a.lineStyleComboBox->setObjectName(QStringLiteral("lineStyleComboBox"));
    lineGrid->addWidget(a.lineStyleComboBox, 0, 3, 1, 2);
    lineGrid->addWidget(new QLabel(axesText("Color:"), lineBox), 1, 2);
    a.lineColorBtn = new QPushButton(axesText("Choose..."), lineBox);
    a.lineColorBtn->setObjectName(QStringLiteral("lineColorBtn"));
    lineGrid->addWidget(a.lineColorBtn, 1, 3, 1, 2);
    lineGrid->addWidget(new QLabel(axesText("Thickness:"), lineBox), 2, 2);
    a.lineThicknessSpinBox = new QSpinBox(lineBox);
    a.lineThicknessSpinBox->setObjectName(QStringLiteral("lineThicknessSpinBox"));
    a.lineThicknessSpinBox->setRange(1, 20);
    a.lineThicknessSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    lineGrid->addWidget(a.lineThicknessSpinBox, 2, 3);
    lineGrid->addWidget(new QLabel(axesText("pixel(s)"), lineBox), 2, 4);
    graphLayout->addWidget(lineBox);
    auto* decimation = new QWidget(a.graphGroupBox);
    decimation->setObjectName(QStringLiteral("decimationWdg"));
    auto* decimationLayout = new QHBoxLayout(decimation);
    decimationLayout->setSpacing(15);
    decimationLayout->setContentsMargins(0, 0, 0, 0);
    a.decimEnabledChBox = new QCheckBox(axesText("Decimation"), decimation);
    a.decimOptionsBtn = new QPushButton(axesText("Options..."), decimation);
    decimationLayout->addWidget(a.decimEnabledChBox);
    decimationLayout->addWidget(a.decimOptionsBtn);
    graphLayout->addWidget(decimation);
}

// Builds the dialog in a fixed order: records, widgets, contents, connections and at last the
// first selection. The contents are filled before the connections exist, so filling runs none of
// the slots. The selection comes after them, because it is the signal of that selection that loads
// the abscissa into the fields.
bool OptionsDialog::initialize(const AxisOptions& abscissa, const QList<AxisOptions>& ordinates,
                               const WindowOptions& windowRecord)
{
    takeRecords(abscissa, ordinates, windowRecord);

    // These two are made ahead of the page because prepareAxisFields already paints the button's
    // icon. They have no parent until they are added to the axis grid near the end.
    abscissaColorLabel = new QLabel(axesText("Color:"));
    abscissaColorBtn = new QPushButton(axesText("Choose..."));
    buildAxesPage();
    buildWindowPage();
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    tabWidget = new RotatedTabWidget;
    // A widget holds one layout at a time, and Qt refuses a second while the first is set.
    // Deleting the null of a dialog without a layout is harmless.
    delete layout();
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(tabWidget);
    mainLayout->addWidget(buttonBox);
    tabWidget->addTab(axes.page, dialogText("Graphs"));
    tabWidget->addTab(window.page, dialogText("Window"));

    const QColor windowColor = palette().color(QPalette::Current, QPalette::Window);
    // Gives the frames the dialog's own window colour and makes them fill themselves with it, so
    // that they do not show whatever background the tab page draws.
    for (QFrame* frame : {axes.functionsNamesFrame, axes.functionOptionsFrame, window.widgetFrame}) {
        QPalette p = frame->palette();
        p.setColor(QPalette::All, QPalette::Window, windowColor);
        frame->setPalette(p);
        frame->setAutoFillBackground(true);
    }

    axes.decimEnabledChBox->setChecked(false);
    axes.decimOptionsBtn->setEnabled(false);
    // No ordinate is selected yet. enableOrdinatesMovement turns the buttons on with the first
    // selected ordinate row, and disableOrdinatesMovement turns them off again for the abscissa.
    axes.moveUpBtn->setEnabled(false);
    axes.moveDownBtn->setEnabled(false);

    fillAxisLists();
    prepareAxisFields();
    fillWindowPage();

    connectAxesPage();
    connectWindowPage();
    // Changing window flags hides a widget that is already shown, so this belongs here, before the
    // dialog is first displayed.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog takes the size its layout asks for and the user cannot resize it.
    // showScaleOptions relies on this constraint to make the dialog grow when fields appear.
    mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    // The cast holds because buildAxisGroup gives the group a QGridLayout. That method fills rows
    // 0 to 7, so row 8 is the first free one; a row added there must move these two widgets down.
    auto* axisGrid = static_cast<QGridLayout*>(axes.axisGroupBox->layout());
    QFont normal = abscissaColorLabel->font();
    normal.setWeight(QFont::Normal);
    abscissaColorLabel->setFont(normal);
    abscissaColorBtn->setFont(normal);
    axisGrid->addWidget(abscissaColorLabel, 8, 0);
    axisGrid->addWidget(abscissaColorBtn, 8, 1);

    // Emits currentRowChanged, which runs startAbscissaEditing and so loadAxis. Without it the
    // fields would open empty and editedAxis would answer -2.
    axes.abscissaList->setCurrentRow(0);
    buttonBox->setFocus();
    return true;
}

// Copies the records, so edits stay in the dialog's own copies, and builds the map from list row
// to ordinate index. It is the inverse of the positions: records with positions 2, 0, 1 give
// rowToOrdinate 1, 2, 0.
void OptionsDialog::takeRecords(const AxisOptions& abscissa, const QList<AxisOptions>& ordinates,
                                const WindowOptions& windowRecord)
{
    abscissaOptions = abscissa;
    ordinateOptions = ordinates;
    // The -1 marks a row no record has claimed. There are as many rows as records, so a duplicate
    // or an out-of-range position leaves at least one -1. Positions 0, 0, 1, for example, fill
    // rows 0 and 1 and leave row 2 at -1.
    rowToOrdinate = QList<int>(ordinates.size(), -1);
    for (qsizetype i = 0; i < ordinates.size(); ++i) {
        const int p = ordinates[i].position;
        if (p >= 0 && p < rowToOrdinate.size())
            rowToOrdinate[p] = static_cast<int>(i);
    }
    // A record set whose positions are not a permutation is shown in index order.
    if (rowToOrdinate.contains(-1)) {
        // The map and the positions are rewritten together. From here on each position is a valid
        // row with its own record, and the rest of the code uses it as an index without checking
        // again.
        for (qsizetype i = 0; i < ordinates.size(); ++i) {
            rowToOrdinate[i] = static_cast<int>(i);
            ordinateOptions[i].position = static_cast<int>(i);
        }
    }
    windowOptions = windowRecord;
}

// Fills both lists from the records. The ordinates are walked in index order but each goes to the
// row its position names, so visibilityBoxes and rowFrames_ are indexed by row, not by ordinate.
void OptionsDialog::fillAxisLists()
{
    auto* abscissaItem = new QListWidgetItem(abscissaOptions.name, axes.abscissaList);
    abscissaItem->setSizeHint(QSize(axes.abscissaList->width(), 30 - 4 * axes.abscissaList->lineWidth()));
    abscissaItem->setTextAlignment(Qt::AlignCenter);
    if (QFontMetrics(abscissaItem->font()).horizontalAdvance(abscissaOptions.name) >= axes.abscissaList->width())
        abscissaItem->setToolTip(abscissaOptions.name);

    // All the items are created first, empty, because the loop below reaches them out of order:
    // the first ordinate may belong to the last row.
    for (qsizetype r = 0; r < ordinateOptions.size(); ++r)
        new QListWidgetItem(axes.ordinatesList);
    visibilityBoxes = QList<QCheckBox*>(ordinateOptions.size(), nullptr);
    rowFrames_ = QList<QFrame*>(ordinateOptions.size(), nullptr);
    const int frameWidth = axes.abscissaList->width();
    for (qsizetype i = 0; i < ordinateOptions.size(); ++i) {
        const int r = ordinateOptions[i].position;
        // The holder belongs to the list item and stays with it, while the frame inside carries
        // the contents. A move hands the frame to another holder (placeRowFrames), as the view
        // owns an item's widget and would delete it on replacement.
        auto* holder = new QWidget;
        auto* frame = new QFrame(holder);
        frame->setFixedSize(frameWidth, 30);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        auto* box = new QCheckBox(frame);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        box->adjustSize();
        box->move(10, (30 - box->height()) / 2);
        auto* name = new QLabel(frame);
        // Left to itself a QLabel guesses the format, and a name that looks like markup would be
        // rendered instead of shown as it is written.
        name->setTextFormat(Qt::PlainText);
        name->setText(ordinateOptions[i].name);
        name->setAlignment(Qt::AlignCenter);
        name->setMargin(0);
        name->setContentsMargins(10, 0, 10, 0);
        // The name takes what the check box leaves of the row. With a box 20 wide at x = 10,
        // right() is 29, so the label starts at 30 and is 150 - 29 - 1 = 120 wide, ending exactly
        // at the frame's edge.
        name->setGeometry(box->geometry().right() + 1, 0, frameWidth - box->geometry().right() - 1, 30);
        if (QFontMetrics(name->font()).horizontalAdvance(name->text()) >= name->width())
            name->setToolTip(name->text());
        // Set before the connection below, so that filling the row does not count as an edit by
        // the user. The slot that refreshes the tool tip therefore does not run, and the tip is
        // set by hand.
        box->setChecked(ordinateOptions[i].visible);
        updateVisibilityToolTip(box);
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::changeDataAxisVisible);
        visibilityBoxes[r] = box;
        rowFrames_[r] = frame;
        QListWidgetItem* item = axes.ordinatesList->item(r);
        item->setSizeHint(QSize(frameWidth, 30));
        axes.ordinatesList->setItemWidget(item, holder);
    }
}

// Gives the fields their validators, the style list its icons and the widgets their starting
// state. It runs before connectAxesPage, so adding entries to the style list, which changes its
// current index, does not write a style into a record.
void OptionsDialog::prepareAxisFields()
{
    for (QLineEdit* e : {axes.lowerBoundEdit, axes.upperBoundEdit, axes.stepEdit, axes.logMultEdit})
        e->setValidator(new QDoubleValidator(e));
    // An empty step stands for the smallest positive number; written out ("2.22507e-308") it tells a reader
    // nothing, so the field says what it takes.
    axes.stepEdit->setPlaceholderText(QStringLiteral("> 0"));
    axes.lineStyleComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    axes.lineStyleComboBox->setIconSize(QSize(80, 18));
    axes.lineStyleComboBox->setMinimumSize(QSize(80, 18));
    // The order follows Qt::PenStyle from SolidLine (1) to DashDotDotLine (5), so the index plus
    // one is the style. loadAxis and changeGraphLineStyle convert between the two on that
    // assumption.
    for (const char* file :
         {"solid_line.png", "dash_line.png", "dot_line.png", "dashdot_line.png", "dashdotdot_line.png"})
        axes.lineStyleComboBox->addItem(QIcon(QStringLiteral(":/images/") + QString::fromLatin1(file)), QString());
    auto* popup = new QListView(axes.lineStyleComboBox);
    popup->setViewMode(QListView::IconMode);
    popup->setFlow(QListView::TopToBottom);
    popup->setMovement(QListView::Static);
    popup->setWrapping(false);
    axes.lineStyleComboBox->setView(popup);
    // Must come before the two widths below are read; otherwise the button and the thickness field
    // would copy the width the box had before its icons and minimum size were taken into account.
    axes.lineStyleComboBox->adjustSize();
    axes.lineColorBtn->setFixedWidth(axes.lineStyleComboBox->width());
    axes.lineThicknessSpinBox->setFixedWidth(axes.lineStyleComboBox->width());
    // The scale type starts at index 0, and loading a linear axis into it changes nothing and
    // emits no signal. showScaleOptions would not run, so the fields have to be hidden here.
    axes.logScaleOptionsWdg->hide();
    updateAbscissaColorIcon();
    // The frame is a plain QFrame, so its sample line is drawn by eventFilter when the frame is
    // painted.
    axes.sampleFrame->installEventFilter(this);
    axes.decimEnabledChBox->setEnabled(false);
}

// Text fields are connected through textEdited, which setText does not emit, so loading an axis
// does not count as typing. The combo boxes, spin boxes and the radio button do signal changes
// made by the program. Their slots write to the axis editedAxis names, so the selection must
// already point at the new axis when loadAxis runs.
void OptionsDialog::connectAxesPage()
{
    auto& a = axes;
    connect(a.abscissaList, &QListWidget::currentRowChanged, this, &OptionsDialog::startAbscissaEditing);
    connect(a.abscissaList, &QListWidget::currentRowChanged, this, &OptionsDialog::disableOrdinatesMovement);
    connect(a.ordinatesList, &QListWidget::currentRowChanged, this, &OptionsDialog::startOrdinateEditing);
    connect(a.ordinatesList, &QListWidget::currentRowChanged, this, &OptionsDialog::enableOrdinatesMovement);
    connect(a.moveUpBtn, &QToolButton::clicked, this, &OptionsDialog::moveOrdinateUp);
    connect(a.moveDownBtn, &QToolButton::clicked, this, &OptionsDialog::moveOrdinateDown);
    connect(a.scaleTypeComboBox, &QComboBox::currentIndexChanged, this, &OptionsDialog::showScaleOptions);
    connect(a.scaleTypeComboBox, &QComboBox::currentIndexChanged, this, &OptionsDialog::changeDataAxisScaleType);
    connect(a.axisTitleEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeDataAxisTitle);
    // Units are checked when the user leaves the field or presses Enter, not at each key, because
    // a half-typed unit would be rejected and the bounds are converted on acceptance.
    connect(a.unitsEdit, &QLineEdit::editingFinished, this, &OptionsDialog::changeDataAxisUnits);
    connect(a.lowerBoundEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeDataAxisLowerBound);
    connect(a.upperBoundEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeDataAxisUpperBound);
    // Connected to one button only: its toggled(false) means that the step was chosen.
    connect(a.subdivsNumRadioBtn, &QRadioButton::toggled, this, &OptionsDialog::chooseSubdivsNumOrStep);
    connect(a.subdivsNumSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeDataAxisSubdivsNum);
    connect(a.stepEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeDataAxisStep);
    connect(a.maxMarkWidthSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeDataAxisMaxMarkWidth);
    connect(a.logBaseComboBox, &QComboBox::currentIndexChanged, this, &OptionsDialog::changeDataAxisLogBase);
    connect(a.logMultEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeDataAxisLogMult);
    connect(abscissaColorBtn, &QPushButton::clicked, this, &OptionsDialog::changeAbscissaColor);
    connect(a.lineStyleComboBox, &QComboBox::currentIndexChanged, this, &OptionsDialog::changeGraphLineStyle);
    connect(a.lineColorBtn, &QPushButton::clicked, this, &OptionsDialog::changeGraphLineColor);
    connect(a.lineThicknessSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeGraphLineThickness);
    connect(a.decimEnabledChBox, &QCheckBox::toggled, a.decimOptionsBtn, &QPushButton::setEnabled);
}

// Selects an axis from code: a negative index means the abscissa, others are ordinate indices,
// turned into rows through their positions. An index past the end is ignored. The list's signal
// then loads the fields.
void OptionsDialog::selectAxis(int index)
{
    if (index < 0) {
        axes.abscissaList->setCurrentRow(0);
        return;
    }
    if (index < ordinateOptions.size())
        axes.ordinatesList->setCurrentRow(ordinateOptions[index].position);
}

// Tells which axis the fields belong to: an index into ordinateOptions, -1 for the abscissa, -2
// for none. A selected ordinate row wins over the abscissa, so the two lists must not both keep a
// selection. With rowToOrdinate 1, 2, 0, row 0 yields ordinate 1.
int OptionsDialog::editedAxis() const
{
    if (!axes.abscissaList || !axes.ordinatesList)
        return -2;
    const int row = axes.ordinatesList->currentRow();
    if (row >= 0 && row < axes.ordinatesList->count() && row < rowToOrdinate.size())
        return rowToOrdinate[row];
    return axes.abscissaList->currentItem() ? -1 : -2;
}

// The pointer leads into the dialog's own records and is meant for immediate use, since the answer
// changes with the selection. It is null when no axis is being edited.
AxisOptions* OptionsDialog::editedRecord()
{
    const int axis = editedAxis();
    if (axis == -1)
        return &abscissaOptions;
    if (axis >= 0 && axis < ordinateOptions.size())
        return &ordinateOptions[axis];
    return nullptr;
}

// Shows a record in the fields. Some setters emit signals whose slots write the shown value back,
// which is harmless only as long as the record passed in is the one editedAxis points to. The
// callers see to that by clearing the other list's selection first.
void OptionsDialog::loadAxis(const AxisOptions& record, bool ordinate)
{
    setUpdatesEnabled(false);
    axes.graphGroupBox->setVisible(ordinate);
    abscissaColorLabel->setVisible(!ordinate);
    abscissaColorBtn->setVisible(!ordinate);
    // The name only stands in for a missing title on screen. The record's userTitle stays empty
    // until the user types, because setText does not emit textEdited.
    axes.axisTitleEdit->setText(record.userTitle.isEmpty() ? record.name : record.userTitle);
    axes.unitsEdit->setText(record.units);
    axes.unitsEdit->setEnabled(!record.units.isEmpty());
    axes.lowerBoundEdit->setText(numberText(record.lowerBound));
    axes.upperBoundEdit->setText(numberText(record.upperBound));
    // The wanted button is checked instead of the other being unchecked: in an exclusive group the
    // checked button cannot be switched off directly.
    if (record.useSubdivisions)
        axes.subdivsNumRadioBtn->setChecked(true);
    else
        axes.stepRadioBtn->setChecked(true);
    axes.subdivsNumSpinBox->setValue(record.subdivisions);
    axes.autoSetSubdivsChBox->setChecked(false);
    axes.autoSetSubdivsChBox->setEnabled(false);
    axes.maxMarkWidthSpinBox->setValue(record.maxMarkWidth);
    axes.scaleTypeComboBox->setCurrentIndex(record.scaleType);
    axes.logBaseComboBox->setCurrentIndex(record.logBaseIndex);
    axes.logMultEdit->setText(numberText(record.logMultiplier));
    if (ordinate) {
        // Turns the pen style back into a list index: style 3 selects entry 2, the dotted line. A
        // style of 0 or less has no entry and shows the first one.
        axes.lineStyleComboBox->setCurrentIndex(record.lineStyle > 0 ? record.lineStyle - 1 : 0);
        axes.lineThicknessSpinBox->setValue(record.lineThickness);
        // Needed even after the two setters above. When the new axis has the same style and
        // thickness as the last one, neither signals a change, yet its colour may differ.
        axes.sampleFrame->update();
        axes.decimEnabledChBox->setChecked(record.decimation);
    }
    setUpdatesEnabled(true);
}

// Starts editing the abscissa. A row of -1 arrives when startOrdinateEditing clears this list;
// returning at once keeps the two slots from undoing each other's selection.
void OptionsDialog::startAbscissaEditing(int row)
{
    if (row < 0)
        return;
    // Comes before loadAxis because editedAxis prefers the ordinates' row. With a row still
    // selected there, the abscissa's values would be written into that ordinate as the fields
    // signal their changes.
    axes.ordinatesList->setCurrentRow(-1);
    loadAxis(abscissaOptions, false);
}

void OptionsDialog::disableOrdinatesMovement(int row)
{
    if (row >= 0 && row == axes.abscissaList->currentRow()) {
        axes.moveUpBtn->setEnabled(false);
        axes.moveDownBtn->setEnabled(false);
    }
}

// The counterpart of startAbscissaEditing. It ignores the -1 sent when that method clears the
// selection, and translates the row to an ordinate index before loading.
void OptionsDialog::startOrdinateEditing(int row)
{
    if (row < 0 || row >= rowToOrdinate.size())
        return;
    axes.abscissaList->setCurrentRow(-1);
    const int i = rowToOrdinate[row];
    if (i >= 0 && i < ordinateOptions.size())
        loadAxis(ordinateOptions[i], true);
}

void OptionsDialog::enableOrdinatesMovement(int row)
{
    if (row >= 0 && row == axes.ordinatesList->currentRow()) {
        axes.moveUpBtn->setEnabled(true);
        axes.moveDownBtn->setEnabled(true);
    }
}

// Brings the view and the records in line with the per-row lists after a move. The items and their
// holders stay in place; frames that now belong to another row change holders.
void OptionsDialog::placeRowFrames()
{
    for (qsizetype r = 0; r < rowFrames_.size(); ++r) {
        QWidget* holder = axes.ordinatesList->itemWidget(axes.ordinatesList->item(static_cast<int>(r)));
        if (holder && rowFrames_[r]->parentWidget() != holder) {
            // setParent hides the widget and does not place it in its new parent, so it has to be
            // moved to the corner and shown again.
            rowFrames_[r]->setParent(holder);
            rowFrames_[r]->move(0, 0);
            rowFrames_[r]->show();
        }
    }
    // Rebuilds the positions as the inverse of the map. For rowToOrdinate 1, 2, 0 the records 1, 2
    // and 0 get the positions 0, 1 and 2.
    for (qsizetype r = 0; r < rowToOrdinate.size(); ++r)
        ordinateOptions[rowToOrdinate[r]].position = static_cast<int>(r);
}

void OptionsDialog::moveOrdinateDown() { moveOrdinateBy(1); }

void OptionsDialog::moveOrdinateUp() { moveOrdinateBy(-1); }

// Moves the selected ordinate one row down (1) or up (-1), wrapping round at the ends. The three
// per-row lists have to undergo the same change, or a check box would act on another row's record.
void OptionsDialog::moveOrdinateBy(int step)
{
    const int c = axes.ordinatesList->count();
    const int a = axes.ordinatesList->currentRow();
    if (c == 0 || a < 0)
        return;
    // Adding the count keeps the left side of % from going negative. With 4 rows, row 0 moved up
    // gives (4 + 0 - 1) % 4 = 3, and row 3 moved down gives 8 % 4 = 0. A single row gives itself,
    // and nothing happens.
    const int target = (c + a + step) % c;
    if (target == a)
        return;
    axes.ordinatesList->setUpdatesEnabled(false);
    // True for a move to a neighbouring row, where swapping the two is enough.
    if (target == a + step) {
        rowFrames_.swapItemsAt(a, target);
        visibilityBoxes.swapItemsAt(a, target);
        rowToOrdinate.swapItemsAt(a, target);
    } else {
        // Past either end the row wraps round: the others shift one place to make room.
        rowFrames_.move(a, target);
        visibilityBoxes.move(a, target);
        rowToOrdinate.move(a, target);
    }
    placeRowFrames();
    axes.ordinatesList->setUpdatesEnabled(true);
    // Follows the moved ordinate with the selection. The signal runs startOrdinateEditing, which
    // looks the row up in rowToOrdinate, so the map must already be rearranged by now.
    axes.ordinatesList->setCurrentRow(target);
}

void OptionsDialog::showScaleOptions(int index)
{
    axes.logScaleOptionsWdg->setVisible(index == 1);
    // The dialog keeps a fixed size: it takes the width the base and multiplier need beside the scale type at
    // once, else it kept its width and squeezed the labels and fields of the axis group ("Lower bounc").
    if (QLayout* main = layout()) {
        // Invalidating drops the cached size hint, and activating recomputes the layout now
        // instead of at the next event. With the fixed-size constraint this resizes the dialog.
        main->invalidate();
        main->activate();
    }
}

// Stores the scale type and keeps the step to linear scales. For a logarithmic one the
// subdivisions button is checked, which through chooseSubdivsNumOrStep also updates the record,
// and the step button is disabled. Going back to linear enables the step again but does not choose
// it.
void OptionsDialog::changeDataAxisScaleType(int index)
{
    AxisOptions* r = editedRecord();
    if (!r)
        return;
    r->scaleType = index;
    if (index != 0)
        axes.subdivsNumRadioBtn->setChecked(true);
    axes.stepRadioBtn->setEnabled(index == 0);
}

void OptionsDialog::updateVisibilityToolTip(QCheckBox* box)
{
    box->setToolTip(box->isChecked() ? dialogText("Visible") : dialogText("Invisible"));
}

// Works on the row whose check box was clicked, which need not be the axis being edited. The row
// is found from sender(), so this can only run as a slot of such a box; called directly, it finds
// no row and returns.
void OptionsDialog::changeDataAxisVisible(bool visible)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    const qsizetype r = visibilityBoxes.indexOf(box);
    if (r < 0)
        return;
    const int i = rowToOrdinate[r];
    if (i < 0 || i >= ordinateOptions.size())
        return;
    ordinateOptions[i].visible = visible;
    updateVisibilityToolTip(box);
    // At least one ordinate stays visible. Unchecking the last visible one checks it again, and
    // that toggles the box and re-enters this method with true, which restores the record and the
    // tool tip. The inner call skips this branch, so the recursion ends there.
    if (!visible) {
        const bool anyVisible = std::any_of(ordinateOptions.cbegin(), ordinateOptions.cend(),
                                            [](const AxisOptions& o) { return o.visible; });
        if (!anyVisible)
            visibilityBoxes[ordinateOptions[i].position]->setChecked(true);
    }
}

void OptionsDialog::changeDataAxisTitle(const QString& text)
{
    if (AxisOptions* r = editedRecord())
        r->userTitle = text;
}

// The red text colour is itself the record that a field is invalid. The result is true only when
// the field goes from valid to invalid, so a caller that locks on true counts each field once,
// however many wrong keys follow.
bool OptionsDialog::markInvalid(QWidget* field, const QString& message)
{
    if (field->palette().color(QPalette::Text) == QColor(Qt::red))
        return false;
    QPalette p = field->palette();
    p.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    p.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::red));
    field->setPalette(p);
    field->setToolTip(message);
    return true;
}

// The mirror of markInvalid: true only when the field was marked, so each lock is matched by one
// unlock. The normal colour is taken from the dialog, since the field's own palette holds the red.
bool OptionsDialog::clearInvalidMark(QWidget* field)
{
    if (field->palette().color(QPalette::Text) != QColor(Qt::red))
        return false;
    QPalette p = field->palette();
    const QColor normal = palette().color(QPalette::Current, QPalette::WindowText);
    p.setBrush(QPalette::All, QPalette::Text, QBrush(normal));
    p.setBrush(QPalette::All, QPalette::WindowText, QBrush(normal));
    field->setPalette(p);
    field->setToolTip(QString());
    return true;
}

// Holds the user on the axis with the invalid field and disables OK. Selecting another axis would
// load its values over the wrong text while the mark stayed. Cancel remains available.
void OptionsDialog::lockAxisSwitching(int axis)
{
    // Counts the invalid fields. The first one applies the lock; further ones belong to the same
    // axis and find it in place.
    if (++invalidFieldCount != 1)
        return;
    for (int r = 0; r < axes.ordinatesList->count(); ++r) {
        QListWidgetItem* item = axes.ordinatesList->item(r);
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        if (QWidget* w = axes.ordinatesList->itemWidget(item))
            w->setEnabled(false);
    }
    // For the abscissa it is enough that all the ordinates are disabled. For an ordinate the
    // abscissa is disabled too, and the edited row, which the loop above switched off with the
    // rest, is enabled again.
    if (axis != -1) {
        if (QListWidgetItem* item = axes.abscissaList->item(0))
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        if (QListWidgetItem* item = axes.ordinatesList->item(axes.ordinatesList->currentRow())) {
            item->setFlags(item->flags() | Qt::ItemIsEnabled);
            if (QWidget* w = axes.ordinatesList->itemWidget(item))
                w->setEnabled(true);
        }
    }
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

void OptionsDialog::unlockAxisSwitching()
{
    // With two invalid fields, correcting the first brings the count from 2 to 1 and everything
    // stays locked; correcting the second goes past this branch and unlocks.
    if (invalidFieldCount > 1) {
        --invalidFieldCount;
        return;
    }
    invalidFieldCount = 0;
    if (QListWidgetItem* item = axes.abscissaList->item(0))
        item->setFlags(item->flags() | Qt::ItemIsEnabled);
    for (int r = 0; r < axes.ordinatesList->count(); ++r) {
        QListWidgetItem* item = axes.ordinatesList->item(r);
        item->setFlags(item->flags() | Qt::ItemIsEnabled);
        if (QWidget* w = axes.ordinatesList->itemWidget(item))
            w->setEnabled(true);
    }
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

// Common check of the numeric fields; target names the member of the record that receives the
// value. Valid text is stored and removes the field's mark, while invalid text marks the field and
// leaves the last valid number in the record.
void OptionsDialog::editNumber(QLineEdit* field, const QString& text, const QString& placeholder, bool positiveOnly,
                               double AxisOptions::*target)
{
    const int axis = editedAxis();
    if (axis == -2)
        return;
    bool ok = false;
    const double value = (text.isEmpty() ? placeholder : text).toDouble(&ok);
    // With positiveOnly a text such as "0" or "-2" is a number but is still refused.
    const bool valid = ok && (!positiveOnly || value > 0);
    if (valid) {
        if (clearInvalidMark(field))
            unlockAxisSwitching();
        if (AxisOptions* r = editedRecord())
            r->*target = value;
        return;
    }
    const QString message = positiveOnly ? dialogText("The string does not represent positive real number")
                                         : dialogText("The string does not represent a number");
    if (markInvalid(field, message))
        lockAxisSwitching(axis);
}

void OptionsDialog::changeDataAxisLowerBound(const QString& text)
{
    editNumber(axes.lowerBoundEdit, text, QStringLiteral("0.0"), false, &AxisOptions::lowerBound);
}

void OptionsDialog::changeDataAxisUpperBound(const QString& text)
{
    editNumber(axes.upperBoundEdit, text, QStringLiteral("1.0"), false, &AxisOptions::upperBound);
}

void OptionsDialog::changeDataAxisStep(const QString& text)
{
    // The value for an empty step is written with 17 significant digits, enough for a double to
    // read back unchanged, and it is above zero, so it passes the positive check.
    editNumber(axes.stepEdit, text, QString::number(DBL_MIN, 'g', 17), true, &AxisOptions::step);
}

// Takes new units in stages: the host checks them, both bounds are converted, and only then do the
// fields and the record change. A failure at either stage marks the field, locks the axis and
// leaves the stored units alone.
void OptionsDialog::changeDataAxisUnits()
{
    if (!qobject_cast<QLineEdit*>(sender()))
        return;
    const int axis = editedAxis();
    AxisOptions* r = editedRecord();
    if (axis == -2 || !r)
        return;
    QString message;
    if (!vdPlotter::Callbacks::isCorrectUnits(r->name, axes.unitsEdit->text(), message)) {
        if (markInvalid(axes.unitsEdit, message))
            lockAxisSwitching(axis);
        return;
    }
    // Trims the text and collapses inner runs of spaces, so "  m /  s " becomes "m / s". A
    // difference in spacing alone thus does not look like a change from units stored in that form.
    const QString newUnits = axes.unitsEdit->text().simplified();
    // The conversion works on local copies. If the lower bound converts and the upper one does
    // not, neither the fields nor the record have been touched.
    double lower = axes.lowerBoundEdit->text().toDouble();
    double upper = axes.upperBoundEdit->text().toDouble();
    if (newUnits != r->units) {
        // Bounds the host cannot convert would be shown under units they are not in: the units
        // stay as they were and the field says why.
        if (!vdPlotter::Callbacks::convertValueToNewUnits(lower, r->units, newUnits, lower) ||
            !vdPlotter::Callbacks::convertValueToNewUnits(upper, r->units, newUnits, upper)) {
            if (markInvalid(axes.unitsEdit, dialogText("The values cannot be converted to these units")))
                lockAxisSwitching(axis);
            return;
        }
    }
    if (clearInvalidMark(axes.unitsEdit))
        unlockAxisSwitching();
    axes.lowerBoundEdit->setText(numberText(lower));
    // setText does not emit textEdited, so the handler is called by hand. It stores the converted
    // bound and clears an invalid mark the field may have had.
    changeDataAxisLowerBound(axes.lowerBoundEdit->text());
    axes.upperBoundEdit->setText(numberText(upper));
    changeDataAxisUpperBound(axes.upperBoundEdit->text());
    r->units = newUnits;
}

// Runs for both choices, as the two buttons exclude each other. One of the number and step fields
// is enabled at a time, the one the record will use.
void OptionsDialog::chooseSubdivsNumOrStep(const bool useNumber)
{
    if (AxisOptions* r = editedRecord())
        r->useSubdivisions = useNumber;
    axes.subdivsNumSpinBox->setEnabled(useNumber);
    axes.stepEdit->setEnabled(!useNumber);
}

// The ordinates share one number of subdivisions: a change made while any of them is edited goes
// to all of them. The abscissa keeps its own.
void OptionsDialog::changeDataAxisSubdivsNum(int n)
{
    const int axis = editedAxis();
    if (axis == -1) {
        abscissaOptions.subdivisions = n;
    } else if (axis >= 0) {
        for (AxisOptions& o : ordinateOptions)
            o.subdivisions = n;
    }
}

void OptionsDialog::changeDataAxisMaxMarkWidth(int n)
{
    if (AxisOptions* r = editedRecord())
        r->maxMarkWidth = n;
}

void OptionsDialog::changeDataAxisLogBase(int index)
{
    if (AxisOptions* r = editedRecord())
        r->logBaseIndex = index;
}

void OptionsDialog::changeDataAxisLogMult() {}

// The button's icon is a plain square of the abscissa's current colour. It is built from the
// record, so this has to be called after each change of that colour.
void OptionsDialog::updateAbscissaColorIcon()
{
    QPixmap pixmap(abscissaColorBtn->iconSize());
    pixmap.fill(abscissaOptions.color);
    abscissaColorBtn->setIcon(QIcon(pixmap));
}

void OptionsDialog::changeAbscissaColor()
{
    if (editedAxis() == -2)
        return;
    const QColor c = QColorDialog::getColor(abscissaOptions.color, this, QString());
    // A cancelled colour dialog returns an invalid colour, and the old one is then kept.
    if (c.isValid()) {
        abscissaOptions.color = c;
        updateAbscissaColorIcon();
    }
}

void OptionsDialog::changeGraphLineStyle(int index)
{
    const int axis = editedAxis();
    if (axis < 0 || axis >= ordinateOptions.size())
        return;
    // List indices start at 0 and pen styles at 1: entry 1, the dashed line, is stored as 2.
    // loadAxis does the reverse.
    ordinateOptions[axis].lineStyle = index + 1;
    axes.sampleFrame->update();
}

void OptionsDialog::changeGraphLineColor()
{
    const int axis = editedAxis();
    if (axis < 0 || axis >= ordinateOptions.size())
        return;
    const QColor c = QColorDialog::getColor(ordinateOptions[axis].color, this, QString());
    if (c.isValid()) {
        ordinateOptions[axis].color = c;
        axes.sampleFrame->update();
    }
}

void OptionsDialog::changeGraphLineThickness(int value)
{
    const int axis = editedAxis();
    if (axis < 0 || axis >= ordinateOptions.size())
        return;
    // The value is limited before it is narrowed to 8 bits, where 200 would wrap to -56. As it is,
    // 200 becomes 127, and 0 or less becomes 1. The spin box itself offers only 1 to 20.
    ordinateOptions[axis].lineThickness = static_cast<qint8>(value <= 0 ? 1 : std::min(value, 127));
    axes.sampleFrame->update();
}

// Draws the line sample and the window preview while their frames are being painted. The event is
// then passed on, not swallowed, so each frame still draws its own border.
bool OptionsDialog::eventFilter(QObject* object, QEvent* event)
{
    if (!object || !event)
        return true;
    if (event->type() == QEvent::Paint) {
        if (object == axes.sampleFrame)
            paintLineSample();
        else if (object == window.appearenceFrame)
            paintWindowPreview();
    }
    return QDialog::eventFilter(object, event);
}

// Draws one period of a sine with the edited ordinate's pen. It may only run from eventFilter
// during the frame's paint event, since Qt allows painting on a widget only then. With the
// abscissa selected nothing is drawn.
void OptionsDialog::paintLineSample()
{
    const int axis = editedAxis();
    if (axis < 0 || axis >= ordinateOptions.size())
        return;
    const AxisOptions& o = ordinateOptions[axis];
    QPainter painter(axes.sampleFrame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(o.color, Qt::SolidPattern), o.lineThickness, static_cast<Qt::PenStyle>(o.lineStyle),
                        Qt::SquareCap, Qt::RoundJoin));
    const int w = axes.sampleFrame->width();
    const int h = axes.sampleFrame->height();
    const int t = o.lineThickness;
    // One point per pixel column. The swing is reduced by the thickness plus 7 so that the line
    // stays 3.5 pixels from the top and bottom edges. With h = 76 and t = 2 the centre line runs
    // from (76 - 67) / 2 = 4.5 to 71.5, and half the thickness takes one more pixel on each side.
    QPolygonF points;
    for (int i = 0; i < w; ++i)
        points << QPointF(i, (h - (h - t - 7) * std::sin(2 * M_PI * i / w)) / 2);
    painter.drawPolyline(points);
}
