// Table files dropped on the result monitors of the frame: every monitor window in the frame's MDI area has
// its drop target (MonitorDropTarget), and a dropped ".tbl" adds its curves to that monitor.
#pragma once

class QMdiArea;

// Installs the table import of the monitors and gives the monitors of the area, those open now and every one
// that opens later, their drop targets.
void InstallMonitorDrops(QMdiArea* area);
