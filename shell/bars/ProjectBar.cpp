#include "shell/bars/ProjectBar.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPixmap>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/ProjectLife.h"
#include "shell/editors/NumericFieldReader.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/platform/vdMenuItem.h"
#include "shell/vdManager_5s.h"

namespace vdbars {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

StepBarHooks& stepHooks()
{
    static StepBarHooks hooks;
    return hooks;
}

// The step counter: an arrow that would leave the range is refused before anything happens; inside it, the
// replay takes the step and shows it.
class StepCounter : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override
    {
        const int next = value() + steps;
        if (next < minimum() || next > maximum())
            return;
        if (stepHooks().step)
            stepHooks().step(steps);
        else
            QSpinBox::stepBy(steps);
    }
};

const BarButton kSeparator{};

// The buttons' pictures: strip 209, kButtonImages cells of kButtonImageSize square, loaded once the bitmaps are.
constexpr int kButtonImages = 41;
constexpr int kButtonImageSize = 32;

const QPixmap& buttonStrip()
{
    static QPixmap strip;
    if (strip.isNull())
        if (const QString path = vdwin::resourceLibrary().BitmapPath(209); !path.isEmpty())
            strip = QPixmap(path);
    return strip;
}

// The action's icon with the button's picture of the image index beside the pictures of other sizes it has (the
// menu's); unchanged without a picture.
QIcon withButtonPicture(const QIcon& icon, int image)
{
    const QPixmap& strip = buttonStrip();
    if (image < 0 || image >= kButtonImages || strip.width() < (image + 1) * kButtonImageSize)
        return icon;
    const QSize size(kButtonImageSize, kButtonImageSize);
    QIcon result;
    for (const QSize& other : icon.availableSizes())
        if (other != size)
            result.addPixmap(icon.pixmap(other));
    result.addPixmap(strip.copy(image * kButtonImageSize, 0, kButtonImageSize, kButtonImageSize));
    return result;
}

// The bar made last (the frame has one).
ProjectBar*& currentBar()
{
    static ProjectBar* bar = nullptr;
    return bar;
}

QLineEdit* barField(int id)
{
    ProjectBar* bar = currentBar();
    return bar ? bar->field(id) : nullptr;
}

std::string& lastInitialStepText()
{
    static std::string text;
    return text;
}

const Unit& secondUnit()
{
    static const Unit second = [] {
        Unit unit;
        parseUnit(unit, "[s]");
        return unit;
    }();
    return second;
}

std::string shortestNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The common head, and the output window's button.
void AddHead(std::vector<BarButton>& set)
{
    set.push_back(kSeparator);
    set.push_back({1102, 0, kPlain, 111});
    set.push_back({1101, 1, kPlain, 112});
}

void AddSeparators(std::vector<BarButton>& set, int n)
{
    set.insert(set.end(), static_cast<std::size_t>(n), kSeparator);
}

// The full set of a project being edited (also the first 25 buttons of the research and results sets).
std::vector<BarButton> EditingSet()
{
    std::vector<BarButton> set;
    AddHead(set);
    const BarButton rest[] = {
        {1104, 2, kPlain, 113},
        {1128, 37, kPlain, 529},
        {1129, 38, kPlain, 530},
        kSeparator,
        {2201, 3, kCheck, 114},
        {2203, 4, kPlain, 115},
        kSeparator,
        {2205, 5, kCheck, 116},
        kSeparator,
        {1304, 32, kPlain, 227},
        {1127, 39, kPlain, 525},
        kSeparator,
        {1407, 11, kPlain, 81},
        kSeparator,
        {1303, 6, kPlain, 117},
        {1311, 7, kPlain, 118},
        {1312, 8, kPlain, 119},
        {1183, 40, kPlain, 534},
        kSeparator,
        {1210, 9, kCheckGroup, 120},
        {1201, 10, kCheckGroup, 121},
        {1213, 34, kCheckGroup, 441},
    };
    set.insert(set.end(), std::begin(rest), std::end(rest));
    return set;
}

}  // namespace

std::vector<BarButton> ProjectBarButtons(int barType)
{
    std::vector<BarButton> set;
    switch (barType) {
    case 0:
        AddHead(set);
        set.push_back(kSeparator);
        set.push_back({2201, 3, kCheck, 114});
        set.push_back(kSeparator);
        break;
    case 1: set = EditingSet(); break;
    case 2:
        set = EditingSet();
        AddSeparators(set, 21);
        set.push_back({1322, 33, kPlain, 369});
        set.push_back(kSeparator);
        set.push_back({3010, 31, kPlain, 205});
        set.push_back(kSeparator);
        set.push_back({1212, 12, kPlain, 102});
        set.push_back(kSeparator);
        set.push_back({1204, 13, kPlain, 101});
        set.push_back({304, 14, kPlain, 105});
        AddSeparators(set, 12);
        set.push_back({1203, 15, kPlain, 125});
        set.push_back(kSeparator);
        set.push_back({201, 20, kPlain, 98});
        set.push_back({1211, 19, kPlain, 99});
        AddSeparators(set, 10);
        break;
    case 4:
        set = EditingSet();
        AddSeparators(set, 10);
        set.push_back({1322, 33, kPlain, 369});
        set.push_back(kSeparator);
        set.push_back({1212, 26, kPlain, 141});
        set.push_back(kSeparator);
        set.push_back({1206, 25, kPlain, 138});
        set.push_back(kSeparator);
        set.push_back({546, 28, kPlain, 140});
        set.push_back({547, 27, kPlain, 139});
        set.push_back(kSeparator);
        set.push_back({1115, 29, kCheck, 142});
        set.push_back(kSeparator);
        break;
    default: break;
    }
    return set;
}

ProjectBar::ProjectBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("ProjectBarTypes"));
    setMovable(false);
    // Picture buttons; the texts are the tooltips.
    setIconSize(QSize(kButtonImageSize, kButtonImageSize));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    currentBar() = this;
    // The current project's state: editing, research (idle or running) or results.
    projectState = [] { return ProjectStateCode(); };
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "ProjectBar");
}

ProjectBar::~ProjectBar()
{
    if (currentBar() == this)
        currentBar() = nullptr;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

QLineEdit* ProjectBar::field(int id) const
{
    const auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

QAction* ProjectBar::buttonAction(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void ProjectBar::Update(bool force) { Rebuild(ProjectBarType(projectState ? projectState() : 0), force); }

QLineEdit* ProjectBar::MakeField(int id, int tip, bool numberOnly, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("field%1").arg(id));
    edit->setFixedWidth(70);
    edit->setReadOnly(readOnly);
    if (numberOnly)
        edit->setValidator(new QIntValidator(1, 1 << 30, edit));
    edit->setToolTip(qt(vdwin::resourceLibrary().String(tip).value_or(std::to_string(tip))));
    connect(edit, &QLineEdit::returnPressed, this, [this, id] { ApplyField(id); });
    fields_[id] = edit;
    return edit;
}

void SetStepBarHooks(StepBarHooks hooks) { stepHooks() = std::move(hooks); }

void ProjectBar::Rebuild(int type, bool force)
{
    if (!force && type == type_)
        return;
    // Shared actions stay with the frame; only the bar's own ones go.
    for (auto& [id, action] : actions_)
        if (action->parent() == this)
            delete action;
    clear();
    fields_.clear();
    actions_.clear();
    counter_ = nullptr;
    type_ = type;
    const auto& library = vdwin::resourceLibrary();
    const std::vector<BarButton> set = ProjectBarButtons(type);
    bool fieldsPlaced = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const BarButton& b = set[i];
        if (i == kPlaceholderIndex && (type == 2 || type == 4) && !fieldsPlaced) {
            // The fields stand where their placeholders begin.
            fieldsPlaced = true;
            addWidget(MakeField(103, 124, false, false));
            if (type == 2) {
                addWidget(MakeField(105, 595, false, false));
                addWidget(MakeField(101, 123, false, false));
                addWidget(MakeField(102, 108, true, true));
                counter_ = new StepCounter(this);
                counter_->setObjectName(QStringLiteral("field104"));
                counter_->setRange(1, stepLimit);
                counter_->setValue(1);
                counter_->setEnabled(false);
                counter_->setToolTip(qt(library.String(100).value_or("100")));
                addWidget(counter_);
            }
        }
        if (b.command == 0) {
            if (!actions().isEmpty() && !actions().last()->isSeparator())
                addSeparator();
            continue;
        }
        QAction* shared = frameAction ? frameAction(b.command) : nullptr;
        QAction* action = shared ? shared : new QAction(QString::number(b.command), this);
        addAction(action);
        if (!shared) {
            action->setObjectName(QStringLiteral("bar%1").arg(b.command));
            action->setData(b.command);
            const int id = b.command;
            connect(action, &QAction::triggered, this, [this, id] {
                if (command)
                    command(id);
            });
        }
        action->setCheckable(b.style != kPlain);
        action->setIcon(withButtonPicture(action->icon(), b.image));
        // The menus take the pictures of the commands they share with the bar by this index.
        if (QWidget* button = widgetForAction(action))
            button->setProperty(kBarImageProperty, b.image);
        std::string tip = library.String(b.tip).value_or(std::string());
        if (tip.empty())
            tip = library.Tip(b.command);
        if (!tip.empty())
            action->setToolTip(qt(tip));
        else if (action->toolTip().isEmpty() || action->toolTip() == action->text())
            action->setToolTip(QStringLiteral("%1").arg(b.command));
        actions_[b.command] = action;
    }
    // The bar places its items in rows itself (PlaceRows): the toolbar's own single row must never run out of
    // room, or it would hide the last items behind its extension button.
    for (QAction* item : actions())
        if (QWidget* widget = widgetForAction(item))
            widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
    updateGeometry();
    ShowSettings();
    // The frame's menus show the pictures of the commands they share with the buttons now on the bar.
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && parentWidget() == frame)
        frame->AttachMenuPictures();
    if (type == 1 && stepHooks().reset)
        stepHooks().reset();
    if (type == 2 && counter_ && stepHooks().attach)
        stepHooks().attach(counter_, stepLimit);
}

namespace {

// The size an item of the bar takes in its row.
QSize ItemSize(const QWidget* widget)
{
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}

}  // namespace

int ProjectBar::RowHeight() const
{
    int height = kButtonImageSize;
    for (QAction* item : actions())
        if (const QWidget* widget = widgetForAction(item); widget && item->isVisible())
            height = std::max(height, ItemSize(widget).height());
    return height;
}

int ProjectBar::PlaceRows(int width, bool move) const
{
    const QLayout* own = layout();
    const QMargins margins = own ? own->contentsMargins() : QMargins();
    const int spacing = own ? std::max(own->spacing(), 0) : 0;
    const int room = std::max(width - margins.left() - margins.right(), 1);
    const int rowHeight = RowHeight();
    struct Item {
        QWidget* widget;
        QSize size;
        bool separator;
    };
    std::vector<Item> items;
    for (QAction* action : actions())
        if (QWidget* widget = widgetForAction(action); widget && action->isVisible())
            items.push_back({widget, ItemSize(widget), action->isSeparator()});
    int rows = 0;
    std::size_t start = 0;
    while (start < items.size()) {
        // A separator at the start of a row is not shown.
        while (start < items.size() && items[start].separator) {
            if (move)
                items[start].widget->setGeometry(0, 0, 0, 0);
            ++start;
        }
        if (start == items.size())
            break;
        // The items that fit into the row; the row ends at its last separator when the next item does not fit.
        std::size_t end = start;
        int x = 0;
        std::size_t lastSeparator = 0;
        while (end < items.size()) {
            const int next = x + (end == start ? 0 : spacing) + items[end].size.width();
            if (next > room && end > start)
                break;
            if (items[end].separator)
                lastSeparator = end;
            x = next;
            ++end;
        }
        if (end < items.size() && lastSeparator > start)
            end = lastSeparator;
        if (move) {
            const int y = margins.top() + rows * (rowHeight + spacing);
            int left = margins.left();
            for (std::size_t i = start; i < end; ++i) {
                const QSize size = items[i].size;
                items[i].widget->setGeometry(left, y + (rowHeight - size.height()) / 2, size.width(), size.height());
                left += size.width() + spacing;
            }
        }
        ++rows;
        start = end;
    }
    return std::max(rows, 1);
}

QSize ProjectBar::sizeHint() const
{
    const QLayout* own = layout();
    const QMargins margins = own ? own->contentsMargins() : QMargins();
    const int spacing = own ? std::max(own->spacing(), 0) : 0;
    int single = margins.left() + margins.right();
    for (QAction* item : actions())
        if (const QWidget* widget = widgetForAction(item); widget && item->isVisible())
            single += ItemSize(widget).width() + spacing;
    const int rows = std::min(width() > 0 ? PlaceRows(width(), false) : 1, 2);
    return {single, margins.top() + margins.bottom() + rows * RowHeight() + (rows - 1) * spacing};
}

QSize ProjectBar::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {std::min(hint.width(), kButtonImageSize * 2), hint.height()};
}

bool ProjectBar::event(QEvent* event)
{
    const bool done = QToolBar::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::StyleChange: {
        // After the toolbar's own layout has placed the items in one row, they go into rows of the bar's width.
        const int rows = PlaceRows(width(), true);
        if (rows != rows_) {
            rows_ = rows;
            updateGeometry();
        }
        break;
    }
    default: break;
    }
    return done;
}

void ProjectBar::ShowSettings()
{
    // The current project's fields.
    if (const vdManager_5s* manager = vdManager_5s::Current()) {
        const vdManager_5s::RunFields fields = manager->GetRunFields();
        settings_.endTime = fields.endTime;
        settings_.outputStep = fields.outputStep;
        settings_.initialStep = fields.initialStep;
        settings_.viewStep = fields.viewStep;
    }
    auto show = [this](int id, double value) {
        if (QLineEdit* edit = field(id))
            edit->setText(QString::number(value, 'g', 12));
    };
    if (type_ == 4) {
        show(103, settings_.viewStep);
        return;
    }
    show(103, settings_.outputStep);
    // In the time unit of the unit system, the unit in which a number typed there is read.
    const double shownEnd = secondUnit().valueInCurrentSystem(settings_.endTime);
    show(101, std::isfinite(shownEnd) ? shownEnd : settings_.endTime);
    show(105, settings_.initialStep);
    if (QLineEdit* edit = field(102))
        edit->setText(QStringLiteral("1"));
}

bool ProjectBar::ApplyField(int id)
{
    QLineEdit* edit = field(id);
    if (!edit)
        return false;
    double* target = nullptr;
    switch (id) {
    case 101: target = &settings_.endTime; break;
    case 103: target = type_ == 4 ? &settings_.viewStep : &settings_.outputStep; break;
    case 105: target = &settings_.initialStep; break;
    default: return false;
    }
    bool ok = false;
    double value = 0.0;
    if (id == 101) {
        // The end time as a run reads it: a time of the model (a number counts in the unit shown).
        if (!ReadEndTime(value)) {
            ShowSettings();
            return false;
        }
        ok = true;
    } else if (id == 103) {
        // A whole count of steps.
        unsigned steps = 0;
        if (!ReadOutputStep(steps)) {
            ShowSettings();
            return false;
        }
        value = steps;
        ok = true;
    } else if (id == 105) {
        // The initial step: an entry that is not a number gets the last accepted text back and is logged as (4,15).
        std::string last = QString::number(settings_.initialStep, 'g', 12).toStdString();
        if (!ReadStepField(edit, last, &value))
            return false;
        ok = true;
    } else {
        value = edit->text().trimmed().replace(',', '.').toDouble(&ok);
    }
    if (!ok || !(value > 0) || !std::isfinite(value)) {
        logUtf8Message("E: Некорректное значение: " + edit->text().toStdString());
        flushMessages();
        ShowSettings();
        return false;
    }
    *target = value;
    if (vdManager_5s* manager = vdManager_5s::Current()) {
        vdManager_5s::RunFields fields = manager->GetRunFields();
        fields.endTime = settings_.endTime;
        fields.outputStep = static_cast<int>(settings_.outputStep);
        fields.initialStep = settings_.initialStep;
        fields.viewStep = static_cast<int>(settings_.viewStep);
        manager->SetRunFields(fields);
    }
    ShowSettings();
    return true;
}

void ProjectBar::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t)
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    const vdManager_5s* manager = vdManager_5s::Current();
    const bool idle = manager && manager->CalculationDepth() == 0 && !(shell && shell->IsCalculating());
    switch (message) {
    case 6036:
        if (wParam > 0)
            if (QLineEdit* edit = field(102))
                edit->setText(QString::number(static_cast<unsigned>(wParam)));
        break;
    case 6024:
    case 6029:
    case 6065:
        if (idle) {
            Update(false);
            // The project that became current brings its own run fields.
            if (message == 6024)
                ShowSettings();
        }
        break;
    case 6025: Update(false); break;
    case 6042:
        // The end time is shown in the new time unit.
        ShowSettings();
        break;
    case 6028:
    case 6030:
        if (idle || wParam == 1)
            Update(false);
        // A project made current in research mode brings its own run fields.
        if (message == 6028 && wParam == 1)
            ShowSettings();
        break;
    default: break;
    }
}

bool ReadEndTime(double& seconds)
{
    const QLineEdit* edit = barField(101);
    const std::string text = edit ? fromUtf8(edit->text().trimmed().toStdString()) : std::string();
    // A bare number counts in the time unit the field shows its value in.
    bool bare = false;
    const double number = edit ? edit->text().trimmed().toDouble(&bare) : 0.0;
    if (bare) {
        const double perSecond = secondUnit().valueInCurrentSystem(1.0);
        const double value = std::isfinite(perSecond) && perSecond > 0 ? number / perSecond : number;
        if (!(value - 1e-8 > 0) || !std::isfinite(value)) {
            logError(4, 54);
            flushMessages();
            return false;
        }
        seconds = value;
        return true;
    }
    // A number with its unit ("2.5 [s]", "250[ms]"; the dialogs write the length so) is read as it stands: the
    // scalar the reading would make for it is refused while the model is fixed, that is whenever a run starts.
    if (const std::size_t bracket = text.find('['); bracket != std::string::npos && text.back() == ']') {
        bool isNumber = false;
        const double literal = QString::fromStdString(text.substr(0, bracket)).trimmed().toDouble(&isNumber);
        double factor = 1.0;
        bool parsed = false;
        if (isNumber && sameDimensionFactor(secondUnit(), text.substr(bracket), factor, parsed)) {
            const double value = literal / factor;
            if (!(value - 1e-8 > 0) || !std::isfinite(value)) {
                logError(4, 54);
                flushMessages();
                return false;
            }
            seconds = value;
            return true;
        }
        if (isNumber && parsed) {
            logError(4, 0);
            flushMessages();
            return false;
        }
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* object = text.empty() || !store ? nullptr : ParseTypedValue(typecode::SCALAR, methodcode::ANY, text);
    auto* variable = object ? dynamic_cast<dmsBaseVariable*>(TargetOf(object)) : nullptr;
    // A scalar the reading made for the text goes again, whatever the outcome.
    const auto dropMade = [&] {
        if (object && object->IsUnnamed())
            store->DeleteObject(object);
        object = nullptr;
    };
    const auto refuse = [&](int code) {
        dropMade();
        logError(4, code);
        flushMessages();
        return false;
    };
    if (!variable)
        return refuse(54);
    if (!variable->VariableUnit().sameDimension(secondUnit()))
        return refuse(0);
    double value = 0.0;
    const bool computed = variable->Value(value);
    dropMade();
    if (!computed)
        return false;
    if (!(value - 1e-8 > 0))
        return refuse(54);
    seconds = value;
    return true;
}

bool ReadInitialStep(double& step)
{
    QLineEdit* edit = barField(105);
    if (!edit) {
        logError(4, 15);
        flushMessages();
        return false;
    }
    // A refused text gives way to the one shown or taken last (the bar's own setting before any).
    std::string& last = lastInitialStepText();
    if (last.empty())
        last = QString::number(currentBar()->settings().initialStep, 'g', 12).toStdString();
    double value = 0.0;
    if (!ReadStepField(edit, last, &value))
        return false;
    step = value;
    return true;
}

bool ReadOutputStep(unsigned& steps)
{
    const QLineEdit* edit = barField(103);
    bool ok = false;
    const int value = edit ? edit->text().trimmed().toInt(&ok) : 0;
    // A negative count would become an enormous unsigned step: refused as 0 is.
    if (!ok || value <= 0) {
        logError(4, 94);
        flushMessages();
        return false;
    }
    steps = static_cast<unsigned>(value);
    return true;
}

void ShowEndTime(double seconds)
{
    QLineEdit* edit = barField(101);
    if (!edit || !edit->isEnabled())
        return;
    const UnitSystem* system = currentUnitSystem();
    const std::string unit = system ? system->unitName(kQuantityTime) : std::string("s");
    double shown = secondUnit().valueInCurrentSystem(seconds);
    if (!std::isfinite(shown))
        shown = seconds;
    edit->setText(qt(shortestNumber(shown) + "[" + unit + "]"));
}

void ShowOutputStep(int steps)
{
    if (QLineEdit* edit = barField(103))
        edit->setText(QString::number(steps));
}

void ShowInitialStep(double step)
{
    if (QLineEdit* edit = barField(105)) {
        lastInitialStepText() = NumberFormat{1, 10, 3}.Format(step);
        edit->setText(qt(lastInitialStepText()));
    }
}

void DisableRunButtons()
{
    if (ProjectBar* bar = currentBar())
        for (int id : {547, 546})
            if (QAction* action = bar->buttonAction(id))
                action->setEnabled(false);
}

}  // namespace vdbars
