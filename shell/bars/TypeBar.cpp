/*
 * Lays out a column bar of checkable type buttons under a new-object button and a mode button, and
 * keeps the pressed type in step with the shell's broadcasts. A height given to Place decides the
 * column count, and Build remakes the buttons when columns or rows change; the scrolling host
 * supplies that height and lets the bar grow beyond it. Clicks end in a broadcast of message 6039,
 * and incoming messages end in SelectType or Build. The pressed buttons hold the current type,
 * with lastType_ standing in when none is pressed.
 */
#include "shell/bars/TypeBar.h"

#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"

namespace vdbars {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Rounds a quotient up for counts of zero or more: Ceil(11, 2) is 6. The divisor must be positive,
// so TypeBarColumns tests fit before it divides.
int Ceil(int a, int b) { return (a + b - 1) / b; }

// Separators count as entries; the end mark and whatever follows it do not.
std::size_t EntryCount(const std::vector<int>& list)
{
    std::size_t n = 0;
    while (n < list.size() && list[n] != kTypeBarEnd)
        ++n;
    return n;
}

// The picture of the new-object button (0) or the mode button (1): its part of the bar's bitmap 5002 where
// the resources hold it, else the program's own picture, so that neither button stands empty on the bar.
QIcon CommandPicture(int index, const char* fallback)
{
    if (const QString strip = vdwin::resourceLibrary().BitmapPath(5002); !strip.isEmpty()) {
        const QPixmap pictures(strip);
        // Picture 1 needs a strip at least 80 wide. A bitmap that failed to load has width 0 and
        // so also leads to the fallback.
        if (pictures.width() >= 40 * (index + 1))
            return QIcon(pictures.copy(40 * index, 0, 40, pictures.height()));
    }
    return QIcon(QString::fromLatin1(fallback));
}

}  // namespace

// The order here is the order on the bar. The separator before the end mark closes the last group,
// which TypeBarColumns relies on to count that group's height.
std::vector<int> DefaultTypeBarList()
{
    const int S = kTypeBarSeparator;
    return {1021, 1022, 1020, 1024, 1023, 1053, 1034, 1026, 1038, 1045, 1046, S,    1011, 1009,       1010, 1007,
            1008, 1005, 1006, 1025, 1036, 1037, S,    1012, 1013, 1014, S,    1015, 1003, 1017,       1018, 1019,
            1032, S,    1004, 1028, 1051, 1050, S,    1002, 1041, 1035, 1040, 1027, S,    kTypeBarEnd};
}

// Drops unknown codes without leaving a doubled separator where a whole group vanished, or one at
// the head. A separator at the tail stays. The end mark is added again in all cases, so the result
// can be walked up to it.
std::vector<int> FilterTypeBarList(const std::vector<int>& list, const std::function<bool(int)>& known)
{
    std::vector<int> kept;
    for (int code : list) {
        if (code == kTypeBarEnd)
            break;
        if (code == kTypeBarSeparator) {
            if (!kept.empty() && kept.back() != kTypeBarSeparator)
                kept.push_back(code);
        } else if (code == typecode::FLAG || known(code)) {
            kept.push_back(code);
        }
    }
    kept.push_back(kTypeBarEnd);
    return kept;
}

// Gives 1 to 3 columns. The full default list has 45 entries: at height 1300, 25 fit in a column,
// so the trial starts at 2 columns and goes on to 3 if the groups need more height than there is.
int TypeBarColumns(int height, const std::vector<int>& list)
{
    const int fit = static_cast<int>(std::floor(height / 52.0));
    if (fit <= 0)
        return 3;
    const int n = static_cast<int>(EntryCount(list));
    if (fit >= n)
        return 1;
    int c = Ceil(n, fit);
    while (c < 3) {
        int need = kTypeBarCell;
        int count = 0;
        // Adds up the height group by group, since a separator ends a row early. The separator
        // itself is counted and the first entry skipped, so the first group's 11 buttons give 11,
        // or 6 rows in 2 columns. Entries after the last separator would add nothing.
        for (std::size_t i = 1; i < list.size() && list[i] != kTypeBarEnd; ++i) {
            ++count;
            if (list[i] == kTypeBarSeparator) {
                need += Ceil(count, c) * kTypeBarCell + 14;
                count = 0;
            }
        }
        if (need <= height)
            return c;
        ++c;
    }
    return 3;
}

TypeBar::TypeBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ObjectBar"));
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    list_ = FilterTypeBarList(DefaultTypeBarList(),
                              [dictionary](int code) { return dictionary && dictionary->IsTypeCode(code); });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "ObjectBar");
    // The query captures this bar, so the destructor has to clear it before the bar is gone.
    vdShell_0E::SetSelectedTypeQuery([this] { return CurrentType(); });
}

TypeBar::~TypeBar()
{
    vdShell_0E::SetSelectedTypeQuery({});
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

QToolButton* TypeBar::button(int command) const
{
    const auto it = buttons_.find(command);
    return it == buttons_.end() ? nullptr : it->second;
}

// Rebuilds just when the grid changes, so small height changes keep the existing buttons. Build
// derives its columns from placedHeight_, which must therefore be set first.
void TypeBar::Place(int height)
{
    placedHeight_ = std::max(height, 0);
    const int c = TypeBarColumns(placedHeight_, list_);
    // Only the width is fixed: a fixed height would be the frame's smallest height as well, and a bar placed for
    // a large frame would then keep the frame taller than a smaller screen.
    setMinimumHeight(kTypeBarCell);
    setFixedWidth(TypeBarWidth(c));
    const int r = Ceil(static_cast<int>(EntryCount(list_)), c);
    if (c != columns_ || r != rows_)
        Build();
}

void TypeBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Place changes the width and can bring on another resize; the height comparison ends that
    // circle. Under a host the bar may be taller than the visible part, and its own height must
    // not decide the columns.
    if (!placedByHost_ && event->size().height() != placedHeight_)
        Place(event->size().height());
    ShowWholeButtons();
}

// Hidden buttons count too, so the host learns the height needed to show them all. QRect::bottom
// is the last row inside, hence the 1: a button at y 12, 40 high, ends at 52 and gives 58 with the
// margin.
int TypeBar::ContentHeight() const
{
    int bottom = 0;
    for (const auto& [id, b] : buttons_)
        bottom = std::max(bottom, b->geometry().bottom() + 1);
    return bottom + 6;
}

// ---- the frame's host ----

TypeBarHost::TypeBarHost(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("TypeBarScroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    bar_ = new TypeBar;
    bar_->SetPlacedByHost(true);
    // The scroll area takes ownership of the bar here.
    setWidget(bar_);
}

// Columns follow from the visible height; the bar is then stretched to its content if that is
// taller. The scroll bar's width is added so that it does not cover the buttons.
void TypeBarHost::Fit()
{
    const int shown = std::max(viewport()->height(), 0);
    bar_->Place(shown);
    const int height = std::max(shown, bar_->ContentHeight());
    if (bar_->height() != height)
        bar_->resize(bar_->width(), height);
    const int scroll = height > shown ? verticalScrollBar()->sizeHint().width() : 0;
    setFixedWidth(bar_->width() + scroll);
}

void TypeBarHost::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    Fit();
}

// Hidden buttons keep their geometry and come back once the bar is high enough: one at y 64 ends
// at row 103 and needs a height of 104.
void TypeBar::ShowWholeButtons()
{
    // A button the bar's height cuts is left out rather than shown in part at the bar's foot (over whatever lies
    // below the bar).
    for (auto& [id, b] : buttons_)
        b->setVisible(b->geometry().bottom() < height());
}

void TypeBar::Build()
{
    // Read before the buttons are deleted, because the pressed state lives in them.
    const int pressed = buttons_.empty() ? 1 : CurrentType();
    for (auto& [id, b] : buttons_)
        delete b;
    buttons_.clear();
    columns_ = TypeBarColumns(placedHeight_ >= 0 ? placedHeight_ : height(), list_);
    rows_ = Ceil(static_cast<int>(EntryCount(list_)), columns_);
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    images.Create();
    auto make = [this](int id, int x, int y) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("type%1").arg(id));
        b->setGeometry(x, y, 40, 40);
        b->setAutoRaise(true);
        b->setIconSize(QSize(32, 32));
        b->show();
        buttons_[id] = b;
        return b;
    };
    // New object and the mode button, each with its tip from the resources.
    const auto& library = vdwin::resourceLibrary();
    QToolButton* create = make(419, 6, 12);
    create->setIcon(CommandPicture(0, ":/icons/add.png"));
    // The fallback text is turned into the code page first, since qt expects code page text.
    create->setToolTip(qt(library.String(247).value_or(fromUtf8("Новый объект"))));
    connect(create, &QToolButton::clicked, this, [this] { CreateObjectForType(); });
    QToolButton* mode = make(415, columns_ == 1 ? 6 : 58, columns_ == 1 ? 64 : 12);
    mode->setCheckable(true);
    mode->setIcon(CommandPicture(1, ":/icons/dms_Objects/all.png"));
    mode->setToolTip(qt(library.String(248).value_or(fromUtf8("Режим выбора типа"))));
    int y = (columns_ == 1 ? 64 : 12) + 52 + 14;
    int column = 0;
    for (int code : list_) {
        if (code == kTypeBarEnd)
            break;
        if (code == kTypeBarSeparator) {
            // A row begun but not filled is closed before the gap; after a full row y has already
            // moved on.
            if (column != 0)
                y += kTypeBarCell;
            y += 14;
            column = 0;
            continue;
        }
        QToolButton* b = make(code, 6 + column * kTypeBarCell, y);
        b->setCheckable(true);
        b->setIcon(images.Icon(vdtree::TypeImageIndex(code)));
        const std::string name = dictionary ? dictionary->GetTypeDisplayName(code) : std::string();
        b->setToolTip(name.empty() ? QString::number(code) : qt(name));
        connect(b, &QToolButton::clicked, this, [this, code] { OnTypeClicked(code); });
        if (++column == columns_) {
            column = 0;
            y += kTypeBarCell;
        }
    }
    create->setEnabled(false);
    // Enabling comes before the selection is restored, as SelectType does not press a disabled
    // button.
    ApplyEnabling();
    if (pressed != 1)
        SelectType(pressed);
    ShowWholeButtons();
}

void TypeBar::ApplyEnabling()
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    for (auto& [code, b] : buttons_) {
        if (code < 1000 || code > 1054)
            continue;
        b->setEnabled(!objectEdit_ || (dictionary && dictionary->IsParameterType(code)));
    }
}

void TypeBar::SetObjectEdit(bool editing)
{
    objectEdit_ = editing;
    ApplyEnabling();
}

// Without a pressed type button this gives lastType_: 1 for no type, or a code outside 1000 to
// 1054 that SelectType was given.
int TypeBar::CurrentType() const
{
    for (int code : list_)
        if (code >= 1000 && code <= 1054)
            if (QToolButton* b = button(code); b && b->isChecked())
                return code;
    return lastType_;
}

void TypeBar::SelectType(int type)
{
    if (buttons_.empty())
        return;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // Types the dictionary holds compatible with a scalar press the scalar's button; a sensor
    // keeps its own.
    if (type != typecode::SENSOR && dictionary && type >= 1000 && type <= 1054 &&
        dictionary->IsCompatible(typecode::SCALAR, type, nullptr))
        type = typecode::SCALAR;
    lastType_ = 1;
    // A code outside the range has no type button, so all are released and the code is kept for
    // CurrentType. This also ends the choice mode, which selecting a type in range leaves alone.
    if (type == 1 || type < 1000 || type > 1054) {
        for (auto& [code, b] : buttons_)
            if (code != 419)
                b->setChecked(false);
        if (QToolButton* create = button(419))
            create->setEnabled(false);
        if (type != 1)
            lastType_ = type;
        return;
    }
    for (auto& [code, b] : buttons_)
        if (code >= 1000 && code <= 1054 && code != type)
            b->setChecked(false);
    if (QToolButton* b = button(type); b && b->isEnabled())
        b->setChecked(true);
}

void TypeBar::OnTypeClicked(int type)
{
    QToolButton* mode = button(415);
    QToolButton* b = button(type);
    if (mode && mode->isChecked()) {
        // In the choice mode a click only ends the mode.
        mode->setChecked(false);
        // Qt has already toggled the button when clicked arrives, so toggling again restores its
        // state.
        b->setChecked(!b->isChecked());
        return;
    }
    // While an object is edited the type is set by message 6039, and a click is undone by
    // selecting that type again.
    if (objectEdit_) {
        SelectType(requested_);
        return;
    }
    if (b->isChecked()) {
        SelectType(type);
        lastChosen_ = type;
    } else {
        lastChosen_ = 1;
    }
    const int limit = vdtree::RaisePickLimit();
    int g = CurrentType();
    // Equality means no type button is pressed, so a remembered code outside the range is not
    // announced as a choice.
    if (g == lastType_)
        g = 1;
    if (QToolButton* create = button(419))
        create->setEnabled(g != 1 && vdManager_5s::Current() && !IsModelFixedOrRunning());
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6039, g, limit);
}

namespace {
std::function<void(int)>& newObjectHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void SetNewObjectHandler(std::function<void(int type)> handler) { newObjectHandler() = std::move(handler); }

// Without a handler, or after an empty one was set, the click leaves just a log message.
void TypeBar::CreateObjectForType()
{
    // New objects are made in the object editor.
    if (newObjectHandler()) {
        newObjectHandler()(CurrentType());
        return;
    }
    logUtf8Message("I: Редактор объектов ещё не доступен: новый объект создать нельзя");
    flushMessages();
}

void TypeBar::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    int type = static_cast<int>(wParam);
    switch (message) {
    case 6024:
    case 6029: Build(); return;
    case 6028:
        if (QToolButton* create = button(419))
            create->setEnabled(false);
        return;
    case 6039:
        if (objectEdit_) {
            requested_ = type;
            // The requested type's button may be disabled during editing; it is enabled here so
            // that SelectType can press it.
            if (QToolButton* b = button(type))
                b->setEnabled(true);
        }
        // Type 1 with -1 brings back the type chosen last instead of clearing the selection.
        if (type == 1 && lParam == -1)
            type = lastChosen_;
        break;
    case 6056: lastChosen_ = type; return;
    case 6067: type = 1; break;
    default: return;
    }
    SelectType(type);
}

}  // namespace vdbars
