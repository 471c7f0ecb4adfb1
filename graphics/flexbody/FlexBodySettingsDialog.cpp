/*
 * Keeps the display settings of flexible bodies in step with a form and a painted colour legend.
 * The source function yields body and record pairs, one record is current, and the controls are
 * filled from it. Slots write accepted edits into that record at once, light the apply buttons and
 * emit settings_changed, so applying means redrawing, or copying to the other bodies first. The
 * legend points at the same record and derives its title, range and gradient from it, so a slot
 * changes the record before it calls the legend's update. Range limits exist twice in a record: in
 * SI, and in the unit chosen in the form.
 */
#include "graphics/flexbody/FlexBodySettingsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/Unit.h"
#include "flexbody/dmsFlexBody.h"
#include "model/core/DrawServices.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString u8(const char* s) { return QString::fromUtf8(s); }

// The SI factor of a unit text; 1 when it does not parse.
double siFactor(const std::string& text)
{
    Unit unit;
    // Written as !(factor > 0) so that NaN is refused along with zero and negative factors.
    // Callers divide by the result, so a zero let through here would turn the shown range into
    // infinities.
    if (!parseUnit(unit, text) || !(unit.factor > 0) || !std::isfinite(unit.factor))
        return 1.0;
    return unit.factor;
}

double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Returns null for an id outside the table, and callers test for it. The pointer stays valid
// because the table is a static that is not changed after it is built.
const FlexFieldUnit* unitsOf(int field)
{
    const auto& table = FlexFieldUnits();
    const auto at = table.find(field);
    return at == table.end() ? nullptr : &at->second;
}

std::string fieldName(int field)
{
    const auto& table = FlexFieldNames();
    const auto at = table.find(field);
    return at == table.end() ? std::string{} : at->second;
}

}  // namespace

const std::unordered_map<int, std::string>& FlexFieldNames()
{
    // Built on the first call and kept for the life of the program, so handing out references is
    // fine. The order of ids matters: 0 to 3 are displacements, 4 to 10 strains and 11 to 17
    // stresses, and FlexFieldUnits cuts the ids at the same places.
    static const std::unordered_map<int, std::string> names = {
        {0, "Длина вектора перемещения"},
        {1, "Перемещение X"},
        {2, "Перемещение Y"},
        {3, "Перемещение Z"},
        {4, "Экв. деформация по Мизесу"},
        {5, "Линейная деформация XX"},
        {6, "Линейная деформация YY"},
        {7, "Линейная деформация ZZ"},
        {8, "Сдвиговая деформация XY"},
        {9, "Сдвиговая деформация XZ"},
        {10, "Сдвиговая деформация YZ"},
        {11, "Экв. напряжение по Мизесу"},
        {12, "Нормальное напряжение XX"},
        {13, "Нормальное напряжение YY"},
        {14, "Нормальное напряжение ZZ"},
        {15, "Касательное напряжение XY"},
        {16, "Касательное напряжение XZ"},
        {17, "Касательное напряжение YZ"},
    };
    return names;
}

const std::unordered_map<int, FlexFieldUnit>& FlexFieldUnits()
{
    static const std::unordered_map<int, FlexFieldUnit> units = [] {
        // Each list begins with the SI unit, so a unitIndex of 0 shows the stored values unscaled.
        // Records store positions in these lists, so reordering a list would change the unit that
        // an existing record selects.
        const std::vector<std::string> length = {"m", "mm", "cm", "km"};
        const std::vector<std::string> strain = {"1", "%"};
        const std::vector<std::string> stress = {"Pa", "kPa", "MPa"};
        std::unordered_map<int, FlexFieldUnit> out;
        for (int id = 0; id <= 17; ++id) {
            // The group number is also the slot of the record's unitIndex array. Id 3 gets group 0
            // and lengths, id 4 group 1 and strains, id 12 group 2 and Pa, kPa, MPa.
            if (id <= 3)
                out[id] = {0, length};
            else if (id <= 10)
                out[id] = {1, strain};
            else
                out[id] = {2, stress};
        }
        return out;
    }();
    return units;
}

std::vector<FlexBodyRecord> CurrentFlexBodyRecords()
{
    std::vector<FlexBodyRecord> out;
    // With no current store there are no bodies to list, and the result is empty rather than an
    // error.
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return out;
    for (dmsPassport* object : store->objectList.ToVector())
        if (auto* body = dynamic_cast<dmsFlexBody*>(object)) {
            body->Display().RefreshNames(body->DisplaySettings());
            // The record is passed on by address and stays the property of its body. Whoever keeps
            // the list has to drop the entry before the body is deleted, which is the purpose of
            // forget_body.
            out.push_back({body, &body->DisplaySettings()});
        }
    return out;
}

// ---- the legend ----

void ColorLegend::attach(FlexBodyDisplaySettings* record)
{
    settings = record;
    // update returns at once when there is no record, so the flag has to be cleared here or paint
    // would go on drawing the old legend.
    if (!record)
        visible = false;
    update();
}

void ColorLegend::update()
{
    if (!settings)
        return;
    visible = settings->showLegend != 0;
    // A hidden legend keeps its old range, title and gradient. They are worked out again by the
    // first update that finds showLegend set.
    if (!visible)
        return;
    manual = settings->manualRange != 0;
    std::string unit;
    if (const FlexFieldUnit* units = unitsOf(settings->fieldId)) {
        // The group is clamped to the three slots of unitIndex and a negative index is raised to
        // 0. An index past the end of the list leaves the unit text empty instead of reading
        // outside it.
        const int g = std::clamp(units->group, 0, 2);
        const auto k = static_cast<std::size_t>(std::max(settings->unitIndex[static_cast<std::size_t>(g)], 0));
        if (k < units->names.size())
            unit = units->names[k];
    }
    // Turns SI into the shown unit by multiplication. For mm the factor is 0.001 and the scale
    // 1000, so 0.002 m is labelled 2.
    display_scale = 1.0 / siFactor(unit);
    if (manual) {
        // The shown limits are already in the chosen unit, so scaling them again would be wrong.
        // In both branches top and span end up in shown units, which is what value_labels expects.
        top = settings->maximumShown;
        span = settings->maximumShown - settings->minimumShown;
    } else {
        top = display_scale * settings->maximum;
        span = display_scale * (settings->maximum - settings->minimum);
    }
    title = fieldName(settings->fieldId) + " [" + unit + "]";
    // Starting from a new gradient drops the colour stops of the previous palette. Stop 0 belongs
    // to the minimum and stop 1 to the maximum, because paint starts the gradient at the bottom of
    // the bar.
    gradient = QLinearGradient();
    if (settings->palette == 2) {
        gradient.setColorAt(0, Qt::blue);
        gradient.setColorAt(0.25, Qt::cyan);
        gradient.setColorAt(0.5, Qt::green);
        gradient.setColorAt(0.75, Qt::yellow);
        gradient.setColorAt(1, Qt::red);
    } else {
        gradient.setColorAt(0, QColor(55, 55, 55));
        gradient.setColorAt(1, Qt::white);
    }
}

// A cheaper path for a changing automatic range: top and span are computed again, while the scale,
// title and gradient of the last update are reused. After a change of field, unit or palette,
// update is needed instead. A manual range is left alone.
void ColorLegend::refresh_auto_range()
{
    if (!visible || manual || !settings)
        return;
    top = settings->maximum * display_scale;
    span = display_scale * (settings->maximum - settings->minimum);
}

std::vector<QString> ColorLegend::value_labels() const
{
    std::vector<QString> out;
    // Five values from the maximum down to the minimum in quarter steps. With top 10 and span 8
    // they are 10, 8, 6, 4 and 2, matching the five ticks that paint draws from the top.
    for (int i = 0; i <= 4; ++i)
        out.push_back(QString::number(top - 0.25 * i * span, 'g', 5));
    return out;
}

void ColorLegend::paint(QPaintDevice* device) const
{
    if (!visible || !device)
        return;
    const int W = device->width(), H = device->height();
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar is 30 pixels wide, starts 175 pixels from the right edge and runs from y = 150 to 25
    // pixels above the bottom. On a device 575 pixels high it is 400 pixels tall and ends at y =
    // 550.
    const QRect bar(W - 175, 150, 30, H - 175);
    // A copy is positioned, since paint is const and the end points depend on the size of the
    // device being painted.
    QLinearGradient g = gradient;
    g.setStart(bar.bottomLeft());
    g.setFinalStop(bar.topLeft());
    painter.fillRect(bar, g);
    painter.setPen(Qt::black);
    painter.drawRect(bar);
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    const int R = bar.x() + bar.width();
    const std::vector<QString> labels = value_labels();
    for (int i = 0; i <= 4; ++i) {
        // Uses the same 150 and H - 175 as the bar, so changing one means changing the other. At H
        // = 575 the ticks sit at 150, 250, 350, 450 and 550.
        const int y = static_cast<int>((H - 175) * (0.25 * i)) + 150;
        painter.drawLine(R + 5, y, R + 15, y);
        painter.drawText(R + 18, y + 5, labels[static_cast<std::size_t>(i)]);
    }
    // Moves the origin beside the lower end of the bar and turns the axes, so that text drawn
    // along x runs upwards.
    painter.translate(W - 13, H - 25);
    painter.rotate(-90);
    font.setPointSize(20);
    painter.setFont(font);
    const QString text = u8(title);
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    // Centres the title on the height of the bar. A 400 pixel bar and a 300 pixel title give an
    // offset of 50; a title longer than the bar gives a negative offset and sticks out equally at
    // both ends.
    painter.drawText((H - 175 - advance) / 2, 0, text);
}

// ---- the dialog ----

FlexBodySettingsDialog::FlexBodySettingsDialog(ColorLegend* legend, QWidget* parent, RecordSource source)
    : QDialog(parent), source_(source ? std::move(source) : RecordSource(CurrentFlexBodyRecords)), legend_(legend)
{
    // The widgets have to exist before clear_controls and fill touch them.
    build_form();
    setWindowTitle(u8("Настройка визуализации упругих тел"));
    bodies_ = source_();
    clear_controls();
    if (!bodies_.empty()) {
        current_ = bodies_.front().settings;
        // Attached before fill, because fill runs slots that update the legend and these should
        // already work on this record. That is also why fill gets false here and does not attach
        // again.
        if (legend_)
            legend_->attach(current_);
        fill(false);
    }
    // The signals activated, clicked and textEdited come from user actions and not from
    // setCurrentIndex, setChecked or setText. Code that fills the form therefore does not trigger
    // these slots, and where fill needs their effect it calls them itself. Signals such as
    // currentIndexChanged would make filling the form write into the records.
    connect(body_box, QOverload<int>::of(&QComboBox::activated), this, &FlexBodySettingsDialog::select_flexbody);
    connect(base_box, QOverload<int>::of(&QComboBox::activated), this, &FlexBodySettingsDialog::select_basenode);
    connect(field_box, QOverload<int>::of(&QComboBox::activated), this, &FlexBodySettingsDialog::select_field);
    connect(unit_box, QOverload<int>::of(&QComboBox::activated), this, &FlexBodySettingsDialog::select_unit);
    connect(palette_box, QOverload<int>::of(&QComboBox::activated), this, &FlexBodySettingsDialog::select_palette);
    connect(manual_box, &QCheckBox::clicked, this, &FlexBodySettingsDialog::clicked_manual_range);
    connect(legend_box, &QCheckBox::clicked, this, &FlexBodySettingsDialog::clicked_legend);
    connect(scale_box, &QCheckBox::clicked, this, &FlexBodySettingsDialog::clicked_scale);
    connect(max_edit, &QLineEdit::textEdited, this, &FlexBodySettingsDialog::change_max);
    connect(min_edit, &QLineEdit::textEdited, this, &FlexBodySettingsDialog::change_min);
    connect(scale_edit, &QLineEdit::textEdited, this, &FlexBodySettingsDialog::change_scale);
    connect(all_button, &QPushButton::clicked, this, &FlexBodySettingsDialog::acc_to_all_clicked);
    connect(accept_button, &QPushButton::clicked, this, &FlexBodySettingsDialog::accept_clicked);
    connect(ok_button, &QPushButton::clicked, this, &FlexBodySettingsDialog::ok_clicked);
}

FlexBodySettingsDialog::~FlexBodySettingsDialog() = default;

void FlexBodySettingsDialog::build_form()
{
    setObjectName("DlgCrtFemModel");
    setFixedSize(450, 530);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(this);
    // Every control below gets this frame as its parent, so Qt deletes them with the dialog and
    // the member pointers own nothing.
    auto* frame = new QFrame(this);
    frame->setObjectName("_frm");
    frame->setMaximumSize(415, 600);
    QFont ten = frame->font();
    ten.setPointSize(10);
    frame->setFont(ten);
    grid->addWidget(frame, 0, 0);
    auto* column = new QVBoxLayout(frame);
    column->setObjectName("verticalLayout_4");
    column->setContentsMargins(0, 0, 0, 0);

    auto heading = [&](const char* name, const char* text) {
        auto* label = new QLabel(u8(text), frame);
        label->setObjectName(name);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        column->addWidget(label);
    };
    auto row = [&](const char* label_name, const char* text, int label_width, QWidget* a, QWidget* b = nullptr) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(u8(text), frame);
        label->setObjectName(label_name);
        label->setMaximumWidth(label_width);
        // The minimum must not exceed the maximum. Widths of 130 and 110 both come out as fixed
        // widths, since min(130, 130) is 130 and min(110, 130) is 110.
        label->setMinimumWidth(std::min(label_width, 130));
        line->addWidget(label);
        line->addWidget(a);
        if (b)
            line->addWidget(b);
        column->addLayout(line);
    };
    auto combo = [&](const char* name) {
        auto* box = new QComboBox(frame);
        box->setObjectName(name);
        box->setFixedHeight(25);
        return box;
    };
    auto line = [&](const char* name) {
        auto* l = new QFrame(frame);
        l->setObjectName(name);
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        column->addWidget(l);
    };

    heading("label_3", "Данные для визуализации");
    body_box = combo("comboBox_FlexBody");
    row("label", "Выбор упругого тела:", 130, body_box);
    base_box = combo("comboBox_BaseNode");
    base_box->setMinimumWidth(200);
    base_box->setMaximumWidth(300);
    row("label_9", "Выбор базового узла:", 130, base_box);
    field_box = combo("comboBox_Variable");
    field_box->setFixedWidth(200);
    unit_box = combo("comboBox_Units");
    row("label_2", "Выбор поля:", 130, field_box, unit_box);
    line("line");
    heading("label_5", "Шкала");
    manual_box = new QCheckBox(u8("Вручную"), frame);
    manual_box->setObjectName("checkBox_ManualRange");
    column->addWidget(manual_box);
    max_edit = new QLineEdit(frame);
    max_edit->setObjectName("lineEdit_Max");
    max_edit->setFixedSize(250, 25);
    row("label_4", "Максимум:", 130, max_edit);
    min_edit = new QLineEdit(frame);
    min_edit->setObjectName("lineEdit_Min");
    min_edit->setFixedSize(250, 25);
    row("label_6", "Минимум:", 130, min_edit);
    line("line_2");
    heading("label_8", "Палитра");
    palette_box = combo("comboBox_Palette");
    row("label_7", "Тип палитры:", 110, palette_box);
    legend_box = new QCheckBox(u8("Цветовая легенда"), frame);
    legend_box->setObjectName("checkBox_Legend");
    column->addWidget(legend_box);
    line("line_3");
    auto* scale_line = new QHBoxLayout;
    scale_line->setObjectName("horizontalLayout_2");
    scale_box = new QCheckBox(u8("Множитель упругих перемещений:"), frame);
    scale_box->setObjectName("checkBox_Scale");
    scale_edit = new QLineEdit(frame);
    scale_edit->setObjectName("lineEdit_Scale");
    scale_edit->setFixedSize(180, 25);
    scale_line->addWidget(scale_box);
    scale_line->addWidget(scale_edit);
    column->addLayout(scale_line);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("horizontalLayout");
    buttons->setSizeConstraint(QLayout::SetMinAndMaxSize);
    all_button = new QPushButton(u8("Применить ко всем"), frame);
    all_button->setObjectName("pushButton_AccToAll");
    all_button->setMinimumWidth(150);
    all_button->setMaximumWidth(200);
    accept_button = new QPushButton(u8("Применить"), frame);
    accept_button->setObjectName("button_accept");
    accept_button->setMaximumHeight(25);
    ok_button = new QPushButton(u8("OK"), frame);
    ok_button->setObjectName("button_ok");
    ok_button->setMaximumHeight(25);
    buttons->addWidget(all_button);
    buttons->addStretch(1);
    buttons->addWidget(accept_button);
    buttons->addWidget(ok_button);
    column->addLayout(buttons);
}

// Puts the form into its state without a body: empty lists, disabled boxes and buttons, neutral
// numbers. The records are not touched, so fill can restore everything from them later.
void FlexBodySettingsDialog::clear_controls()
{
    for (QComboBox* box : {body_box, base_box, field_box, unit_box, palette_box})
        box->clear();
    for (QCheckBox* box : {legend_box, scale_box, manual_box}) {
        box->setEnabled(false);
        box->setChecked(false);
    }
    for (QLineEdit* edit : {max_edit, min_edit}) {
        edit->setEnabled(false);
        edit->setText(QString::number(0.0, 'f', 6));
    }
    scale_edit->setEnabled(false);
    scale_edit->setText(QString::number(1.0, 'f', 2));
    all_button->setEnabled(false);
    accept_button->setEnabled(false);
}

FlexBodyDisplaySettings* FlexBodySettingsDialog::live_current()
{
    if (!current_)
        return nullptr;
    // The stored pointer is compared with the listed records and not followed, because the record
    // behind it may already be gone. Slots that edit the current record call this before they use
    // current_.
    for (const FlexBodyRecord& r : bodies_)
        if (r.settings == current_)
            return current_;
    current_ = nullptr;
    if (legend_)
        legend_->attach(nullptr);
    clear_controls();
    return nullptr;
}

void FlexBodySettingsDialog::forget_body(const dmsPassport* body)
{
    FlexBodyDisplaySettings* record = nullptr;
    for (const FlexBodyRecord& r : bodies_)
        if (r.body == body)
            record = r.settings;
    if (!record)
        return;
    // The record pointer was saved above because it can't be looked up once its entry is erased.
    // Afterwards live_current finds current_ missing if it was this record, and clears the dialog;
    // if another body is current, nothing changes for it.
    std::erase_if(bodies_, [&](const FlexBodyRecord& r) { return r.body == body; });
    // Checked apart from current_, since the legend is an object passed in from outside and may
    // hold this record on its own account.
    if (legend_ && legend_->settings == record)
        legend_->attach(nullptr);
    (void)live_current();
}

void FlexBodySettingsDialog::mark_dirty()
{
    all_button->setEnabled(true);
    accept_button->setEnabled(true);
}

// The unit comes from the box on screen, not from the record. The box must therefore hold the
// right units before to_display_unit or to_si is called.
std::string FlexBodySettingsDialog::unit_text() const { return unit_box->currentText().toUtf8().toStdString(); }

// Divides by the SI factor: with mm chosen, 0.002 m becomes 2.
double FlexBodySettingsDialog::to_display_unit(double x) const { return x / siFactor(unit_text()); }

// The way back: with mm chosen, 2 becomes 0.002. A unit that does not parse leaves the number as
// it is, just as siFactor falls back to 1.
double FlexBodySettingsDialog::to_si(double x) const
{
    Unit unit;
    if (!parseUnit(unit, unit_text()) || !(unit.factor > 0))
        return x;
    return x * unit.factor;
}

void FlexBodySettingsDialog::refresh_range_edits()
{
    if (!current_)
        return;
    // Both shown limits are stored in the record as well as in the edits, since a legend with a
    // manual range reads them from there. The SI limits are the source and stay unchanged.
    current_->maximumShown = to_display_unit(current_->maximum);
    current_->minimumShown = to_display_unit(current_->minimum);
    max_edit->setText(QString::number(current_->maximumShown, 'g', 7));
    min_edit->setText(QString::number(current_->minimumShown, 'g', 7));
}

// Needs a non-null current_, which its callers ensure. Besides filling the box it renews the
// range, lights the buttons, updates the legend and emits settings_changed.
void FlexBodySettingsDialog::fill_units()
{
    FlexBodyDisplaySettings* s = current_;
    unit_box->clear();
    if (const FlexFieldUnit* units = unitsOf(s->fieldId)) {
        const auto g = static_cast<std::size_t>(std::clamp(units->group, 0, 2));
        for (const std::string& name : units->names)
            unit_box->addItem(u8(name));
        unit_box->setCurrentIndex(s->unitIndex[g]);
        // A stored index outside the list leaves the box at -1. The record then gets 0, so what it
        // holds can still be used as a position in the list.
        s->unitIndex[g] = std::max(unit_box->currentIndex(), 0);
    }
    // Has to follow the refill of unit_box, whose text decides the conversion, and precede the
    // legend update, which may read the shown limits.
    refresh_range_edits();
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::fill_lists()
{
    FlexBodyDisplaySettings* s = current_;
    body_box->clear();
    int position = 0;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        body_box->addItem(u8(bodies_[i].settings->name));
        if (bodies_[i].settings == s)
            position = static_cast<int>(i);
    }
    body_box->setCurrentIndex(position);
    base_box->clear();
    // These two fixed entries make baseNodeIndex 0 and 1 mean the same for each body. Node names
    // start at 2, so nodeNames[0] is index 2 and belongs to this body's own list;
    // acc_to_all_clicked relies on that border.
    base_box->addItem(u8("Присоединенная система координат"));
    base_box->addItem(u8("Система координат проекта"));
    for (const std::string& name : s->nodeNames)
        base_box->addItem(u8(name));
    base_box->setCurrentIndex(s->baseNodeIndex);
    field_box->clear();
    for (int id : s->fieldIds)
        field_box->addItem(u8(fieldName(id)));
    const auto at = std::find(s->fieldIds.begin(), s->fieldIds.end(), s->fieldId);
    // A field the body does not offer gives -1, an empty choice, rather than the first field.
    field_box->setCurrentIndex(at == s->fieldIds.end() ? -1 : static_cast<int>(at - s->fieldIds.begin()));
    fill_units();
}

void FlexBodySettingsDialog::fill(bool on_show)
{
    FlexBodyDisplaySettings* s = current_;
    if (!s)
        return;
    fill_lists();
    palette_box->clear();
    palette_box->addItem(u8("Одноцветная"));
    palette_box->addItem(u8("Двухцветная"));
    palette_box->addItem(u8("Радуга"));
    palette_box->setCurrentIndex(std::clamp(s->palette, 0, 2));
    // Called by hand because setCurrentIndex does not emit activated. It stores the clamped
    // palette, so a value of 7 becomes 2 in the record too.
    select_palette(palette_box->currentIndex());
    manual_box->setEnabled(true);
    // The boxes are set from the record before clicked_scale and clicked_manual_range run, because
    // those slots copy the state of the boxes into the record. In the other order the unchecked
    // state left by clear_controls would overwrite the stored flags.
    manual_box->setChecked(s->manualRange != 0);
    legend_box->setChecked(s->showLegend != 0);
    scale_box->setEnabled(true);
    scale_box->setChecked(s->scaleEnabled != 0);
    clicked_scale();
    clicked_manual_range();
    max_edit->setEnabled(false);
    min_edit->setEnabled(false);
    max_edit->setText(QString::number(0.0, 'f', 6));
    min_edit->setText(QString::number(0.0, 'f', 6));
    if (on_show && legend_)
        legend_->attach(current_);
}

void FlexBodySettingsDialog::refresh_range()
{
    // The visibility test comes first, so a hidden dialog does no work here. A manual range is
    // skipped so that a value being typed is not replaced.
    if (!isVisible() || !live_current() || current_->manualRange)
        return;
    refresh_range_edits();
}

void FlexBodySettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    std::vector<FlexBodyRecord> fresh = source_();
    if (fresh.empty())
        return;
    bodies_ = std::move(fresh);
    // The old choice is recognised by pointer alone. If its record is still listed it stays
    // current when the dialog is shown again; otherwise the first body takes its place.
    const bool known =
        std::any_of(bodies_.begin(), bodies_.end(), [this](const FlexBodyRecord& r) { return r.settings == current_; });
    if (!known)
        current_ = bodies_.front().settings;
    fill(true);
}

void FlexBodySettingsDialog::closeEvent(QCloseEvent* event)
{
    // Empties the form but keeps bodies_, current_ and the legend's record, so the legend stays on
    // view and the next showEvent can fill the form again.
    clear_controls();
    QDialog::closeEvent(event);
}

void FlexBodySettingsDialog::select_flexbody(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= bodies_.size())
        return;
    // The record is taken straight from the list, so no live_current check is needed.
    current_ = bodies_[static_cast<std::size_t>(index)].settings;
    fill_lists();
    body_box->setCurrentIndex(index);
    mark_dirty();
    // Up to here the legend still held the previous body's record, even while fill_lists updated
    // it. Attaching switches it and computes it again.
    if (legend_)
        legend_->attach(current_);
    emit settings_changed();
}

void FlexBodySettingsDialog::select_basenode(int index)
{
    if (!live_current())
        return;
    current_->baseNodeIndex = index;
    mark_dirty();
    emit settings_changed();
}

void FlexBodySettingsDialog::select_field(int index)
{
    if (!live_current() || index < 0 || static_cast<std::size_t>(index) >= current_->fieldIds.size())
        return;
    // The box was filled in the order of fieldIds, so its index is a position there and not a
    // field id. With fieldIds 0, 4, 11 an index of 2 selects field 11, and fill_units then offers
    // the stress units.
    current_->fieldId = current_->fieldIds[static_cast<std::size_t>(index)];
    fill_units();
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::select_unit(int index)
{
    if (!live_current())
        return;
    // The unit is remembered per group. MPa chosen for one stress field also holds for the next
    // one, while displacements keep their own unit.
    if (const FlexFieldUnit* units = unitsOf(current_->fieldId))
        current_->unitIndex[static_cast<std::size_t>(std::clamp(units->group, 0, 2))] = index;
    refresh_range_edits();
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::select_palette(int index)
{
    if (!live_current())
        return;
    current_->palette = index;
    // Palette 0 has a single colour and therefore no scale to explain: the legend box is switched
    // off and locked. Choosing another palette switches it on.
    legend_box->setEnabled(index != 0);
    legend_box->setChecked(index != 0);
    current_->showLegend = legend_box->isChecked() ? 1 : 0;
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::clicked_manual_range()
{
    if (!live_current())
        return;
    // The limits themselves do not change here. The legend moves from the scaled SI range to the
    // shown limits or back.
    current_->manualRange = manual_box->isChecked() ? 1 : 0;
    max_edit->setEnabled(manual_box->isChecked());
    min_edit->setEnabled(manual_box->isChecked());
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::clicked_legend()
{
    if (!live_current())
        return;
    current_->showLegend = legend_box->isChecked() ? 1 : 0;
    mark_dirty();
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::clicked_scale()
{
    if (!live_current())
        return;
    current_->scaleEnabled = scale_box->isChecked() ? 1 : 0;
    if (scale_box->isChecked()) {
        scale_edit->setEnabled(true);
        scale_edit->setText(QString::number(current_->scale, 'f', 2));
    } else {
        // Switching the factor off resets it in the record as well, so switching it on again
        // starts from 1.00 and not from the earlier number.
        current_->scale = 1.0;
        scale_edit->setText(QString::number(1.0, 'f', 2));
        scale_edit->setEnabled(false);
    }
    mark_dirty();
    emit settings_changed();
}

void FlexBodySettingsDialog::change_max(const QString& text)
{
    if (!live_current())
        return;
    const double v = to_si(numberOf(text));
    // Runs on every keystroke and takes a value only above the minimum, so the span stays
    // positive. With mm and a minimum of 0.001 m, typing 5 stores 0.005, while 0.5 gives 0.0005
    // and is refused. A refused value leaves the record alone and the typed text in place.
    if (v > current_->minimum) {
        current_->maximum = v;
        current_->maximumShown = to_display_unit(v);
        mark_dirty();
    }
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::change_min(const QString& text)
{
    if (!live_current())
        return;
    const double v = to_si(numberOf(text));
    // The mirror of the test in change_max. Equal limits are refused in both, so these edits can't
    // produce a span of zero.
    if (v < current_->maximum) {
        current_->minimum = v;
        current_->minimumShown = to_display_unit(v);
        mark_dirty();
    }
    if (legend_)
        legend_->update();
    emit settings_changed();
}

void FlexBodySettingsDialog::change_scale(const QString& text)
{
    if (!live_current())
        return;
    // Stored as read, with no range test: zero and negative factors are accepted too.
    current_->scale = numberOf(text);
    mark_dirty();
    emit settings_changed();
}

void FlexBodySettingsDialog::update_all_drawings()
{
    if (Workbench* workbench = CurrentWorkbench())
        workbench->update_draw_objects();
}

void FlexBodySettingsDialog::acc_to_all_clicked()
{
    FlexBodyDisplaySettings* c = live_current();
    if (!c)
        return;
    // An index above 1 names a node of this body, and the same index in another body would be a
    // different node. The choice falls back to the attached frame, for the current body as well.
    if (c->baseNodeIndex > 1) {
        c->baseNodeIndex = 0;
        base_box->setCurrentIndex(0);
    }
    for (const FlexBodyRecord& r : bodies_) {
        FlexBodyDisplaySettings* s = r.settings;
        if (s != c) {
            // Field, range and palette are copied just to bodies that have this field. The others
            // go to the single-colour palette but still get the displacement factor below.
            if (std::find(s->fieldIds.begin(), s->fieldIds.end(), c->fieldId) != s->fieldIds.end()) {
                s->baseNodeIndex = c->baseNodeIndex;
                s->fieldId = c->fieldId;
                s->unitIndex = c->unitIndex;
                s->manualRange = c->manualRange;
                s->maximumShown = c->maximumShown;
                s->minimumShown = c->minimumShown;
                s->maximum = c->maximum;
                s->minimum = c->minimum;
                s->palette = c->palette;
                s->showLegend = c->showLegend;
            } else {
                s->palette = 0;
            }
            s->scaleEnabled = c->scaleEnabled;
            s->scale = c->scale;
        }
    }
    all_button->setEnabled(false);
    update_all_drawings();
    // The redraw runs before the limits are read back, so an automatic range it may have changed
    // is the one shown. refresh_range_edits does not light the buttons again.
    if (!c->manualRange)
        refresh_range_edits();
    accept_button->setEnabled(false);
    if (legend_)
        legend_->attach(current_);
    emit settings_changed();
}

void FlexBodySettingsDialog::accept_clicked()
{
    // The edits are already in the record, so applying is a redraw. The limits are read back after
    // it, in the same order as in acc_to_all_clicked.
    update_all_drawings();
    if (live_current() && !current_->manualRange)
        refresh_range_edits();
    accept_button->setEnabled(false);
    if (legend_)
        legend_->attach(current_);
    emit settings_changed();
}

void FlexBodySettingsDialog::ok_clicked()
{
    // Without a live body there is nothing to apply, and the dialog just closes.
    if (live_current())
        accept_clicked();
    close();
}

}  // namespace Mekvora::Graphics
