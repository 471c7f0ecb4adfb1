// The frame commands of project files and start-up, installed into the frame's dispatch: 1101 (open through
// the file chooser), 1106 (examples), 1117 (converter), 1124 (copy), 1127 (root form), 1187 (recovery), 1421
// and 1422 (position verification), and the stored results that 1201 opens for a results file to open; the
// frame's file dialog by kind; the frame's drop target; the welcome dialog at a start without a file.
#pragma once

void InstallFilesCommands();
// With the program's windowed start: the drop targets of the frame and of its monitors once the frame exists,
// and the welcome dialog at a start without a file.
void InstallFilesStart();
