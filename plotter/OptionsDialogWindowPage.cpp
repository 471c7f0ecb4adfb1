// Options dialog: the "Window" page with its preview, and the tab widget whose tabs stand on the
// left with upright text.
#include "plotter/OptionsDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Looks texts up in the "WindowOptionsWdg" context, not that of OptionsDialog, so translations
// must be filed there. Without a match Qt returns the source text.
QString windowText(const char* text) { return QCoreApplication::translate("WindowOptionsWdg", text); }

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The cast checks nothing, so v
// must lie within the int range.
int nearestInt(double v) { return static_cast<int>(std::trunc(v + (v < 0 ? -0.5 : 0.5))); }

}  // namespace

// QTabWidget expects a custom tab bar before the first tab is added, hence its place in the
// constructor. The widget takes ownership of the bar.
RotatedTabWidget::RotatedTabWidget(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new RotatedTabBar);
    setTabPosition(QTabWidget::West);
}

// Every tab gets the same size whatever its index: 80 wide, and 12 higher than the taller of font
// and icon. A font height of 16 with icons of 20 gives 80 x 32. The stock hint for a bar on the
// left is narrow and tall, to suit turned text; paintEvent draws level text and needs the width.
QSize RotatedTabBar::tabSizeHint(int) const
{
    return QSize(80, std::max(QFontMetrics(font()).height(), iconSize().height()) + 12);
}

// Leaves only the tab shape to the style's tab control, because its label step would turn the text
// on a left-hand bar. Text and icon go through drawItemText and drawItemPixmap instead, which do
// not rotate.
void RotatedTabBar::paintEvent(QPaintEvent* event)
{
    if (!event)
        return;
    event->accept();
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // Only the label area is trimmed, so a tab 80 wide leaves 68 for text and icon; the shape
        // keeps the full option.rect.
        QRect r = option.rect.adjusted(6, 0, -6, 0);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        const bool hasText = !option.text.isEmpty();
        const bool hasIcon = !option.icon.isNull();
        if (hasText && !hasIcon) {
            style()->drawItemText(&painter, r, Qt::AlignCenter, option.palette, isTabEnabled(i), option.text,
                                  QPalette::WindowText);
        } else if (hasText && hasIcon) {
            const QPixmap pixmap = option.icon.pixmap(iconSize(), QIcon::Normal, QIcon::Off);
            style()->drawItemPixmap(&painter, r, Qt::AlignLeft | Qt::AlignVCenter, pixmap);
            style()->drawItemText(&painter, r, Qt::AlignRight | Qt::AlignVCenter, option.palette, isTabEnabled(i),
                                  option.text, QPalette::WindowText);
        } else if (hasIcon) {
            const QPixmap pixmap = option.icon.pixmap(iconSize(), QIcon::Normal, QIcon::Off);
            style()->drawItemPixmap(&painter, r, Qt::AlignCenter, pixmap);
        }
    }
}

// Creates the controls without giving them option values or connections. fillWindowPage and
// connectWindowPage dereference the pointers stored in window, so this must run before both. The
// sections share one vertical layout, so the order of the calls is the order on the page.
void OptionsDialog::buildWindowPage()
{
    auto& w = window;
    w.page = new QWidget;
    w.page->setObjectName(QStringLiteral("WindowOptionsWdg"));
    w.page->resize(563, 501);
    w.page->setFixedHeight(501);
    auto* pageLayout = new QVBoxLayout(w.page);
    w.widgetFrame = new QFrame(w.page);
    w.widgetFrame->setObjectName(QStringLiteral("widgetFrame"));
    w.widgetFrame->setFrameStyle(QFrame::Box | QFrame::Raised);
    pageLayout->addWidget(w.widgetFrame);
    auto* layout = new QVBoxLayout(w.widgetFrame);

    buildWindowTitleAndSize(layout);

    w.appearenceFrame = new QFrame(w.widgetFrame);
    w.appearenceFrame->setObjectName(QStringLiteral("appearenceFrame"));
    w.appearenceFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    w.appearenceFrame->setLineWidth(2);
    w.appearenceFrame->setMinimumSize(333, 190);
    layout->addWidget(w.appearenceFrame);

    auto* colours = new QHBoxLayout();
    w.backgrColorBtn = new QPushButton(windowText("Background\ncolor..."), w.widgetFrame);
    w.backgrColorBtn->setObjectName(QStringLiteral("backgrColorBtn"));
    w.gridColorBtn = new QPushButton(windowText("Grid color..."), w.widgetFrame);
    w.gridColorBtn->setObjectName(QStringLiteral("gridColorBtn"));
    for (QPushButton* b : {w.backgrColorBtn, w.gridColorBtn}) {
        b->setMinimumSize(90, 35);
        colours->addWidget(b);
    }
    colours->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(colours);

    buildFontChoosers(layout);

    w.highlightZeroesChBox = new QCheckBox(windowText("Highlight zero axes"), w.widgetFrame);
    layout->addWidget(w.highlightZeroesChBox);
    auto* line = new QFrame(w.widgetFrame);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* marginRow = new QHBoxLayout();
    marginRow->addWidget(new QLabel(windowText("Empty space around area with graphs:"), w.widgetFrame));
    w.marginSpinBox = new QSpinBox(w.widgetFrame);
    w.marginSpinBox->setObjectName(QStringLiteral("marginSpinBox"));
    w.marginSpinBox->setMinimumWidth(60);
    w.marginSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The upper bound is provisional: fillWindowPage and the two size slots cut it to half the
    // shorter window side.
    w.marginSpinBox->setRange(0, 999999999);
    marginRow->addWidget(w.marginSpinBox);
    marginRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(marginRow);

    w.showToolbarChBox = new QCheckBox(windowText("Show toolbar"), w.widgetFrame);
    layout->addWidget(w.showToolbarChBox);
    auto* barsRow = new QHBoxLayout();
    barsRow->setSpacing(15);
    w.showScrollbarsChBox = new QCheckBox(windowText("Scrollbars:"), w.widgetFrame);
    w.scrollBehavComboBox = new QComboBox(w.widgetFrame);
    w.scrollBehavComboBox->setObjectName(QStringLiteral("scrollBehavComboBox"));
    // The position in this list is the value stored in scrollbarsBehaviour, so reordering the
    // entries would change the meaning of existing options.
    w.scrollBehavComboBox->addItems({windowText("move area"), windowText("move graphs")});
    w.scrollBehavComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    barsRow->addWidget(w.showScrollbarsChBox);
    barsRow->addWidget(w.scrollBehavComboBox);
    barsRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(barsRow);
}

void OptionsDialog::buildWindowTitleAndSize(QVBoxLayout* layout)
{
    auto& w = window;
    auto* top = new QGridLayout();
    top->addWidget(new QLabel(windowText("Window title:"), w.widgetFrame), 0, 0);
    w.titleEdit = new QLineEdit(w.widgetFrame);
    w.titleEdit->setObjectName(QStringLiteral("titleEdit"));
    top->addWidget(w.titleEdit, 0, 1, 1, 4);
    top->addWidget(new QLabel(windowText("Window size:"), w.widgetFrame), 1, 0);
    w.widthSpinBox = new QSpinBox(w.widgetFrame);
    w.widthSpinBox->setObjectName(QStringLiteral("widthSpinBox"));
    w.heightSpinBox = new QSpinBox(w.widgetFrame);
    w.heightSpinBox->setObjectName(QStringLiteral("heightSpinBox"));
    for (QSpinBox* s : {w.widthSpinBox, w.heightSpinBox}) {
        // QSpinBox stops at 99 by default and would clamp ordinary window sizes. The lower bound
        // of 1 rules out an empty window.
        s->setRange(1, 999999999);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    top->addWidget(w.widthSpinBox, 1, 1);
    auto* times = new QLabel(QStringLiteral("X"), w.widgetFrame);
    QFont bold = times->font();
    bold.setWeight(QFont::Bold);
    times->setFont(bold);
    top->addWidget(times, 1, 2);
    top->addWidget(w.heightSpinBox, 1, 3);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    layout->addLayout(top);
}

void OptionsDialog::buildFontChoosers(QVBoxLayout* layout)
{
    auto& w = window;
    auto* fonts = new QGridLayout();
    fonts->setHorizontalSpacing(15);
    // Takes the pointers by reference, so a call assigns the members of window that are passed to
    // it.
    auto chooser = [&](QStackedWidget*& stack, QFontComboBox*& combo, QPushButton*& button, const char* stackName,
                       const char* comboName, const char* buttonName) {
        stack = new QStackedWidget(w.widgetFrame);
        stack->setObjectName(QString::fromLatin1(stackName));
        combo = new QFontComboBox(stack);
        combo->setObjectName(QString::fromLatin1(comboName));
        combo->setMinimumHeight(23);
        combo->setEditable(false);
        // Naming both pitch kinds admits fixed and proportional families alike, so the filter
        // drops only fonts that do not scale.
        combo->setFontFilters(QFontComboBox::ScalableFonts | QFontComboBox::MonospacedFonts |
                              QFontComboBox::ProportionalFonts);
        button = new QPushButton(windowText("Choose..."), stack);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setMinimumHeight(25);
        // Insertion order sets the page numbers: 0 is the family list, 1 is the button.
        // fillWindowPage and the two fixation slots select pages by these numbers.
        stack->addWidget(combo);
        stack->addWidget(button);
    };
    fonts->addWidget(new QLabel(windowText("Font for axes' titles:"), w.widgetFrame), 0, 0);
    chooser(w.titlesFontChooserStack, w.titlesFontComboBox, w.titlesFontBtn, "titlesFontChooserStack",
            "titlesFontComboBox", "titlesFontBtn");
    fonts->addWidget(w.titlesFontChooserStack, 0, 1);
    w.fixTitlesFontSizeChBox = new QCheckBox(windowText("fix size"), w.widgetFrame);
    w.fixTitlesFontSizeChBox->setMinimumWidth(100);
    fonts->addWidget(w.fixTitlesFontSizeChBox, 0, 2);
    fonts->addWidget(new QLabel(windowText("Font for marks:"), w.widgetFrame), 1, 0);
    chooser(w.marksFontChooserStack, w.marksFontComboBox, w.marksFontBtn, "marksFontChooserStack", "marksFontComboBox",
            "marksFontBtn");
    fonts->addWidget(w.marksFontChooserStack, 1, 1);
    w.fixMarksFontSizeChBox = new QCheckBox(windowText("fix size"), w.widgetFrame);
    fonts->addWidget(w.fixMarksFontSizeChBox, 1, 2);
    layout->addLayout(fonts);
}

// Copies windowOptions into the controls. Here o refers to the live options: once
// connectWindowPage has run, a setter that changes a control's value also triggers its slot, which
// writes to the same structure.
void OptionsDialog::fillWindowPage()
{
    auto& w = window;
    const WindowOptions& o = windowOptions;
    w.titleEdit->setText(o.title);
    w.widthSpinBox->setValue(o.size.width());
    w.heightSpinBox->setValue(o.size.height());
    w.widgetFrame->layout()->setAlignment(w.appearenceFrame, Qt::AlignHCenter);
    // Lets the dialog see the frame's paint events, during which paintWindowPreview can draw on
    // it. Installing the same filter again does not stack it.
    w.appearenceFrame->installEventFilter(this);
    // The box is the inverse of the option: automatic size means unchecked and page 0, the family
    // list; a fixed size means checked and page 1, the button.
    w.fixTitlesFontSizeChBox->setChecked(!o.titlesFontAutoSize);
    w.titlesFontChooserStack->setCurrentIndex(o.titlesFontAutoSize ? 0 : 1);
    w.fixMarksFontSizeChBox->setChecked(!o.marksFontAutoSize);
    w.marksFontChooserStack->setCurrentIndex(o.marksFontAutoSize ? 0 : 1);
    w.titlesFontComboBox->setCurrentFont(o.titlesFont);
    w.marksFontComboBox->setCurrentFont(o.marksFont);
    w.highlightZeroesChBox->setChecked(o.highlightZeroAxes);
    // The maximum goes in before the value, because setValue clamps to the range in force and a
    // limit left by a smaller window would cut the margin. A 400 x 300 window allows at most 150.
    w.marginSpinBox->setMaximum(std::min(o.size.width(), o.size.height()) / 2);
    w.marginSpinBox->setValue(o.margin);
    w.showToolbarChBox->setChecked(o.showToolbar);
    w.showScrollbarsChBox->setChecked(o.showScrollbars);
    w.scrollBehavComboBox->setEnabled(o.showScrollbars);
    w.scrollBehavComboBox->setCurrentIndex(o.scrollbarsBehaviour != 0 ? 1 : 0);
}

// Should run once per built page, as a repeated connect would make each slot run twice per signal.
// The slots change windowOptions at once, without waiting for the dialog to be accepted.
void OptionsDialog::connectWindowPage()
{
    auto& w = window;
    connect(tabWidget, &QTabWidget::currentChanged, this, &OptionsDialog::correctFocusButton);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Unlike textChanged, textEdited stays silent on setText, so filling the page does not trigger
    // the slot.
    connect(w.titleEdit, &QLineEdit::textEdited, this, &OptionsDialog::changeWindowTitle);
    connect(w.widthSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeWindowWidth);
    connect(w.heightSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeWindowHeight);
    connect(w.backgrColorBtn, &QPushButton::clicked, this, &OptionsDialog::changeWindowBackgroundColor);
    connect(w.gridColorBtn, &QPushButton::clicked, this, &OptionsDialog::changeGridColor);
    connect(w.fixTitlesFontSizeChBox, &QCheckBox::toggled, this, &OptionsDialog::changeTitlesFontsSizesFixation);
    connect(w.fixMarksFontSizeChBox, &QCheckBox::toggled, this, &OptionsDialog::changeMarksFontsSizesFixation);
    connect(w.titlesFontComboBox, &QFontComboBox::currentFontChanged, this, &OptionsDialog::changeAxesTitlesFontFamily);
    connect(w.marksFontComboBox, &QFontComboBox::currentFontChanged, this, &OptionsDialog::changeAxesMarksFontFamily);
    connect(w.titlesFontBtn, &QPushButton::clicked, this, &OptionsDialog::changeAxesTitlesFont);
    connect(w.marksFontBtn, &QPushButton::clicked, this, &OptionsDialog::changeAxesMarksFont);
    connect(w.highlightZeroesChBox, &QCheckBox::toggled, this, &OptionsDialog::highlightZeroAxes);
    connect(w.marginSpinBox, &QSpinBox::valueChanged, this, &OptionsDialog::changeWindowMargin);
    connect(w.showToolbarChBox, &QCheckBox::toggled, this, &OptionsDialog::showWindowToolbar);
    connect(w.showScrollbarsChBox, &QCheckBox::toggled, this, &OptionsDialog::showWindowScrollbars);
    connect(w.scrollBehavComboBox, &QComboBox::currentIndexChanged, this,
            &OptionsDialog::changeWindowScrollbarsBehaviour);
}

void OptionsDialog::correctFocusButton(int) { buttonBox->setFocus(Qt::OtherFocusReason); }

void OptionsDialog::changeWindowTitle(const QString& text) { windowOptions.title = text; }

// Stores the width first, then derives the margin's ceiling from the new size. A margin above the
// ceiling is clamped by the spin box, whose valueChanged signal carries it on to
// changeWindowMargin. With 400 x 300 and a margin of 120, narrowing the window to 200 brings the
// margin down to 100.
void OptionsDialog::changeWindowWidth(int value)
{
    windowOptions.size.setWidth(std::max(1, value));
    window.marginSpinBox->setMaximum(std::min(windowOptions.size.width(), windowOptions.size.height()) / 2);
}

void OptionsDialog::changeWindowHeight(int value)
{
    windowOptions.size.setHeight(std::max(1, value));
    window.marginSpinBox->setMaximum(std::min(windowOptions.size.width(), windowOptions.size.height()) / 2);
}

void OptionsDialog::changeWindowBackgroundColor()
{
    // The call blocks until the dialog closes and yields an invalid colour on Cancel, in which
    // case the old colour stays.
    const QColor c = QColorDialog::getColor(windowOptions.backgroundColor, this, QString());
    if (c.isValid())
        windowOptions.backgroundColor = c;
    window.appearenceFrame->update();
}

void OptionsDialog::changeGridColor()
{
    const QColor c = QColorDialog::getColor(windowOptions.gridColor, this, QString());
    if (c.isValid())
        windowOptions.gridColor = c;
    window.appearenceFrame->update();
}

// Stores the inverse of the box and shows the matching page: the full font dialog's button for a
// fixed size, families only for an automatic one.
void OptionsDialog::changeTitlesFontsSizesFixation(bool fixed)
{
    windowOptions.titlesFontAutoSize = !fixed;
    window.titlesFontChooserStack->setCurrentIndex(fixed ? 1 : 0);
}

void OptionsDialog::changeMarksFontsSizesFixation(bool fixed)
{
    windowOptions.marksFontAutoSize = !fixed;
    window.marksFontChooserStack->setCurrentIndex(fixed ? 1 : 0);
}

// Replaces only the family, so a size or weight picked earlier in the font dialog survives.
void OptionsDialog::changeAxesTitlesFontFamily(const QFont& font) { windowOptions.titlesFont.setFamily(font.family()); }

void OptionsDialog::changeAxesMarksFontFamily(const QFont& font) { windowOptions.marksFont.setFamily(font.family()); }

// On Cancel getFont returns the font passed in, so the option keeps its value without a look at
// ok. The family list is then brought into step, so that page 0 shows the same family if the size
// becomes automatic again.
void OptionsDialog::changeAxesTitlesFont()
{
    bool ok = false;
    windowOptions.titlesFont = QFontDialog::getFont(&ok, windowOptions.titlesFont, this, QString());
    window.titlesFontComboBox->setCurrentFont(windowOptions.titlesFont);
}

void OptionsDialog::changeAxesMarksFont()
{
    bool ok = false;
    windowOptions.marksFont = QFontDialog::getFont(&ok, windowOptions.marksFont, this, QString());
    window.marksFontComboBox->setCurrentFont(windowOptions.marksFont);
}

void OptionsDialog::highlightZeroAxes(bool on)
{
    windowOptions.highlightZeroAxes = on;
    window.appearenceFrame->update();
}

void OptionsDialog::changeWindowMargin(int value) { windowOptions.margin = std::max(0, value); }

void OptionsDialog::showWindowToolbar(bool show) { windowOptions.showToolbar = show; }

void OptionsDialog::showWindowScrollbars(bool show)
{
    windowOptions.showScrollbars = show;
    window.scrollBehavComboBox->setEnabled(show);
}

void OptionsDialog::changeWindowScrollbarsBehaviour(int index) { windowOptions.scrollbarsBehaviour = index; }

// Qt lets a QPainter work on a widget only during that widget's paint event, so this must be
// called from there. Slots that change the look call update() on the frame instead of calling this
// directly.
void OptionsDialog::paintWindowPreview()
{
    QFrame* frame = window.appearenceFrame;
    QPainter painter(frame);
    const int w = frame->width();
    const int h = frame->height();
    painter.fillRect(0, 0, w, h, windowOptions.backgroundColor);
    painter.setPen(windowOptions.gridColor);
    // Cell sizes stay fractional and only finished positions are rounded, so errors do not add up
    // and the last line falls on the far border. A height of 190 gives b = 25 and rows at 20, 45,
    // 70 and on to 170.
    const double b = (h - 40) / 6.0;
    const double a = (w - 40) / 6.0;
    for (int i = 0; i <= 6; ++i) {
        const int y = 20 + nearestInt(i * b);
        painter.drawLine(20, y, w - 20, y);
        const int x = 20 + nearestInt(i * a);
        painter.drawLine(x, 20, x, h - 20);
    }
    if (windowOptions.highlightZeroAxes) {
        const int y0 = nearestInt(3 * b);
        const int x0 = nearestInt(3 * a);
        painter.drawLine(20, y0 + 19, w - 20, y0 + 19);
        painter.drawLine(20, y0 + 21, w - 20, y0 + 21);
        painter.drawLine(x0 + 19, 20, x0 + 19, h - 20);
        painter.drawLine(x0 + 21, 20, x0 + 21, h - 20);
    }
}
