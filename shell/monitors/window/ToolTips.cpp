/*
 * Answers Qt's tooltip events with a text looked up by control and point. Attaching a control
 * stores a record, which the application-wide filter matches, and adds tools to the owner's
 * tooltip; the text of a tool comes from a string resource or from the owner's request function.
 * Tooltips, records and requests live in function-local lists shared by the functions here.
 * Records refer to tooltips by plain pointers, so DetachToolTips removes both together.
 */
#include "shell/monitors/window/ToolTips.h"

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "base/TextCodec.h"
#include "shell/vdShell_0E.h"

namespace vdmon {

struct ToolTipWindow {
    QPointer<QWidget> owner;
    struct Tool {
        QPointer<QWidget> control;
        int cell = -1;  // -1: the whole control
        QRect rect;     // the cell, in the control's coordinates
        int textId = -1;
    };
    std::vector<Tool> tools;
};

namespace {

// Tells the filter which tooltip answers for a control. The tooltip is owned by windows(), so a
// record must not outlive it.
struct Record {
    ToolTipWindow* tooltip;
    QPointer<QWidget> control;
    QPointer<QWidget> owner;
};

// Owns the tooltips. Each is allocated separately, so plain pointers to it in records and in
// OwnWatch stay valid while others come and go.
std::list<std::unique_ptr<ToolTipWindow>>& windows()
{
    static std::list<std::unique_ptr<ToolTipWindow>> all;
    return all;
}
std::vector<Record>& records()
{
    static std::vector<Record> all;
    return all;
}
std::vector<std::string>& subclasses()
{
    static std::vector<std::string> all;
    return all;
}
std::vector<std::pair<QPointer<QWidget>, ToolTipTextRequest>>& requests()
{
    static std::vector<std::pair<QPointer<QWidget>, ToolTipTextRequest>> all;
    return all;
}

// A resource number of 0 or more takes precedence over the owner's request; without a request for
// the owner the text is empty.
std::string textFor(const ToolTipWindow& tooltip, const ToolTipWindow::Tool& tool)
{
    if (tool.textId >= 0) {
        vdShell_0E* shell = vdShell_0E::Instance();
        return shell ? shell->LoadResourceString(tool.textId) : std::string();
    }
    for (const auto& [owner, request] : requests())
        if (owner == tooltip.owner && request)
            return request(tool.control, tool.cell);
    return {};
}

// The first match in the order of adding wins: a whole-control tool added before grid cells hides
// them, because it matches at every point.
const ToolTipWindow::Tool* toolAt(const ToolTipWindow& tooltip, QWidget* control, QPoint at)
{
    for (const ToolTipWindow::Tool& tool : tooltip.tools)
        if (tool.control == control && (tool.cell < 0 || tool.rect.contains(at)))
            return &tool;
    return nullptr;
}

// Shows the tooltip of a help event on a watched control.
bool showFor(QWidget* control, QEvent* event, ToolTipWindow* only)
{
    auto* help = static_cast<QHelpEvent*>(event);
    for (const auto& w : windows()) {
        if (only && w.get() != only)
            continue;
        if (const ToolTipWindow::Tool* tool = toolAt(*w, control, help->pos())) {
            const std::string text = textFor(*w, *tool);
            // An empty text still counts as handled: a tooltip left over from another cell is
            // hidden, and the event does not go on to the control.
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromStdString(toUtf8(text)), control);
            return true;
        }
    }
    return false;
}

// The application-wide filter: tooltip events of the registered controls go to their tooltips.
class Filter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter sees the events of all kinds of objects, so the cheap type test
        // comes first; the widget test makes the cast below valid.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* control = static_cast<QWidget*>(watched);
        // The first record of a control decides which tooltip is asked.
        for (const Record& r : records())
            if (r.control == control)
                return showFor(control, event, r.tooltip);
        return false;
    }
};
std::unique_ptr<Filter>& filter()
{
    static std::unique_ptr<Filter> installed;
    return installed;
}

void installFilter()
{
    // Installs once. Without an application object nothing is made, and the next attach tries
    // again.
    if (filter() || !qApp)
        return;
    filter() = std::make_unique<Filter>();
    qApp->installEventFilter(filter().get());
}

// A tooltip watching one control by itself (a tool added with the watch flag).
class OwnWatch : public QObject {
public:
    // Being a child of the control, the watch is deleted with it.
    OwnWatch(QWidget* control, ToolTipWindow* tooltip) : QObject(control), tooltip_(tooltip) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        // DetachToolTips may have freed the tooltip since, so its address is looked up among the
        // live ones before it is used.
        for (const auto& w : windows())
            if (w.get() == tooltip_)
                return showFor(static_cast<QWidget*>(watched), event, tooltip_);
        return false;
    }

private:
    ToolTipWindow* tooltip_;
};

ToolTipWindow* tooltipFor(QWidget* owner)
{
    // Reuse goes by the records, so a caller must store one right after this call; otherwise the
    // next call for the same owner makes a second tooltip.
    for (const Record& r : records())
        if (r.owner == owner && r.tooltip)
            return r.tooltip;
    windows().push_back(std::make_unique<ToolTipWindow>());
    windows().back()->owner = owner;
    return windows().back().get();
}

}  // namespace

void SetToolTipTextRequest(QWidget* owner, ToolTipTextRequest request)
{
    auto& all = requests();
    // Drops the owner's earlier request, so that textFor meets one at most, and clears out entries
    // whose owner was destroyed.
    all.erase(std::remove_if(all.begin(), all.end(), [owner](const auto& r) { return !r.first || r.first == owner; }),
              all.end());
    all.emplace_back(owner, std::move(request));
}

void AttachToolTip(QWidget* control, QWidget* owner)
{
    installFilter();
    ToolTipWindow* tooltip = tooltipFor(owner);
    records().push_back({tooltip, control, owner});
    tooltip->tools.push_back({control, -1, {}, -1});
}

void AttachGridToolTips(QWidget* control, QWidget* owner, QSize cell)
{
    installFilter();
    ToolTipWindow* tooltip = tooltipFor(owner);
    // Stored before the size checks: the control is watched and the owner has a tooltip even when
    // no cell fits.
    records().push_back({tooltip, control, owner});
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    // The whole cells that fit are stretched over the control. With a control of 100 × 50 and
    // cells of 30 × 20 there are 50 / 20 = 2 rows and 100 / 30 = 3 columns, each cell 33 × 25.
    // Numbers run down the columns, so column 1, row 1 is cell 1 × 2 + 1 = 3 at (33, 25). Three
    // columns cover 99 pixels; x = 99 belongs to no cell.
    const int rows = control->height() / cell.height();
    if (rows == 0)
        return;
    const int columns = control->width() / cell.width();
    if (columns == 0)
        return;
    const int columnWidth = control->width() / columns;
    const int rowHeight = control->height() / rows;
    int id = 0;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            tooltip->tools.push_back(
                {control, id++, QRect(c * columnWidth, r * rowHeight, columnWidth, rowHeight), -1});
    const std::string name = control->metaObject()->className();
    if (std::find(subclasses().begin(), subclasses().end(), name) == subclasses().end())
        subclasses().push_back(name);
}

void AddToolTipTool(QWidget* control, QWidget* owner, ToolTipWindow* tooltip, int textId, bool watch)
{
    if (!tooltip || !control)
        return;
    // A tooltip keeps its owner; the argument counts only when it has none or its owner was
    // destroyed.
    if (!tooltip->owner)
        tooltip->owner = owner;
    tooltip->tools.push_back({control, -1, {}, textId});
    if (watch)
        control->installEventFilter(new OwnWatch(control, tooltip));
}

void DetachToolTips(QWidget* owner)
{
    auto& all = records();
    // Collected before the records are erased, since they tie the owner to its tooltips.
    std::vector<ToolTipWindow*> gone;
    for (const Record& r : all)
        if (r.owner == owner)
            gone.push_back(r.tooltip);
    all.erase(std::remove_if(all.begin(), all.end(), [owner](const Record& r) { return r.owner == owner; }), all.end());
    windows().remove_if([&](const std::unique_ptr<ToolTipWindow>& w) {
        return std::find(gone.begin(), gone.end(), w.get()) != gone.end() || w->owner == owner;
    });
    // Tools from AddToolTipTool leave no record, so they do not keep the filter alive.
    if (all.empty() && filter()) {
        if (qApp)
            qApp->removeEventFilter(filter().get());
        filter().reset();
    }
}

void FreeToolTipSubclasses() { subclasses().clear(); }

ToolTipWindow* ToolTipOf(QWidget* owner)
{
    for (const auto& w : windows())
        if (w->owner == owner)
            return w.get();
    return nullptr;
}

int ToolTipToolCount(const ToolTipWindow* tooltip) { return tooltip ? int(tooltip->tools.size()) : 0; }

bool ToolTipFilterInstalled() { return filter() != nullptr; }

int ToolTipSubclassCount() { return int(subclasses().size()); }

// Searches the tooltips in the order they were made, with or without a record, so tools added
// without a watch are found too.
std::string ToolTipTextAt(QWidget* control, QPoint at)
{
    for (const auto& w : windows())
        if (const ToolTipWindow::Tool* tool = toolAt(*w, control, at))
            return textFor(*w, *tool);
    return {};
}

}  // namespace vdmon
