// Plotting window commands that open dialogs or other windows: options, values tables, picture
// saving and copying, and the active graph in a new window.
#include "plotter/Callbacks.h"
#include "plotter/GraphView.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <memory>

// Acts only on a direct child dialog of a plotter window that has no parent widget itself. The
// dialog's transient parent becomes the native parent of this window, so when the window sits
// inside a foreign one the dialog is tied to that. Without a native parent the transient parent is
// cleared.
void PlotterWindow::correctDialogWindowParentChain(QDialog& dialog) const
{
    if (dialog.parentWidget() != this || parentWidget())
        return;
    // A dialog that hasn't been shown has no window handle yet; this attribute makes Qt create
    // one, so the transient parent can be set before the dialog appears.
    dialog.setAttribute(Qt::WA_NativeWindow);
    QWindow* own = windowHandle();
    QWindow* dialogWindow = dialog.windowHandle();
    // This window's own handle is null as long as it hasn't been created natively, hence the test
    // of both.
    if (own && dialogWindow)
        dialogWindow->setTransientParent(own->parent(QWindow::ExcludeTransients));
}

namespace {

// Together with toSettings this makes a round trip over the same fields. A field added to one and
// not the other would be reset whenever the dialog is accepted. Line style, thickness and
// visibility aren't part of AxisSettings, so customizeView fills them in separately.
AxisOptions toOptions(const AxisSettings& s)
{
    AxisOptions o;
    o.name = s.name;
    o.userTitle = s.userTitle;
    o.lowerBound = s.range.first;
    o.upperBound = s.range.second;
    o.units = s.units;
    o.subdivisions = s.intervals;
    o.maxMarkWidth = s.precision;
    o.scaleType = s.scaleKind;
    o.logBaseIndex = s.logBaseIndex;
    o.logMultiplier = s.logMultiplier;
    o.color = s.color;
    o.position = s.position;
    return o;
}

// Drops the line style, thickness and visibility of the record; the caller passes those on through
// setOrdinateLineSettings.
AxisSettings toSettings(const AxisOptions& o)
{
    AxisSettings s;
    s.range = {o.lowerBound, o.upperBound};
    s.units = o.units;
    s.intervals = o.subdivisions;
    s.precision = o.maxMarkWidth;
    s.name = o.name;
    s.userTitle = o.userTitle;
    s.scaleKind = o.scaleType;
    s.logBaseIndex = o.logBaseIndex;
    s.logMultiplier = o.logMultiplier;
    s.color = o.color;
    s.position = o.position;
    return s;
}

}  // namespace

// A frozen copy and its live curve share one scale. The records of both are applied, one after the other, so
// the scale of an ordinate that the user edited takes the edit into the records of the ordinates sharing it
// that the user left as they were: the later, unedited record put the scale back on its old range, and a
// copy left in its old units was drawn on an axis of the new ones.
QList<AxisOptions> PlotterWindow::withSharedScalesFollowingEdits(const QList<AxisOptions>& opened,
                                                                 const QList<AxisOptions>& edited) const
{
    // The parts of a scale that are edited together: the bounds with the units they are written in, the
    // subdivisions (common to all ordinates in the dialog), the digits, and the kind with its logarithm.
    using Part =
        std::pair<bool (*)(const AxisOptions&, const AxisOptions&), void (*)(AxisOptions&, const AxisOptions&)>;
    // Each entry pairs a test for "this part differs" with a function that copies the part. Both
    // must cover the same fields, or an edit would be noticed and not carried over. Names, titles,
    // colours and positions are left out, so they stay individual to each ordinate.
    static const Part parts[] = {
        {[](const AxisOptions& a, const AxisOptions& b) {
             // Bounds and units count as one edit. If 0 to 1000 mm becomes 0 to 1 m, copying the
             // units alone would leave a sharing ordinate at 0 to 1000 m.
             return a.lowerBound != b.lowerBound || a.upperBound != b.upperBound || a.units != b.units;
         },
         [](AxisOptions& o, const AxisOptions& by) {
             o.lowerBound = by.lowerBound;
             o.upperBound = by.upperBound;
             o.units = by.units;
         }},
        {[](const AxisOptions& a, const AxisOptions& b) { return a.subdivisions != b.subdivisions; },
         [](AxisOptions& o, const AxisOptions& by) { o.subdivisions = by.subdivisions; }},
        {[](const AxisOptions& a, const AxisOptions& b) { return a.maxMarkWidth != b.maxMarkWidth; },
         [](AxisOptions& o, const AxisOptions& by) { o.maxMarkWidth = by.maxMarkWidth; }},
        {[](const AxisOptions& a, const AxisOptions& b) {
             return a.scaleType != b.scaleType || a.logBaseIndex != b.logBaseIndex ||
                    a.logMultiplier != b.logMultiplier;
         },
         [](AxisOptions& o, const AxisOptions& by) {
             o.scaleType = by.scaleType;
             o.logBaseIndex = by.logBaseIndex;
             o.logMultiplier = by.logMultiplier;
         }},
    };
    // The tests below read edited and opened, and only applied is written. A record filled in from
    // another ordinate is therefore never mistaken for one the user changed.
    QList<AxisOptions> applied = edited;
    // The three lists are indexed in parallel, so the shortest sets the limit. Records beyond it
    // are returned as the dialog left them.
    const qsizetype n = std::min({opened.size(), edited.size(), graphView->ordinates.size()});
    for (qsizetype i = 0; i < n; ++i) {
        for (const Part& part : parts) {
            // An ordinate whose own part was edited keeps that edit, even if another one on the
            // same scale was edited differently.
            if (part.first(edited[i], opened[i]))
                continue;
            for (qsizetype j = 0; j < n; ++j) {
                // Say ordinates 0 and 1 share a scale of 0 to 10 and the user sets ordinate 0 to 0
                // to 5. For i = 0 the part is edited and skipped; for i = 1 it is unedited, j = 0
                // matches, and applied[1] becomes 0 to 5 too.
                if (j != i && graphView->ordinates[j].scale == graphView->ordinates[i].scale &&
                    part.first(edited[j], opened[j])) {
                    part.second(applied[i], edited[j]);
                    // The edited ordinate with the lowest index supplies the part.
                    break;
                }
            }
        }
    }
    return applied;
}

// Takes a snapshot of the graph and window into option records, lets the dialog edit them, and
// writes them back only if it is accepted. The snapshot of the ordinates is kept until then, as it
// is the baseline that shows what the user changed.
void PlotterWindow::customizeView(const int* axisIndex)
{
    if (!graphView || graphView->ordinates.isEmpty())
        return;
    const AxisOptions abscissa = toOptions(graphView->abscissaSettings());
    QList<AxisOptions> ordinates;
    for (qsizetype i = 0; i < graphView->ordinates.size(); ++i) {
        AxisOptions o = toOptions(graphView->ordinateSettings(static_cast<int>(i)));
        int style = 0;
        qint8 thickness = 0;
        bool visible = false;
        graphView->ordinateLineSettings(static_cast<int>(i), style, thickness, visible);
        o.lineStyle = style;
        o.lineThickness = thickness;
        o.visible = visible;
        o.decimation = false;
        // The position in this list is the ordinate's index in the graph; the loop that applies
        // the results relies on it.
        ordinates.append(o);
    }
    WindowOptions w;
    w.title = windowTitle();
    w.size = size();
    w.backgroundColor = graphView->palette().color(QPalette::Current, QPalette::Window);
    w.gridColor = graphView->gridColor;
    w.titlesFont = graphView->titlesFont;
    w.marksFont = graphView->marksFont;
    // The graph stores "size fixed" and the dialog "size automatic", so the flag is inverted here
    // and once more when the fonts are written back.
    w.titlesFontAutoSize = !graphView->titlesFontSizeFixed;
    w.marksFontAutoSize = !graphView->marksFontSizeFixed;
    w.highlightZeroAxes = false;
    w.margin = graphView->margin;
    w.showToolbar = toolBarVisible;
    w.showScrollbars = scrollBarsVisible;
    w.scrollbarsBehaviour = 0;

    OptionsDialog* dialog = OptionsDialog::create(this, abscissa, ordinates, w);
    if (!dialog)
        return;
    correctDialogWindowParentChain(*dialog);
    if (axisIndex)
        dialog->selectAxis(*axisIndex);
    dialog->setWindowTitle(tr("Options for \"%1\"").arg(windowTitle()));
    // Paired with the close notification below, which is reached whether the dialog is accepted or
    // rejected. The return for a null dialog comes earlier, so it leaves no open notification
    // unmatched.
    vdPlotter::Callbacks::notifyAboutModalDialogOpen();
    if (dialog->exec() == QDialog::Accepted) {
        // Rescaling is off while the settings go in, so it can't act on a half-applied set of
        // axes. The wanted state is read first and restored at the end.
        const bool rescale = rescaleToActiveButton->isChecked();
        // Holds back repainting of the intermediate states; any exit added to this block must turn
        // updates on again.
        setUpdatesEnabled(false);
        graphView->enableRescaleToActive(false);
        graphView->setAbscissaSettings(toSettings(dialog->abscissaOptions));
        // Read after the new settings are in, so open tables get the title that belongs to them.
        const QString abscissaTitle = graphView->abscissa.title();
        for (PlotGroupValuesTableDialog* table : std::as_const(tableDialogs))
            table->setAbscissaTitle(abscissaTitle);
        const QList<AxisOptions> applied = withSharedScalesFollowingEdits(ordinates, dialog->ordinateOptions);
        for (qsizetype i = 0; i < applied.size(); ++i) {
            const AxisOptions& o = applied[i];
            graphView->setOrdinateSettings(static_cast<int>(i), toSettings(o));
            graphView->setOrdinateLineSettings(static_cast<int>(i), o.lineStyle, o.lineThickness, o.visible);
        }
        const WindowOptions& r = dialog->windowOptions;
        setWindowTitle(r.title);
        setToolBarVisible(r.showToolbar);
        setScrollBarsVisible(r.showScrollbars);
        graphView->setMargin(r.margin);
        graphView->setTitlesFont(r.titlesFont, !r.titlesFontAutoSize);
        graphView->setMarksFont(r.marksFont, !r.marksFontAutoSize);
        graphView->setBackgroundColor(r.backgroundColor);
        graphView->gridColor = r.gridColor;
        // gridColor is assigned as a plain field, so the plot image has to be marked invalid by
        // hand before the repaint is requested.
        graphView->plotImageValid = false;
        graphView->update();
        resize(r.size);
        vdPlotter::Callbacks::sendWindowResizeRequest(owner, r.size.width(), r.size.height());
        graphView->enableRescaleToActive(rescale);
        setUpdatesEnabled(true);
    }
    vdPlotter::Callbacks::notifyAboutModalDialogClose();
    // The dialog goes back to the class that created it instead of being deleted here. The
    // references into its options end with it.
    OptionsDialog::destroyDialog(dialog);
    setFocus(Qt::OtherFocusReason);
}

// Works only when the graph has exactly one group. A group gets one table at most: if one is
// already open it is brought to the front.
void PlotterWindow::showPlotsValuesTable()
{
    if (!graphView || graphView->groups.size() != 1)
        return;
    PlotGroup* group = graphView->groups.first();
    for (PlotGroupValuesTableDialog* open : std::as_const(tableDialogs)) {
        if (open->plotGroup() == group) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    auto* dialog = new PlotGroupValuesTableDialog(group, this);
    correctDialogWindowParentChain(*dialog);
    dialog->setAbscissaTitle(graphView->abscissa.title());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without this connection the list would keep a dangling pointer after the table closes, and
    // customizeView would call into it on the next accepted edit.
    connect(dialog, &QObject::destroyed, this, &PlotterWindow::removeDeletedTableDialogFromList);
    dialog->show();
    tableDialogs.append(dialog);
}

void PlotterWindow::removeDeletedTableDialogFromList(QObject* p_deleted_table_dialog)
{
    for (qsizetype i = 0; i < tableDialogs.size(); ++i) {
        // Compares addresses without dereferencing either pointer, since the dialog is already
        // being destroyed.
        if (static_cast<QObject*>(tableDialogs[i]) == p_deleted_table_dialog) {
            tableDialogs.removeAt(i);
            return;
        }
    }
}

void PlotterWindow::saveGraphViewImage()
{
    if (!graphView)
        return;
    // The graph's current size is the dialog's starting value.
    SaveImageDialog dialog(graphView->size(), this);
    correctDialogWindowParentChain(dialog);
    vdPlotter::Callbacks::notifyAboutModalDialogOpen();
    if (dialog.exec() == QDialog::Accepted) {
        // The graph is rendered anew at the chosen size, after acceptance, so a cancelled dialog
        // costs no rendering.
        const QPixmap picture = graphView->renderToPixmap(dialog.imageSize(), dialog.clipMargins());
        const QString path = dialog.imagePath();
        const QString shown = QDir::toNativeSeparators(path);
        // A picture that could not be rendered and a file that could not be written end in the
        // same message. QPixmap::save picks the format from the file suffix.
        if (!picture.isNull() && picture.save(path))
            QMessageBox::information(this, tr("Plotter"), tr("Image was successfully saved to\n\"%1\"").arg(shown),
                                     QMessageBox::Ok);
        else
            QMessageBox::critical(this, tr("Plotter"), tr("Cannot save image to\n\"%1\"").arg(shown), QMessageBox::Ok);
    }
    vdPlotter::Callbacks::notifyAboutModalDialogClose();
}

void PlotterWindow::copyGraphViewImage()
{
    if (!graphView)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Copies the graph at its on-screen size with margin clipping off.
    clipboard->setPixmap(graphView->renderToPixmap(graphView->size(), false), QClipboard::Clipboard);
}

// Copies the active graph's axes, line settings and samples into a window obtained from the
// callbacks. The samples are a snapshot: nothing here links the two windows, so points added later
// to this graph are not passed on.
void PlotterWindow::showActiveGraphInNewWindow() const
{
    // A negative index means that no axis is active.
    if (!graphView || graphView->activeAxisIndex < 0)
        return;
    const int active = graphView->activeAxisIndex;
    const AxisSettings abscissa = graphView->abscissaSettings();
    AxisSettings ordinate = graphView->ordinateSettings(active);
    vdPlotter::Window* window = vdPlotter::Callbacks::createSingleGraphWindow(abscissa.name, ordinate.name);
    if (!window)
        return;
    auto* target = qobject_cast<PlotterWindow*>(window->view());
    if (!target || !target->graphView)
        return;
    int style = 0;
    qint8 thickness = 0;
    bool visible = false;
    graphView->ordinateLineSettings(active, style, thickness, visible);
    GraphView* view = target->graphView;
    view->setAbscissaSettings(abscissa);
    // The ordinate stands alone in the new window, so its position from this one is reset.
    ordinate.position = 0;
    view->setOrdinateSettings(0, ordinate);
    // Always shown, even if the graph is hidden here; visible is read only because the getter
    // returns it with the rest.
    view->setOrdinateLineSettings(0, style, thickness, true);
    const Plot* plot = graphView->plotAt(active);
    // With no plot or keys the new window keeps the axes set above and gets no samples.
    if (!plot || !plot->keys)
        return;
    // The copied values are display values: the new window takes them as they are, in the units it now shows.
    // A window that the host built in the source units converted them once more (millimetres shown as
    // metres arriving gave a thousand times the values).
    for (PlotGroup* group : std::as_const(view->groups))
        group->setKeysUnits(QString(group->keysDisplayUnits()));
    if (!view->ordinates.isEmpty() && view->ordinates[0].plot) {
        KeyCoordVector& values = view->ordinates[0].plot->values;
        // Has to happen before the batch is added. The QString copy keeps the argument independent
        // of the units held by the object being converted.
        values.convertToUnits(QString(values.displayUnits()));
    }
    PlotsSegments batch;
    batch.keys = QList<double>(plot->keys->coords.begin(), plot->keys->coords.end());
    batch.valuesByPlot.insert(0, QList<double>(plot->values.coords.begin(), plot->values.coords.end()));
    view->addPlotsSegments(batch.keys, batch.valuesByPlot);
    if (!target->freezeButton->isEnabled())
        target->freezeButton->setEnabled(true);
}
