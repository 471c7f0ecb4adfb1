// Deleting a store that was taken out of use (the old store of a reload) on a worker thread, so that the
// interface goes on at once. The interface thread first takes every drawing from the store's objects (their
// scene nodes and GL objects stay with the views that made them); the worker then deletes the objects, their
// kernel bodies and the store. On that thread the store is the current one and the frame, the manager, the
// workbench and the published calculation stamps and kernel context are those of no project, so the deletion
// reaches nothing of the interface or of the store in use.
//
// Everything that could meet the deletion waits for it first (JoinStoreDisposal): a project's close, the
// frame's shutdown, the program's exit.
#pragma once

#include <functional>
#include <memory>

class dmsObjectStore;

// Takes the drawings from the store's objects and hands it to the worker; deletes it at once where the worker
// may not have it (a fixed store, one with a run driver, an open desktop, disposal off). Call on the interface
// thread.
void DisposeStore(std::unique_ptr<dmsObjectStore> store);
// Waits until every store handed over is deleted.
void JoinStoreDisposal();
// Whether the calling thread is the worker, inside a deletion.
bool OnStoreDisposalThread();
// Off by default (every store deleted in place): beside the interface's own work the worker's frees contend
// with it and the reload measured no faster. MEKVORA_STORE_DISPOSAL=1 or true here turns it on.
void SetStoreDisposalOnWorker(bool on);
bool StoreDisposalOnWorker();
// For tests: runs on the worker before each deletion (to hold one in progress).
void SetStoreDisposalProbe(std::function<void()> probe);
