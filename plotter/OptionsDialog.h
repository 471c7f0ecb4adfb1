// The options dialog of a plotting window: copies of the axes' and the window's settings, edited on
// a "Graphs" page and a "Window" page, handed back only when the dialog is accepted.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QSize>
#include <QTabBar>
#include <QTabWidget>

// Edits plain value records through widgets: create takes the caller's axis and window records,
// and the dialog keeps its own in public members that the caller can read afterwards. The private
// slots take input from the two pages and work on those members, with editedRecord giving the axis
// the shared axis fields apply to. One set of axis fields serves the abscissa and the ordinates,
// so selecting an axis means loading its record into them. Setup is split between a private
// constructor and an initialize step that reports success as a bool.
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// One record type serves both the abscissa and the ordinates, so fields such as the line style are
// present whichever axis it describes.
struct AxisOptions {
    QString name;
    QString userTitle;
    double lowerBound = 0.0;
    double upperBound = 0.0;
    QString units;
    qint32 subdivisions = 0;
    double step = 0.0;
    // Chooses which of the two spacing values counts, subdivisions or step; both stay stored, so
    // switching the choice loses neither number.
    bool useSubdivisions = true;
    qint32 maxMarkWidth = 0;
    qint32 scaleType = 0;
    // An index into a list of bases, not the base itself, so it must not be used directly in a
    // logarithm.
    qint32 logBaseIndex = 3;
    double logMultiplier = 1.0;
    QColor color = QColor(0, 0, 0, 255);
    // Across the ordinates these must form a permutation. Two records left at the default 0 do
    // not, and takeRecords then falls back to index order.
    qint32 position = 0;
    qint32 lineStyle = 0;
    // Holds at most 127, while changeGraphLineThickness receives an int, so the value has to be
    // within range before it is narrowed: 200 would turn into -56.
    qint8 lineThickness = 0;
    bool visible = false;
    bool decimation = false;
};

struct WindowOptions {
    QString title;
    // A default QSize is -1 by -1, which Qt treats as invalid; the explicit 1 by 1 gives a valid,
    // non-empty size before real values arrive.
    QSize size{1, 1};
    // Default-constructed, hence an invalid QColor until the caller sets it; the same holds for
    // gridColor.
    QColor backgroundColor;
    QColor gridColor;
    QFont titlesFont;
    QFont marksFont;
    bool titlesFontAutoSize = true;
    bool marksFontAutoSize = true;
    bool highlightZeroAxes = false;
    qint32 margin = 0;
    bool showToolbar = true;
    bool showScrollbars = true;
    qint32 scrollbarsBehaviour = 0;
};

// The two overrides depend on each other: QTabBar lays out its tabs from tabSizeHint, and
// paintEvent draws into the resulting rectangles, so a change of orientation or padding in one
// needs the matching change in the other.
class RotatedTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    ~RotatedTabBar() override = default;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

// QTabWidget::setTabBar is protected, so putting in a custom bar takes a subclass, and Qt requires
// that to happen before the first page is added.
class RotatedTabWidget : public QTabWidget {
public:
    explicit RotatedTabWidget(QWidget* parent = nullptr);
};

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    static OptionsDialog* create(QWidget* parent, const AxisOptions& abscissa, const QList<AxisOptions>& ordinates,
                                 const WindowOptions& window);
    // Takes the pointer by reference, which lets the caller's own variable be reset along with the
    // dialog.
    static void destroyDialog(OptionsDialog*& dialog);
    ~OptionsDialog() override;

    void selectAxis(int index);
    int editedAxis() const;

    AxisOptions abscissaOptions;
    QList<AxisOptions> ordinateOptions;
    // Maps a row of the ordinates list to an index in ordinateOptions, so the order shown can
    // differ from the storage order: with {2, 0, 1}, row 0 shows ordinateOptions[2].
    QList<int> rowToOrdinate;
    WindowOptions windowOptions;
    QList<QCheckBox*> visibilityBoxes;
    // A count, not a flag, because several fields can be wrong at once: with two marked,
    // correcting one still leaves 1.
    int invalidFieldCount = 0;

    // The widgets by their form names, for the window that runs the dialog and for tests.
    struct AxesPage {
        // These pointers are null until the page is built. They do not own the widgets, which Qt
        // deletes through their parents.
        QWidget* page = nullptr;
        QFrame* functionsNamesFrame = nullptr;
        QFrame* functionOptionsFrame = nullptr;
        QListWidget* abscissaList = nullptr;
        QToolButton* moveUpBtn = nullptr;
        QToolButton* moveDownBtn = nullptr;
        QListWidget* ordinatesList = nullptr;
        QGroupBox* axisGroupBox = nullptr;
        QGroupBox* graphGroupBox = nullptr;
        QLineEdit* axisTitleEdit = nullptr;
        QLineEdit* unitsEdit = nullptr;
        QLineEdit* lowerBoundEdit = nullptr;
        QLineEdit* upperBoundEdit = nullptr;
        QCheckBox* fixLowerBndChBox = nullptr;
        QCheckBox* fixUpperBndChBox = nullptr;
        QRadioButton* subdivsNumRadioBtn = nullptr;
        QSpinBox* subdivsNumSpinBox = nullptr;
        QCheckBox* autoSetSubdivsChBox = nullptr;
        QRadioButton* stepRadioBtn = nullptr;
        QLineEdit* stepEdit = nullptr;
        QSpinBox* maxMarkWidthSpinBox = nullptr;
        QComboBox* scaleTypeComboBox = nullptr;
        QWidget* logScaleOptionsWdg = nullptr;
        QComboBox* logBaseComboBox = nullptr;
        QLineEdit* logMultEdit = nullptr;
        QFrame* sampleFrame = nullptr;
        QComboBox* lineStyleComboBox = nullptr;
        QPushButton* lineColorBtn = nullptr;
        QSpinBox* lineThicknessSpinBox = nullptr;
        QCheckBox* decimEnabledChBox = nullptr;
        QPushButton* decimOptionsBtn = nullptr;
    } axes;

    struct WindowPage {
        QWidget* page = nullptr;
        QFrame* widgetFrame = nullptr;
        QLineEdit* titleEdit = nullptr;
        QSpinBox* widthSpinBox = nullptr;
        QSpinBox* heightSpinBox = nullptr;
        QFrame* appearenceFrame = nullptr;
        QPushButton* backgrColorBtn = nullptr;
        QPushButton* gridColorBtn = nullptr;
        // A stack shows one of its pages at a time. The font combo box offers only a family, which
        // suits an automatic size, while the button allows for a full font.
        QStackedWidget* titlesFontChooserStack = nullptr;
        QFontComboBox* titlesFontComboBox = nullptr;
        QPushButton* titlesFontBtn = nullptr;
        QCheckBox* fixTitlesFontSizeChBox = nullptr;
        QStackedWidget* marksFontChooserStack = nullptr;
        QFontComboBox* marksFontComboBox = nullptr;
        QPushButton* marksFontBtn = nullptr;
        QCheckBox* fixMarksFontSizeChBox = nullptr;
        QCheckBox* highlightZeroesChBox = nullptr;
        QSpinBox* marginSpinBox = nullptr;
        QCheckBox* showToolbarChBox = nullptr;
        QCheckBox* showScrollbarsChBox = nullptr;
        QComboBox* scrollBehavComboBox = nullptr;
    } window;

    QDialogButtonBox* buttonBox = nullptr;
    RotatedTabWidget* tabWidget = nullptr;
    QLabel* abscissaColorLabel = nullptr;
    QPushButton* abscissaColorBtn = nullptr;

protected:
    // Sees events only of objects this dialog was installed on as a filter, before they handle
    // them; returning true keeps the event from its object.
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    // A list widget's currentRowChanged passes -1 when no row is current, a value that must not be
    // used as an index.
    void startAbscissaEditing(int row);
    void disableOrdinatesMovement(int row);
    void startOrdinateEditing(int row);
    void enableOrdinatesMovement(int row);
    // Corresponds to a step of -1: with three rows, row 0 wraps to row 2, and row 2 moved down
    // returns to row 0.
    void moveOrdinateUp();
    void moveOrdinateDown();
    // One row up (-1) or down (+1), wrapping round at the ends.
    void moveOrdinateBy(int step);
    void showScaleOptions(int index);
    void changeDataAxisScaleType(int index);
    void changeDataAxisVisible(bool visible);
    void changeDataAxisTitle(const QString& text);
    void changeDataAxisUnits();
    void changeDataAxisLowerBound(const QString& text);
    void changeDataAxisUpperBound(const QString& text);
    void chooseSubdivsNumOrStep(const bool useNumber);
    void changeDataAxisSubdivsNum(int n);
    void changeDataAxisStep(const QString& text);
    void changeDataAxisMaxMarkWidth(int n);
    void changeDataAxisLogBase(int index);
    void changeDataAxisLogMult();
    void changeAbscissaColor();
    void changeGraphLineStyle(int index);
    void changeGraphLineColor();
    void changeGraphLineThickness(int value);

    void correctFocusButton(int index);
    void changeWindowTitle(const QString& text);
    void changeWindowWidth(int value);
    void changeWindowHeight(int value);
    void changeWindowBackgroundColor();
    void changeGridColor();
    void changeTitlesFontsSizesFixation(bool fixed);
    void changeMarksFontsSizesFixation(bool fixed);
    // The QFont comes from a font combo box, where the user picks just the family; its size is not
    // a choice made there.
    void changeAxesTitlesFontFamily(const QFont& font);
    void changeAxesMarksFontFamily(const QFont& font);
    void changeAxesTitlesFont();
    void changeAxesMarksFont();
    void highlightZeroAxes(bool on);
    void changeWindowMargin(int value);
    void showWindowToolbar(bool show);
    void showWindowScrollbars(bool show);
    void changeWindowScrollbarsBehaviour(int index);

private:
    explicit OptionsDialog(QWidget* parent);
    bool initialize(const AxisOptions& abscissa, const QList<AxisOptions>& ordinates, const WindowOptions& window);
    // The steps of initialize: the records kept (ordinates whose positions are no permutation in index order), the
    // abscissa and ordinate rows of the lists, the axis page's fields and line styles, and the axis page's signals.
    void takeRecords(const AxisOptions& abscissa, const QList<AxisOptions>& ordinates, const WindowOptions& window);
    void fillAxisLists();
    void prepareAxisFields();
    // Setting a field's text or value from code emits the same change signals as user input, so
    // connecting before the fields are filled would run the editing slots during setup.
    void connectAxesPage();
    void buildAxesPage();
    void buildFunctionNamesFrame();
    void buildAxisGroup();
    void buildLogScaleOptions();
    void buildGraphGroup();
    void buildWindowPage();
    // The steps of buildWindowPage: the rows of the window's title and size, and the font choosers of the axes'
    // titles and marks, each added to the page's layout.
    void buildWindowTitleAndSize(QVBoxLayout* layout);
    void buildFontChoosers(QVBoxLayout* layout);
    void fillWindowPage();
    void connectWindowPage();
    // A pointer into this dialog's own records. One into ordinateOptions can dangle once that list
    // is resized or detached, so fetch it anew for each edit.
    AxisOptions* editedRecord();
    void loadAxis(const AxisOptions& record, bool ordinate);
    // The member pointer lets one routine serve several numeric fields: passing &AxisOptions::step
    // or &AxisOptions::lowerBound selects the double to write, and positiveOnly narrows what is
    // accepted.
    void editNumber(QLineEdit* field, const QString& text, const QString& placeholder, bool positiveOnly,
                    double AxisOptions::*target);
    bool markInvalid(QWidget* field, const QString& message);
    bool clearInvalidMark(QWidget* field);
    void lockAxisSwitching(int axis);
    void unlockAxisSwitching();
    void updateVisibilityToolTip(QCheckBox* box);
    void updateAbscissaColorIcon();
    void paintLineSample();
    void paintWindowPreview();
    void placeRowFrames();

    QList<QFrame*> rowFrames_;
};
