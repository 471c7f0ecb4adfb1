// The Fourier, band-spectrum, filter and spectrum scale-change dialogs of the monitors' diagrams.
#include "shell/results/SpectrumDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumData.h"
#include "analysis/frequency/SpectrumDialogMath.h"
#include "analysis/frequency/SpectrumTable.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/tables/Table.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/objmenu/SelectObjectDialog.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdresp {

using monitors::TableDiagram;

namespace {

// A new monitor of the dialogs' tables (title in the code page). Their texts are the diagrams' (UTF-8); the
// monitor of tables takes code-page names.
vdmon::MonitorWindow* OpenSpectrumMonitor(std::vector<TableD>& tables, const std::string& title)
{
    std::vector<std::unique_ptr<TableD>> own;
    for (TableD& t : tables) {
        std::vector<std::string> names;
        for (int c = 0; c < t.ColumnCount(); ++c)
            names.push_back(fromUtf8(t.Table::ColumnName(c)));
        t.SetColumnNames(&names);
        own.push_back(std::make_unique<TableD>(std::move(t)));
    }
    return vdmon::OpenTablesMonitor(std::move(own), title);
}

QString u8(const std::string& utf8) { return QString::fromStdString(utf8); }
QString cpq(const std::string& codePage) { return QString::fromStdString(toUtf8(codePage)); }

// A text of the frame's string table in the code page, or the program's own wording without one.
std::string Message(int id)
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(id, text);
    if (!text.empty())
        return text;
    switch (id) {
    case 395: return fromUtf8("Спектр");
    case 403: return fromUtf8("Амплитуда");
    case 404: return fromUtf8("СКЗ");
    case 405: return fromUtf8("Средний квадрат");
    case 406: return fromUtf8("Спектральная плотность");
    default: return SpectrumResourceText(id);
    }
}

Unit Radian()
{
    Unit u;
    u.exponents[kAngle] = 1;
    u.quantityCode = kQuantityAngle;
    return u;
}

Unit Inverse(const Unit& u)
{
    Unit one;
    one /= u;
    return one;
}

std::string UnitText(const Unit& u)
{
    std::string text;
    formatUnit(u, text);
    return !text.empty() && text.front() == '[' ? text : "[" + text + "]";
}

void ShowLast() { showMessageBox(kBoxIconError, nullptr); }

// The control of a dialog built in code: its object name is "c" and the id.
template <class W>
W* Make(QWidget* parent, int id, const QString& text = {})
{
    W* w = nullptr;
    if constexpr (std::is_same_v<W, QLineEdit> || std::is_same_v<W, QListWidget> || std::is_same_v<W, QToolButton>) {
        w = new W(parent);
        if constexpr (std::is_same_v<W, QToolButton>)
            w->setText(text);
    } else {
        w = new W(text, parent);
    }
    w->setObjectName(QString("c%1").arg(id));
    return w;
}

// OK and Cancel of the spectrum dialogs carry the frame's pictures 206 and 207.
void PutButtonIcons(QDialogButtonBox* buttons)
{
    const std::pair<QDialogButtonBox::StandardButton, int> keys[2] = {{QDialogButtonBox::Ok, 206},
                                                                      {QDialogButtonBox::Cancel, 207}};
    for (const auto& [key, picture] : keys) {
        QPushButton* button = buttons->button(key);
        button->setIcon(QIcon(objmenu::FramePicture(picture)));
        button->setMinimumSize(75, 23);
    }
}

QRadioButton* RadioIn(const QWidget* dialog, int id)
{
    return dialog->findChild<QRadioButton*>(QString("c%1").arg(id));
}

// The index of the checked one of `count` radio buttons from firstId on; the fallback when none is checked.
std::int16_t CheckedIndex(const QWidget* dialog, int firstId, int count, std::int16_t fallback)
{
    std::int16_t checked = fallback;
    for (int i = 0; i < count; ++i)
        if (RadioIn(dialog, firstId + i)->isChecked())
            checked = static_cast<std::int16_t>(i);
    return checked;
}

// The choices of a band spectrum in `grid`, on `parent`: the frequency (303, 304) and the kind of spectrum (310
// to 313), the scale (319 to 323) with the model scale's name (330) and the buttons that choose or edit a scale
// (340, 331 to 333, with their texts). The button groups belong to the dialog.
void AddSpectrumChoices(QWidget* dialog, QWidget* parent, QGridLayout* grid, const char* const (&buttonTexts)[4])
{
    auto* frequency = new QButtonGroup(dialog);
    for (int i = 0; i < 2; ++i) {
        auto* r = Make<QRadioButton>(parent, 303 + i, QString::fromUtf8(i ? "Круговая частота" : "Частота"));
        frequency->addButton(r);
        grid->addWidget(r, i, 0);
    }
    auto* kinds = new QButtonGroup(dialog);
    for (int i = 0; i < 4; ++i) {
        auto* r = Make<QRadioButton>(parent, 310 + i, cpq(Message(403 + i)));
        kinds->addButton(r);
        grid->addWidget(r, i, 1);
    }
    auto* scales = new QButtonGroup(dialog);
    const char* scaleTexts[5] = {"Без шкалы", "Шкала модели", "Линейная", "Логарифмическая", "Таблица"};
    for (int i = 0; i < 5; ++i) {
        auto* r = Make<QRadioButton>(parent, 319 + i, QString::fromUtf8(scaleTexts[i]));
        scales->addButton(r);
        grid->addWidget(r, i, 2);
    }
    grid->addWidget(Make<QLineEdit>(parent, 330), 1, 3);
    const int buttonIds[4] = {340, 331, 332, 333};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(Make<QPushButton>(parent, buttonIds[i], QString::fromUtf8(buttonTexts[i])), i + 1, 4);
}

// The drawing modes of a band spectrum (400 to 402) in the sixth column of `grid`.
void AddDrawingModes(QWidget* dialog, QWidget* parent, QGridLayout* grid)
{
    auto* modes = new QButtonGroup(dialog);
    const char* modeTexts[3] = {"Столбцы", "Ломаная", "Линии"};
    for (int i = 0; i < 3; ++i) {
        auto* r = Make<QRadioButton>(parent, 400 + i, QString::fromUtf8(modeTexts[i]));
        modes->addButton(r);
        grid->addWidget(r, i, 5);
    }
}

// The choose and edit buttons of the scales enabled with their radio buttons.
void EnableScaleButtons(QWidget* dialog)
{
    const int ids[4][2] = {{320, 340}, {321, 331}, {322, 332}, {323, 333}};
    for (const auto& pair : ids)
        dialog->findChild<QPushButton*>(QString("c%1").arg(pair[1]))->setEnabled(RadioIn(dialog, pair[0])->isChecked());
}

// The model's frequency scale of the name (none for an empty name or one that finds no scale).
OmegaSpectrum* FindModelScale(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* found = !name.empty() && store && store->Root() ? store->Root()->FindChild(name) : nullptr;
    if (found && found->GetTarget())
        found = found->GetTarget();
    return dynamic_cast<OmegaSpectrum*>(found);
}

// The two temporary scales of a dialog, linear and logarithmic, listed in the store while the dialog is open.
void CreateTemporaryScales(OmegaSpectrumT1*& linear, OmegaSpectrumT2*& log)
{
    linear = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
    log = static_cast<OmegaSpectrumT2*>(CreateFrequencyScale(kLogarithmicScaleMethod));
    for (OmegaSpectrum* s : {static_cast<OmegaSpectrum*>(linear), static_cast<OmegaSpectrum*>(log)}) {
        if (dmsObjectStore* store = dmsObjectStore::Current()) {
            store->objectList.Insert(s);
            if (store->Root())
                store->Root()->AddChild(s, false, true);
        }
    }
}

// A temporary scale deleted with the listed objects among its parameters.
void DeleteTemporaryScale(OmegaSpectrum* scale)
{
    if (!scale)
        return;
    std::vector<dmsPassport*> parameters;
    for (int i = 0; i < scale->SlotCount(); ++i)
        if (dmsPassport* p = scale->GetParamRaw(i))
            parameters.push_back(p);
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        store->DeleteObject(scale);
        for (dmsPassport* p : parameters)
            if (store->dependencyGraph.IsLive(p) && p->IsListed())
                store->DeleteObject(p);
    } else {
        delete scale;
    }
}

// The shared part of the Fourier and filter dialogs: the curve list, the interval, the extension length
// and the transform exponent.
class CurveDialog : public QDialog {
public:
    CurveDialog(TableDiagram& diagram, int exponent, const char* name, QWidget* parent)
        : QDialog(parent), diagram_(diagram)
    {
        setObjectName(name);
        layout_ = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        layout_->addLayout(top);
        auto* left = new QVBoxLayout;
        top->addLayout(left);
        curves_ = Make<QListWidget>(this, 102);
        curves_->setSelectionMode(QAbstractItemView::MultiSelection);
        const int current = diagram.Options().currentCurve;
        for (int c = 1; c < diagram.GetDiagramColumnCount(); ++c) {
            auto* item = new QListWidgetItem(u8(diagram.ColumnName(c)), curves_);
            item->setSelected(c - 1 == current);
        }
        left->addWidget(curves_);
        auto* pick = new QHBoxLayout;
        auto* none = Make<QPushButton>(this, 103, QString::fromUtf8("Ни одного"));
        auto* all = Make<QPushButton>(this, 104, QString::fromUtf8("Все"));
        connect(none, &QPushButton::clicked, this, [this] { curves_->clearSelection(); });
        connect(all, &QPushButton::clicked, this, [this] { curves_->selectAll(); });
        pick->addWidget(none);
        pick->addWidget(all);
        left->addLayout(pick);

        auto* interval = new QGroupBox(QString::fromUtf8("Интервал анализа"), this);
        auto* grid = new QGridLayout(interval);
        const char* options[4] = {"Общий диапазон", "От … до …", "От начала до …", "От … до конца"};
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto* r = Make<QRadioButton>(interval, 150 + i, QString::fromUtf8(options[i]));
            group->addButton(r);
            grid->addWidget(r, i, 0);
            connect(r, &QRadioButton::clicked, this, [this] { UpdateIntervalControls(); });
        }
        const std::string unitText = UnitText(ArgumentUnit());
        const int places[4][2] = {{1, 1}, {1, 2}, {2, 1}, {3, 1}};
        for (int i = 0; i < 4; ++i) {
            auto* e = Make<QLineEdit>(interval, 160 + i);
            e->setText(u8("0 " + toUtf8(unitText)));
            grid->addWidget(e, places[i][0], places[i][1]);
        }
        findChild<QRadioButton*>("c150")->setChecked(true);
        auto* extension = Make<QLineEdit>(interval, 164);
        extension->setText(u8("0 " + toUtf8(unitText)));
        grid->addWidget(new QLabel(QString::fromUtf8("Удлинение"), interval), 4, 0);
        grid->addWidget(extension, 4, 1);
        top->addWidget(interval);

        auto* size = new QHBoxLayout;
        size->addWidget(new QLabel(QString::fromUtf8("Показатель k"), this));
        exponent_ = Make<QLineEdit>(this, 200);
        exponent_->setText(QString::number(exponent));
        size->addWidget(exponent_);
        auto* up = Make<QToolButton>(this, 2011, QString::fromUtf8("▲"));
        auto* down = Make<QToolButton>(this, 2010, QString::fromUtf8("▼"));
        up->setAutoRepeat(true);
        down->setAutoRepeat(true);
        up->setAutoRepeatInterval(1000);
        down->setAutoRepeatInterval(1000);
        connect(up, &QToolButton::clicked, this, [this] { Step(1); });
        connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
        size->addWidget(up);
        size->addWidget(down);
        points_ = Make<QLabel>(this, 202);
        size->addWidget(points_);
        layout_->addLayout(size);
        ShowPoints(exponent);
        UpdateIntervalControls();
    }

    void AddButtons(bool icons)
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
        if (icons)
            PutButtonIcons(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &CurveDialog::Ok);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout_->addWidget(buttons);
    }

    virtual void Ok() = 0;

    void UpdateIntervalControls()
    {
        const bool between = findChild<QRadioButton*>("c151")->isChecked();
        findChild<QLineEdit*>("c160")->setEnabled(between);
        findChild<QLineEdit*>("c161")->setEnabled(between);
        findChild<QLineEdit*>("c162")->setEnabled(findChild<QRadioButton*>("c152")->isChecked());
        findChild<QLineEdit*>("c163")->setEnabled(findChild<QRadioButton*>("c153")->isChecked());
    }

    // The exponent of the edit moved by one step within 3..17.
    void Step(int delta)
    {
        bool ok = false;
        int k = exponent_->text().trimmed().toInt(&ok);
        k = ClampTransformExponent((ok ? k : 10) + delta);
        exponent_->setText(QString::number(k));
        ShowPoints(k);
    }
    void ShowPoints(int k) { points_->setText(QString::number(1 << ClampTransformExponent(k))); }

    // The exponent of the edit; a text that is no number is refused with (3,54).
    bool ReadExponent(int& k)
    {
        bool ok = false;
        const int read = exponent_->text().trimmed().toInt(&ok);
        if (!ok) {
            logError(3, 54);
            return false;
        }
        k = ClampTransformExponent(read);
        exponent_->setText(QString::number(k));
        ShowPoints(k);
        return true;
    }

    Unit ArgumentUnit() const
    {
        const Unit* u = diagram_.GetDiagramColumnUnit(0);
        return u ? *u : Unit{};
    }
    // The value of an argument field in display units of the argument column (inverse: in 1/unit).
    bool ReadArgumentValue(int id, bool inverse, double& value)
    {
        const Unit unit = inverse ? Inverse(ArgumentUnit()) : ArgumentUnit();
        double si = 0;
        if (!objmenu::ReadDlgItemValue(this, id, unit, si))
            return false;
        const double factor = unit.factor != 0 ? unit.factor : 1.0;
        const double display = inverse ? 1.0 / DisplayFactor() : DisplayFactor();
        value = si / factor * display;
        return true;
    }
    double DisplayFactor() const
    {
        const double f = diagram_.DisplayFactor(0);
        return f != 0 ? f : 1.0;
    }

    std::vector<int> SelectedColumns() const
    {
        std::vector<int> out;
        for (int i = 0; i < curves_->count(); ++i)
            if (curves_->item(i)->isSelected())
                out.push_back(i + 1);
        return out;
    }

    // The analysis interval in display units; false after its message was logged.
    bool ReadAnalysisInterval(double& from, double& to)
    {
        std::vector<std::pair<double, double>> ranges;
        const double f = DisplayFactor();
        for (int c : SelectedColumns()) {
            const std::int64_t rows = diagram_.ColumnRowCount(c);
            if (rows < 1) {
                logError(3, 51);
                return false;
            }
            ranges.emplace_back(*diagram_.ArgumentPtr(c, 0) * f, *diagram_.ArgumentPtr(c, rows - 1) * f);
        }
        double start = 0, end = 0;
        if (!CommonCurveRange(ranges, start, end))
            return false;
        int option = kWholeCommonRange;
        for (int id = 150; id <= 153; ++id)
            if (findChild<QRadioButton*>(QString("c%1").arg(id))->isChecked())
                option = id;
        double first = start, second = end;
        if ((option == kBetweenBounds || option == kFromBound) &&
            !ReadArgumentValue(option == kBetweenBounds ? 160 : 163, false, first))
            return false;
        if ((option == kBetweenBounds || option == kUpToBound) &&
            !ReadArgumentValue(option == kBetweenBounds ? 161 : 162, false, second))
            return false;
        return ResolveAnalysisInterval(option, start, end, first, second, from, to);
    }

    // The selected curves; none is refused with (3,55), its message shown.
    bool ReadSelectedCurves(std::vector<int>& columns)
    {
        columns = SelectedColumns();
        if (!columns.empty())
            return true;
        logError(3, 55);
        ShowLast();
        return false;
    }

    // The analysis interval and the transform exponent in turn; false after the failing one's message was shown.
    bool ReadIntervalAndExponent(double& from, double& to, int& k)
    {
        if (ReadAnalysisInterval(from, to) && ReadExponent(k))
            return true;
        ShowLast();
        return false;
    }

    // The curve of column c as a table; false, with (3,51), when fewer than two of its points lie in the
    // interval, or with (4,99)'s neighbour (26,46) when a value is not a number.
    bool CurveTable(int c, double from, double to, SpectrumTable& out)
    {
        TableD table;
        diagram_.ExtractColumnTable(table, c, false);
        int inside = 0;
        for (std::int64_t r = 0; r < table.RowCount(); ++r) {
            const double t = table.Cell(0, r);
            const double v = table.Cell(1, r);
            if (!std::isfinite(t) || !std::isfinite(v)) {
                logUtf8Message("E: Кривая < " + diagram_.ColumnName(c) + " > содержит значения, не являющиеся числами");
                return false;
            }
            if (t >= std::min(from, to) - 1e-12 && t <= std::max(from, to) + 1e-12)
                ++inside;
        }
        if (inside < 2) {
            logError(3, 51);
            return false;
        }
        out = ToSpectrumTable(table);
        return true;
    }

    TableDiagram& diagram_;
    QVBoxLayout* layout_ = nullptr;
    QListWidget* curves_ = nullptr;
    QLineEdit* exponent_ = nullptr;
    QLabel* points_ = nullptr;
};

// "FOURIER_T" and "FOURIER_S".
class FourierDialog : public CurveDialog {
public:
    FourierDialog(TableDiagram& diagram, bool bands, QWidget* parent)
        : CurveDialog(diagram, SpectrumChoices().fourierExponent, bands ? "FOURIER_S" : "FOURIER_T", parent),
          bands_(bands)
    {
        setWindowTitle(QString::fromUtf8(bands ? "Спектр по полосам частот" : "Преобразование Фурье"));
        if (bands_)
            MakeBandControls();
        AddButtons(true);
    }
    ~FourierDialog() override
    {
        if (bands_) {
            if (findChild<QCheckBox*>("c111")->isChecked() && chosen_)
                SpectrumChoices().scaleKind = findChild<QRadioButton*>("c320")->isChecked() ? 1 : chosen_->MethodCode();
            DeleteTemporaryScale(linear_);
            DeleteTemporaryScale(log_);
            linear_ = nullptr;
            log_ = nullptr;
        }
    }

    OmegaSpectrumT1* LinearScale() const { return linear_; }
    OmegaSpectrumT2* LogScale() const { return log_; }
    OmegaSpectrum* ChosenScale() const { return chosen_; }

private:
    void MakeBandControls()
    {
        auto* box = new QGroupBox(QString::fromUtf8("Спектр"), this);
        auto* grid = new QGridLayout(box);
        AddSpectrumChoices(this, box, grid, {"Выбрать...", "Линейная...", "Логарифмическая...", "Таблица..."});
        grid->addWidget(Make<QCheckBox>(box, 111, QString::fromUtf8("Запомнить шкалу")), 5, 2);
        AddDrawingModes(this, box, grid);
        layout_->addWidget(box);

        // The temporary scales: one over the first curve's range with 512 bands, one of third octaves.
        double r = 1;
        if (diagram_.GetDiagramColumnCount() > 1) {
            const std::int64_t rows = diagram_.ColumnRowCount(1);
            const double length =
                rows > 0 ? (*diagram_.ArgumentPtr(1, rows - 1) - *diagram_.ArgumentPtr(1, 0)) * DisplayFactor() : 0.0;
            r = std::abs(length) <= zeroTolerance() ? 1.0 : 1.0 / length;
        }
        CreateTemporaryScales(linear_, log_);
        linear_->SetDefaults(r, 512 * r, 512, false);
        log_->SetDefaults(r, 100, 3, false);
        const int kind = SpectrumChoices().scaleKind;
        const int checked = kind == kLinearScaleMethod ? 321 : kind == kLogarithmicScaleMethod ? 322 : 319;
        chosen_ = kind == kLinearScaleMethod        ? static_cast<OmegaSpectrum*>(linear_)
                  : kind == kLogarithmicScaleMethod ? static_cast<OmegaSpectrum*>(log_)
                                                    : nullptr;
        Radio(checked)->setChecked(true);
        Radio(303)->setChecked(true);
        Radio(311)->setChecked(true);
        linear_->ApplyAnalysisUnit(AnalysisUnit());
        Radio(400 + std::clamp<int>(SpectrumChoices().drawingMode, 0, 2))->setChecked(true);
        UpdateScaleButtons();

        connect(Radio(319), &QRadioButton::clicked, this, [this] {
            chosen_ = nullptr;
            UpdateScaleButtons();
        });
        connect(Radio(323), &QRadioButton::clicked, this, [this] { UpdateScaleButtons(); });
        connect(Radio(320), &QRadioButton::clicked, this, [this] {
            UpdateScaleButtons();
            SelectModelScale(true);
        });
        connect(findChild<QPushButton*>("c340"), &QPushButton::clicked, this, [this] { SelectModelScale(false); });
        connect(Radio(321), &QRadioButton::clicked, this, [this] { EditTemporary(linear_, true); });
        connect(Radio(322), &QRadioButton::clicked, this, [this] { EditTemporary(log_, true); });
        connect(findChild<QPushButton*>("c331"), &QPushButton::clicked, this,
                [this] { EditTemporary(linear_, false); });
        connect(findChild<QPushButton*>("c332"), &QPushButton::clicked, this, [this] { EditTemporary(log_, false); });
    }

    QRadioButton* Radio(int id) const { return RadioIn(this, id); }

    Unit AnalysisUnit() const
    {
        Unit u = Inverse(ArgumentUnit());
        if (Radio(304)->isChecked())
            u *= Radian();
        return u;
    }

    void UpdateScaleButtons() { EnableScaleButtons(this); }

    // The radio button of the present choice checked again.
    void CheckPresentChoice()
    {
        if (!chosen_)
            Radio(319)->setChecked(true);
        else if (chosen_ == linear_)
            Radio(321)->setChecked(true);
        else if (chosen_ == log_)
            Radio(322)->setChecked(true);
        else
            Radio(320)->setChecked(true);
        UpdateScaleButtons();
    }

    void SelectModelScale(bool radio)
    {
        auto* edit = findChild<QLineEdit*>("c330");
        edit->selectAll();
        objmenu::LineEditField field(edit);
        objmenu::ShowSelectObjectDialog(field, typecode::OMEGA_SPECTRUM, false, -1, false, this);
        std::string name;
        objmenu::GetDlgItemString(this, 330, name);
        if (name.empty()) {
            if (radio)
                CheckPresentChoice();
            else
                chosen_ = nullptr;
            return;
        }
        chosen_ = FindModelScale(name);
    }

    void EditTemporary(OmegaSpectrum* scale, bool radio)
    {
        UpdateScaleButtons();
        scale->ApplyAnalysisUnit(AnalysisUnit());
        const bool ok = objmenu::RunBandScaleDialog(*scale, this);
        if (!radio || ok || chosen_ == scale)
            chosen_ = scale;
        if (radio && !ok && chosen_ != scale)
            CheckPresentChoice();
        if (radio)
            CheckPresentChoice();
    }

    void Ok() override
    {
        std::vector<int> columns;
        double from = 0, to = 0;
        int k = 10;
        if (!ReadSelectedCurves(columns) || !ReadIntervalAndExponent(from, to, k))
            return;
        const double f = DisplayFactor();
        SpectrumData data;
        data.SetTimeInterval(from / f, to / f);
        SpectrumChoices().fourierExponent = k;
        data.SetSampleExponent(k);
        double extension = 0;
        if (!ReadArgumentValue(164, false, extension))
            return;
        data.SetPadding(extension / f);
        std::string titlePart;
        std::int16_t mode = 0;
        if (bands_) {
            const bool angular = Radio(304)->isChecked();
            const Unit u = AnalysisUnit();
            data.SetFrequencyUnit(angular ? kRadiansPerTime : kCyclesPerTime);
            if (chosen_ && chosen_->FrequencyUnit() && chosen_->FrequencyUnit()->exponents != u.exponents) {
                logError(3, 56);
                ShowLast();
                return;
            }
            const std::int16_t kind = CheckedIndex(this, 310, 4, 1);
            data.SetKind(kind);
            titlePart = "# " + Message(403 + kind) + " #";
            data.SetScale(chosen_);
            mode = CheckedIndex(this, 400, 3, 0);
            SpectrumChoices().drawingMode = mode;
        }
        std::vector<TableD> curves, spectra;
        for (int c : columns) {
            SpectrumTable source;
            if (!CurveTable(c, from / f, to / f, source)) {
                ShowLast();
                return;
            }
            const Unit argumentUnit = source.ColumnUnit(0);
            const Unit valueUnit = source.ColumnUnit(1);
            if (!bands_)
                curves.push_back(ToResultTable(source));
            data.SetSourceTable(std::move(source));
            SpectrumTable result;
            if (!bands_) {
                SpectrumTable rebuilt;
                if (!data.ComputeFourier(rebuilt)) {
                    ShowLast();
                    return;
                }
                curves.push_back(ToResultTable(rebuilt));
                data.SetFrequencyUnit(kCyclesPerTime);
                data.SetKind(kSpectrumAmplitude);
            }
            if (!data.ComputeBandSpectrum(result, mode)) {
                ShowLast();
                return;
            }
            // The frequency column's name is a resource text; the diagrams write UTF-8.
            result.SetColumnName(0, toUtf8(result.ColumnName(0)));
            // The record keeps the units of the analysed curve for a later change of its scale, in the two
            // unit records that the table does not keep in step with its columns.
            if (result.Diagram()) {
                DiagramSettings record = *result.Diagram();
                record.units[2] = argumentUnit;
                record.units[3] = valueUnit;
                result.SetDiagramSettings(record);
            }
            spectra.push_back(ToResultTable(result));
        }
        if (!bands_ && !OpenSpectrumMonitor(curves, "Fourier"))
            return;
        if (!OpenSpectrumMonitor(spectra, Message(395) + (titlePart.empty() ? "" : " " + titlePart)))
            return;
        accept();
    }

    bool bands_;
    OmegaSpectrumT1* linear_ = nullptr;
    OmegaSpectrumT2* log_ = nullptr;
    OmegaSpectrum* chosen_ = nullptr;
};

// "FREQ_FILTER_SETUP".
class FilterDialog : public CurveDialog {
public:
    FilterDialog(TableDiagram& diagram, QWidget* parent)
        : CurveDialog(diagram, SpectrumChoices().filterExponent, "FREQ_FILTER_SETUP", parent)
    {
        setWindowTitle(QString::fromUtf8("Частотный фильтр"));
        auto* grid = new QGridLayout;
        auto* range = Make<QPushButton>(this, 172, QString::fromUtf8("Диапазон частот"));
        grid->addWidget(range, 0, 0);
        grid->addWidget(Make<QLabel>(this, 170), 0, 1);
        grid->addWidget(Make<QLabel>(this, 171), 0, 2);
        grid->addWidget(new QLabel(QString::fromUtf8("Нижняя частота"), this), 1, 0);
        grid->addWidget(Make<QLineEdit>(this, 173), 1, 1);
        grid->addWidget(Make<QLabel>(this, 175), 1, 2);
        grid->addWidget(new QLabel(QString::fromUtf8("Верхняя частота"), this), 2, 0);
        grid->addWidget(Make<QLineEdit>(this, 174), 2, 1);
        grid->addWidget(Make<QLabel>(this, 176), 2, 2);
        grid->addWidget(Make<QPushButton>(this, 177, QString::fromUtf8("Справка")), 3, 0);
        layout_->addLayout(grid);
        AddButtons(false);
        connect(range, &QPushButton::clicked, this, [this] { ShowRange(); });
        for (int id : {173, 174})
            connect(findChild<QLineEdit*>(QString("c%1").arg(id)), &QLineEdit::editingFinished, this, [this, id] {
                double frequency = 0;
                long index = 0;
                ShowFilterBound(id, frequency, index);
            });
    }

    // 170 and 171: the lowest and highest frequency of the transform.
    void ShowRange()
    {
        double from = 0, to = 0;
        int k = 10;
        if (!ReadIntervalAndExponent(from, to, k))
            return;
        SpectrumChoices().filterExponent = k;
        double x = 0;
        if (!ReadArgumentValue(164, false, x))
            return;
        double df = 0, highest = 0, lowest = 0;
        if (!ComputeFilterResolution(from, to, x, k, df, highest, lowest))
            return;
        const std::string unit = toUtf8(UnitText(Inverse(ArgumentUnit())));
        findChild<QLabel*>("c170")->setText(QString::number(lowest, 'g', 10) + " " + u8(unit));
        findChild<QLabel*>("c171")->setText(QString::number(highest, 'g', 10) + " " + u8(unit));
    }

    bool SnapFilterBound(int id, double& frequency, long& index)
    {
        double from = 0, to = 0;
        if (!ReadAnalysisInterval(from, to)) {
            ShowLast();
            return false;
        }
        int k = 10;
        double x = 0, f = 0;
        if (!ReadExponent(k) || !ReadArgumentValue(164, false, x) || !ReadArgumentValue(id, true, f))
            return false;
        return ::SnapFilterBound(id == 174, f, from, to, x, k, frequency, index);
    }

    bool ShowFilterBound(int id, double& frequency, long& index)
    {
        if (!SnapFilterBound(id, frequency, index))
            return false;
        char text[64];
        std::snprintf(text, sizeof text, "%15.7e", frequency);
        findChild<QLabel*>(QString("c%1").arg(id == 173 ? 175 : 176))
            ->setText(QString::fromLatin1(text).trimmed() + " " + u8(toUtf8(UnitText(Inverse(ArgumentUnit())))));
        return true;
    }

    void Ok() override
    {
        std::vector<int> columns;
        double from = 0, to = 0;
        int k = 10;
        if (!ReadSelectedCurves(columns) || !ReadIntervalAndExponent(from, to, k))
            return;
        SpectrumChoices().filterExponent = k;
        double x = 0;
        if (!ReadArgumentValue(164, false, x))
            return;
        const double df = DisplayFactor();
        double frequency = 0;
        long lo = 0, hi = 0;
        if (!SnapFilterBound(173, frequency, lo) || !SnapFilterBound(174, frequency, hi) || hi < lo)
            return;
        std::vector<TableD> results;
        const double a = std::min(from, to) / df, b = std::max(from, to) / df;
        for (int c : columns) {
            SpectrumTable source;
            if (!CurveTable(c, a, b, source)) {
                ShowLast();
                return;
            }
            const std::pair<double, double> bounds{a, b};
            if (!source.IsColumnMonotonic(0, &bounds)) {
                logError(4, 99);
                return;
            }
            std::vector<double> t, v;
            for (std::int64_t r = 0; r < source.RowCount(); ++r) {
                t.push_back(source.Cell(0, r));
                v.push_back(source.Cell(1, r));
            }
            if (t.size() > 1 && t.front() > t.back()) {
                std::reverse(t.begin(), t.end());
                std::reverse(v.begin(), v.end());
            }
            std::vector<std::pair<double, double>> points;
            if (!FilterCurve(t, v, a, b, x / df, k, lo, hi, points))
                continue;
            SpectrumTable out(2);
            for (int col = 0; col < 2; ++col) {
                out.SetColumnName(col, source.ColumnName(col) + (col == 1 ? "*" : ""));
                out.SetColumnUnit(col, source.ColumnUnit(col));
                out.SetColumnLabel(col, source.ColumnLabel(col));
            }
            for (const auto& [px, py] : points)
                out.AddRow({px, py});
            results.push_back(ToResultTable(out));
        }
        if (!OpenSpectrumMonitor(results, Message(395)))
            return;
        accept();
    }
};

// "CHAHGE_SPECTR_SCALE".
class ScaleChangeDialog : public QDialog {
public:
    ScaleChangeDialog(vdmon::MonitorWindow& window, int firstColumn, QWidget* parent)
        : QDialog(parent), window_(window), diagram_(*window.Monitor()->diagram)
    {
        setObjectName("CHAHGE_SPECTR_SCALE");
        setWindowTitle(QString::fromUtf8("Шкала спектра"));
        const DiagramSettings& record = *diagram_.ColumnDiagramSettings(firstColumn);
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        layout->addLayout(grid);
        AddSpectrumChoices(this, this, grid, {"...", "...", "...", "..."});
        AddDrawingModes(this, this, grid);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
        PutButtonIcons(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);

        Radio(record.shownRadians ? 304 : 303)->setChecked(true);
        Radio(310 + std::clamp<int>(record.shownKind, 0, 3))->setChecked(true);
        Radio(400 + std::clamp<int>(record.bandStyle, 0, 2))->setChecked(true);
        Radio(319)->setChecked(true);
        CreateTemporaryScales(linear_, log_);
        const double first = record.bandCount > 0 ? record.bandEdges.front() : 1.0;
        const double last = record.bandCount > 0 ? record.bandEdges.back() : 1000.0;
        linear_->SetDefaults(first, last, std::max(record.bandCount, 1), false);
        log_->SetDefaults(first, 100, 3, false);
        argumentUnit_ = record.units[2];
        const Unit* column0 = diagram_.GetDiagramColumnUnit(0);
        if (column0) {
            linear_->ApplyAnalysisUnit(*column0);
            log_->ApplyAnalysisUnit(*column0);
        }
        UpdateScaleButtons();
        connect(Radio(319), &QRadioButton::clicked, this, [this] {
            chosen_ = nullptr;
            UpdateScaleButtons();
        });
        connect(Radio(320), &QRadioButton::clicked, this, [this] { UpdateScaleButtons(); });
        connect(Radio(323), &QRadioButton::clicked, this, [this] { UpdateScaleButtons(); });
        connect(findChild<QPushButton*>("c340"), &QPushButton::clicked, this, [this] {
            auto* edit = findChild<QLineEdit*>("c330");
            objmenu::LineEditField field(edit);
            objmenu::ShowSelectObjectDialog(field, typecode::OMEGA_SPECTRUM, false, -1, false, this);
            LookUpModelScale();
        });
        auto edit = [this](OmegaSpectrum* scale) {
            UpdateScaleButtons();
            Unit u = Inverse(argumentUnit_);
            if (Radio(304)->isChecked())
                u *= Radian();
            scale->ApplyAnalysisUnit(u);
            objmenu::RunBandScaleDialog(*scale, this);
            chosen_ = scale;
        };
        connect(Radio(321), &QRadioButton::clicked, this, [this, edit] { edit(linear_); });
        connect(Radio(322), &QRadioButton::clicked, this, [this, edit] { edit(log_); });
        connect(findChild<QPushButton*>("c331"), &QPushButton::clicked, this, [this, edit] { edit(linear_); });
        connect(findChild<QPushButton*>("c332"), &QPushButton::clicked, this, [this, edit] { edit(log_); });
    }
    ~ScaleChangeDialog() override
    {
        DeleteTemporaryScale(linear_);
        DeleteTemporaryScale(log_);
    }

    // The model scale named in 330 (none when the name finds no scale).
    void LookUpModelScale()
    {
        std::string name;
        objmenu::GetDlgItemString(this, 330, name);
        chosen_ = FindModelScale(name);
    }

    void SetChosen(OmegaSpectrum* scale) { chosen_ = scale; }
    OmegaSpectrumT1* LinearScale() const { return linear_; }

private:
    QRadioButton* Radio(int id) const { return RadioIn(this, id); }
    void UpdateScaleButtons() { EnableScaleButtons(this); }

    void Ok()
    {
        if (Radio(320)->isChecked() && !chosen_)
            LookUpModelScale();
        const bool angular = Radio(304)->isChecked();
        const std::int16_t kind = CheckedIndex(this, 310, 4, 1);
        const std::int16_t mode = CheckedIndex(this, 400, 3, 0);
        const std::string titlePart = "# " + Message(403 + kind) + " #";
        // Every column is checked before any is converted, so that a refusal leaves all spectra as they were.
        struct Change {
            int column;
            TableD table;
        };
        std::vector<Change> changes;
        for (int c = 1; c < diagram_.GetDiagramColumnCount(); ++c) {
            const DiagramSettings* present = diagram_.ColumnDiagramSettings(c);
            if (!present)
                continue;
            const DiagramSettings& f = *present;
            Unit stored = Inverse(f.units[2]);
            if (f.storedRadians)
                stored *= Radian();
            Unit fresh = Inverse(f.units[2]);
            if (angular)
                fresh *= Radian();
            std::vector<double> edges;
            const std::vector<double>* newEdges = nullptr;
            if (chosen_) {
                if (chosen_->FrequencyUnit() && chosen_->FrequencyUnit()->exponents != fresh.exponents) {
                    logError(3, 56);
                    ShowLast();
                    return;
                }
                if (!chosen_->GetBandEdges(edges) || edges.size() < 2) {
                    ShowLast();
                    return;
                }
                // The scale's edges in SI to the units of the stored edges (angular ones when stored so).
                ScaleByUnitText(UnitText(stored), f.storedRadians ? 2 * 3.141592653589793 : 1.0, edges.data(),
                                edges.size());
                newEdges = &edges;
            }
            DiagramSettings e =
                ChangeSpectrumRecord(f, newEdges, angular ? kRadiansPerTime : kCyclesPerTime, kind, mode);
            TableD g(2, 0, false);
            std::vector<std::string> names{toUtf8(SpectrumResourceText(angular ? 394 : 393)), diagram_.ColumnName(c)};
            g.SetColumnNames(&names);
            g.SetColumnUnitD(0, fresh);
            Unit value = f.units[3];
            if (kind == kSpectrumMeanSquare || kind == kSpectrumDensity)
                value *= f.units[3];
            if (kind == kSpectrumDensity)
                value /= fresh;
            g.SetColumnUnitD(1, value);
            g.SetColumnLabel(0, UnitText(fresh));
            g.SetColumnLabel(1, UnitText(value));
            SpectrumTable curve(2);
            WriteBands(e, curve, mode);
            for (std::int64_t r = 0; r < curve.RowCount(); ++r) {
                const double row[2] = {curve.Cell(0, r), curve.Cell(1, r)};
                g.AddRow(row);
            }
            g.SetDiagramSettings(e);
            changes.push_back({c, std::move(g)});
        }
        for (Change& change : changes)
            ReplaceColumnTable(change.column, change.table);
        RefreshColumns();
        QWidget* titled = window_.parentWidget() ? window_.parentWidget() : &window_;
        const std::string title = fromUtf8(titled->windowTitle().toStdString());
        const std::string renamed = ReplaceTitlePart(title, titlePart);
        if (renamed != title) {
            titled->setWindowTitle(cpq(renamed));
            window_.setWindowTitle(cpq(renamed));
            window_.Monitor()->title = renamed;
        }
        accept();
    }

    void ReplaceColumnTable(int c, const TableD& g)
    {
        auto& tables = diagram_.Tables();
        if (tables.empty()) {
            static_cast<TableD&>(diagram_) = g;
            return;
        }
        if (static_cast<std::size_t>(c - 1) < tables.size())
            *tables[static_cast<std::size_t>(c - 1)] = g;
    }

    // The diagram reads its columns again: names, units and labels of every table.
    void RefreshColumns()
    {
        const int n = diagram_.GetDiagramColumnCount();
        std::vector<std::string> names, labels;
        std::vector<Unit> units;
        for (int col = 0; col < n; ++col) {
            names.push_back(diagram_.ColumnName(col));
            const Unit* u = diagram_.GetDiagramColumnUnit(col);
            units.push_back(u ? *u : Unit{});
            labels.push_back(diagram_.DiagramColumnLabel(col));
        }
        std::vector<monitors::EaselPen> pens = diagram_.Pens();
        diagram_.Init(n, pens, names, units, &labels, false);
        diagram_.rescalePending = true;
        window_.LayOut();
    }

    vdmon::MonitorWindow& window_;
    TableDiagram& diagram_;
    OmegaSpectrumT1* linear_ = nullptr;
    OmegaSpectrumT2* log_ = nullptr;
    OmegaSpectrum* chosen_ = nullptr;
    Unit argumentUnit_;
};

}  // namespace

SpectrumDialogChoices& SpectrumChoices()
{
    static SpectrumDialogChoices choices;
    return choices;
}

SpectrumTable ToSpectrumTable(const TableD& table)
{
    SpectrumTable out(table.ColumnCount());
    for (int c = 0; c < table.ColumnCount(); ++c) {
        out.SetColumnName(c, table.Table::ColumnName(c));
        out.SetColumnLabel(c, table.ColumnLabel(c));
        if (const Unit* u = table.ColumnUnit(c))
            out.SetColumnUnit(c, *u);
    }
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        std::vector<double> row(static_cast<std::size_t>(table.ColumnCount()));
        for (int c = 0; c < table.ColumnCount(); ++c)
            row[static_cast<std::size_t>(c)] = table.Cell(c, r);
        out.AddRow(std::move(row));
    }
    if (table.Diagram())
        out.SetDiagramSettings(*table.Diagram());
    return out;
}

TableD ToResultTable(const SpectrumTable& table)
{
    TableD out(table.ColumnCount(), 0, false);
    std::vector<std::string> names;
    for (int c = 0; c < table.ColumnCount(); ++c)
        names.push_back(table.ColumnName(c));
    out.SetColumnNames(&names);
    for (int c = 0; c < table.ColumnCount(); ++c) {
        out.SetColumnUnitD(c, table.ColumnUnit(c));
        out.SetColumnLabel(c, table.ColumnLabel(c));
    }
    std::vector<double> row(static_cast<std::size_t>(table.ColumnCount()));
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColumnCount(); ++c)
            row[static_cast<std::size_t>(c)] = table.Cell(c, r);
        out.AddRow(row.data());
    }
    if (table.Diagram())
        out.SetDiagramSettings(*table.Diagram());
    return out;
}

bool RunFourierTDialog(TableDiagram& diagram)
{
    FourierDialog dialog(diagram, false, vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

bool RunFourierSDialog(TableDiagram& diagram)
{
    FourierDialog dialog(diagram, true, vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

bool RunFrequencyFilterDialog(TableDiagram& diagram)
{
    FilterDialog dialog(diagram, vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

bool RunSpectrumScaleDialog(vdmon::MonitorWindow& window)
{
    TableDiagram* diagram = window.Monitor()->diagram.get();
    int first = 0;
    for (int c = 1; diagram && c < diagram->GetDiagramColumnCount() && !first; ++c)
        if (diagram->ColumnHasDiagramSettings(c))
            first = c;
    if (!first) {
        // Only a diagram of spectra has bands to change.
        logUtf8Message("E: В мониторе нет спектров, шкалу которых можно изменить");
        showMessageBox(kBoxIconError, nullptr);
        return false;
    }
    ScaleChangeDialog dialog(window, first, vd::window::frameWidget());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

void InstallSpectrumCommands()
{
    vdmon::SetMonitorCommandHandler(
        [](vdmon::MonitorWindow& window, int id) {
            TableDiagram* diagram = window.Monitor()->diagram.get();
            switch (id) {
            case 2330: RunSpectrumScaleDialog(window); return true;
            case 2331:
                if (diagram)
                    RunFourierTDialog(*diagram);
                return true;
            case 2332:
                if (diagram)
                    RunFourierSDialog(*diagram);
                return true;
            case 2340:
                if (diagram)
                    RunFrequencyFilterDialog(*diagram);
                return true;
            default: return false;
            }
        },
        {{2331, fromUtf8("Преобразование Фурье...")},
         {2332, fromUtf8("Спектр по полосам частот...")},
         {2340, fromUtf8("Частотный фильтр...")},
         {2330, fromUtf8("Шкала спектра...")}});
}

}  // namespace vdresp
