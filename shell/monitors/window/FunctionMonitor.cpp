// The function monitor window: painting its curves, rescaling them, the picture and clipboard, and the
// frame messages and commands it answers.
#include "shell/monitors/window/FunctionMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/monitors/Easel.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/core/AxisTicks.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/monitors/window/FunctionMonitorText.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace vdmon {

using monitors::Easel;
using monitors::EaselPen;
using monitors::EaselPolyline;
using monitors::Range;
using namespace function_monitor;

namespace {

// The background of the function monitors: the colour held for their window class, else the one the monitors
// were given (white until the colour dialog sets one).
std::uint32_t ClassBackground()
{
    // A held value of -1 means that no colour is registered for the class; a registered one is cut
    // to its low 24 bits before it is used.
    const std::int32_t held = monitors::FindClassColour("FunctionMonitor");
    return held != -1 ? static_cast<std::uint32_t>(held) & 0xffffff : MonitorsBackground();
}

// The picture window: shows what the monitor drew into the canvas's image.
class FunctionPicture : public QWidget {
public:
    FunctionPicture(FunctionMonitor* monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
    {
        setObjectName("FunMonitorPicture");
        // Qt need not erase the widget first, since paintEvent covers all of it with the image.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage& image = monitor_->Canvas().BackingImage();
        // A size mismatch means the image has not been drawn since the last change of size, so the
        // monitor paints it before the painter on this widget opens. The image is then fetched
        // from the canvas again rather than through the earlier reference.
        if (image.size() != size())
            monitor_->Paint();
        QPainter painter(this);
        painter.drawImage(0, 0, monitor_->Canvas().BackingImage());
    }

private:
    FunctionMonitor* monitor_;
};

}  // namespace

// Defined here because the header only declares dmsValue, and destroying the unique_ptr array
// needs the complete type.
FunctionCurve::FunctionCurve() = default;
FunctionCurve::~FunctionCurve() = default;

std::array<std::uint32_t, 8>& FunctionMonitorColours()
{
    // The lambda runs once, on the first call; a later change to monitors::CurveColours() does not
    // reach this copy. Entry 7 is a counter and must not be used as a colour, which is why colour
    // indices stop at 6.
    static std::array<std::uint32_t, 8> colours = [] {
        std::array<std::uint32_t, 8> c{};
        for (int i = 0; i < 7; ++i)
            c[i] = monitors::CurveColours().colours[i];
        c[7] = 0;
        return c;
    }();
    return colours;
}

int& FunctionMonitorSampleCount()
{
    static int count = 100;
    return count;
}

// The order matters: the canvas is built on the picture window, and ReloadPane writes into the
// pane, so each must exist before the step that uses it. Listening to broadcasts starts last, once
// the window can answer them.
FunctionMonitor::FunctionMonitor(QWidget* parent) : QWidget(parent)
{
    setObjectName("FunctionMonitor");
    picture_ = new FunctionPicture(this, this);
    canvas_ = std::make_unique<Easel>(picture_, 0);
    canvas_->SetBackgroundColor(static_cast<int>(ClassBackground()));
    std::array<std::uint32_t, 8>& colours = FunctionMonitorColours();
    // The counter only goes up, so a number is not reused: after monitors 1 and 2 are made and 1
    // is closed, the next is titled 3.
    ++colours[7];
    title_ = resourceText(166, "Монитор функций") + " " + std::to_string(colours[7]);
    setWindowTitle(qt(title_));
    pane_ = new FuncViewer(this);
    ReloadPane();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
    setFocusPolicy(Qt::StrongFocus);
}

// The shell holds a plain pointer to this listener, so the window must leave its list before it
// goes; otherwise the next broadcast would call a destroyed object.
FunctionMonitor::~FunctionMonitor()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    vdwin::dropWindowData(parentWidget(), this);
}

void FunctionMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The pane is placed first because the picture takes the width it leaves: 1000 pixels with a
    // pane of 300 give a picture of 700. When the pane is wider than the window the picture's
    // width is 0, not negative.
    pane_->PlaceAtRight(width(), height());
    picture_->setGeometry(0, 0, std::max(0, width() - pane_->width()), height());
    Paint();
}

void FunctionMonitor::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ControlModifier)) {
        CopyPicture();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

QByteArray FunctionMonitor::VectorPicture()
{
    // As the monitors copy theirs.
    const QSize size = ClipboardPictureSize(std::max(1, picture_->width()), std::max(1, picture_->height()));
    return SvgPicture(size, 2540, [this](QPaintDevice& device) { Paint(&device); });
}

void FunctionMonitor::CopyPicture()
{
    // The vector picture stands for the metafile the clipboard is given.
    auto* data = new QMimeData;
    // The clipboard takes ownership of the mime data in setMimeData, so it is not deleted here.
    data->setData("image/svg+xml", VectorPicture());
    QApplication::clipboard()->setMimeData(data);
}

QImage FunctionMonitor::PictureImage()
{
    // The size is at least 1 by 1 because a QImage of zero width or height is null and cannot be
    // painted on.
    QImage image(picture_->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Paint(&image);
    return image;
}

// Rebuilds the pane from the stored units and curves_. List row i stands for curves_[i], a match
// the deletion of curves in OnBroadcast relies on. The function, argument count and varied
// argument are overwritten on each pass, so those of the last curve remain; without curves they
// stay null, 0 and 1.
bool FunctionMonitor::ReloadPane()
{
    FuncViewer& p = *pane_;
    p.curves_->clear();
    p.functions_->setCurrentIndex(-1);
    p.Field(223)->setText(qt(UnitText(valueUnit)));
    p.Field(222)->setText(qt(UnitText(argumentUnit)));
    p.function_ = nullptr;
    p.argumentCount_ = 0;
    p.variedArgument_ = 1;
    p.rangeStartId_ = p.rangeEndId_ = -1;
    for (const auto& curve : curves_) {
        const QString name = qt(FullDottedName(curve->function));
        auto* item = new QListWidgetItem(name, p.curves_);
        item->setForeground(monitors::ColourFromRef(FunctionMonitorColours()[curve->colourIndex]));
        // Several curves of one function share a single entry in the function box.
        if (p.functions_->findText(name) < 0)
            p.functions_->addItem(name);
        p.function_ = curve->function;
        p.argumentCount_ = curve->function->ArgumentCount();
        p.variedArgument_ = curve->variedArgument;
    }
    if (!curves_.empty()) {
        // The ids of the range fields follow from the 1-based varied argument: argument 1 has
        // fields 110 and 111, argument 5 has 118 and 119. Without curves both ids stay -1.
        p.rangeStartId_ = 108 + 2 * p.variedArgument_;
        p.rangeEndId_ = 109 + 2 * p.variedArgument_;
        p.curves_->setCurrentRow(p.curves_->count() - 1);
        p.functions_->setCurrentIndex(p.functions_->count() - 1);
    }
    p.ShowSelectedCurve();
    return true;
}

// The SI limits are the lasting state; the display limits are derived from them at each call,
// changed by the command, widened to ticks and converted back. A unit that cannot be read or a
// zero scale ends the call before any limit changes, still with 1.
int FunctionMonitor::Rescale(int command)
{
    Unit v, u;
    if (!pane_->ParseUnitField(223, v) || !pane_->ParseUnitField(222, u))
        return 1;
    // The scales turn SI into display units: with a = 1000, SI limits of 0 and 0.005 are shown as
    // 0 and 5. They are divisors further down, hence the test for zero.
    const double a = pane_->ArgumentUnitScale();
    const double b = pane_->ValueUnitScale();
    if (a == 0 || b == 0)
        return 1;
    yMin = b * yMinSI;
    yMax = b * yMaxSI;
    xMin = a * xMinSI;
    xMax = a * xMaxSI;
    Range zoomed;
    switch (command) {
    case 204:
        // Scrolling moves both limits by one grid division, as computed by the previous call: 0 to
        // 5 with a step of 0.5 becomes 0.5 to 5.5.
        yMin += yStep;
        yMax += yStep;
        break;
    case 210:
        yMin -= yStep;
        yMax -= yStep;
        break;
    case 215:
        xMin -= xStep;
        xMax -= xStep;
        break;
    case 217:
        xMin += xStep;
        xMax += xStep;
        break;
    case 206:
    case 208:
        monitors::LinearZoomStep({yMin, yMax}, 10, command == 206, zoomed);
        yMin = zoomed.low;
        yMax = zoomed.high;
        break;
    case 219:
    case 213:
        monitors::LinearZoomStep({xMin, xMax}, 10, command == 219, zoomed);
        xMin = zoomed.low;
        xMax = zoomed.high;
        break;
    case 334: {
        // The sample count, within 1 .. 100 000; a field without a number shows the count again.
        bool read = false;
        const qlonglong typed = pane_->Field(300)->text().trimmed().toLongLong(&read);
        // Typing 0 gives 1 and 250000 gives 100000, while -5 is ignored and the old count stays.
        // The count is shared, but this call repaints only its own window; other function monitors
        // use the new value at their next drawing.
        if (read && typed >= 0)
            FunctionMonitorSampleCount() = static_cast<int>(std::clamp<qlonglong>(typed, 1, kMaxFunctionSamples));
        pane_->Field(300)->setText(QString::number(FunctionMonitorSampleCount()));
        break;
    }
    default: break;
    }
    std::vector<std::string> labels;
    Range fitted;
    monitors::FitLinearTicks({xMin, xMax}, 10, 0, fitted, &labels, &xMultiplier);
    xMin = fitted.low;
    xMax = fitted.high;
    // There may be fewer labels than the eleven places; the rest are emptied so that none from the
    // previous range stays on the axis.
    for (std::size_t i = 0; i < xLabels.size(); ++i)
        xLabels[i] = i < labels.size() ? labels[i] : std::string();
    // The fitted limits, not the requested ones, are stored in SI, so the next scroll or zoom
    // starts from what is on the screen.
    xMinSI = xMin / a;
    xMaxSI = xMax / a;
    xStep = (xMax - xMin) / 10;
    labels.clear();
    monitors::FitLinearTicks({yMin, yMax}, 10, 0, fitted, &labels, &yMultiplier);
    yMin = fitted.low;
    yMax = fitted.high;
    for (std::size_t i = 0; i < yLabels.size(); ++i)
        yLabels[i] = i < labels.size() ? labels[i] : std::string();
    yMinSI = yMin / b;
    yMaxSI = yMax / b;
    yStep = (yMax - yMin) / 10;
    Paint();
    pane_->FillFunctionList();
    pane_->ShowSelectedCurve();
    return 1;
}

// Draws everything anew: grid, axis texts, then for each curve its samples, legend and line.
// Layout is in pixels with y growing upwards; the curves themselves are drawn in display units
// inside the plot rectangle. Each drawing, on any device, also replaces plot_.
void FunctionMonitor::Paint(QPaintDevice* device)
{
    Easel& e = *canvas_;
    // Into another device's target rectangle the picture keeps the proportions it has on the screen.
    const bool own = !device || drawingTarget_;
    const int W = own ? picture_->width() : device->width();
    const int H = own ? picture_->height() : device->height();
    // Text height s is 3.1% of the shorter side and the character width d is 0.6 of it, both cut
    // to whole numbers. An 800 by 600 picture has s = 18 and d = 10, which puts the plot at left
    // 97, bottom 66, right 680 and top 573; the margins leave room for labels and legends.
    const int s = static_cast<int>(static_cast<float>(std::min(W, H)) * 0.031f);
    const int d = static_cast<int>(s * 0.6);
    plot_.left = static_cast<int>(1.5 * s + 7 * d);
    plot_.bottom = static_cast<int>(s + 1.5 * s + 0 + s + 0.2 * s);
    plot_.right = static_cast<int>(W - 12 * d);
    plot_.top = static_cast<int>(H - 1.5 * s);
    const double left = plot_.left, bottom = plot_.bottom, right = plot_.right, top = plot_.top;
    const EaselPen grid{monitors::GridColour(), monitors::kPenSolid, 0};
    if (!e.BeginDraw(device))
        return;
    pane_->FollowBackground();
    e.SetWorld(0, 0, W, H);
    e.FillBackground();
    const double xd = (right - left) / 10, yd = (top - bottom) / 10;
    // Counting starts at 1 because the left and bottom edges are drawn afterwards as one path.
    for (int k = 1; k <= 10; ++k) {
        e.MoveTo(float(left + k * xd), float(bottom));
        e.LineTo(grid, float(left + k * xd), float(top));
        e.MoveTo(float(left), float(bottom + k * yd));
        e.LineTo(grid, float(right), float(bottom + k * yd));
    }
    e.MoveTo(float(left), float(top));
    e.LineTo(grid, float(left), float(bottom));
    e.LineTo(grid, float(right), float(bottom));
    // An empty monitor shows the bare grid. EndDraw is still needed here to close the BeginDraw
    // above.
    if (curves_.empty()) {
        e.EndDraw();
        return;
    }
    // The first label's length decides for the whole axis. With d = 10 and divisions of 58.3
    // pixels, six characters need 60, so only labels 0, 2, 4 and so on are written; five
    // characters need 50 and all are kept.
    const bool everyOther = static_cast<double>(xLabels[0].size()) * d > xd;
    for (int i = 0; i <= 10; ++i)
        if (!everyOther || i % 2 == 0)
            e.DrawTextDiagramFont(xLabels[i].c_str(), 1, s, d, left - 2 * d + i * xd, bottom - 0.2 * s, 0);
    const std::string xCaption = xMultiplier + pane_->GetUnitText(222);
    e.DrawTextDiagramFont(xCaption.c_str(), 1, s, d, right - 5 * xd, bottom - 1.2 * s, 0);
    for (int i = 0; i <= 10; ++i)
        e.DrawTextDiagramFont(yLabels[i].c_str(), 1, s, d, left - 7 * d, bottom + 0.5 * s + i * yd, 0);
    const std::string yCaption = yMultiplier + pane_->GetUnitText(223);
    e.DrawTextDiagramFont(yCaption.c_str(), 1, s, d, left - 7 * d - s, top - 5 * yd, 900);

    const double a = pane_->ArgumentUnitScale();
    const double b = pane_->ValueUnitScale();
    const int n = std::clamp(FunctionMonitorSampleCount(), 1, kMaxFunctionSamples);
    // The step is in SI, as the functions take their arguments: a shown range of 0 to 5 with a =
    // 1000 and 100 intervals gives 0.00005.
    const double step = a != 0 ? (xMax - xMin) / n / a : 0;
    // n intervals have n + 1 end points. The buffers serve one curve after another and are filled
    // completely for each.
    std::vector<double> xs(static_cast<std::size_t>(n) + 1), ys(static_cast<std::size_t>(n) + 1);
    std::vector<char> failed(static_cast<std::size_t>(n) + 1);
    EaselPolyline line(&e, n + 1);
    for (const auto& curve : curves_) {
        dmsFunction* f = curve->function;
        // At most five arguments are passed, the size of the curve's value array. Every value
        // below count must exist, even that of the varied argument, because all are read here
        // before the samples overwrite the varied one.
        const int count = std::min(f->ArgumentCount(), 5);
        std::array<double, 5> args{};
        for (int k = 0; k < count; ++k)
            args[k] = curve->argumentValues[k]->Value();
        const std::uint32_t colour = FunctionMonitorColours()[curve->colourIndex];
        const int varied = std::clamp(curve->variedArgument - 1, 0, 4);
        // Each sample's argument from its index, so that the last one ends the range exactly.
        const double start = a != 0 ? xMin / a : 0;
        for (int i = 0; i <= n; ++i) {
            args[varied] = start + step * i;
            double y = 0;
            if (f->CalcWithArgs(&y, count, args.data())) {
                ys[i] = y * b;
                failed[i] = 0;
            } else {
                notifyLastMessage();
                failed[i] = 1;
                // A failed sample repeats the previous height (0 at the start), so that ys[n],
                // which places the legend, always has a value. The failed flag keeps it out of the
                // line.
                ys[i] = i > 0 ? ys[i - 1] : 0;
            }
            xs[i] = xMin + (xMax - xMin) * i / n;
        }
        e.SetViewport(0, 0, W, H);
        // The legend stands level with the curve's right end, held within the plot. With the plot
        // from 66 to 573 and a range of 0 to 10, an end value of 5 gives 319.5 and an end value of
        // 12 gives 573.
        const double L = std::clamp(bottom + (ys[n] - yMin) / (yMax - yMin) * (top - bottom), bottom, top);
        // The easel writes UTF-8; the function's name is the model's, in the code page.
        e.DrawTextDiagramFont(toUtf8(FullDottedName(f)).c_str(), colour, s, d, right + d, L + s, 0);
        // The arguments are listed one text height apart, asterisks marking the varied one. A
        // function of a single argument has no fixed values to list.
        for (int k = 0; count > 1 && k < count; ++k) {
            const std::string text = k == varied ? std::string(" ****") : FormatCurveArgument(*curve, k);
            e.DrawTextDiagramFont(text.c_str(), colour, s, d, right, L - (k + 0) * s, 0);
        }
        // The legend needed the whole picture as its viewport; from here the plot rectangle is
        // mapped to the display ranges, so the samples can be added as they are.
        e.SetViewport(left, bottom, right, top);
        e.Zoom(float(xMin), float(yMin), float(xMax), float(yMax));
        const int p = pane_->LineWidthPosition();
        // Each position of the width control adds a quarter of a millimetre: position 1 is 0.5 mm.
        // The conversion follows Zoom because the pen's width is given in the world units now in
        // force.
        const double width = e.DeviceToWorldLengthY(static_cast<int>(Easel::MillimetresToLogical((p + 1) * 0.25)));
        line.Reset(&e, n + 1);
        line.pen = EaselPen{static_cast<std::int32_t>(colour), monitors::kPenSolid, std::fabs(width)};
        // Runs of samples that did not fail, each as one polyline: a failed sample leaves a gap on both sides.
        for (int i = 0; i <= n; ++i) {
            if (failed[i]) {
                line.Draw();
                line.Restart();
                continue;
            }
            line.AddPoint(xs[i], ys[i]);
        }
        // The loop draws a run only when a failure ends it, so the run reaching the last sample is
        // drawn here. A single point makes no line.
        if (line.Count() > 1)
            line.Draw();
        e.ResetZoom();
    }
    e.EndDraw();
}

// Of the messages OnBroadcast handles, 6024, 6025, 6026 and 6033 pass even when hidden. 6024 has
// to, since it is what shows the window again, and 6033 must, so that no curve keeps a deleted
// function.
bool FunctionMonitor::WantsMessageWhileHidden(unsigned message) { return message < 6037 || message == 6062; }

void FunctionMonitor::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    // A window without a manager listens whichever project is current.
    if (manager && vdManager_5s::Current() != manager)
        return;
    // A hidden or minimised window hears only the messages that are not posted broadcasts.
    QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    if ((!outer->isVisible() || outer->isMinimized()) && !WantsMessageWhileHidden(message))
        return;
    // Only 6033 and 6038 may use this pointer; in 6045 the same parameter is an output target.
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    switch (message) {
    case 6033: {
        if (!object || object->TypeCode() != kFunctionType)
            return;
        // Every curve of the deleted function goes (none may be drawn with it afterwards).
        const int selected = pane_->curves_->currentRow();
        bool selectedGone = false;
        // Going backwards keeps the indices still to be visited valid and equal to the original
        // rows. With curves 1 and 3 to remove and row 1 selected, erasing 3 first leaves 1 in
        // place, and the comparison with the selected row still holds.
        for (int i = static_cast<int>(curves_.size()) - 1; i >= 0; --i)
            if (static_cast<dmsPassport*>(curves_[i]->function) == object) {
                curves_.erase(curves_.begin() + i);
                // takeItem hands the item over to the caller, so it must be deleted here.
                delete pane_->curves_->takeItem(i);
                selectedGone = selectedGone || i == selected;
            }
        if (pane_->function_ && static_cast<dmsPassport*>(pane_->function_) == object)
            pane_->function_ = nullptr;
        Paint();
        if (curves_.empty()) {
            pane_->ClearAll();
        } else if (selectedGone) {
            pane_->curves_->setCurrentRow(pane_->curves_->count() - 1);
            pane_->ShowSelectedCurve();
        }
        return;
    }
    case 6038: {
        if (!object)
            return;
        bool plotted = false;
        // The object counts when it is a plotted function or any of its owners up the chain. The
        // value range is then computed again, and 334 refits and repaints without scrolling or
        // zooming.
        for (const auto& curve : curves_)
            for (dmsPassport* up = curve->function; up && !plotted; up = up->GetOwner())
                plotted = up == object;
        if (plotted && pane_->ComputeValueRange())
            Rescale(334);
        return;
    }
    case 6045:
        // The picture into another device (a page, a printer): wParam the device, lParam the output target.
        if (wParam && lParam) {
            canvas_->SetOutputTarget(*reinterpret_cast<const monitors::EaselOutputTarget*>(lParam), 96.0);
            // The flag makes Paint lay out by the picture's size instead of the device's. It must
            // be reset afterwards, or VectorPicture and PictureImage would also ignore the size of
            // their own device.
            drawingTarget_ = true;
            Paint(reinterpret_cast<QPaintDevice*>(wParam));
            drawingTarget_ = false;
            canvas_->ClearOutputTarget();
        }
        return;
    case 6024:
        ReloadPane();
        show();
        setFocus();
        pane_->show();
        return;
    case 6025:
    case 6026:
        hide();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->deleteLater();
        else
            deleteLater();
        return;
    default: return;
    }
}

FunctionMonitor* OpenFunctionMonitor()
{
    const std::string refused = fromUtf8("Невозможно создать окно для Монитора функций!");
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!area || !store || !store->Root()) {
        vdShell_0E::MessageBoxWithCaption(refused, kBoxOk | kBoxIconError, 44);
        return nullptr;
    }
    auto* monitor = new FunctionMonitor;
    QMdiSubWindow* sub = area->addSubWindow(monitor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    vdwin::setWindowData(sub, monitor);
    sub->setWindowTitle(monitor->windowTitle());
    sub->resize(std::max(800, monitor->Pane()->width() + 400), 600);
    // Shared by every call of the handler, this remembers whether the window was the active one.
    // The signal comes for each activation in the area, so changes between other windows must be
    // told apart from leaving this one.
    auto active = std::make_shared<bool>(false);
    QObject::connect(area, &QMdiArea::subWindowActivated, monitor, [monitor, sub, active](QMdiSubWindow* activated) {
        if (!dmsObjectStore::Current())
            return;
        vdFrameWindow* frame = vdFrameWindow::instance();
        vdShell_0E* shell = vdShell_0E::Instance();
        if (activated == sub) {
            *active = true;
            // The monitors' menu gives way first, so that their own handler does not put the frame's back.
            ShowMonitorMenu(false);
            if (frame)
                frame->BuildMenu(FunctionMonitorMenu());
            return;
        }
        if (!*active)
            return;
        *active = false;
        // Leaving the window keeps its typed units for the next time it is filled.
        Unit unit;
        // Only a unit that parses replaces the stored one; after a wrong entry the previous unit
        // is kept for ReloadPane.
        if (monitor->Pane()->ParseUnitField(222, unit))
            monitor->argumentUnit = unit;
        if (monitor->Pane()->ParseUnitField(223, unit))
            monitor->valueUnit = unit;
        // The other function monitor sets the same menu in its own handler. Handlers run in the
        // order of connection, so without this return a newer monitor being left would put the
        // frame's menu over the one an older monitor had just set.
        if (activated && dynamic_cast<FunctionMonitor*>(activated->widget()))
            return;
        if (frame && shell) {
            frame->BuildMenu(shell->MenuId());
            // A monitor window activated meanwhile has shown its own menu already.
            if (MonitorMenuShown())
                ShowMonitorMenu(true);
        }
    });
    // 777 (the colour dialog) in the window's system menu.
    if (QMenu* system = sub->systemMenu()) {
        QAction* colours = new QAction(QString::fromUtf8("Цвета..."), system);
        colours->setObjectName("c777");
        colours->setData(777);
        system->insertAction(system->actions().isEmpty() ? nullptr : system->actions().first(), colours);
        // The colour action is now first, so position 1 is the former first entry and the
        // separator falls between the two.
        system->insertSeparator(system->actions().size() > 1 ? system->actions().at(1) : nullptr);
        QObject::connect(colours, &QAction::triggered, monitor, [monitor] { monitor->SystemCommand(777); });
    }
    sub->show();
    // The height leaves a tenth more than the pane asks for, but is at least 600: a pane of 640
    // gives 704, one of 500 gives 600.
    sub->resize(sub->width(), std::max(600, static_cast<int>(monitor->Pane()->sizeHint().height() * 1.1)));
    return monitor;
}

int FunctionMonitorMenu()
{
    if (vdFrameWindow* frame = vdFrameWindow::instance())
        if (auto* row = dynamic_cast<WindowChild*>(frame->childClasses().Find("FunctionMonitor")))
            return row->menuId;
    // Used when there is no frame window or the class has no entry in its table.
    return 1001;
}

int FunctionMonitor::SystemCommand(int command)
{
    if (command != 777)
        return 0;
    RunMonitorColourDialog(this);
    return 1;
}

void InstallFunctionMonitorCommands()
{
    InstallFrameCommandHandler(1314, [](vdFrameWindow&) { OpenFunctionMonitor(); });
}

}  // namespace vdmon
