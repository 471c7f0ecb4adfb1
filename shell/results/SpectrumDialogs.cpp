// The Fourier, band-spectrum and filter dialogs of the monitors' diagrams, and the monitor commands that open them.
#include "shell/results/SpectrumDialogs.h"
#include "shell/results/SpectrumDialogParts.h"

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
#include <fmt/format.h>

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
        // Each frequency in its shortest exact form, as "{}" writes it, and the unit.
        const std::string unit = " " + toUtf8(UnitText(Inverse(ArgumentUnit())));
        findChild<QLabel*>("c170")->setText(u8(fmt::format("{}", lowest) + unit));
        findChild<QLabel*>("c171")->setText(u8(fmt::format("{}", highest) + unit));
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
