// The frame's update section: a thread that changes the model's run-time state (a worker writing the
// frames of a calculation, the frame's thread loading a recorded frame) brackets the change with Wait,
// Begin and End. Broadcasts that the holding thread makes meanwhile are held back and posted, in the
// order they were made, when its section ends; other threads' broadcasts are delivered as usual.
// One section serves the process; every project manager takes a share of it and the last one to go
// takes it down (its held-back broadcasts are dropped then).
#pragma once

#include <cstddef>
#include <cstdint>

namespace UpdateSection {

// A share of the section (project managers take one each); the section exists while shares are held.
void Create();
void Destroy();
bool Exists();

// Waits until no section is held and no replay runs. At once when background threads are off, no
// calculation runs, or the caller holds the section. The frame's thread handles its messages meanwhile.
void Wait();
// Holds the section; the caller becomes its holder unless another thread holds it already.
void Begin();
// Frees the section; when the caller is the holder, its held-back broadcasts are posted in order.
void End();
// The caller holds the section, no replay runs and no DeliverNow of the caller lives: its broadcasts are to be
// held back.
bool InSection();
// While one lives, the broadcasts of the thread that made it are delivered at once even inside its section: for a
// message that must reach the windows before what it announces happens (a project's closing: its objects go
// right after, and a window told only later would still hold them).
class DeliverNow {
public:
    DeliverNow();
    ~DeliverNow();
    DeliverNow(const DeliverNow&) = delete;
    DeliverNow& operator=(const DeliverNow&) = delete;
};
// Holds a broadcast back (dropped while the held-back ones are being posted); false when dropped.
bool Queue(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
std::size_t QueuedCount();

}  // namespace UpdateSection
