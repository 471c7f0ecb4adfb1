// The command table of the frame: every command id that the menus, the project bar and the keys send, in
// the order the frame looks them up, with what it does today. Commands whose windows and dialogs are not
// built yet answer with the "not available in this version" warning; the table names who will answer them.
// The windows that exist install their handlers over these rows (InstallFrameCommandHandler): the program
// does so at start, so a row keeps its warning only for a frame started without them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class FrameCommandKind {
    Handled,       // the frame runs it
    NoAction,      // it changes nothing, by design
    NotAvailable,  // the warning is its answer, by design
    Awaiting,      // the warning until the window or dialog that answers it exists
};

struct FrameCommandRow {
    int id;
    FrameCommandKind kind;
    // For Awaiting rows: the part of the program that will answer the id.
    const char* owner;
};

// The 134 rows in look-up order; the first row of an id wins.
std::span<const FrameCommandRow> FrameCommandTable();
// The row of the id; null when the table has none (the id goes on to the active window).
const FrameCommandRow* FindFrameCommand(int id);

// The recent-files menu: ids 1131 .. 1180 show the list newest first, at most 50 entries.
inline constexpr int kFirstRecentFileId = 1131;
inline constexpr int kLastRecentFileId = 1180;
inline constexpr std::size_t kRecentFilesShown = 50;
// The index into the recent-files list (oldest first) that the id opens; nothing for an id outside the
// menu's range or without an entry.
std::optional<std::size_t> RecentFileIndex(int id, std::size_t entryCount);
// The menu's items: (id, path) newest first, at most 50.
std::vector<std::pair<int, std::string>> RecentFileItems(const std::vector<std::string>& recentFiles);

// The program's own warning beep (1423 toggles it; nothing outside the program changes).
bool WarningBeepEnabled();
void SetWarningBeepEnabled(bool on);
// The help topic that the help commands chose last (1606, 1607).
const std::string& HelpTopicKey();
void SetHelpTopicKey(std::string key);
