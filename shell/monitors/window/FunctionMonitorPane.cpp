// The pane of the function monitor: choosing a function and its arguments, the units and ranges typed for
// them, and the list of curves.
#include "shell/monitors/window/FunctionMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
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
#include <QStyle>
#include <QStyleOptionFrame>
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

namespace vdmon {

using monitors::Easel;
using namespace function_monitor;

namespace {

constexpr int kScrollButtons[8] = {204, 206, 208, 210, 213, 215, 217, 219};

std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

std::string Exponent3(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%10.3e", value);
    return buffer;
}

// A unit typed without brackets is taken as the text between them.
std::string Bracketed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    if (text.find('[') != std::string::npos)
        return text;
    const auto last = text.find_last_not_of(' ');
    return "[" + text.substr(first, last - first + 1) + "]";
}

// A text read as a scalar of the root model: its current value (SI) and unit. The scalar the text made is
// deleted again.
bool ReadScalar(std::string text, double& value, Unit& unit)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    // "1 " with nothing after it is the plain one.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    int line = 0, column = 0;
    dmsPassport* scalar = ParseInModel(typecode::SCALAR, -1, text, line, column, store->Root(), -1);
    if (!scalar)
        return false;
    dmsBaseVariable* variable = AsVariable(scalar);
    const bool read = variable && variable->CurrentValue(value);
    if (variable)
        unit = variable->VariableUnit();
    if (scalar->IsUnnamed() && !scalar->HasUsers())
        store->DeleteObject(scalar);
    return read;
}

bool SameExponents(const Unit& a, const Unit& b) { return a.exponents == b.exponents; }

std::uint32_t BackgroundOf(Easel& canvas)
{
    const auto rgb = canvas.BackgroundRGB();
    return std::uint32_t(rgb[0]) | (std::uint32_t(rgb[1]) << 8) | (std::uint32_t(rgb[2]) << 16);
}

void Show() { showMessageBox(0, nullptr); }

// The pictures of the scroll and zoom buttons, from the program's arrow pictures: a move is one arrow, a
// widening two arrows pointing apart, a narrowing two pointing at each other.
QIcon ScrollPicture(int button)
{
    auto arrow = [](const char* name) { return QPixmap(QStringLiteral(":/icons/%1.png").arg(name)); };
    auto pair = [](const QPixmap& first, const QPixmap& second, bool vertical) {
        QPixmap both(32, 32);
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (vertical) {
            painter.drawPixmap(QRect(4, 0, 24, 16), first);
            painter.drawPixmap(QRect(4, 16, 24, 16), second);
        } else {
            painter.drawPixmap(QRect(0, 4, 16, 24), first);
            painter.drawPixmap(QRect(16, 4, 16, 24), second);
        }
        return both;
    };
    switch (button) {
    case 204: return QIcon(arrow("move_down"));
    case 210: return QIcon(arrow("move_up"));
    case 215: return QIcon(arrow("move_left"));
    case 217: return QIcon(arrow("move_right"));
    case 206: return QIcon(pair(arrow("move_up"), arrow("move_down"), true));
    case 208: return QIcon(pair(arrow("move_down"), arrow("move_up"), true));
    case 219: return QIcon(pair(arrow("move_left"), arrow("move_right"), false));
    case 213: return QIcon(pair(arrow("move_right"), arrow("move_left"), false));
    default: return {};
    }
}

const char* ScrollTip(int button)
{
    switch (button) {
    case 204: return "Вниз";
    case 210: return "Вверх";
    case 215: return "Влево";
    case 217: return "Вправо";
    case 206: return "Расширить шкалу значений";
    case 208: return "Сжать шкалу значений";
    case 219: return "Расширить шкалу аргумента";
    case 213: return "Сжать шкалу аргумента";
    default: return "";
    }
}

}  // namespace

std::string FormatCurveArgument(const FunctionCurve& curve, int k)
{
    if (k < 0 || k >= 5 || !curve.argumentValues[k])
        return {};
    const dmsValue& value = *curve.argumentValues[k];
    const Unit unit = value.GetUnitOfValue();
    return Exponent3(unit.valueInCurrentSystem(value.Value())) + UnitText(unit);
}

FuncViewer::FuncViewer(FunctionMonitor* monitor) : QWidget(monitor), monitor_(monitor)
{
    setObjectName("FUNCTIONVIEW");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QStringLiteral("c%1").arg(id));
        return w;
    };
    auto* functionRow = new QHBoxLayout;
    functions_ = static_cast<QComboBox*>(named(new QComboBox(this), 220));
    functions_->setMinimumWidth(150);
    functionRow->addWidget(functions_, 1);
    auto* refresh = static_cast<QPushButton*>(named(new QPushButton(QString::fromUtf8("↻"), this), 101));
    functionRow->addWidget(refresh);
    layout->addLayout(functionRow);

    auto* arguments = new QGridLayout;
    for (int k = 0; k < 5; ++k) {
        auto* radio = static_cast<QRadioButton*>(named(new QRadioButton(QString::number(k + 1), this), 102 + k));
        radio->setAutoExclusive(false);
        argumentButtons_[k] = radio;
        arguments->addWidget(radio, k, 0);
        arguments->addWidget(named(new QLineEdit(this), 110 + 2 * k), k, 1);
        // The end of the range takes the place of the varied argument's fixed value too (hidden meanwhile).
        arguments->addWidget(named(new QLineEdit(this), 111 + 2 * k), k, 2, 1, 2);
        arguments->addWidget(named(new QLineEdit(this), 131 + k), k, 3);
        Field(110 + 2 * k)->hide();
        Field(111 + 2 * k)->hide();
        connect(radio, &QRadioButton::clicked, this, [this, k] { SelectArgument(k); });
    }
    // The range fields hold a bound in "%10.3e" and its unit: the start's column and the end's two columns are
    // wide enough for the whole text of a negative bound with a unit such as "[rad/s]", not only for its end.
    {
        QLineEdit* field = Field(110);
        QStyleOptionFrame option;
        option.initFrom(field);
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const int text = field->fontMetrics().horizontalAdvance(QStringLiteral("-0.000e+00[rad/s]"));
        arguments->setColumnMinimumWidth(1, text + 4 + 2 * frame + 2);
        arguments->setColumnMinimumWidth(3, text + 4 + 2 * frame + 2);
    }
    layout->addLayout(arguments);

    auto* units = new QGridLayout;
    units->addWidget(new QLabel(QString::fromUtf8("X:"), this), 0, 0);
    units->addWidget(named(new QLineEdit(this), 222), 0, 1);
    units->addWidget(new QLabel(QString::fromUtf8("Y:"), this), 1, 0);
    units->addWidget(named(new QLineEdit(this), 223), 1, 1);
    units->addWidget(new QLabel(QString::fromUtf8("N:"), this), 2, 0);
    units->addWidget(named(new QLineEdit(QString::number(FunctionMonitorSampleCount()), this), 300), 2, 1);
    layout->addLayout(units);

    auto* scroll = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        auto* b = static_cast<QPushButton*>(named(new QPushButton(this), kScrollButtons[i]));
        b->setIcon(ScrollPicture(kScrollButtons[i]));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(QString::fromUtf8(ScrollTip(kScrollButtons[i])));
        b->setEnabled(false);
        scroll->addWidget(b, i / 4, i % 4);
    }
    layout->addLayout(scroll);
    // 107: the key of the curve colours on the monitor's background, the colour of the next curve selected.
    colourKey_ = static_cast<QListWidget*>(named(new QListWidget(this), 107));
    colourKey_->setFlow(QListView::LeftToRight);
    colourKey_->setSelectionMode(QAbstractItemView::NoSelection);
    colourKey_->setFocusPolicy(Qt::NoFocus);
    colourKey_->setFixedHeight(fontMetrics().height() + 10);
    colourKey_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    colourKey_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(colourKey_);

    auto* curveButtons = new QHBoxLayout;
    auto* add = static_cast<QPushButton*>(named(new QPushButton(QString::fromUtf8("Добавить"), this), 334));
    auto* remove = static_cast<QPushButton*>(named(new QPushButton(QString::fromUtf8("Удалить"), this), 316));
    auto* clear = static_cast<QPushButton*>(named(new QPushButton(QString::fromUtf8("Очистить"), this), 337));
    for (QPushButton* b : {add, remove, clear}) {
        b->setEnabled(false);
        curveButtons->addWidget(b);
    }
    layout->addLayout(curveButtons);
    curves_ = static_cast<QListWidget*>(named(new QListWidget(this), 221));
    layout->addWidget(curves_, 1);

    auto* widthRow = new QHBoxLayout;
    lineWidthText_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("0.50"), this), 500));
    lineWidth_ = static_cast<QSpinBox*>(named(new QSpinBox(this), 501));
    lineWidth_->setRange(0, 5);
    lineWidth_->setWrapping(true);
    lineWidth_->setValue(1);
    widthRow->addWidget(lineWidthText_);
    widthRow->addWidget(lineWidth_);
    auto* save = static_cast<QPushButton*>(named(new QPushButton(QString::fromUtf8("Сохранить"), this), 505));
    widthRow->addWidget(save);
    layout->addLayout(widthRow);
    setFixedWidth(sizeHint().width());

    for (int k = 0; k < 5; ++k) {
        argumentButtons_[k]->setEnabled(false);
        Field(131 + k)->setEnabled(false);
    }
    FillFunctionList();
    functions_->setCurrentIndex(-1);
    // The first default curve colour stands out against the background: its complement, unless a channel of the
    // background is near the middle. The seven default colours are then the curves'.
    const std::uint32_t background = BackgroundOf(monitor_->Canvas());
    const std::uint32_t channels[3] = {background & 0xff, (background >> 8) & 0xff, (background >> 16) & 0xff};
    if (std::none_of(std::begin(channels), std::end(channels), [](std::uint32_t c) { return c >= 117 && c <= 137; }))
        monitors::EditableCurveColours().colours[0] =
            (255 - channels[0]) | ((255 - channels[1]) << 8) | ((255 - channels[2]) << 16);
    std::array<std::uint32_t, 8>& colours = FunctionMonitorColours();
    for (int i = 0; i < 7; ++i)
        colours[i] = monitors::CurveColours().colours[i];
    FollowBackground();

    connect(functions_, &QComboBox::activated, this, [this](int) { SelectFunction(); });
    functions_->installEventFilter(this);
    connect(refresh, &QPushButton::clicked, this, [this] {
        functions_->setCurrentIndex(-1);
        FillFunctionList();
        ShowSelectedCurve();
    });
    connect(add, &QPushButton::clicked, this, [this] { AddCurve(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCurve(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearAll(); });
    connect(curves_, &QListWidget::itemClicked, this, [this] {
        Unit v, a;
        if (ParseUnitField(223, v) && ParseUnitField(222, a))
            ShowSelectedCurve();
    });
    connect(curves_, &QListWidget::itemDoubleClicked, this, [this] {
        const int row = curves_->currentRow();
        const auto& curves = monitor_->Curves();
        if (row >= 0 && row < static_cast<int>(curves.size()) && IsModalActive())
            if (vdShell_0E* shell = vdShell_0E::Instance())
                shell->Broadcast(6040, 0,
                                 reinterpret_cast<std::intptr_t>(static_cast<dmsPassport*>(curves[row]->function)));
    });
    // The buttons pass the commands of the opposite direction: the picture moves the other way.
    const std::pair<int, int> commands[8] = {{215, 217}, {217, 215}, {210, 204}, {204, 210},
                                             {206, 206}, {208, 208}, {219, 219}, {213, 213}};
    for (const auto& [button, command] : commands)
        connect(static_cast<QPushButton*>(Control(button)), &QPushButton::clicked, this, [this, command = command] {
            if (function_)
                monitor_->Rescale(command);
        });
    connect(Field(300), &QLineEdit::editingFinished, this, [this] { monitor_->Rescale(334); });
    connect(lineWidth_, &QSpinBox::valueChanged, this, [this](int) { CheckLineWidth(); });
    connect(save, &QPushButton::clicked, this, [this] {
        const std::string file = Frame().ChooseFile({}, "PNG (*.png)", 1, {});
        if (!file.empty())
            monitor_->PictureImage().save(QString::fromStdString(toUtf8(file)), "PNG");
    });
}

bool FuncViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The function box is filled again whenever it takes the focus, but not when the focus comes back from the
    // box's own list as it closes: the refill came before the choice was reported and dropped it, so that a
    // function chosen from the opened list was never taken.
    if (watched == functions_ && event->type() == QEvent::FocusIn && !validating_ &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        FillFunctionList();
    return QWidget::eventFilter(watched, event);
}

void FuncViewer::FollowBackground()
{
    const std::uint32_t background = BackgroundOf(monitor_->Canvas());
    if (background == keyBackground_ && colourKey_->count() == 7)
        return;
    keyBackground_ = background;
    // The key and the curve list stand on the monitor's background, each curve's entry in its colour.
    for (QListWidget* list : {colourKey_, curves_}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, monitors::ColourFromRef(background));
        list->setPalette(palette);
    }
    colourKey_->clear();
    for (int i = 0; i < 7; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("\u25A0"), colourKey_);
        item->setForeground(monitors::ColourFromRef(FunctionMonitorColours()[i]));
        item->setToolTip(QString::number(i + 1));
    }
}

QWidget* FuncViewer::Control(int id) const { return findChild<QWidget*>(QStringLiteral("c%1").arg(id)); }
QLineEdit* FuncViewer::Field(int id) const { return findChild<QLineEdit*>(QStringLiteral("c%1").arg(id)); }

void FuncViewer::PlaceAtRight(int right, int height)
{
    setGeometry(right - width(), 0, width(), height);
    update();
}

bool FuncViewer::UnitFieldUsable(int field) const
{
    if (!Field(field)->text().trimmed().isEmpty())
        return true;
    const auto& curves = monitor_->Curves();
    if (curves.empty())
        return false;
    const FunctionCurve& first = *curves.front();
    if (field == 223)
        return first.function->ValueUnit().isDimensionless();
    if (first.function->ArgumentCount() == 0)
        return true;
    return first.function->ArgumentUnit(first.variedArgument - 1).isDimensionless();
}

std::string FuncViewer::GetUnitText(int field) const
{
    if (UnitFieldUsable(field))
        return Bracketed(cp(Field(field)->text().left(255)));
    if (!function_)
        return {};
    if (field == 222)
        return function_->ArgumentCount() > 0 ? UnitText(function_->ArgumentUnit(variedArgument_ - 1)) : std::string();
    return UnitText(function_->ValueUnit());
}

void FuncViewer::ReportUnitError(int group, int code, const std::string& argument, int field)
{
    validating_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(monitor_->parentWidget()))
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    if (argument.empty())
        logError(group, code);
    else
        logErrorArg(group, code, argument);
    Show();
    validating_ = false;
    Field(field)->setFocus();
}

bool FuncViewer::ParseUnitField(int field, Unit& unit)
{
    if (validating_)
        return false;
    const std::string typed = cp(Field(field)->text().left(255));
    double value = 0;
    Unit parsed;
    const std::uint64_t before = messageCount();
    if (!ReadScalar("1 " + Bracketed(typed), value, parsed)) {
        truncateMessages(before);
        validating_ = true;
        logErrorArg(5, 8, typed);
        Show();
        validating_ = false;
        return false;
    }
    const auto& curves = monitor_->Curves();
    if (!curves.empty()) {
        const FunctionCurve& first = *curves.front();
        if (field == 223 && !SameExponents(parsed, first.function->ValueUnit())) {
            ReportUnitError(4, 47, {}, field);
            return false;
        }
        if (field == 222 && first.function->ArgumentCount() > 0 &&
            !SameExponents(parsed, first.function->ArgumentUnit(first.variedArgument - 1))) {
            ReportUnitError(4, 34, {}, field);
            return false;
        }
    }
    unit = parsed;
    return true;
}

double FuncViewer::ArgumentUnitScale()
{
    double value = 0;
    Unit unit;
    const std::uint64_t before = messageCount();
    if (!ReadScalar("1 " + GetUnitText(222), value, unit) || value == 0) {
        if (messageCount() == before)
            logErrorArg(5, 8, GetUnitText(222));
        Show();
        return 0;
    }
    return 1 / value;
}

double FuncViewer::ValueUnitScale()
{
    double value = 0;
    Unit unit;
    const std::uint64_t before = messageCount();
    if (!ReadScalar("1 " + GetUnitText(223), value, unit) || value == 0) {
        if (messageCount() == before)
            logErrorArg(5, 8, GetUnitText(223));
        Show();
        return 0;
    }
    return 1 / value;
}

bool FuncViewer::ParseValueField(int field, double& value)
{
    std::string text = cp(Field(field)->text());
    if (text.find_first_not_of(' ') == std::string::npos)
        return false;
    if (text.find('[') == std::string::npos) {
        if (field < 131) {
            if (UnitFieldUsable(222))
                text += GetUnitText(222);
        } else if (function_ && field - 131 < function_->ArgumentCount()) {
            text += UnitText(function_->ArgumentUnit(static_cast<unsigned>(field - 131)));
        }
    }
    Unit unit;
    const std::uint64_t before = messageCount();
    if (!ReadScalar(text, value, unit)) {
        if (messageCount() == before)
            logError(4, 45);
        Show();
        value = 0;
        return false;
    }
    return true;
}

bool FuncViewer::FillFunctionList()
{
    functions_->clear();
    Unit v, a;
    bool haveV = false, haveA = false;
    if (UnitFieldUsable(223)) {
        if (!ParseUnitField(223, v))
            return false;
        haveV = true;
    }
    if (UnitFieldUsable(222)) {
        if (!ParseUnitField(222, a))
            return false;
        haveA = true;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return true;
    std::vector<dmsPassport*> found;
    store->objectList.CollectByType(kFunctionType, store->Root(), true, found);
    for (dmsPassport* object : found) {
        auto* f = dynamic_cast<dmsFunction*>(object);
        if (!f || f->IsUnnamed())
            continue;
        const bool valueFits = !haveV || SameExponents(f->ValueUnit(), v);
        bool listed = valueFits;
        if (haveA) {
            bool argumentFits = f->ArgumentCount() == 0;
            for (int k = 0; k < f->ArgumentCount(); ++k)
                argumentFits = argumentFits || SameExponents(f->ArgumentUnit(static_cast<unsigned>(k)), a);
            listed = valueFits && argumentFits;
        }
        if (listed)
            functions_->addItem(qt(FullDottedName(f)));
    }
    return true;
}

void FuncViewer::SelectFunction()
{
    const int selected = functions_->currentIndex();
    if (selected < 0)
        return;
    dmsObjectStore* store = dmsObjectStore::Current();
    function_ = store ? dynamic_cast<dmsFunction*>(store->FindByName(cp(functions_->itemText(selected)))) : nullptr;
    if (!function_)
        return;
    argumentCount_ = function_->ArgumentCount();
    for (int k = 0; k < 5; ++k) {
        argumentButtons_[k]->setChecked(false);
        argumentButtons_[k]->setEnabled(k < argumentCount_);
        Field(131 + k)->setEnabled(k < argumentCount_);
    }
    for (int id = 110; id <= 119; ++id)
        Field(id)->clear();
    for (int id = 131; id <= 135; ++id)
        Field(id)->clear();
    if (argumentCount_ == 0) {
        Control(334)->setEnabled(true);
        variedArgument_ = 1;
    } else {
        Control(334)->setEnabled(false);
    }
}

void FuncViewer::SelectArgument(int k)
{
    if (!function_ || k < 0 || k >= function_->ArgumentCount())
        return;
    if (UnitFieldUsable(222)) {
        Unit a;
        if (!ParseUnitField(222, a) || !SameExponents(a, function_->ArgumentUnit(static_cast<unsigned>(k)))) {
            argumentButtons_[k]->setChecked(false);
            return;
        }
    }
    variedArgument_ = k + 1;
    argumentCount_ = function_->ArgumentCount();
    const double a = ArgumentUnitScale();
    rangeLow_ = a * function_->ArgumentMin(static_cast<unsigned>(k));
    rangeHigh_ = a * function_->ArgumentMax(static_cast<unsigned>(k));
    LayoutArgumentRows(k, false);
    rangeStartId_ = 110 + 2 * k;
    rangeEndId_ = 111 + 2 * k;
    ShowArgumentFields(rangeStartId_, rangeEndId_);
    Control(334)->setEnabled(true);
}

void FuncViewer::LayoutArgumentRows(int k, bool readOnly)
{
    argumentButtons_[0]->setChecked(false);
    for (int j = 0; j < 5; ++j) {
        QLineEdit* fixed = Field(131 + j);
        fixed->show();
        if (j >= argumentCount_) {
            fixed->clear();
            fixed->setReadOnly(true);
        } else {
            fixed->setReadOnly(readOnly);
        }
        Field(110 + 2 * j)->hide();
        Field(111 + 2 * j)->hide();
        if (j > 0)
            argumentButtons_[j]->setChecked(false);
    }
    if (k < 0 || k >= 5)
        return;
    argumentButtons_[k]->setChecked(true);
    Field(110 + 2 * k)->setReadOnly(readOnly);
    Field(111 + 2 * k)->setReadOnly(readOnly);
    Field(110 + 2 * k)->show();
    Field(111 + 2 * k)->show();
    Field(131 + k)->hide();
}

void FuncViewer::ShowArgumentFields(int startField, int endField)
{
    const std::string u = GetUnitText(222);
    const bool empty = monitor_->Curves().empty();
    Field(startField)->setText(qt(Exponent3(empty ? rangeLow_ : monitor_->xMin) + u));
    Field(endField)->setText(qt(Exponent3(empty ? rangeHigh_ : monitor_->xMax) + u));
    Field(startField)->setReadOnly(!empty);
    Field(endField)->setReadOnly(!empty);
    for (int i = 0; function_ && i < argumentCount_ && i < 5; ++i)
        if (i != variedArgument_ - 1)
            Field(131 + i)->setText(qt(" 0.000e+00" + UnitText(function_->ArgumentUnit(static_cast<unsigned>(i)))));
}

bool FuncViewer::ComputeValueRange()
{
    if (!function_)
        return false;
    const double b = ValueUnitScale();
    const double a = ArgumentUnitScale();
    if (a == 0 || b == 0)
        return false;
    FunctionMonitor& m = *monitor_;
    const int n = std::clamp(FunctionMonitorSampleCount(), 1, kMaxFunctionSamples);
    const int count = function_->ArgumentCount();
    double yLow = 0, yHigh = 0;
    if (count > 0) {
        double start = 0, end = 0;
        if (!ParseValueField(rangeStartId_, start)) {
            Field(rangeStartId_)->setFocus();
            return false;
        }
        if (!ParseValueField(rangeEndId_, end)) {
            Field(rangeEndId_)->setFocus();
            return false;
        }
        if (start > end) {
            vdShell_0E::MessageBoxWithCaption(resourceText(19, "Начало диапазона больше его конца"), kBoxOk, 44);
            if (!m.Curves().empty())
                m.Rescale(334);
            Field(rangeEndId_)->setFocus();
            return false;
        }
        std::array<double, 5> args = fixedValues_;
        const int varied = variedArgument_ - 1;
        args[varied] = start;
        double y = 0;
        if (!function_->CalcWithArgs(&y, count, args.data())) {
            Show();
            return false;
        }
        yLow = yHigh = y * b;
        // The range is searched at the sample points by index (no accumulated step).
        for (int i = 1; i < n; ++i) {
            args[varied] = start + (end - start) * i / n;
            if (function_->CalcWithArgs(&y, count, args.data())) {
                yLow = std::min(yLow, y * b);
                yHigh = std::max(yHigh, y * b);
            }
        }
        if (m.Curves().empty()) {
            m.yMinSI = yLow / b;
            m.yMaxSI = yHigh / b;
            m.xMinSI = start;
            m.xMaxSI = end;
            return true;
        }
    } else {
        yLow = b * function_->ValueMin();
        yHigh = b * function_->ValueMax();
        if (m.Curves().empty()) {
            m.xMinSI = function_->ArgumentMin(0);
            m.xMaxSI = function_->ArgumentMax(0);
            m.yMinSI = yLow / b;
            m.yMaxSI = yHigh / b;
            return true;
        }
    }
    m.yMaxSI = std::max(m.yMax, yHigh) / b;
    m.yMinSI = std::min(m.yMin, yLow) / b;
    return true;
}

void FuncViewer::AddCurve()
{
    if (!function_)
        return;
    const int count = function_->ArgumentCount();
    for (int k = 0; k < count && k < 5; ++k) {
        fixedValues_[k] = 0;
        if (!argumentButtons_[k]->isEnabled() || k == variedArgument_ - 1)
            continue;
        if (!ParseValueField(131 + k, fixedValues_[k])) {
            Field(131 + k)->setFocus();
            return;
        }
    }
    if (!ComputeValueRange())
        return;
    FunctionMonitor& m = *monitor_;
    m.colourIndex = m.colourIndex >= 6 ? 0 : m.colourIndex + 1;
    for (int id : kScrollButtons)
        Control(id)->setEnabled(true);
    Control(337)->setEnabled(true);
    Control(334)->setEnabled(false);
    auto curve = std::make_unique<FunctionCurve>();
    curve->function = function_;
    if (count == 0)
        variedArgument_ = 1;
    curve->variedArgument = variedArgument_;
    for (int k = 0; k < 5; ++k) {
        auto value = std::make_unique<dmsValue>(k < count ? fixedValues_[k] : 0.0);
        if (k < count)
            value->SetWithUnit(fixedValues_[k], function_->ArgumentUnit(static_cast<unsigned>(k)), true, false);
        curve->argumentValues[k] = std::move(value);
    }
    curve->colourIndex = m.colourIndex;
    m.Curves().push_back(std::move(curve));
    auto* item = new QListWidgetItem(qt(FullDottedName(function_)), curves_);
    item->setForeground(monitors::ColourFromRef(FunctionMonitorColours()[m.colourIndex]));
    curves_->setCurrentItem(item);
    if (!UnitFieldUsable(223))
        Field(223)->setText(qt(UnitText(function_->ValueUnit())));
    if (!UnitFieldUsable(222) && count > 0)
        Field(222)->setText(qt(UnitText(function_->ArgumentUnit(static_cast<unsigned>(variedArgument_ - 1)))));
    m.Rescale(334);
}

void FuncViewer::DeleteCurve()
{
    const int row = curves_->currentRow();
    auto& curves = monitor_->Curves();
    if (row < 0 || row >= static_cast<int>(curves.size()))
        return;
    delete curves_->takeItem(row);
    curves.erase(curves.begin() + row);
    monitor_->Paint();
    if (curves.empty()) {
        ClearAll();
        return;
    }
    curves_->setCurrentRow(curves_->count() - 1);
    ShowSelectedCurve();
}

int FuncViewer::ClearAll()
{
    FunctionMonitor& m = *monitor_;
    m.Curves().clear();
    curves_->clear();
    functions_->clear();
    m.xMin = m.xMax = 0;
    m.yMin = 1e10;
    m.yMax = -1e10;
    m.xStep = m.yStep = 0.1;
    for (int id : {334, 316, 337})
        Control(id)->setEnabled(false);
    if (variedArgument_ >= 1 && variedArgument_ <= 5)
        argumentButtons_[variedArgument_ - 1]->setChecked(false);
    for (int id = 110; id <= 119; ++id)
        Field(id)->clear();
    for (int id = 131; id <= 135; ++id)
        Field(id)->clear();
    Field(222)->clear();
    Field(223)->clear();
    m.Paint();
    m.colourIndex = -1;
    function_ = nullptr;
    return 1;
}

void FuncViewer::ShowSelectedCurve()
{
    const int row = curves_->currentRow();
    const auto& curves = monitor_->Curves();
    if (row < 0 || row >= static_cast<int>(curves.size())) {
        for (int id = 110; id <= 119; ++id)
            Field(id)->clear();
        for (int id = 131; id <= 135; ++id)
            Field(id)->clear();
        for (QRadioButton* b : argumentButtons_)
            b->setChecked(false);
        return;
    }
    const FunctionCurve& c = *curves[row];
    argumentCount_ = c.function->ArgumentCount();
    for (QRadioButton* b : argumentButtons_)
        b->setEnabled(false);
    Control(316)->setEnabled(true);
    Control(337)->setEnabled(true);
    Control(334)->setEnabled(false);
    LayoutArgumentRows(c.variedArgument - 1, true);
    for (int i = 0; i < argumentCount_ && i < 5; ++i)
        Field(131 + i)->setText(qt(FormatCurveArgument(c, i)));
    if (argumentCount_ > 0) {
        const int k = c.variedArgument - 1;
        const std::string u = GetUnitText(222);
        Field(110 + 2 * k)->setText(qt(Exponent3(monitor_->xMin) + u));
        Field(111 + 2 * k)->setText(qt(Exponent3(monitor_->xMax) + u));
    }
    const int entry = functions_->findText(qt(FullDottedName(c.function)));
    if (entry >= 0)
        functions_->setCurrentIndex(entry);
}

void FuncViewer::CheckLineWidth()
{
    const int p = lineWidth_->value();
    if (p == lineWidthPosition_)
        return;
    Unit v, a;
    if (ParseUnitField(223, v) && ParseUnitField(222, a)) {
        lineWidthPosition_ = p;
        lineWidthText_->setText(QString::asprintf("%4.2f", (p + 1) * 0.25));
        monitor_->Paint();
        return;
    }
    const QSignalBlocker block(lineWidth_);
    lineWidth_->setValue(lineWidthPosition_);
    lineWidthText_->setText(QString::asprintf("%4.2f", (lineWidthPosition_ + 1) * 0.25));
}

}  // namespace vdmon
