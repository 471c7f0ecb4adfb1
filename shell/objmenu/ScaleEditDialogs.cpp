// The band-scale edit dialogs: fill from the scale, apply the fields to it, refresh the computed bands.
#include "shell/objmenu/ScaleEditDialogs.h"

#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QButtonGroup>
#include <QAction>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumDialogMath.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "shell/ProjectLife.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/ToolbarSet.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ObjectNames.h"

namespace objmenu {

namespace {

enum Slot { kFlagSlot = 0, kLowerSlot, kUpperSlot, kUpperRelSlot, kBandsSlot, kStepSlot, kUnitSlot };

QString q(const std::string& codePage) { return QString::fromStdString(toUtf8(codePage)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

std::string Exponent(double x, int width = 11)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.4e", width, x);
    return buffer;
}

// The text of a parameter for its field: its reference text, else its full dotted name.
std::string ParameterText(dmsPassport* object)
{
    if (!object)
        return {};
    std::string text = object->GetRefText();
    if (text.empty())
        text = FullDottedName(object);
    return text;
}

// The value of a scalar parameter (through references and scalar definitions); false when none.
bool ParameterValue(dmsPassport* p, double& value)
{
    for (int depth = 0; p && depth < 64; ++depth) {
        if (auto* v = dynamic_cast<dmsValue*>(p)) {
            value = v->Value();
            return std::isfinite(value);
        }
        dmsPassport* next = dynamic_cast<dmsScalar*>(p) ? p->GetParam(0) : p->GetTarget();
        if (next == p)
            break;
        p = next;
    }
    return false;
}

int FlagOf(dmsPassport* p)
{
    auto* flag = dynamic_cast<dmsFLAG*>(p);
    return flag ? flag->FlagValue() : 0;
}

// Places a new object just before the scale in the model list and makes it a child of the root.
void PlaceBefore(OmegaSpectrum& scale, dmsPassport* object)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    if (scale.IsListed())
        store->objectList.InsertBefore(&scale, object);
    else
        store->objectList.Insert(object);
    if (dmsPassport* root = store->Root())
        root->AddChild(object, false, true);
}

}  // namespace

QPixmap FramePicture(int id)
{
    const QString path = QStringLiteral(":/icons/%1.png").arg(id);
    return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

QPixmap LibraryPicture(int id, int index)
{
    constexpr int kCell = 24;
    if (id == 238) {
        // The type pictures, in the order of the type list.
        const std::vector<int>& order = vdtree::ObjectTypeOrder();
        if (index < 0 || index >= static_cast<int>(order.size()))
            return {};
        // The dialog is one more user of the type pictures, which are made when no window holds them yet.
        vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
        images.AddUser();
        images.Create();
        QPixmap picture = images.Icon(vdtree::TypeImageIndex(order[index])).pixmap(kCell, kCell);
        images.ReleaseUser();
        return picture;
    }
    const QString path = vdwin::resourceLibrary().BitmapPath(id);
    if (path.isEmpty() || index < 0)
        return {};
    const QPixmap strip(path);
    if ((index + 1) * kCell > strip.width())
        return {};
    return strip.copy(index * kCell, 0, kCell, kCell);
}

std::string WriteValueWithUnit(dmsPassport* object, const Unit* unit)
{
    auto* value = dynamic_cast<dmsValue*>(object);
    if (unit && value && std::isfinite(value->Value())) {
        // The number is kept in the given unit; it is shown in the current system's unit of its kind. It stays a
        // plain number: the scale multiplies it by its unit's factor and refuses values with units of their own.
        const double shown = unit->valueInCurrentSystem(value->Value() * unit->factor);
        std::string text;
        formatUnit(*unit, text);
        if (std::isfinite(shown) && !text.empty())
            return Exponent(shown) + (text.front() == ' ' ? text : " " + text);
    }
    return ParameterText(object);
}

std::string FrequencyUnitText(const OmegaSpectrum& scale)
{
    std::string text;
    if (scale.SlotCount() > kUnitSlot && scale.GetParamRaw(kUnitSlot))
        text = StringTextOf(scale.GetParamRaw(kUnitSlot));
    if (text.empty()) {
        // The written unit comes with its brackets.
        formatUnit(scale.ScaleUnit(), text);
        const auto first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first);
    }
    return text.find_first_not_of("[ ]") == std::string::npos ? "[  ]" : text;
}

BandScaleDialog::BandScaleDialog(OmegaSpectrum& scale, bool main, ObjectEditRequest* request, QWidget* parent)
    : QDialog(parent), scale_(scale), main_(main), request_(request), openedIn_(dmsObjectStore::Current())
{
    const bool lin = linear();
    setObjectName(QString(lin ? "SPECTR_TYPE1" : "SPECTR_TYPE2") + (main ? "_MAIN" : ""));
    setWindowTitle(QString::fromUtf8(lin ? "Линейная шкала частот" : "Логарифмическая шкала частот"));
    auto* layout = new QVBoxLayout(this);
    // One picture button a tool bar, put into the dialog's rows; the button is named by its command.
    toolbars_ = std::make_unique<ToolbarSet>(this);
    auto tool = [this](QBoxLayout* row, int id, bool checkable, int tip, const QPixmap& picture) {
        QToolBar* bar = toolbars_->AddToolbarAt(QPoint(0, 0), id, checkable, tip, picture, QSize(24, 24));
        QAction* action = bar->actions().value(0);
        if (QWidget* button = bar->widgetForAction(action))
            button->setObjectName(QString("c%1").arg(id));
        row->addWidget(bar);
        return action;
    };
    QAction* comment = nullptr;
    if (main_) {
        auto* tools = new QHBoxLayout;
        QAction* ok = tool(tools, 300, false, 251, FramePicture(1416));
        QAction* cancel = tool(tools, 301, false, 187, FramePicture(1417));
        tool(tools, 302, false, 248, LibraryPicture(238, 1));  // help: no action
        comment = tool(tools, 101, false, 196, FramePicture(132));
        parameter_ = tool(tools, 102, true, 253, LibraryPicture(238, vdtree::ObjectTypeOrderPosition(1001)));
        tools->addStretch();
        layout->addLayout(tools);
        connect(ok, &QAction::triggered, this, [this] { accept(); });
        connect(cancel, &QAction::triggered, this, [this] { reject(); });
    }
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString("c%1").arg(id));
        e->installEventFilter(this);
        return e;
    };
    auto radio = [this](int id, const char* text) {
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        r->setObjectName(QString("c%1").arg(id));
        return r;
    };
    auto label = [this](int id) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("c%1").arg(id));
        return l;
    };
    if (main_) {
        name_ = edit(200);
        form->addRow(QString::fromUtf8("Имя"), name_);
        // 101: the comment of the scale in the text dialog; a comment edited there stays even on Cancel.
        connect(comment, &QAction::triggered, this, [this] {
            QDialog text(this);
            text.setObjectName("dmsEditText");
            auto* box = new QVBoxLayout(&text);
            auto* edit = new QPlainTextEdit(&text);
            edit->setObjectName("c100");
            edit->setPlainText(q(scale_.Caption()));
            edit->setReadOnly(!editable_);
            box->addWidget(edit);
            auto* keys = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &text);
            connect(keys, &QDialogButtonBox::accepted, &text, &QDialog::accept);
            connect(keys, &QDialogButtonBox::rejected, &text, &QDialog::reject);
            box->addWidget(keys);
            if (vdwin::runModal(text) == QDialog::Accepted && editable_)
                scale_.SetCaption(cp(edit->toPlainText()));
        });
    }
    auto* r30 = radio(30, "Границы — центры крайних полос");
    auto* r31 = radio(31, "Границы — края полос");
    auto* g1 = new QButtonGroup(this);
    g1->addButton(r30);
    g1->addButton(r31);
    form->addRow(r30);
    form->addRow(r31);
    form->addRow(QString::fromUtf8("Нижняя граница"), edit(50));
    auto* r41 = radio(41, "Верхняя граница");
    auto* r42 = radio(42, "Отношение верхней к нижней");
    auto* g2 = new QButtonGroup(this);
    g2->addButton(r41);
    g2->addButton(r42);
    form->addRow(r41, edit(51));
    form->addRow(r42, edit(52));
    auto* r43 = radio(43, "Число полос");
    auto* r44 = radio(44, lin ? "Ширина полосы" : "Параметр октавы");
    auto* g3 = new QButtonGroup(this);
    g3->addButton(r43);
    g3->addButton(r44);
    form->addRow(r43, edit(53));
    form->addRow(r44, edit(54));
    auto* unitRow = new QHBoxLayout;
    QLineEdit* unit = edit(55);
    unitRow->addWidget(unit);
    QAction* unitMenu = tool(unitRow, 106, false, 358, LibraryPicture(239, 11));
    form->addRow(QString::fromUtf8("Единица частоты"), unitRow);
    auto* computed = new QHBoxLayout;
    for (int id = 60; id <= 64; ++id)
        computed->addWidget(label(id));
    layout->addLayout(computed);
    bands_ = new QListWidget(this);
    bands_->setObjectName("c500");
    layout->addWidget(bands_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
    connect(buttons, &QDialogButtonBox::accepted, this, &BandScaleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BandScaleDialog::reject);
    layout->addWidget(buttons);

    // The unit menu of the unit field.
    InstallUnitMenu(unit);
    connect(unitMenu, &QAction::triggered, this, [this, unit] {
        unit->setFocus();
        LineEditField target(unit);
        ShowUnitMenu(this, target, QCursor::pos());
    });

    savedParams_.assign(6, nullptr);
    for (int s = kLowerSlot; s <= kStepSlot; ++s)
        savedParams_[s] = scale_.SlotCount() > s ? scale_.GetParamRaw(s) : nullptr;
    flagAtOpening_ = FlagOf(scale_.GetParamRaw(kFlagSlot));
    fill(true);

    dmsObjectStore* store = dmsObjectStore::Current();
    // A new scale, not in the model yet, is the editor's own.
    // The short form edits a spectrum dialog's own temporary scale, also while the model is fixed for its results.
    editable_ = !main_ ||
                ((!scale_.IsListed() || RootLetsEdit(&scale_)) && !scale_.IsInternal() && !(store && store->IsFixed()));
    if (main_) {
        if (scale_.IsUnnamed() && store)
            name_->setText(q(store->MakeUniqueName(nullptr, scale_.TypeCode())));
        else
            name_->setText(q(scale_.GetName()));
        nameAtOpening_ = scale_.IsUnnamed() ? std::string() : scale_.GetName();
        commentAtOpening_ = scale_.Caption();
        wasParameter_ = scale_.IsAssemblyParameter();
        parameter_->setChecked(wasParameter_);
        // Switched off, the scale leaves its model's formal parameters at once; switched on, at OK.
        connect(parameter_, &QAction::toggled, this, [this](bool on) {
            if (!on && scale_.IsAssemblyParameter())
                scale_.Unbind();
        });
    }
    if (!editable_) {
        if (name_)
            name_->setReadOnly(true);
        for (int id = 50; id <= 55; ++id)
            field(id)->setReadOnly(true);
        unitMenu->setEnabled(false);
        if (parameter_)
            parameter_->setEnabled(false);
    }
    // The pairs: the chosen one of each is writable.
    auto pairs = [this, r41, r43] {
        if (!editable_)
            return;
        field(51)->setReadOnly(!r41->isChecked());
        field(52)->setReadOnly(r41->isChecked());
        field(53)->setReadOnly(!r43->isChecked());
        field(54)->setReadOnly(r43->isChecked());
    };
    pairs();
    for (QRadioButton* r : {r41, r42, r43, r44})
        connect(r, &QRadioButton::toggled, this, [this, r, pairs](bool on) {
            if (!on)
                return;
            (void)r;
            pairs();
            Refresh();
        });
    for (QRadioButton* r : {r30, r31})
        connect(r, &QRadioButton::clicked, this, [this] { Refresh(); });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

BandScaleDialog::~BandScaleDialog()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    if (changed_ && request_)
        request_->result = 1;
    if (gone_)
        return;
    // The edges follow the scale's unit again once the dialog is gone.
    if (auto* log = dynamic_cast<OmegaSpectrumT2*>(&scale_))
        log->applyUnit = true;
}

bool BandScaleDialog::linear() const { return scale_.MethodCode() == kLinearScaleMethod; }

QLineEdit* BandScaleDialog::field(int id) const { return findChild<QLineEdit*>(QString("c%1").arg(id)); }

bool BandScaleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int id = 50; id <= 54; ++id)
            if (watched == field(id))
                lastField_ = id;
    } else if (event->type() == QEvent::FocusOut) {
        for (int id = 50; id <= 54; ++id)
            if (watched == field(id)) {
                Refresh();
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void BandScaleDialog::changeEvent(QEvent* event)
{
    // Leaving the dialog (for a pick in the project tree) remembers the value field that has the focus.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        lastField_ = 0;
        for (int id = 50; id <= 54; ++id)
            if (focusWidget() && focusWidget() == field(id))
                lastField_ = id;
    }
    QDialog::changeEvent(event);
}

void BandScaleDialog::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    // The scale of the model deleted (the notice comes before it goes) or its project closed: the dialog closes
    // without touching the scale again, and the runner leaves it alone too.
    const bool deleted = message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == &scale_;
    if (main_ && request_ && !gone_ && (deleted || (message == 6025 && ClosingProjectHolds(openedIn_)))) {
        gone_ = true;
        changed_ = false;
        request_->object = nullptr;
        request_->projectClosed = !deleted;
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Picks go to the main form only, the short form has no name field.
    if (message != 6040 || !main_ || !editable_ || lastField_ == 0 || !lParam)
        return;
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    QLineEdit* e = field(lastField_);
    if (!e || e->isReadOnly())
        return;
    e->insert(q(FullDottedName(object)));
}

void BandScaleDialog::fill(bool withOutputs)
{
    const bool lin = linear();
    if (withOutputs) {
        const int flag = FlagOf(scale_.GetParamRaw(kFlagSlot));
        findChild<QRadioButton*>(flag == kFlagSimpleMean ? "c30" : "c31")->setChecked(true);
        field(55)->setText(q(FrequencyUnitText(scale_)));
        rememberedTexts_.assign(5, std::string());
        bool upperGiven = false, countGiven = false;
        for (int s = kLowerSlot; s <= kStepSlot; ++s) {
            dmsPassport* p = scale_.SlotCount() > s ? scale_.GetParamRaw(s) : nullptr;
            if (!p)
                continue;
            // The bounds (and the linear band width) are frequencies: once an analysis gave the scale its
            // unit they are written in the scale's own unit.
            const bool frequency = s == kLowerSlot || s == kUpperSlot || (lin && s == kStepSlot);
            const Unit own = scale_.ScaleUnit();
            const std::string text = WriteValueWithUnit(p, scale_.unitApplied && frequency ? &own : nullptr);
            rememberedTexts_[s - 1] = text;
            field(49 + s)->setText(q(text));
            if (s == kUpperSlot)
                upperGiven = true;
            if (s == kBandsSlot)
                countGiven = true;
        }
        const bool relGiven = scale_.GetParamRaw(kUpperRelSlot) != nullptr;
        findChild<QRadioButton*>(upperGiven || !relGiven ? "c41" : "c42")->setChecked(true);
        const bool stepGiven = scale_.GetParamRaw(kStepSlot) != nullptr;
        findChild<QRadioButton*>(countGiven || !stepGiven ? "c43" : "c44")->setChecked(true);
    }
    showComputed();
}

void BandScaleDialog::showComputed()
{
    const bool lin = linear();
    const bool bounds = !findChild<QRadioButton*>("c30")->isChecked();
    double lower = 1, upper = 1000, step = lin ? 10 : 1;
    int count = 100;
    bool stepGiven = false;
    double v = 0;
    if (ParameterValue(scale_.GetParamRaw(kLowerSlot), v))
        lower = v;
    if (ParameterValue(scale_.GetParamRaw(kUpperRelSlot), v))
        upper = v * lower;
    if (ParameterValue(scale_.GetParamRaw(kUpperSlot), v))
        upper = v;
    if (ParameterValue(scale_.GetParamRaw(kStepSlot), v)) {
        step = v;
        stepGiven = true;
    }
    if (ParameterValue(scale_.GetParamRaw(kBandsSlot), v))
        count = static_cast<int>(v);
    const std::string unit = cp(field(55)->text());
    auto show = [this](int id, const std::string& text) {
        findChild<QLabel*>(QString("c%1").arg(id))->setText(q(text));
    };
    bands_->clear();
    std::vector<double> listed;
    if (lin) {
        CompleteLinearScale(!bounds, stepGiven, lower, upper, step, count);
        show(64, Exponent(step) + " " + unit);
        listed = LinearScaleListing(lower, step, count, bounds);
    } else {
        double c = 0;
        const std::uint64_t before = messageCount();
        if (!CompleteLogarithmicScale(bounds, stepGiven, lower, upper, step, count, c, &scale_)) {
            if (messageCount() > before)
                flushMessages();
            return;
        }
        show(64, Exponent(step));
        std::vector<double> edges;
        if (scale_.GetBandEdges(edges)) {
            // The edges come in SI; the list writes them in the scale's unit, as its unit text says.
            const double factor = scale_.ScaleUnit().factor;
            if (factor != 0 && factor != 1)
                for (double& e : edges)
                    e /= factor;
            if (bounds)
                listed = edges;
            else
                for (std::size_t i = 0; i + 1 < edges.size(); ++i)
                    listed.push_back(std::sqrt(edges[i] * edges[i + 1]));
        }
    }
    show(60, Exponent(lower) + " " + unit);
    show(61, Exponent(upper) + " " + unit);
    if (lin)
        show(62, cp(field(52)->text()));
    show(63, std::to_string(count));
    for (std::size_t i = 0; i < listed.size(); ++i)
        bands_->addItem(q(std::to_string(i + 1) + ") " + Exponent(listed[i]) + " " + unit));
}

bool BandScaleDialog::applyUnitText(bool& changed)
{
    const std::string text = cp(field(55)->text());
    const auto open = text.find('[');
    const auto close = open == std::string::npos ? std::string::npos : text.find(']', open);
    const std::string inner =
        open == std::string::npos
            ? text
            : text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    Unit unit;
    if (inner.find_first_not_of(' ') == std::string::npos)
        unit = HertzUnit();
    else if (!parseUnit(unit, inner)) {
        logError(3, 53);
        return false;
    }
    const Unit own = scale_.ScaleUnit();
    if (unit.exponents == own.exponents && unit.factor == own.factor)
        return true;
    dmsPassport* present = scale_.GetParamRaw(kUnitSlot);
    if (auto* string = dynamic_cast<dmsStringDef*>(present)) {
        if (string->IsInternal() && string->IsUnnamed())
            string->ClearInternal();
        string->SetText(text);
    } else {
        auto* made = new dmsStringDef(text);
        PlaceBefore(scale_, made);
        scale_.SetParam(kUnitSlot, made);
    }
    changed = true;
    return true;
}

bool BandScaleDialog::applyField(int id, int slot, bool& changed)
{
    const std::string text = cp(field(id)->text());
    if (text == rememberedTexts_[slot - 1] && scale_.GetParamRaw(slot))
        return true;
    dmsPassport* present = scale_.GetParamRaw(slot);
    if (present && ParameterText(present) == text) {
        rememberedTexts_[slot - 1] = text;
        return true;
    }
    // A field text is a scalar of the scale's model; only objects placed before the scale are visible.
    int line = 0, column = 0;
    dmsPassport* context = scale_.GetOwner();
    const std::uint64_t before = messageCount();
    dmsPassport* value = text.find_first_not_of(' ') == std::string::npos
                             ? nullptr
                             : ParseInModel(1021, -1, text, line, column, context, -1);
    if (!value) {
        if (messageCount() == before)
            logError(3, 54);
        flushMessages();
        return false;
    }
    // A number written with a unit of frequency, as the fields show it, stays a plain number in the scale's
    // own unit: the scale takes its parameters as numbers.
    if (auto* number = dynamic_cast<dmsValue*>(value)) {
        const Unit own = scale_.ScaleUnit();
        const Unit given = number->GetUnitOfValue();
        if (!given.isDimensionless() && given.sameDimension(own) && own.factor != 0 && number->Update())
            number->SetWithUnit(number->Value() / own.factor, Unit{}, true, false);
    }
    // The reader marks a literal it made as internal; the scale would take such a placeholder for a value not
    // given and compute its bands without it.
    if (value->IsInternal() && value->IsUnnamed())
        value->ClearInternal();
    if (!value->IsListed())
        PlaceBefore(scale_, value);
    scale_.SetParam(slot, value);
    changed = true;
    rememberedTexts_[slot - 1] = text;
    return true;
}

bool BandScaleDialog::Apply(bool& changed)
{
    if (auto* log = dynamic_cast<OmegaSpectrumT2*>(&scale_))
        log->applyUnit = false;
    const int flag = findChild<QRadioButton*>("c30")->isChecked() ? kFlagSimpleMean : kFlagBounds;
    const int present = FlagOf(scale_.GetParamRaw(kFlagSlot));
    if (flag != present || flag != flagAtOpening_) {
        if (auto* f = dynamic_cast<dmsFLAG*>(scale_.GetParamRaw(kFlagSlot))) {
            if (f->FlagValue() != flag) {
                f->SetFlag(flag);
                changed = true;
            }
        } else {
            auto* made = new dmsFLAG(flag);
            PlaceBefore(scale_, made);
            scale_.SetParam(kFlagSlot, made);
            changed = true;
        }
    }
    if (!applyUnitText(changed)) {
        flushMessages();
        return false;
    }
    const bool upper = findChild<QRadioButton*>("c41")->isChecked();
    const bool count = findChild<QRadioButton*>("c43")->isChecked();
    if (!applyField(50, kLowerSlot, changed) ||
        !applyField(upper ? 51 : 52, upper ? kUpperSlot : kUpperRelSlot, changed) ||
        !applyField(count ? 53 : 54, count ? kBandsSlot : kStepSlot, changed))
        return false;
    const int other[2] = {upper ? kUpperRelSlot : kUpperSlot, count ? kStepSlot : kBandsSlot};
    for (int s : other)
        if (scale_.GetParamRaw(s)) {
            scale_.SetParam(s, nullptr);
            changed = true;
        }
    if (!scale_.Update()) {
        flushMessages();
        return false;
    }
    return true;
}

void BandScaleDialog::Refresh()
{
    if (!editable_)
        return;
    bool changed = false;
    if (Apply(changed))
        fill(false);
    else
        bands_->clear();
}

void BandScaleDialog::accept()
{
    if (!editable_) {
        QDialog::reject();
        return;
    }
    bool changed = false;
    if (!main_)
        changed = true;
    if (main_) {
        changed = scale_.Caption() != commentAtOpening_;
        if (parameter_->isChecked() && !wasParameter_ && !scale_.IsAssemblyParameter()) {
            if (!scale_.DeclareParameter(true)) {
                flushMessages();
                return;
            }
            changed = true;
        } else if (!parameter_->isChecked() && wasParameter_) {
            changed = true;
        }
        bool renamed = false;
        if (!ApplyNameFromDlgItem(this, 200, &scale_, renamed))
            return;
        changed = changed || renamed;
    }
    if (!Apply(changed))
        return;
    for (int s = kLowerSlot; s <= kStepSlot && !changed; ++s)
        if (scale_.GetParamRaw(s) != savedParams_[s])
            changed = true;
    changed_ = changed;
    if (!changed) {
        QDialog::reject();
        return;
    }
    if (main_) {
        // The model hears of the change; a refusal keeps the dialog open.
        dmsObjectStore* store = dmsObjectStore::Current();
        if (store && scale_.IsListed() && !store->IsFixed() && !store->VerifyChangedObject(&scale_, true)) {
            flushMessages();
            return;
        }
        MarkProjectModified(true);
    }
    QDialog::accept();
}

void BandScaleDialog::reject()
{
    if (main_ && editable_) {
        // The formal-parameter state of opening comes back; a comment edited meanwhile stays.
        if (wasParameter_ && !scale_.IsAssemblyParameter())
            scale_.DeclareParameter(false);
        else if (!wasParameter_ && scale_.IsAssemblyParameter())
            scale_.Unbind();
    }
    for (int s = kLowerSlot; s <= kStepSlot; ++s)
        scale_.SetParam(s, savedParams_[s]);
    changed_ = main_ && scale_.Caption() != commentAtOpening_;
    QDialog::reject();
}

bool RunBandScaleDialog(OmegaSpectrum& scale, QWidget* parent)
{
    BandScaleDialog dialog(scale, false, nullptr, parent);
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

bool EditBandScale(dmsPassport* object)
{
    auto* scale = dynamic_cast<OmegaSpectrum*>(object);
    if (!scale || (scale->MethodCode() != kLinearScaleMethod && scale->MethodCode() != kLogarithmicScaleMethod))
        return false;
    if (!scale->IsListed()) {
        if (auto* lin = dynamic_cast<OmegaSpectrumT1*>(scale))
            lin->SetDefaults(1, 1000, 100, true);
        else if (auto* log = dynamic_cast<OmegaSpectrumT2*>(scale))
            log->SetDefaults(1, 100, 3, true);
    }
    ObjectEditRequest request;
    request.object = scale;
    return RunObjectEditDialog(request, [scale](ObjectEditRequest& r) -> QDialog* {
        return new BandScaleDialog(*scale, true, &r, vdFrameWindow::instance());
    });
}

}  // namespace objmenu
