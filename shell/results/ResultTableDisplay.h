// Where the result viewers' tables go: a new monitor window per call, through the display the monitor
// windows install. Until one is installed a table is refused with the "not available" warning.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TableD;
class dmsComVibration;

namespace vdresp {

// Shows the tables in one new window with the title (Windows-1251); false when no window was made.
using TableDisplay = std::function<bool(std::vector<std::unique_ptr<TableD>> tables, const std::string& title)>;
void SetResultTableDisplay(TableDisplay display);

// The table is copied; the caller keeps its own.
bool ShowTableInNewMonitor(const TableD& table, const std::string& title);
// The tables are taken over; all go into the same window.
bool ShowTablesInNewMonitor(std::vector<std::unique_ptr<TableD>> tables, const std::string& title);

// The amplitude-frequency characteristic of a vibration command: false without current results, when the
// choice is cancelled, or when no sensor was chosen (then no window opens).
bool ShowAmplitudeResponse(dmsComVibration& command);

}  // namespace vdresp
