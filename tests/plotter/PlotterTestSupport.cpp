/*
 * Gives the plotting tests the one QApplication that widgets need, and a unit converter backed by
 * a small fixed table, which UnitHooks registers with the library's callbacks for as long as it
 * lives.
 */
#include "tests/plotter/PlotterTestSupport.h"

#include "plotter/Callbacks.h"

#include <QApplication>

#include <map>
#include <utility>

namespace plottertest {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so both must outlive it; hence static.
    static int argc = 1;
    static char name[] = "plotter_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool convertUnits(double value, const std::string& from, const std::string& to, double& result)
{
    // value in `to` = value in `from` * factor + offset
    static const std::map<std::pair<std::string, std::string>, std::pair<double, double>> table = {
        {{"m", "mm"}, {1000.0, 0.0}}, {{"mm", "m"}, {0.001, 0.0}}, {{"C", "K"}, {1.0, 273.15}},
        {{"K", "C"}, {1.0, -273.15}}, {{"m", "m"}, {1.0, 0.0}},    {{"mm", "mm"}, {1.0, 0.0}}};
    const auto it = table.find({from, to});
    if (it == table.end())
        return false;
    result = value * it->second.first + it->second.second;
    return true;
}

UnitHooks::UnitHooks() { vdPlotter::Callbacks::setConvertValueToNewUnitsFuncPtr(&convertUnits); }

UnitHooks::~UnitHooks() { vdPlotter::Callbacks::setConvertValueToNewUnitsFuncPtr(nullptr); }

}  // namespace plottertest
