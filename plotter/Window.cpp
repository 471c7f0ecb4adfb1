// The exported window facade and the point feed.
#include "plotter/Window.h"
#include "plotter/HostText.h"
#include "plotter/PlotterWindow.h"

#include <QLayout>

namespace vdPlotter {

// Lets no exception out: on failure, including one while joining the parent's layout, the widget
// is deleted and a null widget_ marks the failure for create().
Window::Window(QWidget* parent)
{
    try {
        widget_ = new PlotterWindow(parent, this);
        if (parent && parent->layout())
            parent->layout()->addWidget(widget_);
    } catch (...) {
        delete widget_;
        widget_ = nullptr;
    }
}

Window::~Window()
{
    // The member is cleared before the deletion, so a call that comes back while the widget is
    // being destroyed already finds it null.
    PlotterWindow* w = widget_;
    widget_ = nullptr;
    delete w;
}

Window* Window::create(QWidget* parent)
{
    Window* window = nullptr;
    try {
        window = new Window(parent);
    } catch (...) {
        return nullptr;
    }
    // A constructed Window may still lack its widget, since the constructor swallows the error;
    // such an object is deleted and the caller gets null, as for a failed allocation.
    if (window->widget_)
        return window;
    delete window;
    return nullptr;
}

// Takes the caller's pointer by reference and nulls it, so a second call with the same variable
// does nothing.
void Window::destroy(Window*& window)
{
    if (!window)
        return;
    delete window;
    window = nullptr;
}

QWidget* Window::view() const { return widget_; }

// Only forgets the pointer, as the widget is being destroyed elsewhere; otherwise the destructor
// would delete it a second time.
void Window::notifyAboutPlotterDestruct() { widget_ = nullptr; }

// Every call below does nothing once the widget is gone: a host may still feed a window that the
// user has closed.
void Window::setTitle(const std::string& title)
{
    if (widget_)
        widget_->setWindowTitle(hostTextToQString(title));
}

void Window::setVisible(bool visible)
{
    if (!widget_)
        return;
    // Focus is requested after showing, since a hidden widget cannot take it at once.
    widget_->setVisible(visible);
    if (visible)
        widget_->setFocus(Qt::OtherFocusReason);
}

void Window::show() { setVisible(true); }

void Window::hide() { setVisible(false); }

void Window::recreateAxes(const std::string& abscissaName, const std::string& abscissaTitle,
                          const std::string& abscissaUnits, const std::vector<std::string>& plotNames,
                          const std::vector<std::string>& plotUnits)
{
    if (!widget_)
        return;
    QString name;
    QString title;
    QString units;
    QList<QString> names;
    QList<QString> unitsList;
    // All texts are converted before the widget is touched, so a failed conversion leaves the
    // existing axes as they were.
    try {
        name = hostTextToQString(abscissaName);
        title = hostTextToQString(abscissaTitle);
        units = hostTextToQString(abscissaUnits);
        names = hostTextsToQStringList(plotNames);
        unitsList = hostTextsToQStringList(plotUnits);
    } catch (...) {
        return;
    }
    widget_->recreateAxes(name, title, units, names, QList<QString>(), unitsList);
}

void Window::addPoints(double key, const std::vector<std::pair<int, double>>& values)
{
    if (!widget_)
        return;
    try {
        QMap<int, double> byPlot;
        // A repeated curve index keeps its last value: (0, 1.5) followed by (0, 2.0) passes on
        // 2.0.
        for (const auto& [index, value] : values)
            byPlot.insert(index, value);
        PlotsSegments batch;
        // Without values the key is left out too, so no key is added that has no point. Otherwise
        // each curve gets a list of one value to match the single key.
        if (!byPlot.isEmpty()) {
            batch.keys.append(key);
            for (auto it = byPlot.constBegin(); it != byPlot.constEnd(); ++it)
                batch.valuesByPlot.insert(it.key(), QList<double>{it.value()});
        }
        widget_->addPlotsSegments(batch);
    } catch (...) {
    }
}

void Window::addSeveralPoints(const std::vector<double>& keys,
                              const std::vector<std::pair<int, std::vector<double>>>& values)
{
    if (!widget_)
        return;
    try {
        PlotsSegments batch;
        // Here the keys are passed on even when no curve has values, unlike in addPoints().
        batch.keys = QList<double>(keys.begin(), keys.end());
        for (const auto& [index, list] : values)
            batch.valuesByPlot.insert(index, QList<double>(list.begin(), list.end()));
        widget_->addPlotsSegments(batch);
    } catch (...) {
    }
}

}  // namespace vdPlotter
