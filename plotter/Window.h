// The facade a host holds for one plotting window: creation on a parent widget, axes, title,
// visibility and the point feed.
#pragma once

#include "plotter/Export.h"

#include <string>
#include <utility>
#include <vector>

class QWidget;
class PlotterWindow;

namespace vdPlotter {

class VDPLOTTER_EXPORT Window {
public:
    static Window* create(QWidget* parent);
    static void destroy(Window*& window);

    QWidget* view() const;
    void setTitle(const std::string& title);
    void setVisible(bool visible);
    void show();
    void hide();
    void recreateAxes(const std::string& abscissaName, const std::string& abscissaTitle,
                      const std::string& abscissaUnits, const std::vector<std::string>& plotNames,
                      const std::vector<std::string>& plotUnits);
    void addPoints(double key, const std::vector<std::pair<int, double>>& values);
    void addSeveralPoints(const std::vector<double>& keys,
                          const std::vector<std::pair<int, std::vector<double>>>& values);
    void notifyAboutPlotterDestruct();

private:
    explicit Window(QWidget* parent);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    PlotterWindow* widget_ = nullptr;
};

}  // namespace vdPlotter
