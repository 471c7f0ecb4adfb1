// Puts the reference book, the project bar and the type bar into the frame and routes the frame's commands
// that belong to them (2205, 2206, 1318 and the mass-property and filter commands).
#pragma once

#include "shell/FrameProjects.h"

class vdFrameWindow;

namespace vdbars {

class ProjectBar;
class TypeBar;

void InstallFramePanels(vdFrameWindow& frame);
// The windowed start puts the panels into its frame as soon as the frame is made.
void AddFramePanelsAtStart();
// The frame's commands the panels answer; false for the others.
bool OnPanelCommand(int id);
ProjectBar* InstalledProjectBar();
// A run's reading of the installed research bar's fields (its end time, output step and initial step): taken
// into the current project, refused by one of the readers (its message shown), or no research bar standing.
RunFieldsReading ReadResearchBarFields();
TypeBar* InstalledTypeBar();

}  // namespace vdbars
