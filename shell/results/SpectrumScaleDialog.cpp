// The change of the scale, kind and drawing of the spectra a monitor already shows ("CHAHGE_SPECTR_SCALE").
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

// "CHAHGE_SPECTR_SCALE".
class ScaleChangeDialog : public QDialog {
public:
    // Seeds the form from the spectrum record of one column. Both the monitor's diagram and that
    // record are dereferenced unchecked, so the caller must first have found a column with
    // settings, as RunSpectrumScaleDialog does.
    ScaleChangeDialog(vdmon::MonitorWindow& window, int firstColumn, QWidget* parent)
        : QDialog(parent), window_(window), diagram_(*window.Monitor()->diagram)
    {
        setObjectName("CHAHGE_SPECTR_SCALE");
        setWindowTitle(QString::fromUtf8("Шкала спектра"));
        // Only the starting state comes from this column; Ok() converts every column that has a
        // record.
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
        // The clamp keeps the id within the existing buttons: a stored kind of 5 checks 313, a
        // negative one 310. The lookup result is used without a null check, so an id outside the
        // group must not reach it.
        Radio(310 + std::clamp<int>(record.shownKind, 0, 3))->setChecked(true);
        Radio(400 + std::clamp<int>(record.bandStyle, 0, 2))->setChecked(true);
        // Button 319 keeps the present bands, which matches chosen_ starting as null.
        Radio(319)->setChecked(true);
        CreateTemporaryScales(linear_, log_);
        // The temporary scales start from the present range of the bands; a record without bands
        // gives 1 to 1000 in one band.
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
        // QRadioButton emits clicked for the user's action but not for setChecked, so the initial
        // checks above run none of these handlers.
        connect(Radio(319), &QRadioButton::clicked, this, [this] {
            chosen_ = nullptr;
            UpdateScaleButtons();
        });
        connect(Radio(320), &QRadioButton::clicked, this, [this] { UpdateScaleButtons(); });
        connect(Radio(323), &QRadioButton::clicked, this, [this] { UpdateScaleButtons(); });
        // The name goes through field 330, and the lookup then reads that field, so a picked name
        // and a typed one take the same path.
        connect(findChild<QPushButton*>("c340"), &QPushButton::clicked, this, [this] {
            auto* edit = findChild<QLineEdit*>("c330");
            objmenu::LineEditField field(edit);
            objmenu::ShowSelectObjectDialog(field, typecode::OMEGA_SPECTRUM, false, -1, false, this);
            LookUpModelScale();
        });
        // Editing a temporary scale also chooses it, however the edit dialog ends. The unit is set
        // anew on each call because the user may have switched between 303 and 304 since the last
        // one: with an argument in seconds it is 1/s, or rad/s for 304.
        auto edit = [this](OmegaSpectrum* scale) {
            UpdateScaleButtons();
            Unit u = Inverse(argumentUnit_);
            if (Radio(304)->isChecked())
                u *= Radian();
            scale->ApplyAnalysisUnit(u);
            objmenu::RunBandScaleDialog(*scale, this);
            chosen_ = scale;
        };
        // The radio button and the push button beside it open the same editor, so a scale already
        // selected can be edited again. The lambda is captured by value because the local one ends
        // with the constructor.
        connect(Radio(321), &QRadioButton::clicked, this, [this, edit] { edit(linear_); });
        connect(Radio(322), &QRadioButton::clicked, this, [this, edit] { edit(log_); });
        connect(findChild<QPushButton*>("c331"), &QPushButton::clicked, this, [this, edit] { edit(linear_); });
        connect(findChild<QPushButton*>("c332"), &QPushButton::clicked, this, [this, edit] { edit(log_); });
    }
    // The dialog owns just the two temporary scales. chosen_ may point to one of them or to a
    // model scale, and is never deleted through that pointer.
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

    // Works in two passes: the first builds a new table for each spectrum, the second puts them
    // into the diagram. A refusal returns without accept(), so the dialog stays open with the
    // choices intact.
    void Ok()
    {
        // Typing a name triggers no lookup by itself, so it is done here when nothing has been
        // chosen yet.
        if (Radio(320)->isChecked() && !chosen_)
            LookUpModelScale();
        const bool angular = Radio(304)->isChecked();
        const std::int16_t kind = CheckedIndex(this, 310, 4, 1);
        const std::int16_t mode = CheckedIndex(this, 400, 3, 0);
        // The kind is an offset from button 310 and also selects the message: kind 2 takes message
        // 405.
        const std::string titlePart = "# " + Message(403 + kind) + " #";
        // Every column is checked before any is converted, so that a refusal leaves all spectra as they were.
        struct Change {
            int column;
            TableD table;
        };
        std::vector<Change> changes;
        // Column 0 is the shared argument, so spectra start at 1; columns without a record are
        // passed over and stay untouched.
        for (int c = 1; c < diagram_.GetDiagramColumnCount(); ++c) {
            const DiagramSettings* present = diagram_.ColumnDiagramSettings(c);
            if (!present)
                continue;
            const DiagramSettings& f = *present;
            // Two units are kept apart: stored is that of the edges inside the record, fresh that
            // of the new argument column. They differ when the user switches between frequency and
            // angular frequency.
            Unit stored = Inverse(f.units[2]);
            if (f.storedRadians)
                stored *= Radian();
            Unit fresh = Inverse(f.units[2]);
            if (angular)
                fresh *= Radian();
            std::vector<double> edges;
            const std::vector<double>* newEdges = nullptr;
            if (chosen_) {
                // Only the exponents are compared, so a differently sized unit of the same
                // dimension passes. A scale without a unit is not checked.
                if (chosen_->FrequencyUnit() && chosen_->FrequencyUnit()->exponents != fresh.exponents) {
                    logError(3, 56);
                    ShowLast();
                    return;
                }
                // Edges bound the bands from both sides, so one band already needs two of them.
                if (!chosen_->GetBandEdges(edges) || edges.size() < 2) {
                    ShowLast();
                    return;
                }
                // The scale's edges, in SI of the chosen frequency or angular frequency (its unit has the new
                // column's exponents), to the units of the stored edges: times 2 pi from hertz to stored angular
                // edges, divided by it from radians per second to stored hertz.
                constexpr double kTwoPi = 2 * 3.141592653589793;
                // With angular frequency chosen and edges stored in hertz, 62.83 rad/s becomes
                // 62.83 / 6.283 = 10 Hz. When both sides agree the factor is 1, and only the
                // unit's size is converted.
                const double toStored = (f.storedRadians ? kTwoPi : 1.0) / (angular ? kTwoPi : 1.0);
                ScaleByUnitText(UnitText(stored), toStored, edges.data(), edges.size());
                newEdges = &edges;
            }
            DiagramSettings e =
                ChangeSpectrumRecord(f, newEdges, angular ? kRadiansPerTime : kCyclesPerTime, kind, mode);
            TableD g(2, 0, false);
            std::vector<std::string> names{toUtf8(SpectrumResourceText(angular ? 394 : 393)), diagram_.ColumnName(c)};
            g.SetColumnNames(&names);
            g.SetColumnUnitD(0, fresh);
            // The value unit follows the kind: for a curve in metres against hertz, mean square
            // gives m², density m²/Hz, and the other kinds stay in m.
            Unit value = f.units[3];
            if (kind == kSpectrumMeanSquare || kind == kSpectrumDensity)
                value *= f.units[3];
            if (kind == kSpectrumDensity)
                value /= fresh;
            g.SetColumnUnitD(1, value);
            g.SetColumnLabel(0, UnitText(fresh));
            g.SetColumnLabel(1, UnitText(value));
            SpectrumTable curve(2);
            // The rows are written from the changed record, not converted from the old table's
            // rows.
            WriteBands(e, curve, mode);
            for (std::int64_t r = 0; r < curve.RowCount(); ++r) {
                const double row[2] = {curve.Cell(0, r), curve.Cell(1, r)};
                g.AddRow(row);
            }
            // The changed record travels with its table, and has to be attached before the table
            // is moved into the list.
            g.SetDiagramSettings(e);
            changes.push_back({c, std::move(g)});
        }
        // The column numbers collected above stay valid here, as a replacement overwrites a
        // table's contents without adding or removing tables.
        for (Change& change : changes)
            ReplaceColumnTable(change.column, change.table);
        RefreshColumns();
        // The title is read from the enclosing widget when there is one, otherwise from the window
        // itself.
        QWidget* titled = window_.parentWidget() ? window_.parentWidget() : &window_;
        const std::string title = fromUtf8(titled->windowTitle().toStdString());
        const std::string renamed = ReplaceTitlePart(title, titlePart);
        // The widget, the window and the monitor each hold the title, so a change is written to
        // all three.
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
            // Without separate tables the diagram itself holds the data. Assigning through the
            // base reference replaces just its table part and leaves the diagram's own members
            // alone.
            static_cast<TableD&>(diagram_) = g;
            return;
        }
        // Each table adds one value column after the shared argument, so column 3 lives in
        // tables[2]. The assignment goes into the existing object, so pointers to it remain valid.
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
            // A column without a unit still gets a default entry, which keeps names, units and
            // labels aligned by column index.
            units.push_back(u ? *u : Unit{});
            labels.push_back(diagram_.DiagramColumnLabel(col));
        }
        // The pens are copied out and handed back to Init so that the curves keep their drawing.
        std::vector<monitors::EaselPen> pens = diagram_.Pens();
        diagram_.Init(n, pens, names, units, &labels, false);
        // New units and kinds change the range of the numbers, so the rescale is requested before
        // the window is laid out.
        diagram_.rescalePending = true;
        window_.LayOut();
    }

    vdmon::MonitorWindow& window_;
    TableDiagram& diagram_;
    OmegaSpectrumT1* linear_ = nullptr;
    OmegaSpectrumT2* log_ = nullptr;
    // Null means that the present bands are kept; otherwise a temporary scale or a model scale,
    // not owned through this pointer.
    OmegaSpectrum* chosen_ = nullptr;
    // Argument unit of the column that seeded the dialog; its inverse is the frequency unit
    // offered when a temporary scale is edited.
    Unit argumentUnit_;
};

}  // namespace

bool RunSpectrumScaleDialog(vdmon::MonitorWindow& window)
{
    TableDiagram* diagram = window.Monitor()->diagram.get();
    int first = 0;
    // Zero can stand for "none found" because column 0 is never a spectrum. A missing diagram ends
    // the loop at once and leads to the same refusal.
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

}  // namespace vdresp
