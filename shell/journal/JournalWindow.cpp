/*
 * Shows the frames of the current results history in a modeless window, where the user steps
 * through them, marks an interval, deletes frames or thins the journal. Input leads to
 * ShowJournalFrame, which loads a frame into the model, and then to AnnounceJournalFrame, whose
 * message OnBroadcast answers by moving the thumb and the list. The trackbar holds the marked
 * ends, but they count as an interval only while rangeShown_ is set. The module functions reach
 * the single window through g_window and also handle its absence. While a calculation runs, no
 * frame is shown or deleted.
 */
#include "shell/journal/JournalWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "base/Unit.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/FrameSwitches.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "solver/core/RunDriver.h"

namespace vdjournal {

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Set by the constructor and cleared by the destructor. The window deletes itself on close, so
// this is tested before use.
JournalWindow* g_window = nullptr;
// Locks the controls but leaves the frame list usable, while a calculation locks both.
bool g_runActive = false;
// Empty until SetTimeMachineToggle supplies a function; button 200 is enabled only while there is
// one.
std::function<void(bool)> g_timeMachine;

// While a calculation runs (a dynamic run, an analysis) no frame is shown: the journal would put the running
// model back to a stored frame under it, and the run would go on from, or end at, a state it never reached.
bool HeldByCalculation() { return CommandsHeldForRun(); }

// Lists of frames at least this long are built behind the "GRAPHPROGRESS" dialog.
constexpr int kProgressListSize = 2000;

vdShell_0E* shell() { return vdShell_0E::Instance(); }

// Without a shell the message is dropped, so callers need no test of their own.
void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* frame = shell())
        frame->Broadcast(message, wParam, lParam);
}

void UpdateRunStatus()
{
    if (vdShell_0E* frame = shell(); frame && frame->WindowHooks().updateRunStatus)
        frame->WindowHooks().updateRunStatus();
}

// Qt stacks override cursors, so each true needs a false to match. The test lets a surplus false
// pass.
void SetWaitCursor(bool wait)
{
    if (wait)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Logs the message and shows it in a box; the answer of the box.
int Report(int group, int code, unsigned style = kBoxOk)
{
    // The box is given no text of its own, so the message is logged first and flushed only after
    // the answer.
    logError(group, code);
    const int answer = showMessageBox(style, nullptr);
    flushMessages();
    return answer;
}

// A missing history counts as an empty one.
std::uint64_t FrameCountOf(ResultsHistory* history) { return history ? history->FrameCount() : 0; }

// After a deletion: shows the frame before the deleted ones and returns its index. When that frame cannot be read
// the model still stands at frame 0, which the deletion loaded; frame 0 is then shown through the journal as well,
// so that the journal's position and the time the next run starts from are those of the state the model holds.
// -1 when neither can be read: the model keeps the state it had before the deletion, which no frame of the journal
// holds, so no frame is announced as shown.
int ShowFrameAfterDeletion(int index, int& kind)
{
    if (ShowJournalFrame(index, kind))
        return index;
    if (index != 0 && ShowJournalFrame(0, kind))
        return 0;
    return -1;
}

QString ResourceText(int id)
{
    if (vdShell_0E* frame = shell())
        return qt(frame->LoadResourceString(id));
    return {};
}

}  // namespace

// ---- trackbar ----

JournalTrackbar::JournalTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("302"));
    setTickPosition(QSlider::TicksBelow);
    // The range stays empty until ApplyLayout brings the real number of frames.
    setMinimum(0);
    setMaximum(0);
    setFocusPolicy(Qt::StrongFocus);
}

void JournalTrackbar::ClearSelection()
{
    // 0 to 0 stands for no selection, and paintEvent then draws no mark.
    selStart_ = selEnd_ = 0;
    update();
}

void JournalTrackbar::SetSelectionStart(int value)
{
    selStart_ = value;
    update();
}

void JournalTrackbar::SetSelectionEnd(int value)
{
    selEnd_ = value;
    update();
}

void JournalTrackbar::ApplyLayout(int last, const TrackbarLayout& layout)
{
    // setRange can move the value and so emit valueChanged. The flag marks such a change as the
    // program's own, and the window's handler ignores it.
    setting_ = true;
    setRange(0, last);
    setPageStep(layout.page);
    setSingleStep(1);
    setTickInterval(layout.page);
    ticks_ = layout.ticks;
    setting_ = false;
}

void JournalTrackbar::SetPosition(int value)
{
    // The signal is delivered while setValue runs, so the flag needs to be up only that long.
    // Without it, moving the thumb to a frame already shown would load that frame again.
    setting_ = true;
    setValue(value);
    setting_ = false;
}

void JournalTrackbar::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (selEnd_ <= selStart_ && selStart_ == 0)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // Five pixels stay free at either end of the groove: a groove 210 pixels wide maps the frames
    // to a span of 200.
    const int span = std::max(groove.width() - 10, 1);
    auto x = [&](int v) { return groove.left() + 5 + QStyle::sliderPositionFromValue(minimum(), maximum(), v, span); };
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(x(selStart_), groove.top()), QPoint(x(selEnd_), groove.top() + 3)),
                     palette().highlight());
}

// ---- "LOOKJOURNAL_OUT" ----

ThinStepDialog::ThinStepDialog(unsigned n, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LOOKJOURNAL_OUT"));
    setWindowTitle(QStringLiteral("Прореживание журнала"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Оставить каждую n-ю точку, n ="), this);
    edit_ = new QLineEdit(QString::number(n), this);
    edit_->setObjectName(QStringLiteral("100"));
    // The validator limits what can be typed but does not stop a click on OK with an empty field;
    // step turns that into 0.
    edit_->setValidator(new QIntValidator(0, 1 << 30, edit_));
    label->setBuddy(edit_);
    row->addWidget(label);
    row->addWidget(edit_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("506"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("507"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// 0 stands for an unusable entry, and ThinJournal refuses it.
unsigned ThinStepDialog::step() const
{
    bool ok = false;
    const unsigned value = edit_->text().trimmed().toUInt(&ok);
    return ok ? value : 0u;
}

// ---- "DELPOINTS_PROGRESS" ----

RemovalProgressDialog::RemovalProgressDialog(RemovalProgress& progress, QWidget* parent)
    : QDialog(parent), progress_(progress)
{
    setObjectName(QStringLiteral("DELPOINTS_PROGRESS"));
    setWindowTitle(QStringLiteral("Удаление точек журнала"));
    auto* layout = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("100"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setMinimumWidth(300);
    layout->addWidget(bar_);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("507"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel_);
    layout->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &RemovalProgressDialog::reject);
    // The removal may run on another thread, which must not touch widgets. The dialog therefore
    // reads the atomic percentage every 50 ms instead of being told.
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &RemovalProgressDialog::Poll);
    timer->start();
}

void RemovalProgressDialog::Poll() { bar_->setValue(std::clamp(progress_.percent.load(), 0, 100)); }

// Escape and the window's close button arrive here too. As QDialog::reject is not called, none of
// them closes the dialog while the removal is still running.
void RemovalProgressDialog::reject()
{
    // The removal stops at its next portion; the end of the task closes the dialog.
    progress_.cancel.store(true);
    cancel_->setEnabled(false);
}

void RemovalProgressDialog::OnTaskEnded(bool result)
{
    // One more reading, so that the bar shows the final percentage before the dialog ends.
    Poll();
    done(result ? 1 : 0);
}

// ---- the window ----

JournalWindow::JournalWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LOOKJOURNAL_"));
    setWindowTitle(QStringLiteral("Журнал"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    g_window = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto* times = new QHBoxLayout;
    first_ = new QLineEdit(this);
    first_->setObjectName(QStringLiteral("102"));
    first_->setReadOnly(true);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("105"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setToolTip(ResourceText(367));
    last_ = new QLineEdit(this);
    last_->setObjectName(QStringLiteral("103"));
    last_->setReadOnly(true);
    // Leaves room for a negative time in full width with its unit, plus 12 pixels for the frame of
    // the field.
    const int timeWidth = first_->fontMetrics().horizontalAdvance(QStringLiteral(" -0.0000000e+00 сек ")) + 12;
    first_->setMinimumWidth(timeWidth);
    last_->setMinimumWidth(timeWidth);
    times->addWidget(first_);
    times->addStretch();
    times->addWidget(counter_);
    times->addStretch();
    times->addWidget(last_);
    layout->addLayout(times);

    auto* track = new QHBoxLayout;
    trackbar_ = new JournalTrackbar(this);
    track->addWidget(trackbar_, 1);
    auto* spin = new QWidget(this);
    spin->setObjectName(QStringLiteral("104"));
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    up_ = new QToolButton(spin);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(spin);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    spinLayout->addWidget(up_);
    spinLayout->addWidget(down_);
    track->addWidget(spin);
    layout->addLayout(track);

    auto* row = new QHBoxLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("101"));
    list_->setMinimumContentsLength(22);
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row->addWidget(list_, 1);
    struct ButtonSpec {
        int id;
        const char* text;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    // SP_CustomBase marks the buttons that show their text and get no standard icon.
    const ButtonSpec specs[] = {
        {543, "[", "Отметить начало интервала", QStyle::SP_CustomBase},
        {544, "]", "Отметить конец интервала", QStyle::SP_CustomBase},
        {545, "[ ]", "Снять отметку интервала", QStyle::SP_CustomBase},
        {106, "", "Удалить показанную точку из журнала", QStyle::SP_DialogDiscardButton},
        {107, "", "Удалить отмеченный интервал из журнала", QStyle::SP_TrashIcon},
        {108, "", "Проредить журнал", QStyle::SP_FileDialogListView},
        {200, "Машина времени", "Машина времени", QStyle::SP_CustomBase},
    };
    for (const ButtonSpec& s : specs) {
        auto* b = new QPushButton(QString::fromUtf8(s.text), this);
        b->setObjectName(QString::number(s.id));
        b->setToolTip(QString::fromUtf8(s.tip));
        // Push buttons in a dialog are auto-default, so Return could otherwise press one of these,
        // and some of them delete frames.
        b->setAutoDefault(false);
        if (s.icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(s.icon));
            b->setIconSize(QSize(24, 24));
        }
        row->addWidget(b);
        // button finds a control by its number in these pairs. It gives null for an unknown one,
        // so the ids connected below must be in the table above.
        buttons_.emplace_back(s.id, b);
    }
    layout->addLayout(row);

    connect(button(543), &QPushButton::clicked, this, &JournalWindow::MarkStart);
    connect(button(544), &QPushButton::clicked, this, &JournalWindow::MarkEnd);
    connect(button(545), &QPushButton::clicked, this, &JournalWindow::ClearInterval);
    connect(button(106), &QPushButton::clicked, this, &JournalWindow::DeleteJournalFrame);
    connect(button(107), &QPushButton::clicked, this, &JournalWindow::DeleteJournalInterval);
    connect(button(108), &QPushButton::clicked, this, &JournalWindow::ThinJournal);
    // The function is looked up at the click and not captured, so one installed after the window
    // opened works as well.
    connect(button(200), &QPushButton::clicked, this, [] {
        if (g_timeMachine)
            g_timeMachine(false);
    });
    button(200)->setEnabled(static_cast<bool>(g_timeMachine));
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    // activated is sent for the user's choice alone, so setCurrentIndex in the refresh code loads
    // no frame. The frame index comes from the item's data, because with a marked interval the
    // first row is not frame 0.
    connect(list_, QOverload<int>::of(&QComboBox::activated), this, [this](int item) {
        if (item < 0)
            return;
        const QVariant data = list_->itemData(item);
        if (!data.isValid())
            return;
        int kind = 0;
        const int index = data.toInt();
        if (ShowJournalFrame(index, kind))
            AnnounceJournalFrame(kind, index);
        UpdateRunStatus();
    });
    // Dragging only moves the list and the counter along; the frame is loaded once the thumb is
    // released.
    connect(trackbar_, &QSlider::sliderMoved, this, &JournalWindow::ThumbTrack);
    connect(trackbar_, &QSlider::sliderReleased, this, [this] { EndTrack(trackbar_->value()); });
    connect(trackbar_, &QSlider::valueChanged, this, [this](int value) {
        // Keys, clicks on the groove and the wheel move the thumb in steps: each ends a track.
        if (!trackbar_->settingPosition() && !trackbar_->isSliderDown())
            EndTrack(value);
    });

    // Creation: the list, the stored place, the times read afresh.
    SetWaitCursor(true);
    const VisualSettings& settings = VisualSettings::instance();
    resize(std::max(settings.journal_width, minimumSizeHint().width()),
           std::max(settings.journal_height, sizeHint().height()));
    QRect place(settings.journal_x, settings.journal_y, width(), height());
    // A stored place that misses the primary screen altogether is replaced by the screen's top
    // left corner, so the window opens within sight.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && !screen->availableGeometry().intersects(place))
        place.moveTopLeft(screen->availableGeometry().topLeft());
    move(place.topLeft());
    setMinimumWidth(minimumSizeHint().width());
    setFixedHeight(sizeHint().height());
    // -1 marks the end times as unread, which makes RefreshJournalRange fetch them.
    firstTime_ = lastTime_ = -1.0;
    rangeShown_ = false;
    // The list places the thumb while the range is still 0 to 0; the refresh that follows sets the
    // real range and places it again.
    FillJournalFrameList(-1);
    RefreshJournalRange();
    SetWaitCursor(false);
    trackbar_->setFocus();

    if (vdShell_0E* frame = shell())
        frame->AddModelessWindow(this, "LookBox");
    // Comes last, when all the controls it switches exist.
    ApplyHolds();
}

JournalWindow::~JournalWindow()
{
    // The destructor runs for a close and for the direct delete in ToggleJournalWindow, so the
    // place is stored here too, and closeEvent alone would not be enough.
    StoreGeometry();
    if (vdShell_0E* frame = shell()) {
        // A later broadcast would otherwise reach a destroyed object.
        frame->RemoveBroadcastListener(this);
        frame->CheckCommandButton(1115, false);
        frame->EnableCommandIfAvailable(1115);
    }
    markPending_ = false;
    rangeShown_ = false;
    if (g_window == this)
        g_window = nullptr;
}

QPushButton* JournalWindow::button(int id) const
{
    for (const auto& [bid, b] : buttons_)
        if (bid == id)
            return b;
    return nullptr;
}

void JournalWindow::StoreGeometry()
{
    VisualSettings& settings = VisualSettings::instance();
    const QRect frame = frameGeometry();
    settings.journal_x = frame.x();
    settings.journal_y = frame.y();
    settings.journal_width = frame.width();
    settings.journal_height = frame.height();
}

void JournalWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Another width fits another number of ticks, so the page and the ticks are computed afresh.
    RefreshJournalRange();
}

void JournalWindow::moveEvent(QMoveEvent* event) { QDialog::moveEvent(event); }

void JournalWindow::closeEvent(QCloseEvent* event)
{
    StoreGeometry();
    QDialog::closeEvent(event);
}

// The frame list is left out because ApplyHolds decides on it separately.
void JournalWindow::SetControlsEnabled(bool enabled)
{
    for (int id : {544, 543, 545, 107, 108, 106})
        if (QPushButton* b = button(id))
            b->setEnabled(enabled);
    up_->setEnabled(enabled);
    down_->setEnabled(enabled);
    trackbar_->setEnabled(enabled);
}

void JournalWindow::ApplyHolds()
{
    // Both holds are read each time, so the end of one does not free controls that the other still
    // keeps locked.
    const bool calculating = HeldByCalculation();
    SetControlsEnabled(!g_runActive && !calculating);
    // The replay lets the list show a frame; a calculation does not.
    if (list_)
        list_->setEnabled(!calculating);
}

// Brings the end times, the range and the thumb into line with the history. With no frames,
// everything stays as it was.
void JournalWindow::RefreshJournalRange()
{
    ResultsHistory* history = CurrentJournal();
    const std::uint64_t n = FrameCountOf(history);
    if (n == 0 || !trackbar_)
        return;
    // The trackbar counts in int, so the last index is limited to INT32_MAX. After a run the
    // history's position can lie past its end and is cut to the last frame.
    const int last = static_cast<int>(std::min<std::uint64_t>(n - 1, INT32_MAX));
    const int cur = static_cast<int>(std::min<std::uint64_t>(history->currentFrame, static_cast<std::uint64_t>(last)));
    // The times are read only while they are marked unread, so a resize does not go to the store
    // again. The seek puts the history back where it stood before the reading.
    if (firstTime_ < 0) {
        firstTime_ = history->FrameTime(0);
        lastTime_ = history->FrameTime(static_cast<std::uint64_t>(last));
        history->SeekFrame(static_cast<std::uint64_t>(cur));
    }
    first_->setText(QString::fromStdString(toUtf8(JournalTimeText(firstTime_))));
    last_->setText(QString::fromStdString(toUtf8(JournalTimeText(lastTime_))));
    QStyleOptionSlider option;
    option.initFrom(trackbar_);
    trackbar_->ApplyLayout(last, LayoutTrackbar(last, trackbar_->contentsRect().width()));
    trackbar_->SetPosition(cur);
    spinUpper_ = std::min(last, 32767);
}

// Does one of two jobs. An index from 0 up selects that frame's row and sets the counter; a
// negative one rebuilds the list for the whole journal or the marked interval and puts the thumb
// on the row selected. With the list gone after a cancel, just the counter is kept up.
void JournalWindow::FillJournalFrameList(int index)
{
    ResultsHistory* history = CurrentJournal();
    const std::uint64_t n = FrameCountOf(history);
    // After a run the history stands past its last frame: the last one counts as the current one.
    const std::uint64_t cur = history && n > 0 ? std::min(history->currentFrame, n - 1) : 0;
    counter_->setText(QStringLiteral("%1/%2").arg(cur + 1).arg(n));
    if (index >= 0) {
        // findData gives -1 for a frame outside the listed interval, and the list then shows no
        // selection.
        int item = -1;
        if (list_)
            item = list_->findData(index);
        if (list_)
            list_->setCurrentIndex(item);
        counter_->setText(QStringLiteral("%1/%2").arg(index + 1).arg(n));
        return;
    }
    // A long build handles events on the way, and these can lead back here; building_ turns such a
    // second build away.
    if (!list_ || !history || building_)
        return;
    building_ = true;
    std::uint64_t start = 0;
    std::uint64_t end = n;
    // The marked end belongs to the interval while end does not: marks at 10 and 20 list 11
    // frames. The limit n keeps the reading inside the journal.
    if (rangeShown_) {
        start = static_cast<std::uint64_t>(std::max(trackbar_->selectionStart(), 0));
        end = std::min<std::uint64_t>(static_cast<std::uint64_t>(trackbar_->selectionEnd()) + 1, n);
    }
    timesAdvance_ = false;
    list_->clear();

    // A long list is built behind "GRAPHPROGRESS", whose Cancel stops the building and takes the list away.
    QDialog* progress = nullptr;
    QProgressBar* bar = nullptr;
    const std::uint64_t count = end > start ? end - start : 0;
    if (count >= static_cast<std::uint64_t>(kProgressListSize)) {
        progress = new QDialog(this);
        progress->setObjectName(QStringLiteral("GRAPHPROGRESS"));
        progress->setWindowTitle(windowTitle());
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setWindowModality(Qt::ApplicationModal);
        auto* pl = new QVBoxLayout(progress);
        bar = new QProgressBar(progress);
        bar->setObjectName(QStringLiteral("100"));
        bar->setRange(0, 100);
        pl->addWidget(bar);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), progress);
        pl->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, progress, &QDialog::close);
        progress->show();
    }
    // Becomes null when the dialog is destroyed, which stepDone takes as the sign of a cancel.
    QPointer<QDialog> progressAlive(progress);
    std::uint64_t step = 0;
    // Called once for each frame in both loops below. It handles events at every 512th step, which
    // keeps their cost low, and returns false when the build has to stop.
    auto stepDone = [&]() -> bool {
        if (!progress)
            return true;
        ++step;
        if (step % 512 != 0)
            return true;
        QCoreApplication::processEvents();
        if (!progressAlive) {
            // Cancelled: the frame list goes for the rest of the window's life.
            list_->deleteLater();
            // The other methods test this pointer before they touch the list.
            list_ = nullptr;
            return false;
        }
        // There are two passes over count frames, hence the doubled divisor: with 2000 frames,
        // step 1024 shows 1025 * 100 / 4000 = 25.
        bar->setValue(static_cast<int>((step + 1) * 100 / (2 * count)));
        return true;
    };

    std::vector<QString> texts;
    texts.reserve(count);
    Unit second;
    parseUnit(second, "s");
    double previous = 0;
    for (std::uint64_t l = start; l < end; ++l) {
        const double t = history->FrameTime(l);
        const double shown = second.valueInCurrentSystem(t);
        // Judged by the first two listed frames alone: the times count as advancing when these
        // differ by more than the tolerance. AnnounceJournalFrame sends a time only in that case.
        if (l == start + 1)
            timesAdvance_ = std::fabs(shown - previous) > zeroTolerance();
        previous = shown;
        texts.push_back(QString::fromStdString(toUtf8(JournalItemText(l, t))));
        if (!stepDone()) {
            building_ = false;
            return;
        }
    }
    // Reading the times must not change the current frame, so the position is put back. A history
    // that stood past its end is left on its last frame.
    history->SeekFrame(cur);
    history->currentFrame = cur;
    for (std::uint64_t k = 0; k < texts.size(); ++k) {
        // The item carries its frame index: in an interval that starts at 10, row 0 is frame 10.
        list_->addItem(texts[k], QVariant(static_cast<int>(start + k)));
        if (!stepDone()) {
            building_ = false;
            return;
        }
    }
    // The current frame may lie outside the marked interval, and the nearer end is then selected:
    // frame 5 becomes 10 in an interval from 10 to 20. An empty range has no last frame to clamp
    // to, hence the test.
    std::uint64_t t = cur;
    if (count > 0)
        t = std::clamp<std::uint64_t>(cur, start, end - 1);
    list_->setCurrentIndex(list_->findData(static_cast<int>(t)));
    trackbar_->SetPosition(static_cast<int>(t));
    if (progressAlive)
        progressAlive->close();
    building_ = false;
}

// Ends a drag, a key step or a click on the groove: the frame is loaded, an interval begun with
// Shift is completed, and the frame is announced. If it cannot be shown, nothing is marked or
// announced.
void JournalWindow::EndTrack(int pos)
{
    const int lo = JournalRangeStart();
    const int hi = JournalRangeEnd();
    // With a marked interval the thumb is held inside it and goes back to the nearer end.
    if (pos < lo || pos > hi) {
        trackbar_->SetPosition(std::clamp(pos, lo, hi));
        pos = trackbar_->value();
    }
    int kind = 0;
    if (!ShowJournalFrame(pos, kind))
        return;
    // Shift still held at the release completes the interval that ThumbTrack began. The ends are
    // swapped after a drag to the left: a start at 30 and a release at 12 mark 12 to 30.
    if (markPending_ && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        const int oldStart = trackbar_->selectionStart();
        if (pos < oldStart) {
            trackbar_->SetSelectionStart(pos);
            trackbar_->SetSelectionEnd(oldStart);
        } else {
            trackbar_->SetSelectionEnd(pos);
        }
        markPending_ = false;
        // Set before the rebuild, which reads it to limit the list to the interval.
        rangeShown_ = true;
        FillJournalFrameList(-1);
    } else {
        FillJournalFrameList(pos);
    }
    AnnounceJournalFrame(kind, pos);
    UpdateRunStatus();
}

void JournalWindow::ThumbTrack(int pos)
{
    // The first move with Shift held fixes the start. markPending_ then keeps the following moves
    // of the same drag from shifting it.
    if (!markPending_ && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        markPending_ = true;
        rangeShown_ = false;
        trackbar_->ClearSelection();
        trackbar_->SetSelectionStart(pos);
    }
    FillJournalFrameList(pos);
}

void JournalWindow::Step(int delta)
{
    // A step that would leave the journal or the marked interval is ignored. The thumb is not
    // moved here; it follows when OnBroadcast gets the announcement.
    const int target = trackbar_->value() + delta;
    if (target < JournalRangeStart() || target > JournalRangeEnd())
        return;
    int kind = 0;
    if (ShowJournalFrame(target, kind))
        AnnounceJournalFrame(kind, target);
    UpdateRunStatus();
}

// Either end can be marked first: the first mark sets markPending_ and the mark of the other end
// completes the interval. If they come in the wrong order they are swapped, so an end at 20
// followed by a start at 35 gives 20 to 35.
void JournalWindow::MarkStart()
{
    const int pos = trackbar_->value();
    // A complete interval is dropped first, so this mark begins a new one.
    if (rangeShown_) {
        trackbar_->ClearSelection();
        rangeShown_ = false;
    }
    if (markPending_) {
        const int oldEnd = trackbar_->selectionEnd();
        if (pos >= oldEnd) {
            trackbar_->SetSelectionStart(oldEnd);
            trackbar_->SetSelectionEnd(pos);
        } else {
            trackbar_->SetSelectionStart(pos);
        }
        rangeShown_ = true;
        markPending_ = false;
        FillJournalFrameList(-1);
    } else {
        trackbar_->SetSelectionStart(pos);
        markPending_ = true;
    }
    trackbar_->setFocus();
}

// The counterpart of MarkStart: a start at 40 followed by an end at 25 gives 25 to 40.
void JournalWindow::MarkEnd()
{
    const int pos = trackbar_->value();
    if (rangeShown_) {
        trackbar_->ClearSelection();
        rangeShown_ = false;
    }
    if (markPending_) {
        const int oldStart = trackbar_->selectionStart();
        if (oldStart >= pos) {
            trackbar_->SetSelectionStart(pos);
            trackbar_->SetSelectionEnd(oldStart);
        } else {
            trackbar_->SetSelectionEnd(pos);
        }
        rangeShown_ = true;
        markPending_ = false;
        FillJournalFrameList(-1);
    } else {
        trackbar_->SetSelectionEnd(pos);
        markPending_ = true;
    }
    trackbar_->setFocus();
}

void JournalWindow::ClearInterval()
{
    trackbar_->ClearSelection();
    // Cleared before the rebuild, so that the list takes in the whole journal again.
    rangeShown_ = false;
    FillJournalFrameList(-1);
    trackbar_->setFocus();
}

void JournalWindow::RefreshAfterChange()
{
    // Frames at either end may have gone, so the times kept from before are marked unread.
    firstTime_ = lastTime_ = -1.0;
    RefreshJournalRange();
    FillJournalFrameList(-1);
    // Takes back the wait cursor that the deleting and thinning methods set before they call this.
    SetWaitCursor(false);
}

// The same refresh as RefreshAfterChange for a caller that has set no wait cursor.
void JournalWindow::RefreshAfterCalculation()
{
    firstTime_ = lastTime_ = -1.0;
    RefreshJournalRange();
    FillJournalFrameList(-1);
}

void JournalWindow::DeleteJournalFrame()
{
    ResultsHistory* history = CurrentJournal();
    if (!history || HeldByCalculation())
        return;
    // At least two frames have to remain after the deletion.
    if (history->FrameCount() < 3) {
        Report(4, 50);
        return;
    }
    if (Report(4, 48, kBoxYesNo | kBoxIconQuestion) != kAnswerYes)
        return;
    SetWaitCursor(true);
    // Taken before the deletion, while the thumb still counts in the old numbering.
    const int pos = trackbar_->value();
    vdjournal::DeleteJournalFrames(*history, static_cast<std::uint64_t>(pos), static_cast<std::uint64_t>(pos));
    int kind = 0;
    // Deleting frame 7 shows frame 6; deleting frame 0 shows the frame that has become the new
    // frame 0.
    const int shownAt = ShowFrameAfterDeletion(pos > 0 ? pos - 1 : 0, kind);
    // Sent before the shown frame is announced, so listeners learn of the new numbering before
    // they get an index in it.
    Broadcast(kMsgJournalChanged, 0,
              PackDeletedRange(static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos)));
    if (shownAt >= 0)
        AnnounceJournalFrame(kind, shownAt);
    RefreshAfterChange();
}

void JournalWindow::DeleteJournalInterval()
{
    ResultsHistory* history = CurrentJournal();
    if (!history || HeldByCalculation())
        return;
    if (!rangeShown_) {
        Report(4, 93);
        return;
    }
    if (history->FrameCount() < 3) {
        Report(4, 50);
        return;
    }
    if (Report(4, 49, kBoxYesNo | kBoxIconQuestion) != kAnswerYes)
        return;
    SetWaitCursor(true);
    // Read before rangeShown_ is cleared, because afterwards these two functions give the ends of
    // the whole journal.
    const int lo = JournalRangeStart();
    const int hi = JournalRangeEnd();
    trackbar_->ClearSelection();
    rangeShown_ = false;
    // Signed 64-bit arithmetic lets the difference go below zero. Of 10 frames, removing 2 to 9
    // leaves 2 and is allowed; removing 1 to 9 would leave 1 and is refused.
    if (static_cast<std::int64_t>(history->FrameCount()) - (hi - lo + 1) < 2) {
        SetWaitCursor(false);
        Report(4, 50);
        return;
    }
    vdjournal::DeleteJournalFrames(*history, static_cast<std::uint64_t>(lo), static_cast<std::uint64_t>(hi));
    Broadcast(kMsgJournalChanged, 0, PackDeletedRange(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)));
    int kind = 0;
    // Deleting 5 to 8 shows frame 4, whose index the deletion has not changed.
    const int shownAt = ShowFrameAfterDeletion(lo > 0 ? lo - 1 : 0, kind);
    if (shownAt >= 0)
        AnnounceJournalFrame(kind, shownAt);
    RefreshAfterChange();
}

int AskAboutRepeatedTimes(std::uint64_t count)
{
    std::string text;
    // The message arguments are passed as int, so a larger count is cut to INT32_MAX.
    if (vdShell_0E* frame = shell())
        frame->LoadMessageArgs(476, text, {static_cast<int>(std::min<std::uint64_t>(count, INT32_MAX))});
    return vdShell_0E::MessageBoxWithCaption(text, kBoxYesNoCancel | kBoxIconQuestion, 0);
}

// Asks for the step and for the treatment of repeated times, then runs ThinJournalFrames in a
// BackgroundTask, on a thread or inline, behind a dialog that shows the progress and takes a
// cancel.
void JournalWindow::ThinJournal()
{
    ResultsHistory* history = CurrentJournal();
    if (!history || HeldByCalculation())
        return;
    ThinStepDialog ask(2, vd::window::frameWidget());
    if (vdwin::runModal(ask) != QDialog::Accepted)
        return;
    const std::uint64_t n = ask.step();
    const std::uint64_t count = history->FrameCount();
    // A step as large as the frame count would keep nothing between the first and the last frame.
    if (n == 0 || n >= count) {
        Report(4, 50);
        return;
    }
    // The question is asked only if there are repeated times: Yes keeps those frames, No thins
    // them like the others, and Cancel gives up the thinning.
    const std::uint64_t repeated = history->CountRepeatedTimes(0, 0);
    bool keepRepeated = false;
    if (repeated > 0) {
        const int answer = AskAboutRepeatedTimes(repeated);
        if (answer == kAnswerCancel)
            return;
        keepRepeated = answer == kAnswerYes;
    }

    // The task uses this object and the dialog by reference, so the function must not return
    // before the task has ended.
    RemovalProgress progress;
    RemovalProgressDialog dialog(progress, vd::window::frameWidget());
    // Captured by reference, so the value set further down, before the inline run starts, is the
    // one read between portions.
    bool inline_ = false;
    BackgroundTask task([&](void*) {
        // Between two portions an inline run handles the frame's messages; a worker waits there while the
        // frame pauses or holds it, as every calculation on a worker does between its steps.
        return ThinJournalFrames(*history, n, !keepRepeated, &progress, [&] {
            if (inline_)
                QCoreApplication::processEvents();
            else
                BackgroundTask::PausePoint();
        });
    });
    bool completed = false;
    if (task.UsesThread()) {
        // The task is started before the modal loop is entered, since runModal comes back only
        // once the dialog has ended.
        task.Run(&dialog, false);
        vdwin::runModal(dialog);
        // The dialog may have been answered before the end (by the window system or a test): the task is
        // waited for here, with the frame's messages handled meanwhile.
        task.WaitPumping();
        completed = task.result();
    } else {
        inline_ = true;
        // Inline, the call to Run does all the work itself. The dialog is therefore shown without
        // a loop of its own and reacts through the processEvents calls between portions.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        completed = task.Run(&dialog, true);
        dialog.hide();
    }
    // A cancel stops the removal between two portions: the portions done are gone from the journal all the
    // same. The window reads the frames it holds now and shows frame 0, as after a completed thinning, so that
    // its list and trackbar name the frames that are there; the journal was not thinned as asked, so the
    // windows are not told that it was (no 6046).
    if (!completed && history->FrameCount() == count)
        return;
    // The marks name indices of the old numbering and have no meaning in the thinned journal.
    trackbar_->ClearSelection();
    rangeShown_ = false;
    SetWaitCursor(true);
    int kind = 0;
    const bool shown = ShowJournalFrame(0, kind);
    if (completed)
        Broadcast(kMsgJournalChanged, 1, static_cast<std::intptr_t>(n));
    if (completed || shown)
        AnnounceJournalFrame(kind, 0);
    RefreshAfterChange();
}

void JournalWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t /*lParam*/)
{
    switch (message) {
    case 6024:
        if (CurrentJournal()) {
            if (vdShell_0E* frame = shell())
                frame->CheckCommandButton(1115, isVisible());
            // A hidden window is left alone; ToggleJournalWindow refreshes it when it shows it
            // again.
            if (isVisible()) {
                RefreshJournalRange();
                FillJournalFrameList(-1);
            }
        }
        break;
    case kMsgFrameShown:
    case kMsgFrameShownAt: {
        // 6036 carries the index plus one and 6035 the index itself, just as AnnounceJournalFrame
        // sends them.
        const int pos = static_cast<int>(message == kMsgFrameShown ? wParam : wParam - 1);
        // SetPosition lets the thumb follow the shown frame without loading it a second time.
        trackbar_->SetPosition(pos);
        FillJournalFrameList(pos);
        break;
    }
    case 6042:
        // The end times are written again from the seconds already held. The list items hold
        // finished text, so the list itself has to be rebuilt.
        if (firstTime_ >= 0) {
            first_->setText(QString::fromStdString(toUtf8(JournalTimeText(firstTime_))));
            last_->setText(QString::fromStdString(toUtf8(JournalTimeText(lastTime_))));
        }
        FillJournalFrameList(-1);
        break;
    case 6025:
    case 6028:
    case 6029:
    case 6031:
        // Closed after the broadcast has reached everyone.
        QTimer::singleShot(0, this, &QWidget::close);
        // The window vanishes at once, while the object lives on until the timer fires.
        hide();
        break;
    default: break;
    }
}

// ---- module functions ----

ResultsHistory* CurrentJournal()
{
    // Null when there is no manager or it has no history, and the callers test for that.
    vdManager_5s* manager = vdManager_5s::Current();
    return manager ? manager->History() : nullptr;
}

JournalWindow* JournalWindowInstance() { return g_window; }

// Deletes a visible window, shows and refreshes a hidden one, and creates one if there is none but
// a journal exists. During a replay or a calculation it does nothing.
void ToggleJournalWindow()
{
    if (g_runActive || HeldByCalculation())
        return;
    vdShell_0E* frame = shell();
    if (g_window) {
        if (g_window->isVisible()) {
            JournalWindow* window = g_window;
            // The destructor clears g_window, which the end of this function reads to set the
            // command button.
            delete window;
        } else {
            g_window->show();
            g_window->RefreshJournalRange();
            g_window->FillJournalFrameList(-1);
        }
    } else if (CurrentJournal()) {
        auto* window = new JournalWindow(vd::window::frameWidget());
        // Changing a window flag hides a widget that is already visible, so this comes before
        // show.
        window->setWindowFlag(Qt::Tool, true);
        window->show();
    }
    if (frame)
        frame->CheckCommandButton(1115, g_window != nullptr);
}

int JournalRangeStart()
{
    if (g_window && g_window->rangeShown())
        return g_window->trackbar()->selectionStart();
    return 0;
}

int JournalRangeEnd()
{
    if (g_window && g_window->rangeShown())
        return g_window->trackbar()->selectionEnd();
    // An empty journal gives -1, so the range 0 to -1 holds no frame and Step finds no target in
    // it.
    const std::uint64_t n = FrameCountOf(CurrentJournal());
    return n > 0 ? static_cast<int>(std::min<std::uint64_t>(n - 1, INT32_MAX)) : -1;
}

// Loads a stored frame into the model and leaves the announcement to the caller. False means there
// is no journal, the index is negative, a calculation is running or the frame could not be read.
// kind is written on success only, so callers set it beforehand.
bool ShowJournalFrame(int index, int& kind)
{
    ResultsHistory* history = CurrentJournal();
    if (!history || index < 0 || HeldByCalculation())
        return false;
    history->SeekFrame(static_cast<std::uint64_t>(index));
    std::int32_t view = 0;
    if (!history->ShowFrame(view))
        return false;
    kind = view;
    // The second seek leaves the history on the frame just shown, whatever the reading did to its
    // position.
    history->SeekFrame(static_cast<std::uint64_t>(index));
    // The model stands at the frame's time: a run of the fixed model goes on from there, also when the model was
    // released and fixed again since the run that recorded the frame (its new driver has not run yet).
    if (dmsObjectStore* store = vdManager_5s::Current()->Store(); store && store->runDriver)
        store->runDriver->ContinueFromFrame(currentModelTime);
    return true;
}

// A nonzero kind sends 6035 with the plain index. Otherwise 6036 goes out with the index plus one
// and, if the listed times advance, the model time.
void AnnounceJournalFrame(int kind, int index)
{
    if (kind != 0) {
        Broadcast(kMsgFrameShown, index, 0);
        return;
    }
    std::intptr_t time = 0;
    if (g_window && g_window->timesAdvance()) {
        // The payload is an integer, so the bits of the float are copied and not its value: 1.0
        // travels as 0x3F800000. A receiver has to copy the bits back in the same way.
        const float t = static_cast<float>(currentModelTime);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &t, sizeof bits);
        time = static_cast<std::intptr_t>(bits);
    }
    Broadcast(kMsgFrameShownAt, index + 1, time);
}

namespace {

void GoToJournalEnd(bool first)
{
    if (HeldByCalculation())
        return;
    ResultsHistory* history = CurrentJournal();
    int pos = 0;
    // With a window open, the ends of a marked interval take the place of the journal's own ends.
    // Without one, the last index comes from the history.
    if (g_window) {
        JournalTrackbar* bar = g_window->trackbar();
        if (g_window->rangeShown())
            pos = first ? bar->selectionStart() : bar->selectionEnd();
        else
            pos = first ? bar->minimum() : bar->maximum();
        bar->SetPosition(pos);
    } else if (!first && history && history->FrameCount() > 0) {
        pos = static_cast<int>(history->FrameCount() - 1);
    }
    if (!history)
        return;
    int kind = 0;
    ShowJournalFrame(pos, kind);
    AnnounceJournalFrame(kind, pos);
    UpdateRunStatus();
}

}  // namespace

void GoToFirstJournalFrame() { GoToJournalEnd(true); }
void GoToLastJournalFrame() { GoToJournalEnd(false); }

void SetTimeMachineToggle(std::function<void(bool)> toggle)
{
    // An open window has its button updated below; one opened later reads this in its constructor.
    // An empty function switches the button off.
    g_timeMachine = std::move(toggle);
    if (g_window)
        g_window->button(200)->setEnabled(static_cast<bool>(g_timeMachine));
}

void SetJournalRunActive(bool active)
{
    // Stored even with no window open, because the constructor applies it through ApplyHolds.
    g_runActive = active;
    if (g_window)
        g_window->ApplyHolds();
}

void JournalCalculationHeld(bool held)
{
    // The frame count when the calculation started: only a calculation that recorded frames has the window read
    // them (a long list is built behind its progress dialog).
    static std::uint64_t countAtStart = 0;
    if (held)
        countAtStart = FrameCountOf(CurrentJournal());
    if (!g_window)
        return;
    // Done before the count is compared, so the controls are freed even when the list stays as it
    // is.
    g_window->ApplyHolds();
    // A calculation that starts and ends with 120 frames skips the rebuild.
    if (!held && g_window->isVisible() && FrameCountOf(CurrentJournal()) != countAtStart)
        g_window->RefreshAfterCalculation();
}

}  // namespace vdjournal
