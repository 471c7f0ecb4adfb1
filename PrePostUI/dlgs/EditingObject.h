// The frame's state while a dialog edits an object: the windows are told (6049 (0, object) when editing
// begins, 6039 (1, -1) when it ends), the frame's modal mark follows, and the editing commands are
// re-decided. The mark is counted: it stays set until the last editing dialog has ended.
#pragma once

class dmsPassport;

namespace vd::window {

// Message numbers of the editing state.
constexpr unsigned kMsgObjectEditing = 6049;
constexpr unsigned kMsgObjectEditingEnded = 6039;

// The commands whose enabled state depends on the modal mark, in the order they are re-decided.
inline constexpr int kEditingCommands[] = {1101, 1102, 1126, 1182, 1128, 1129, 1103, 1127,
                                           1183, 1201, 1413, 1104, 1105, 1415, 1406};

void setEditingObject(dmsPassport* object, bool on);

}  // namespace vd::window
