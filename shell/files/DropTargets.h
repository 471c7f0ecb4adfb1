// Files dropped on the program's windows: a project file dropped on the frame opens as a project, a table
// file dropped on a result monitor becomes the monitor's table. Other files are refused.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The one dropped file when exactly one was dropped and its extension is one of "mlr", "tbl", "mbp", "mpp",
// "mct", "mbg" (lower case, as written); else empty.
std::string readDroppedFile(const std::vector<std::string>& files);

// Whether the frame takes a drag of the file readDroppedFile picked (a refusal shows the no-drop cursor): a
// file was picked, no modal dialog, editing allowed, the current model neither fixed nor running, and not the
// project that is open already. Several files, folders and files of other kinds are refused here.
bool FrameTakesDrop(const std::string& path);

// What the frame does with a dropped file: refused (empty path, or a table file, which is no project, said in
// the output window) or opened as a new project. True when a project was opened.
bool OpenDroppedProject(const std::string& path);

// Makes the widget (the frame window) take dropped files and open projects from them.
void InstallFrameDropTarget(QWidget* frame);

// The import of a table file into a monitor (InstallMonitorDrops installs that of the result monitors); true
// when the table was taken.
using MonitorTableImporter = std::function<bool(void* monitor, const std::string& path)>;
void SetMonitorTableImporter(MonitorTableImporter importer);

// The drop target of one monitor window: a single ".tbl" file is taken and handed to the importer with the
// monitor's data; anything else, or a drop while a modal dialog is open, is refused.
class MonitorDropTarget : public QObject {
public:
    MonitorDropTarget(QWidget* window, void* monitor);
    ~MonitorDropTarget() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void* monitor() const { return monitor_; }

private:
    QWidget* window_;
    void* monitor_;
};
