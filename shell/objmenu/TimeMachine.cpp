#include "shell/objmenu/TimeMachine.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace vdtime {
namespace {

QPointer<TimeMachineWindow> g_window;
// Kept when the window closes, for its next opening.
QString g_scaleText;
QPoint g_position;
bool g_positioned = false;
bool g_closedByBroadcast = false;

bool onInterfaceThread() { return !qApp || QThread::currentThread() == qApp->thread(); }

// Runs the work on the interface thread: at once there, posted from any other thread.
template <class Work>
void onWindow(const QPointer<TimeMachineWindow>& window, Work work)
{
    if (!window)
        return;
    if (onInterfaceThread()) {
        work(window.data());
        return;
    }
    QMetaObject::invokeMethod(
        window.data(),
        [window, work] {
            if (window)
                work(window.data());
        },
        Qt::QueuedConnection);
}

bool withinZero(double value) { return std::fabs(value) <= zeroTolerance(); }

// Deletes the unnamed objects that reading a text listed beyond the ones before it (the scalar, its
// expression and the expression's numbers), users before what they use.
void DeleteMadeForText(dmsObjectStore& store, const std::unordered_set<const dmsPassport*>& before)
{
    std::vector<dmsPassport*> made;
    for (dmsPassport* object : store.objectList.ToVector())
        if (!before.count(object) && object->IsUnnamed())
            made.push_back(object);
    for (bool progress = true; progress && !made.empty();) {
        progress = false;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            dmsPassport* object = *it;
            const bool live = store.dependencyGraph.IsLive(object);
            if (live && !store.dependencyGraph.DependentsOf(object).empty())
                continue;
            if (live && object->IsListed())
                store.DeleteObject(object);
            made.erase(std::next(it).base());
            progress = true;
            break;
        }
    }
}

QLabel* legend(QWidget* parent, const char* name, const QString& text, const char* colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; padding: 1px 4px; }").arg(QLatin1String(colour)));
    return label;
}

QProgressBar* bar(QWidget* parent, const char* name, const char* chunk, const char* background)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid gray; } "
                                    "QProgressBar::chunk { background: %2; }")
                         .arg(QLatin1String(background), QLatin1String(chunk)));
    return b;
}

}  // namespace

LoadBars LoadFor(double a, double b, double zero)
{
    LoadBars bars;
    auto near0 = [zero](double v) { return std::fabs(v) <= zero; };
    if (b < a) {
        bars.load = 100;
        bars.lag = (near0(a) || near0(b)) ? 0 : static_cast<int>((1 - b / a) * 100);
    } else {
        bars.load = near0(b) ? 0 : static_cast<int>(a / b * 100);
        bars.lag = 0;
    }
    return bars;
}

ScaleReading ReadScaleText(const std::string& raw, double& scale)
{
    std::string text = raw;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(text.begin());
    if (text.empty())
        return ScaleReading::Empty;
    double value = 0;
    dmsObjectStore* store = dmsObjectStore::Current();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // A plain decimal number needs no model. What the C reader takes beyond the model language's numbers
    // (nan, inf, hexadecimal, an overflow to infinity) goes to the model's reader, which refuses it.
    const bool decimal = text.find_first_not_of("0123456789.+-eE") == std::string::npos;
    if (decimal && end && *end == '\0' && std::isfinite(number)) {
        value = number;
    } else if (store && store->Root()) {
        const std::uint64_t before = messageCount();
        const std::vector<dmsPassport*> present = store->objectList.ToVector();
        const std::unordered_set<const dmsPassport*> listed(present.begin(), present.end());
        dmsPassport* object = ParseTypedValue(typecode::SCALAR, methodcode::ANY, text);
        auto* variable = object ? dynamic_cast<dmsBaseVariable*>(TargetOf(object)) : nullptr;
        if (!variable) {
            DeleteMadeForText(*store, listed);
            if (messageCount() == before)
                logError(3, 36);
            return ScaleReading::NoScalar;
        }
        const bool dimensionless = variable->VariableUnit().isDimensionless();
        const bool computed = dimensionless && variable->Value(value);
        // Every run reads the field anew: what was made for the text goes, not only the scalar.
        DeleteMadeForText(*store, listed);
        if (!dimensionless) {
            logError(3, 36);
            return ScaleReading::NotDimensionless;
        }
        if (!computed) {
            // The computation's own reasons are in the log; without one the scale's message says why.
            if (messageCount() == before)
                logError(3, 36);
            return ScaleReading::NotComputed;
        }
    } else {
        // Without a model only a plain number is a scale.
        logError(3, 36);
        return ScaleReading::NoScalar;
    }
    if (value < 0 || withinZero(value)) {
        logError(3, 36);
        return ScaleReading::OutOfRange;
    }
    scale = value;
    return ScaleReading::Taken;
}

// ---- the machine ----

vdTimeMach_0E::vdTimeMach_0E(TimeMachineWindow* window) : window_(window) {}

void vdTimeMach_0E::RunStarted()
{
    vdTimeMach_5s::RunStarted();
    onWindow(window_, [](TimeMachineWindow* w) { w->ApplyRunStarted(); });
}

void vdTimeMach_0E::RunEnded()
{
    onWindow(window_, [](TimeMachineWindow* w) { w->ApplyRunEnded(); });
}

void vdTimeMach_0E::ShowLoad(double a, double b)
{
    const LoadBars bars = LoadFor(a, b, zeroTolerance());
    onWindow(window_, [bars](TimeMachineWindow* w) { w->SetBars(bars.lag, bars.load, -1); });
}

// ---- the window ----

TimeMachineWindow::TimeMachineWindow(bool resultsView, QWidget* parent) : QDialog(parent)
{
    // Named as the frame knows it; the form it was made from is kept beside.
    setObjectName(QStringLiteral("TimeMachine"));
    setProperty("template", resultsView ? QStringLiteral("TIMEMACHINE_J") : QStringLiteral("TIMEMACHINE"));
    setWindowTitle(QStringLiteral("Машина времени"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Масштаб показа:"), this), 0, 0);
    scale_ = new QLineEdit(this);
    scale_->setObjectName(QStringLiteral("scale"));
    grid->addWidget(scale_, 0, 1);
    viewButton_ = new QPushButton(QStringLiteral(">>"), this);
    viewButton_->setObjectName(QStringLiteral("view"));
    viewButton_->setFixedWidth(viewButton_->fontMetrics().horizontalAdvance(QStringLiteral("<<<<")) + 12);
    grid->addWidget(viewButton_, 0, 2);
    marker_ = new QFrame(this);
    marker_->setObjectName(QStringLiteral("marker"));
    static_cast<QFrame*>(marker_)->setFrameShape(QFrame::HLine);
    grid->addWidget(marker_, 1, 0, 1, 3);
    int row = 2;
    if (!resultsView) {
        lag_ = bar(this, "lag", "rgb(255,0,0)", "rgb(0,255,0)");
        grid->addWidget(legend(this, "legendLag", QStringLiteral("Отставание"), "rgb(0,255,0)"), row, 0);
        grid->addWidget(lag_, row++, 1, 1, 2);
    }
    load_ = bar(this, "load", "rgb(128,128,255)", "rgb(255,255,255)");
    grid->addWidget(legend(this, "legendLoad", QStringLiteral("Загрузка"), "rgb(128,128,255)"), row, 0);
    grid->addWidget(load_, row++, 1, 1, 2);
    grid->addWidget(legend(this, "legendReserve", QStringLiteral("Резерв"), "rgb(255,255,255)"), row++, 0);
    skip_ = bar(this, "skip", "rgb(255,0,255)", "rgb(255,255,255)");
    grid->addWidget(legend(this, "legendSkip", QStringLiteral("Пропуск кадров"), "rgb(255,0,255)"), row, 0);
    grid->addWidget(skip_, row++, 1, 1, 2);
    connect(viewButton_, &QPushButton::clicked, this, &TimeMachineWindow::ToggleCompactView);

    scale_->setText(g_scaleText.isEmpty() ? QStringLiteral("1.0") : g_scaleText);
    adjustSize();
    fullHeight_ = height();
    if (g_positioned)
        move(g_position);
    machine_ = std::make_unique<vdTimeMach_0E>(this);
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        if (!shell->FindModelessWindow("TimeMachine"))
            shell->AddModelessWindow(this, "TimeMachine");
        shell->CheckCommandButton(1322, true);
    }
    g_closedByBroadcast = false;
    ToggleCompactView();
}

TimeMachineWindow::~TimeMachineWindow()
{
    if (!scale_->text().isEmpty())
        g_scaleText = scale_->text();
    g_position = pos();
    g_positioned = true;
    // The pacing ends before the window's parts go.
    machine_.reset();
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->RemoveBroadcastListener(this);
        shell->CheckCommandButton(1322, false);
    }
}

void TimeMachineWindow::ToggleCompactView()
{
    const bool toCompact = !compact_;
    for (QProgressBar* b : {lag_, load_, skip_})
        if (b)
            b->setVisible(!toCompact);
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("legend")))
            l->setVisible(!toCompact);
    // The height follows what is shown, laid out now: the compact form ends at the marker below the scale row,
    // the full form shows the bars (never lower than it was first made).
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (layout())
        layout()->activate();
    const int shown = std::max(minimumSizeHint().height(), sizeHint().height());
    setFixedHeight(toCompact ? std::max(shown, scale_->geometry().bottom() + 4) : std::max(shown, fullHeight_));
    viewButton_->setText(toCompact ? QStringLiteral(">>") : QStringLiteral("<<"));
    compact_ = toCompact;
}

void TimeMachineWindow::ApplyRunStarted()
{
    running_ = true;
    scale_->setReadOnly(true);
    SetBars(0, 0, 0);
}

void TimeMachineWindow::ApplyRunEnded()
{
    running_ = false;
    scale_->setReadOnly(false);
    SetBars(0, 0, 0);
}

void TimeMachineWindow::SetBars(int lag, int load, int skip)
{
    if (lag_ && lag >= 0)
        lag_->setValue(lag);
    if (load >= 0)
        load_->setValue(load);
    if (skip >= 0)
        skip_->setValue(skip);
}

void TimeMachineWindow::CloseWhileRunning()
{
    running_ = false;
    // No longer the current time machine: the pacing tests it after every step.
    machine_.reset();
    close();
}

void TimeMachineWindow::closeEvent(QCloseEvent* event)
{
    // The Close item is greyed while a run goes on.
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TimeMachineWindow::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t)
{
    if (message == 6025 || message == 6029) {
        g_closedByBroadcast = true;
        CloseWhileRunning();
    }
}

void ToggleTimeMachine(bool reopenOnly)
{
    // An open window goes whatever the argument, also while a replay is paced by it (only its title bar's
    // Close is greyed then).
    if (g_window) {
        g_window->CloseWhileRunning();
        return;
    }
    if (reopenOnly && !g_closedByBroadcast)
        return;
    vdManager_5s* manager = vdManager_5s::Current();
    const bool resultsView = manager && manager->resultsView;
    g_window = new TimeMachineWindow(resultsView, vd::window::frameWidget());
    g_window->show();
}

TimeMachineWindow* OpenTimeMachine() { return g_window.data(); }

bool ReadTimeScale(double& scale)
{
    TimeMachineWindow* window = g_window.data();
    if (!window)
        return true;
    const std::string text = fromUtf8(window->ScaleField()->text().toStdString());
    double value = 0;
    const ScaleReading reading = ReadScaleText(text, value);
    if (reading == ScaleReading::Empty)
        return false;
    if (reading != ScaleReading::Taken) {
        showMessageBox(0, nullptr);
        window->ScaleField()->setFocus();
        return false;
    }
    scale = value;
    playbackSpeedFactor = value;
    return true;
}

}  // namespace vdtime
