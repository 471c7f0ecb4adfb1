/*
 * Runs two modal dialogs over a monitor's diagram: one edits the monitor title and the name, unit
 * and limits of each column, the other picks one of the diagram's tables and opens an editor on
 * it. In the range dialog row 0 is the argument and row r from 1 up is curve r - 1 of the diagram,
 * while the monitor itself counts by row. Removing and moving curves changes monitor, diagram and
 * grid at once and in step. Limits and units wait for OK, which checks all rows before setting
 * them.
 */
#include <algorithm>
#include <cstdio>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "project/TryParseDouble.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdmon {
using namespace monitors;

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }
std::string cp(const QString& text) { return fromUtf8(text.toStdString()); }

// Six significant digits in exponent form: 1234.5 gives "1.23450e+03" once the padding to 13
// characters is trimmed.
QString exponent(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%13.5e", v);
    return QString::fromLatin1(text).trimmed();
}

// Keeps references to the window and its monitor and owns neither. The constructor dereferences
// the monitor and its diagram without a test, so RunMonitorRangeDialog checks both first.
class RangeDialog : public QDialog {
public:
    explicit RangeDialog(MonitorWindow& window) : QDialog(&window), window_(window), m_(*window.Monitor())
    {
        setObjectName("MONRANGEANDUNIT");
        TableDiagram& d = *m_.diagram;
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        std::string caption;
        // Without a shell, or with an empty message, the caption stays empty and the built-in text
        // is used.
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->LoadMessage(262, caption);
        bar->addWidget(new QLabel(caption.empty() ? QString::fromUtf8("Заголовок:") : qt(caption) + ":", this));
        title_ = new QLineEdit(qt(m_.title), this);
        title_->setObjectName("title");
        bar->addWidget(title_);
        // Each button with its sign and what it does.
        const char* tools[3][3] = {{"c121", "✕", "Удалить кривую"},
                                   {"c122", "↑", "Переместить кривую вверх"},
                                   {"c123", "↓", "Переместить кривую вниз"}};
        for (const auto& tool : tools) {
            auto* b = new QPushButton(QString::fromUtf8(tool[1]), this);
            b->setObjectName(tool[0]);
            b->setToolTip(QString::fromUtf8(tool[2]));
            bar->addWidget(b);
        }
        layout->addLayout(bar);
        table_ = new QTableWidget(0, 5, this);
        table_->setObjectName("c100");
        table_->setHorizontalHeaderLabels(
            {QString::fromUtf8("Объект"), QString::fromUtf8("Название"), QString::fromUtf8("Единицы"), "MIN", "MAX"});
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table_->setSelectionBehavior(QAbstractItemView::SelectRows);
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        // Two columns are the argument and a single curve, so their limits can be edited even
        // without separate axes. With three or more columns on a common axis the whole grid is
        // read-only.
        const bool editable = d.separateAxes || d.GetDiagramColumnCount() <= 2;
        for (int i = 0; i < d.GetDiagramColumnCount(); ++i) {
            const DiagramAxis& axis = i == 0 ? d.ArgumentAxis() : d.CurveAxis(i - 1);
            // A column without a model object is shown under the name the diagram holds for it.
            dmsPassport* object = m_.FindSensor(i);
            // The model's names are code-page text; the diagram keeps its texts in UTF-8.
            const QString name = object ? qt(FullDottedName(object)) : QString::fromStdString(d.ColumnName(i));
            const QString texts[5] = {name, QString::fromStdString(axis.title), QString::fromStdString(axis.unitText),
                                      exponent(axis.low), exponent(axis.high)};
            table_->insertRow(i);
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                if (c == 0 || !editable)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                table_->setItem(i, c, item);
            }
        }
        layout->addWidget(table_);
        // A right click on a row of a model object opens that object's menu.
        table_->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const int row = table_->rowAt(at.y());
            if (row < 0)
                return;
            if (dmsPassport* object = m_.FindSensor(row))
                objmenu::ShowObjectPopupMenu(object, "");
        });
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName("c150");
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(ok);
        layout->addLayout(row);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
        // The buttons are found again by the object names given in the loop above, so the names
        // there and here must agree.
        QObject::connect(findChild<QPushButton*>("c121"), &QPushButton::clicked, this, [this] { Remove(); });
        QObject::connect(findChild<QPushButton*>("c122"), &QPushButton::clicked, this, [this] { Move(-1); });
        QObject::connect(findChild<QPushButton*>("c123"), &QPushButton::clicked, this, [this] { Move(1); });
        resize(640, 300);
    }

    int Selected() const { return table_->currentRow(); }

    // The argument in row 0 cannot be removed, nor can the last remaining curve. With three
    // columns and row 2 selected, the monitor drops its curve 2 and the diagram its curve 1. With
    // no row selected r is -1 and nothing happens.
    void Remove()
    {
        TableDiagram& d = *m_.diagram;
        const int r = Selected();
        const int count = d.GetDiagramColumnCount();
        if (r < 1 || count < 3)
            return;
        m_.RemoveCurve(r);
        d.RemoveCurve(r - 1);
        table_->removeRow(r);
        table_->clearSelection();
        // Leaves no current row, so a second click on the button cannot remove the neighbour that
        // moved into its place.
        table_->setCurrentCell(-1, -1);
        m_.Redraw();
    }

    // Swaps the selected curve with its neighbour; direction is -1 for up and 1 for down. Row 3
    // moved up gives other = 2 and low = 2: the monitor swaps 2 and 3, the diagram 1 and 2.
    void Move(int direction)
    {
        TableDiagram& d = *m_.diagram;
        const int r = Selected();
        const int count = d.GetDiagramColumnCount();
        const int other = r + direction;
        // The argument stays on top: a curve can neither take row 0 nor pass the last row.
        if (r < 1 || other < 1 || other > count - 1)
            return;
        const int low = std::min(r, other);
        m_.SwapCurves(low, low + 1);
        d.SwapCurves(low - 1, low);
        for (int c = 0; c < 5; ++c) {
            // Both items are taken out before they are set again, because the table owns its items
            // and setItem would delete one still lying in the target cell.
            QTableWidgetItem* a = table_->takeItem(r, c);
            QTableWidgetItem* b = table_->takeItem(other, c);
            table_->setItem(r, c, b);
            table_->setItem(other, c, a);
        }
        // The selection follows the curve, so repeated clicks carry it further.
        table_->setCurrentCell(other, 0);
        m_.Redraw();
    }

    void Ok()
    {
        TableDiagram& d = *m_.diagram;
        const int rows = table_->rowCount();
        const auto n = static_cast<std::size_t>(rows);
        std::vector<double> lows(n, 0.0);
        std::vector<double> highs(n, 0.0);
        std::vector<std::string> units(n);
        for (int i = 0; i < rows; ++i) {
            const std::string name = cp(table_->item(i, 0)->text());
            const auto k = std::size_t(i);
            // Blanks around the number are dropped. The upper limit is read before the lower, so
            // if both are bad the message names MAX.
            if (!TryParseDouble(table_->item(i, 4)->text().trimmed().toStdString(), highs[k]))
                return refuse(40, "MAX", name);
            if (!TryParseDouble(table_->item(i, 3)->text().trimmed().toStdString(), lows[k]))
                return refuse(40, "MIN", name);
            // Equal limits pass; only a lower limit above the upper one is refused.
            if (lows[k] > highs[k])
                return refuse(41, name, {});
            units[k] = table_->item(i, 2)->text().trimmed().toStdString();
            // A unit of another dimension than the column's is refused before anything is taken.
            const DiagramAxis& axis = i == 0 ? d.ArgumentAxis() : d.CurveAxis(i - 1);
            Unit before, after;
            // The dimension is compared only when the column has a unit and both texts parse. A
            // column without a unit therefore takes the new text unchecked at this point.
            if (!axis.unitText.empty() && parseUnit(before, axis.unitText) && parseUnit(after, units[k]) &&
                !before.sameDimension(after)) {
                logError(5, 12);
                addMessageArg(fromUtf8(axis.unitText));
                addMessageArg(fromUtf8(units[k]));
                showMessageBox(kBoxIconWarning, nullptr);
                return;
            }
            DiagramAxis& titled = i == 0 ? d.ArgumentAxis() : d.CurveAxis(i - 1);
            titled.title = table_->item(i, 1)->text().left(100).toStdString();
        }
        // Limits and units are set after the loop has passed all rows, so a refusal in a later row
        // leaves them as they were.
        for (int j = 1; j < rows; ++j)
            d.SetValueUnit(lows[std::size_t(j)], highs[std::size_t(j)], j - 1, units[std::size_t(j)]);
        if (rows > 0)
            d.SetArgumentUnit(lows[0], highs[0], units[0]);
        m_.title = cp(title_->text());
        window_.setWindowTitle(title_->text());
        d.zoomSaved = false;
        m_.Redraw();
        accept();
    }

private:
    // Shows the warning and leaves the dialog open, since accept is not reached. Arguments are
    // code-page text; an empty second one is not added, as for message 41, which gets only the
    // column name.
    void refuse(int code, const std::string& a1, const std::string& a2)
    {
        logError(4, code);
        addMessageArg(a1);
        if (!a2.empty())
            addMessageArg(a2);
        showMessageBox(kBoxIconWarning, nullptr);
        setFocus();
    }

    MonitorWindow& window_;
    monitor& m_;
    QLineEdit* title_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace

// False means there was no diagram or the dialog was not closed by OK. Curves removed or moved
// before that stay removed or moved.
bool RunMonitorRangeDialog(MonitorWindow& window)
{
    if (!window.Monitor() || !window.Monitor()->diagram)
        return false;
    RangeDialog dialog(window);
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

// Returns the editor opened, or null when there is no diagram, on cancel, or when OK is pressed
// with no row selected.
TableEditor* RunTableArrayDialog(MonitorWindow& window)
{
    monitor* m = window.Monitor();
    if (!m || !m->diagram)
        return nullptr;
    TableDiagram& d = *m->diagram;
    QDialog dialog(&window);
    dialog.setObjectName("TABLEARRAY");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("c100");
    // The lines (code-page text, the editors' titles) from the tables' names (UTF-8).
    std::vector<std::string> lines;
    for (const auto& table : d.Tables()) {
        // A line shows the names from column 1 to the last one that is not the argument. Four
        // columns with an argument column give data = 3 and the names of columns 1 and 2 joined by
        // dots; data = 2 gives one name, data = 1 an empty line.
        const int data = table->HasArgumentColumn() ? table->ColumnCount() - 1 : table->ColumnCount();
        std::string line = data > 1 ? fromUtf8(table->ColumnName(1)) : std::string();
        if (data > 2)
            line += " ... " + fromUtf8(table->ColumnName(data - 1));
        // Empty lines are kept too, so that a row number in the list is also the index in lines
        // and in Tables().
        lines.push_back(line);
        list->addItem(qt(line));
    }
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName("c1");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), &dialog);
    cancel->setObjectName("c2");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    TableEditor* opened = nullptr;
    // Serves both the OK button and a double click. It captures locals by reference, which works
    // because the modal run ends before they go out of scope.
    auto open = [&] {
        const int row = list->currentRow();
        if (row >= 0 && std::size_t(row) < d.Tables().size())
            opened = vdjournal::OpenTableEditor(*d.Tables()[std::size_t(row)], lines[std::size_t(row)], nullptr,
                                                ColumnNameText::Utf8);
        dialog.accept();
    };
    QObject::connect(ok, &QPushButton::clicked, &dialog, open);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, open);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    vdwin::runModal(dialog);
    return opened;
}

}  // namespace vdmon
