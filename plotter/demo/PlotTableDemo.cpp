// Plots a result table file into a picture: the first column is the abscissa, every further
// column a curve. Usage: vdPlotterDemo <table file> <picture file> [width height]
#include "plotter/GraphView.h"
#include "plotter/PlotterWindow.h"
#include "plotter/QtTranslations.h"
#include "plotter/Window.h"
#include "plotter/demo/ResultTableFile.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    // The program only writes a picture: without a display it draws offscreen instead of aborting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vdPlotter::installQtTranslations();
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <table file> <picture file> [width height]\n", argv[0]);
        return 2;
    }
    ResultTable table;
    try {
        table = readResultTableFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    if (table.names.size() < 2) {
        std::fprintf(stderr, "%s: a table needs an abscissa column and at least one curve\n", argv[1]);
        return 1;
    }
    const int width = argc == 5 ? std::atoi(argv[3]) : 900;
    const int height = argc == 5 ? std::atoi(argv[4]) : 600;

    vdPlotter::Window* window = vdPlotter::Window::create(nullptr);
    if (!window)
        return 1;
    window->recreateAxes(table.names[0], "", table.units[0],
                         std::vector<std::string>(table.names.begin() + 1, table.names.end()),
                         std::vector<std::string>(table.units.begin() + 1, table.units.end()));
    std::vector<std::pair<int, std::vector<double>>> values;
    for (std::size_t c = 1; c < table.columns.size(); ++c)
        values.emplace_back(static_cast<int>(c - 1), table.columns[c]);
    window->addSeveralPoints(table.columns[0], values);
    window->setTitle(argv[1]);
    auto* plotter = static_cast<PlotterWindow*>(window->view());
    plotter->resize(width, height);
    window->show();
    QApplication::processEvents();
    const QPixmap picture = plotter->graph()->renderToPixmap(plotter->graph()->size(), false);
    const bool saved = picture.save(QString::fromLocal8Bit(argv[2]));
    vdPlotter::Window::destroy(window);
    if (!saved) {
        std::fprintf(stderr, "cannot save %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
