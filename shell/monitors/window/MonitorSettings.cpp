/*
 * Provides the dialogs that change how monitors look: a four-page sheet for one diagram, separate
 * pen and colour dialogs and a small palette chooser, with the rules for scales, mark counts and
 * pen widths they share. Pens travel through one pair of arrays common to all callers: the sheet
 * fills them from the diagram, the pen page edits a copy and writes it back, and the sheet then
 * moves them to the diagram and frees them. The arrays hold the curves first and the argument
 * last, while the diagram keeps the argument's pen at index 0. Grid colour and monitor background
 * are not kept per sheet, so previews must put back what they borrow.
 */
#include "shell/monitors/window/MonitorSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "project/TryParseDouble.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ColourChooser.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/PaletteSwatches.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdmon {
using namespace monitors;

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// The result is code-page text, so the UTF-8 fallback is converted as well and callers pass the
// result through qt for display. The fallback serves when there is no shell or the message is
// empty.
std::string resourceText(int id, const char* fallbackUtf8)
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(id, text);
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

// A button filled with a colour (0x00BBGGRR), painted as every palette button is.
using SwatchButton = objmenu::ColourSwatch;

void showLoggedMessage() { showMessageBox(kBoxIconWarning, nullptr); }

}  // namespace

// Turns the text of the ratio box into a number. A slash anywhere gives the cube root of 2, about
// 1.26, whatever digits stand around it; text that is no number gives 2; "10" goes on to the value
// reader and gives 10. Only that last step can return false.
bool ReadScaleRatio(const std::string& text, double& ratio)
{
    if (text.find('/') != std::string::npos) {
        ratio = std::cbrt(2.0);
        return true;
    }
    double plain = 0;
    // The parsed number only decides the branch; the ratio itself comes from ReadValueText.
    if (!TryParseDouble(text, plain)) {
        ratio = 2.0;
        return true;
    }
    return objmenu::ReadValueText(text, Unit(), ratio);
}

// Checks both values before storing either, so a refusal leaves the scale untouched. It only logs
// the reason; the caller shows the box.
bool ApplyAxisScale(double base, double ratio, AxisScale& scale)
{
    // A ratio of 1 would make no progress along a logarithmic axis, and the base must be above
    // zero to have a logarithm.
    if (ratio < 1 || IsWithinZeroTolerance(ratio - 1)) {
        logError(3, 59);
        return false;
    }
    if (IsWithinZeroTolerance(base) || base < 0) {
        logError(3, 58);
        return false;
    }
    // Differences up to one percent are ignored, because the fields show three significant digits.
    // A stored ratio of 1.2599 is displayed as 1.26e+00 and read back as 1.26; the difference of
    // 0.0001 is below 0.0126, so the exact value survives an untouched field. An edit from 100 to
    // 100.5 is ignored for the same reason.
    if (std::abs(base - scale.base) > 0.01 * std::abs(scale.base))
        scale.base = base;
    if (std::abs(ratio - scale.ratio) > 0.01 * std::abs(scale.ratio))
        scale.ratio = ratio;
    return true;
}

// Keeps the count in 1 to 20 and wraps at the ends: 20 + 1 gives 1 and 1 - 1 gives 20.
int StepMarks(int count, int delta)
{
    int next = count + delta;
    if (next > 20)
        next = 1;
    if (next < 1)
        next = 20;
    return next;
}

// Maps a width to one of six positions, 0.25 to 1.50 in steps of 0.25, so 0.75 gives position 2. A
// width off these steps, such as 0.3, is itself overwritten with 0.25 through the reference and
// gives position 0.
int PenWidthPosition(double& width)
{
    for (int k = 0; k < 6; ++k)
        if (std::abs(width - 0.25 * (k + 1)) < 1e-9)
            return k;
    width = 0.25;
    return 0;
}

// Wraps over the positions 0 to 5, so a step up from the widest pen gives the thinnest. The step
// is expected to be 1 or -1.
int StepPenWidthPosition(int position, int delta)
{
    const int next = position + delta;
    if (next < 0)
        return 5;
    if (next > 5)
        return 0;
    return next;
}

// The one instance, created on first use, through which the sheet, the pen page and outside
// callers exchange pens.
PenArrays& SharedPens()
{
    static PenArrays arrays;
    return arrays;
}

// Discards earlier contents and gives both arrays the same length, so one index serves a pen and
// its name. A negative count gives empty arrays.
void AllocatePenArrays(int n)
{
    PenArrays& a = SharedPens();
    a.pens.assign(static_cast<std::size_t>(std::max(n, 0)), EaselPen{});
    a.names.assign(static_cast<std::size_t>(std::max(n, 0)), std::string());
}

void FreePenArrays()
{
    PenArrays& a = SharedPens();
    a.pens.clear();
    a.names.clear();
    // Pens put in later count as unset until someone clears this flag, as the sheet's gather does;
    // otherwise the next pen page replaces them with default colours.
    a.needDefaults = true;
}

// The dialog's result is the palette index itself, not accepted or rejected. Cancel gives -1,
// because 0 is an index too.
ChooseColourSimpleDialog::ChooseColourSimpleDialog(int index, QWidget* parent) : QDialog(parent), index_(index)
{
    setObjectName("dmsChooseColorSimple");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(objmenu::MakePaletteGrid(this, [this](int i) { Choose(i); }));
    auto* preview = objmenu::MakePalettePreview(this, index_);
    layout->addWidget(preview);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("c506");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("c507");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { done(index_); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
}

void ChooseColourSimpleDialog::Choose(int index)
{
    // Palette indices run from 0 to 99. The index is kept even if no preview is found below.
    index_ = std::clamp(index, 0, 99);
    if (auto* preview = findChild<SwatchButton*>("c300"))
        preview->SetColour(PaletteColor(nullptr, index_));
}

int RunChooseColourSimple(int index, QWidget* parent)
{
    ChooseColourSimpleDialog dialog(index, parent);
    return vdwin::runModal(dialog);
}

// Draws a horizontal line over the middle half of a unit square on the monitor background. Nothing
// is drawn without a target or when drawing cannot begin, and EndDraw is reached only after a
// successful BeginDraw.
void DrawPenSample(QWidget* window, QPaintDevice* device, const EaselPen& pen)
{
    if (!window && !device)
        return;
    Easel easel(window, 0);
    if (!easel.BeginDraw(device))
        return;
    easel.SetWorld(0, 0, 1, 1);
    easel.FillWorldRect(MonitorsBackground(), 0, 0, 1, 1);
    easel.MoveTo(0.25, 0.5);
    easel.LineTo(pen, 0.75, 0.5);
    easel.EndDraw();
}

namespace {

// Preview 602: the pen being edited on the monitor background.
class PenSample : public QWidget {
public:
    // Takes a function instead of a pen, so that each repaint shows the entry selected at that
    // moment. It may return null when there are no pens, and then nothing is painted.
    PenSample(std::function<const EaselPen*()> pen, QWidget* parent) : QWidget(parent), pen_(std::move(pen))
    {
        setObjectName("c602");
        setMinimumSize(120, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (const EaselPen* pen = pen_())
            DrawPenSample(this, this, *pen);
    }

private:
    std::function<const EaselPen*()> pen_;
};

// The pen page over the shared pen arrays: working copies of their pens, the entry edited, the width shown by
// quarters of a millimetre and the preview.
class PenPage : public QWidget {
public:
    // The shared arrays must be allocated and named before the page is built, since it takes their
    // size and contents here and does not look at the names again.
    explicit PenPage(QWidget* parent) : QWidget(parent)
    {
        setObjectName("SELECTMONITORPEN1");
        PenArrays& shared = SharedPens();
        const std::size_t n = shared.pens.size();
        if (shared.needDefaults) {
            const CurveColoursRecord& colours = CurveColours();
            for (std::size_t i = 0; i < n; ++i) {
                // Curves cycle through the seven colours and the last entry, the argument, takes
                // the first. With n = 9, entry 6 gets colour 6, entry 7 starts again at colour 0,
                // and entry 8 gets colour 0 as the last one.
                const std::uint32_t colour = i + 1 < n ? colours.colours[i % 7] : colours.colours[0];
                shared.pens[i] = EaselPen{static_cast<std::int32_t>(colour), kPenSolid, 0};
            }
        }
        // From here on the buttons change only this copy; Apply writes it back to the shared pens.
        working_ = shared.pens;
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        list_->setObjectName("c101");
        // The diagram's names are UTF-8.
        for (const std::string& name : shared.names)
            list_->addItem(QString::fromStdString(name));
        layout->addWidget(list_);
        auto* colours = new QHBoxLayout;
        for (int k = 0; k < 7; ++k) {
            auto* b = new SwatchButton(CurveColours().colours[k], this);
            b->setObjectName(QStringLiteral("c%1").arg(300 + k));
            // The button number is captured by value, while the current entry is read at the
            // click. The test for an empty list guards the index, as current_ is 0 even when there
            // are no pens.
            QObject::connect(b, &QPushButton::clicked, this, [this, k] {
                if (!working_.empty())
                    working_[std::size_t(current_)].colour = std::int32_t(CurveColours().colours[k]);
                changed();
            });
            colours->addWidget(b);
        }
        auto* more = new QPushButton(QStringLiteral("..."), this);
        more->setObjectName("c200");
        QObject::connect(more, &QPushButton::clicked, this, [this] {
            // The chooser starts on palette index 1 whatever the pen's colour is. A negative
            // result means cancel and leaves the colour alone.
            const int index = RunChooseColourSimple(1, this);
            if (index >= 0 && !working_.empty())
                working_[std::size_t(current_)].colour = std::int32_t(PaletteColor(nullptr, index));
            changed();
        });
        colours->addWidget(more);
        layout->addLayout(colours);
        auto* styles = new QHBoxLayout;
        const char* styleNames[5] = {"───", "- - -", "·····", "-·-·", "-··-"};
        for (int k = 0; k < 5; ++k) {
            auto* b = new QPushButton(QString::fromUtf8(styleNames[k]), this);
            b->setObjectName(QStringLiteral("c%1").arg(310 + k));
            QObject::connect(b, &QPushButton::clicked, this, [this, k] {
                if (!working_.empty())
                    working_[std::size_t(current_)].style = k;
                changed();
            });
            styles->addWidget(b);
        }
        layout->addLayout(styles);
        auto* widthRow = new QHBoxLayout;
        width_ = new QLineEdit(this);
        width_->setObjectName("c500");
        // The width changes only through the step buttons, which keeps it on the quarter steps
        // that PenWidthPosition knows.
        width_->setReadOnly(true);
        auto* up = new QPushButton(QStringLiteral("+"), this);
        up->setObjectName("c501up");
        auto* down = new QPushButton(QStringLiteral("-"), this);
        down->setObjectName("c501down");
        auto* all = new QPushButton(QString::fromUtf8("Всем"), this);
        all->setObjectName("c700");
        QObject::connect(up, &QPushButton::clicked, this, [this] { StepWidth(1); });
        QObject::connect(down, &QPushButton::clicked, this, [this] { StepWidth(-1); });
        // Copies the current pen's width to all working pens. The default width in the shared
        // request changes at once and does not wait for OK.
        QObject::connect(all, &QPushButton::clicked, this, [this] {
            if (working_.empty())
                return;
            const double w = working_[std::size_t(current_)].width;
            for (EaselPen& pen : working_)
                pen.width = w;
            SharedMonitorRequest().defaultPenWidth = w;
        });
        widthRow->addWidget(width_);
        widthRow->addWidget(up);
        widthRow->addWidget(down);
        widthRow->addWidget(all);
        layout->addLayout(widthRow);
        // The pointer goes into working_, which is not resized after this constructor copies it,
        // so it stays valid while the page lives.
        sample_ = new PenSample(
            [this]() -> const EaselPen* { return working_.empty() ? nullptr : &working_[std::size_t(current_)]; },
            this);
        layout->addWidget(sample_);
        // The list reports row -1 when it has no current row, and that is ignored.
        QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                SelectPen(row);
        });
        if (list_->count() > 0)
            list_->setCurrentRow(0);
        // Called directly as well, since an empty list sends no signal and the width field still
        // needs its first value when there are pens.
        SelectPen(0);
    }

    // OK or the sheet's apply: the working pens become the shared ones.
    void Apply() { SharedPens().pens = working_; }

    // With no pens the upper bound would be -1, so it is raised to 0 to keep clamp's limits in
    // order; showWidth then returns early.
    void SelectPen(int index)
    {
        current_ = std::clamp(index, 0, std::max(int(working_.size()) - 1, 0));
        showWidth();
    }
    void StepWidth(int delta)
    {
        if (working_.empty())
            return;
        // From position 2, a step of 1 gives position 3 and a width of 0.25 * 4 = 1.00.
        widthPosition_ = StepPenWidthPosition(widthPosition_, delta);
        working_[std::size_t(current_)].width = 0.25 * (widthPosition_ + 1);
        showWidth();
    }

private:
    void changed()
    {
        if (sample_)
            sample_->update();
    }
    // Showing a pen can change it: PenWidthPosition gets the working pen's width by reference and
    // sets it to 0.25 if it is off the steps. The position must be refreshed here because
    // StepWidth counts from it.
    void showWidth()
    {
        if (working_.empty() || !width_)
            return;
        EaselPen& pen = working_[std::size_t(current_)];
        widthPosition_ = PenWidthPosition(pen.width);
        char text[16];
        std::snprintf(text, sizeof text, "%4.2f", pen.width);
        width_->setText(QString::fromLatin1(text));
        // Other styles than solid only for pens of at most one pixel.
        const bool thin = Easel::MillimetresToLogical(pen.width) <= 1;
        // Only buttons 311 to 314 are hidden; 310, the solid line, stays. Hiding them does not
        // alter a style the pen already has.
        for (int k = 1; k < 5; ++k)
            if (QWidget* b = findChild<QWidget*>(QStringLiteral("c%1").arg(310 + k)))
                b->setVisible(thin);
        changed();
    }

    std::vector<EaselPen> working_;
    int current_ = 0;
    int widthPosition_ = 0;
    QListWidget* list_ = nullptr;
    QLineEdit* width_ = nullptr;
    PenSample* sample_ = nullptr;
};

}  // namespace

// Works on the shared arrays as it finds them and neither allocates nor frees them, so the caller
// fills them first and reads the pens after a true result. Cancel leaves the shared pens as the
// page found or defaulted them.
bool RunSelectMonitorPen(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName("SelectMonitorPen");
    dialog.setWindowTitle(QString::fromUtf8("Перья"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new PenPage(&dialog);
    layout->addWidget(page);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName("c506");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), &dialog);
    cancel->setObjectName("c507");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        page->Apply();
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

namespace {

// Preview 100 of the colour page: a function monitor's grid without curves on the background being chosen, the
// grid drawn in the pending grid colour (the colour in use is put back after each drawing).
class ColourPreview : public QWidget {
public:
    // The function monitor is a hidden child, used only to paint into an image and deleted with
    // this widget.
    ColourPreview(std::uint32_t background, std::function<std::int32_t()> grid, QWidget* parent)
        : QWidget(parent), grid_(std::move(grid)), monitor_(new FunctionMonitor(this))
    {
        setObjectName("c100");
        setFixedSize(200, 120);
        monitor_->hide();
        SetColour(background);
    }
    void SetColour(std::uint32_t colour)
    {
        // Only the low 24 bits, the colour itself, are passed on.
        monitor_->Canvas().SetBackgroundColor(static_cast<int>(colour & 0xffffff));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        // The grid colour is shared by the monitors, and SetGridColour returns the one it
        // replaces. It must be put back right after painting, or the pending choice would show
        // outside this preview.
        const std::int32_t inUse = SetGridColour(grid_());
        monitor_->Paint(&image);
        SetGridColour(inUse);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    // Asked at each repaint, so after a new choice the owner only has to call update.
    std::function<std::int32_t()> grid_;
    FunctionMonitor* monitor_;
};

// The sheet: the four pages over copies of what they edit; OK checks the scale page and then hands the copies
// to the diagram.
class MonitorSheet : public QDialog {
public:
    MonitorSheet(TableDiagram& diagram, int startPage, QWidget* parent) : QDialog(parent), diagram_(diagram)
    {
        setObjectName("MonitorSettings");
        setWindowTitle(qt(resourceText(144, "Свойства монитора")));
        // Has to come before the pages are made: the pen page copies the shared arrays, and the
        // other pages read the scale and grid colour set here.
        gather();
        auto* layout = new QVBoxLayout(this);
        tabs_ = new QTabWidget(this);
        tabs_->setObjectName("pages");
        tabs_->addTab(makeColourPage(), QString::fromUtf8("Цвета"));
        tabs_->addTab(makePenPage(), QString::fromUtf8("Перья"));
        tabs_->addTab(makeFontPage(), QString::fromUtf8("Шрифт"));
        tabs_->addTab(makeScalePage(), QString::fromUtf8("Шкалы"));
        // Pages are numbered from 1, tabs from 0: page 4 opens tab 3. A number outside 1 to 4
        // opens the pen page.
        tabs_->setCurrentIndex(startPage >= 1 && startPage <= 4 ? startPage - 1 : 1);
        layout->addWidget(tabs_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
        // The slot is virtual, so OK runs the override below with its check of the scale page.
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // A refused scale brings its page to the front and keeps the sheet open. Nothing reaches the
    // diagram here; that is left to Apply.
    void accept() override
    {
        if (!applyScalePage()) {
            tabs_->setCurrentIndex(3);
            return;
        }
        QDialog::accept();
    }

    // Hands the edits to the diagram (after OK).
    void Apply()
    {
        // Must come first, because the loop below reads the shared pens and not the page's own
        // copy.
        pens_->Apply();
        const std::vector<EaselPen>& working = SharedPens().pens;
        const std::size_t n = working.size();
        // Undoes the order made in gather. With n = 3, shared pens 0 and 1 go to diagram pens 1
        // and 2, and shared pen 2, the argument's, goes to 0. Indices are checked because the
        // diagram may hold fewer pens than columns.
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (i + 1 < diagram_.Pens().size())
                diagram_.Pens()[i + 1] = working[i];
        if (n > 0 && !diagram_.Pens().empty())
            diagram_.Pens()[0] = working[n - 1];
        DiagramOptions& o = diagram_.Options();
        o.useFaceName = useFaceName_->isChecked();
        o.measureFont = measureFont_->isChecked();
        // The face is stored in both cases, but the size only when the face name option is off.
        // The size field counts tenths of a pixel and the diagram stores a fraction of the window
        // width: 100 in a window 400 wide gives 10 / 400 = 0.025.
        if (!o.useFaceName) {
            o.fontFace = fromUtf8(face_->currentFont().family().toStdString());
            o.fontSize = static_cast<float>(size_->value() / 10.0 / worldToDevice());
        } else {
            o.fontFace = fromUtf8(face_->currentFont().family().toStdString());
        }
        o.boldZeroLines = bold_->isChecked();
        diagram_.SetArgumentDivisions(scale_.xMarks);
        diagram_.SetValueDivisions(scale_.yMarks, true);
        if (scale_.xLog)
            diagram_.SetArgumentLog(logOf(scale_.xScale), true);
        else
            diagram_.SetArgumentLinear();
        // All curves get the same value scale, although gather read it from the current curve
        // alone. Three columns mean curves 0 and 1.
        for (int i = 0; i + 1 < diagram_.GetDiagramColumnCount(); ++i) {
            if (scale_.yLog)
                diagram_.SetValueLog(i, logOf(scale_.yScale), true);
            else
                diagram_.SetValueLinear(i);
        }
        o.autoScale = scale_.autoScale;
        // A negative value means no background was picked, and the present one is kept.
        if (background_ >= 0)
            SetMonitorsBackground(static_cast<std::uint32_t>(background_));
        SetGridColour(pendingGrid_);
    }

    const ScaleChoice& Scale() const { return scale_; }
    // The new count is always within 1 to 20, so it also becomes the last good one. It is stored
    // directly because setText does not send textEdited, the signal that would update scale_.
    void StepMarkCount(bool xAxis, int delta)
    {
        std::int16_t& marks = xAxis ? scale_.xMarks : scale_.yMarks;
        marks = static_cast<std::int16_t>(StepMarks(marks, delta));
        (xAxis ? lastX_ : lastY_) = marks;
        (xAxis ? xMarks_ : yMarks_)->setText(QString::number(marks));
    }

private:
    // The names shift between the two types: the page's base is the diagram's anchor, and the
    // page's ratio is the diagram's base. gather makes the reverse step.
    static LogScale logOf(const AxisScale& s)
    {
        LogScale l;
        l.anchor = s.base;
        l.base = s.ratio;
        l.step = s.count;
        return l;
    }
    // Falls back to 1 without a window or with zero width, since Apply divides by the result.
    double worldToDevice() const
    {
        const QWidget* w = diagram_.Window();
        return w && w->width() > 0 ? w->width() : 1.0;
    }

    // Takes over what the pages edit. Column i goes to shared entry i - 1 and the argument to the
    // last entry, so three columns give curve 1, curve 2, argument.
    void gather()
    {
        const int n = diagram_.GetDiagramColumnCount();
        AllocatePenArrays(n);
        PenArrays& shared = SharedPens();
        for (int i = 1; i < n; ++i) {
            shared.names[std::size_t(i - 1)] = diagram_.ColumnName(i);
            if (std::size_t(i) < diagram_.Pens().size())
                shared.pens[std::size_t(i - 1)] = diagram_.Pens()[std::size_t(i)];
        }
        if (n > 0) {
            shared.names[std::size_t(n - 1)] = diagram_.ArgumentAxis().title;
            if (!diagram_.Pens().empty())
                shared.pens[std::size_t(n - 1)] = diagram_.Pens()[0];
        }
        // Tells the pen page that these are real pens, which it must not replace with default
        // colours.
        shared.needDefaults = false;
        const DiagramOptions& o = diagram_.Options();
        scale_.autoScale = o.autoScale;
        scale_.xMarks = o.xDivisions;
        scale_.yMarks = o.yDivisions;
        if (diagram_.ArgumentAxis().IsLog()) {
            scale_.xLog = true;
            scale_.xScale = {diagram_.ArgumentAxis().log.anchor, diagram_.ArgumentAxis().log.base,
                             diagram_.ArgumentAxis().log.step};
        }
        // Without a current curve the number is negative, and curve 0 stands in for it. The axis
        // may still be null, as in a diagram without curves, and then the value scale keeps its
        // defaults.
        const int curve = std::max<int>(o.currentCurve, 0);
        if (DiagramAxis* axis = diagram_.ValueAxis(curve); axis && axis->IsLog()) {
            scale_.yLog = true;
            scale_.yScale = {axis->log.anchor, axis->log.base, axis->log.step};
        }
        lastX_ = scale_.xMarks;
        lastY_ = scale_.yMarks;
        openingGrid_ = GridColour();
        pendingGrid_ = openingGrid_;
    }

    QWidget* makeColourPage()
    {
        auto* page = new QWidget;
        page->setObjectName("MONITORCOLOR1");
        auto* layout = new QVBoxLayout(page);
        auto* preview = new ColourPreview(
            std::uint32_t(diagram_.BackgroundColor()), [this] { return pendingGrid_; }, page);
        layout->addWidget(preview);
        auto* back = new QPushButton(QString::fromUtf8("Фон..."), page);
        back->setObjectName("c101");
        auto* grid = new QPushButton(QString::fromUtf8("Сетка..."), page);
        grid->setObjectName("c102");
        bold_ = new QCheckBox(QString::fromUtf8("Выделять текущую кривую"), page);
        bold_->setObjectName("c103");
        bold_->setChecked(diagram_.Options().boldZeroLines);
        layout->addWidget(back);
        layout->addWidget(grid);
        layout->addWidget(bold_);
        layout->addStretch();
        QObject::connect(back, &QPushButton::clicked, this, [this, preview] {
            // A second visit starts from the colour picked before; the first starts from the
            // diagram's own.
            std::uint32_t colour = std::uint32_t(background_ >= 0 ? background_ : diagram_.BackgroundColor());
            if (objmenu::ChooseColorDialog(colour, this)) {
                background_ = std::int64_t(colour);
                preview->SetColour(colour);
            }
        });
        QObject::connect(grid, &QPushButton::clicked, this, [this, preview] {
            std::uint32_t colour = std::uint32_t(pendingGrid_);
            if (objmenu::ChooseColorDialog(colour, this)) {
                pendingGrid_ = std::int32_t(colour);
                preview->update();
            }
        });
        return page;
    }

    QWidget* makePenPage()
    {
        pens_ = new PenPage(this);
        return pens_;
    }

    QWidget* makeFontPage()
    {
        auto* page = new QWidget;
        page->setObjectName("DMSCHOOSEFONT1");
        auto* layout = new QVBoxLayout(page);
        const DiagramOptions& o = diagram_.Options();
        face_ = new QFontComboBox(page);
        face_->setObjectName("face");
        // "None" is not taken as a family name; the box then keeps its own starting font.
        if (o.fontFace != "None")
            face_->setCurrentFont(QFont(qt(o.fontFace)));
        size_ = new QSpinBox(page);
        size_->setObjectName("size");
        size_->setRange(10, 2000);
        // The reverse of the conversion in Apply: 0.025 in a window 400 wide gives 100. Smaller
        // results are raised to 10, one pixel, and the box itself limits larger ones to 2000.
        size_->setValue(std::max(10, int(o.fontSize * worldToDevice() * 10)));
        useFaceName_ = new QCheckBox(QString::fromUtf8("По имени шрифта"), page);
        useFaceName_->setObjectName("useFaceName");
        useFaceName_->setChecked(o.useFaceName);
        measureFont_ = new QCheckBox(QString::fromUtf8("Измерять шрифт"), page);
        measureFont_->setObjectName("measureFont");
        measureFont_->setChecked(o.measureFont);
        layout->addWidget(face_);
        layout->addWidget(size_);
        layout->addWidget(useFaceName_);
        layout->addWidget(measureFont_);
        layout->addStretch();
        return page;
    }

    QWidget* makeScalePage()
    {
        auto* page = new QWidget;
        page->setObjectName("CHOOSE_SCALE");
        // Kept so that applyScalePage can look up controls on this page alone.
        scalePage_ = page;
        auto* layout = new QGridLayout(page);
        autoBox_ = new QCheckBox(QString::fromUtf8("Автоматически"), page);
        autoBox_->setObjectName("c101");
        autoBox_->setChecked(scale_.autoScale);
        layout->addWidget(autoBox_, 0, 0, 1, 3);
        xMarks_ = new QLineEdit(QString::number(scale_.xMarks), page);
        xMarks_->setObjectName("c103");
        yMarks_ = new QLineEdit(QString::number(scale_.yMarks), page);
        yMarks_->setObjectName("c102");
        layout->addWidget(new QLabel(QString::fromUtf8("Метки X"), page), 1, 0);
        layout->addWidget(xMarks_, 1, 1);
        layout->addWidget(new QLabel(QString::fromUtf8("Метки Y"), page), 2, 0);
        layout->addWidget(yMarks_, 2, 1);
        for (QLineEdit* field : {xMarks_, yMarks_}) {
            const bool x = field == xMarks_;
            // Fires for typing only, not for setText. At most two characters count, so "123" gives
            // 12, and text that is no number gives 0 until markFieldLeft replaces it.
            QObject::connect(field, &QLineEdit::textEdited, this, [this, x](const QString& text) {
                (x ? scale_.xMarks : scale_.yMarks) = static_cast<std::int16_t>(text.left(2).toInt());
            });
            QObject::connect(field, &QLineEdit::editingFinished, this, [this, x] { markFieldLeft(x); });
        }
        const std::vector<std::string> ratios = ratioItems();
        for (int axis = 0; axis < 2; ++axis) {
            const bool x = axis == 0;
            auto* linear = new QRadioButton(QString::fromUtf8("Линейная"), page);
            linear->setObjectName(QStringLiteral("c%1").arg(x ? 200 : 201));
            auto* log = new QRadioButton(QString::fromUtf8("Логарифмическая"), page);
            log->setObjectName(QStringLiteral("c%1").arg(x ? 300 : 301));
            // Each axis needs its own group. Radio buttons with the same parent exclude one
            // another, so without groups a choice for y would clear the one for x.
            auto* group = new QButtonGroup(page);
            group->addButton(linear);
            group->addButton(log);
            auto* ratio = new QComboBox(page);
            ratio->setObjectName(QStringLiteral("c%1").arg(x ? 400 : 401));
            ratio->setEditable(true);
            for (const std::string& r : ratios)
                ratio->addItem(qt(r));
            ratio->setCurrentIndex(0);
            auto* base = new QLineEdit(QStringLiteral("1"), page);
            base->setObjectName(QStringLiteral("c%1").arg(x ? 500 : 501));
            const bool on = x ? scale_.xLog : scale_.yLog;
            const AxisScale& s = x ? scale_.xScale : scale_.yScale;
            if (on) {
                ratio->setEditText(exponentText(s.ratio));
                base->setText(exponentText(s.base));
            }
            (on ? log : linear)->setChecked(true);
            // Set by hand, because the toggled signal is connected only below, after the first
            // button has been checked.
            ratio->setEnabled(on);
            base->setEnabled(on);
            // Listening to one button is enough: choosing linear unchecks this one and arrives
            // here as false.
            QObject::connect(log, &QRadioButton::toggled, this, [this, x, ratio, base](bool checked) {
                (x ? scale_.xLog : scale_.yLog) = checked;
                ratio->setEnabled(checked);
                base->setEnabled(checked);
            });
            // Each axis fills two grid rows: 3 and 4 for x, 5 and 6 for y, below the automatic box
            // and the two mark rows.
            const int row = 3 + axis * 2;
            layout->addWidget(linear, row, 0);
            layout->addWidget(log, row, 1);
            layout->addWidget(ratio, row + 1, 0);
            layout->addWidget(base, row + 1, 1);
        }
        // The up-downs 107 (x) and 108 (y) of the mark counts.
        for (int axis = 0; axis < 2; ++axis) {
            const bool x = axis == 0;
            auto* upDown = new QHBoxLayout;
            for (int delta : {1, -1}) {
                auto* b = new QPushButton(delta > 0 ? QStringLiteral("+") : QStringLiteral("-"), page);
                b->setObjectName(QStringLiteral("c%1%2").arg(x ? 107 : 108).arg(delta > 0 ? "up" : "down"));
                QObject::connect(b, &QPushButton::clicked, this, [this, x, delta] { StepMarkCount(x, delta); });
                upDown->addWidget(b);
            }
            layout->addLayout(upDown, 1 + axis, 2);
        }
        // Automatic scaling locks the mark fields but keeps their numbers, which come back into
        // use when it is switched off.
        QObject::connect(autoBox_, &QCheckBox::toggled, this, [this](bool on) {
            scale_.autoScale = on;
            xMarks_->setEnabled(!on);
            yMarks_->setEnabled(!on);
        });
        xMarks_->setEnabled(!scale_.autoScale);
        yMarks_->setEnabled(!scale_.autoScale);
        return page;
    }

    // Three significant digits: 1234 becomes "1.23e+03". ApplyAxisScale allows for this rounding
    // when the text is read back.
    static QString exponentText(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%9.2e", v);
        return QString::fromLatin1(text).trimmed();
    }

    // Text 409 split at ";".
    static std::vector<std::string> ratioItems()
    {
        std::vector<std::string> items;
        const std::string text = resourceText(409, "10;2;1/3");
        std::size_t from = 0;
        // "10;2;1/3" gives three items. The end position itself is allowed, so a trailing ";" adds
        // an empty last item and the list is never empty.
        while (from <= text.size()) {
            const std::size_t at = text.find(';', from);
            items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
        return items;
    }

    // Accepts a count from 1 to 20 as the new last good one and otherwise goes back to the
    // previous: after 10, typing 35 restores 10, while 15 is kept. The field is rewritten either
    // way, which also removes stray characters.
    void markFieldLeft(bool x)
    {
        std::int16_t& marks = x ? scale_.xMarks : scale_.yMarks;
        std::int16_t& last = x ? lastX_ : lastY_;
        if (marks < 1 || marks > 20)
            marks = last;
        else
            last = marks;
        (x ? xMarks_ : yMarks_)->setText(QString::number(marks));
    }

    // PSN_APPLY of the scale page: the x axis, then the y axis; a refusal leaves the failed axis's scale as
    // it was.
    bool applyScalePage()
    {
        // Repeated at OK so that both counts are in range whichever way the sheet is closed with
        // it.
        markFieldLeft(true);
        markFieldLeft(false);
        for (int axis = 0; axis < 2; ++axis) {
            const bool x = axis == 0;
            // The fields of a linear axis are not read, so unusable text left in them does not
            // block OK.
            if (!(x ? scale_.xLog : scale_.yLog))
                continue;
            double base = 0;
            // The pages are dialogs of their own: their control numbers repeat across the sheet.
            if (!objmenu::ReadDlgItemValue(scalePage_, x ? 500 : 501, Unit(), base)) {
                showLoggedMessage();
                return false;
            }
            std::string ratioText;
            objmenu::GetDlgItemString(scalePage_, x ? 400 : 401, ratioText);
            double ratio = 0;
            if (!ReadScaleRatio(ratioText, ratio)) {
                showLoggedMessage();
                return false;
            }
            // If y is refused after x has passed, the new x scale stays in scale_. That is only
            // the sheet's copy, and the next OK reads both axes again.
            if (!ApplyAxisScale(base, ratio, x ? scale_.xScale : scale_.yScale)) {
                showLoggedMessage();
                return false;
            }
        }
        return true;
    }

    TableDiagram& diagram_;
    QTabWidget* tabs_ = nullptr;
    QWidget* scalePage_ = nullptr;
    PenPage* pens_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QFontComboBox* face_ = nullptr;
    QSpinBox* size_ = nullptr;
    QCheckBox* useFaceName_ = nullptr;
    QCheckBox* measureFont_ = nullptr;
    QCheckBox* autoBox_ = nullptr;
    QLineEdit* xMarks_ = nullptr;
    QLineEdit* yMarks_ = nullptr;
    ScaleChoice scale_;
    // The last mark counts within 1 to 20, to which markFieldLeft returns after a bad entry.
    std::int16_t lastX_ = 10;
    std::int16_t lastY_ = 10;
    // Wider than a colour, so that -1 can mean "nothing chosen" while black, 0, remains a possible
    // choice.
    std::int64_t background_ = -1;
    std::int32_t openingGrid_ = 0;
    std::int32_t pendingGrid_ = 0;
};

}  // namespace

// Sets the colours for all monitors, not for one diagram. Both choices wait in local variables,
// which the lambdas change by reference, until the modal run returns.
bool RunMonitorColourDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName("MONITORCOLOR");
    dialog.setWindowTitle(QString::fromUtf8("Цвета"));
    const std::int32_t openingGrid = GridColour();
    std::int32_t pendingGrid = openingGrid;
    // A result of -1 means that no colour is held for the class, and the common background is the
    // starting point.
    const std::int32_t held = FindClassColour("Monitor");
    std::uint32_t background = held != -1 ? static_cast<std::uint32_t>(held) & 0xffffff : MonitorsBackground();
    auto* layout = new QVBoxLayout(&dialog);
    auto* preview = new ColourPreview(
        background, [&pendingGrid] { return pendingGrid; }, &dialog);
    layout->addWidget(preview);
    auto* back = new QPushButton(QString::fromUtf8("Фон..."), &dialog);
    back->setObjectName("c101");
    auto* grid = new QPushButton(QString::fromUtf8("Сетка..."), &dialog);
    grid->setObjectName("c102");
    auto* bold = new QCheckBox(QString::fromUtf8("Выделять текущую кривую"), &dialog);
    bold->setObjectName("c103");
    // The option belongs to the current monitor's diagram and changes at once.
    MonitorWindow* current = CurrentMonitor();
    // Null when there is no current window, monitor or diagram; the check box is then disabled and
    // unchecked.
    TableDiagram* diagram = current && current->Monitor() ? current->Monitor()->diagram.get() : nullptr;
    bold->setEnabled(diagram != nullptr);
    bold->setChecked(diagram && diagram->Options().boldZeroLines);
    layout->addWidget(back);
    layout->addWidget(grid);
    layout->addWidget(bold);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(back, &QPushButton::clicked, &dialog, [&] {
        std::uint32_t colour = background;
        if (objmenu::ChooseColorDialog(colour, &dialog)) {
            background = colour & 0xffffff;
            preview->SetColour(background);
        }
    });
    QObject::connect(grid, &QPushButton::clicked, &dialog, [&] {
        std::uint32_t colour = static_cast<std::uint32_t>(pendingGrid);
        if (objmenu::ChooseColorDialog(colour, &dialog)) {
            pendingGrid = static_cast<std::int32_t>(colour);
            preview->update();
        }
    });
    // The window is held by a QPointer, which turns null if it is destroyed while the dialog is
    // open, and the monitor and diagram are tested again at each click. Cancel does not take this
    // option back.
    QObject::connect(bold, &QCheckBox::toggled, &dialog, [window = QPointer<MonitorWindow>(current)](bool on) {
        if (window && window->Monitor() && window->Monitor()->diagram)
            window->Monitor()->diagram->Options().boldZeroLines = on;
    });
    const bool ok = vdwin::runModal(dialog) == QDialog::Accepted;
    if (ok) {
        // Every monitor and function monitor takes the background; the grid keeps the chosen colour.
        SetGridColour(pendingGrid);
        SetMonitorsBackground(background);
    } else {
        SetGridColour(openingGrid);
    }
    return ok;
}

// Returns true only after OK. The early return comes before the sheet has allocated any pens, so
// it has nothing to free.
bool RunMonitorPropertySheet(MonitorWindow& window, int page)
{
    monitor* m = window.Monitor();
    if (!m || !m->diagram)
        return false;
    MonitorSheet sheet(*m->diagram, page, &window);
    const bool ok = vdwin::runModal(sheet) == QDialog::Accepted;
    if (ok) {
        // Has to run before FreePenArrays, because Apply passes the pens to the diagram through
        // the shared arrays.
        sheet.Apply();
        m->Redraw();
    }
    // Needed after cancel as well, since building the sheet has already filled the arrays and
    // cleared needDefaults.
    FreePenArrays();
    return ok;
}

}  // namespace vdmon
