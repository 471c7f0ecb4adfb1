#include "model/core/StoreDisposal.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace {

thread_local bool t_disposing = false;

bool defaultOn()
{
    const char* value = std::getenv("MEKVORA_STORE_DISPOSAL");
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

struct Disposal {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::unique_ptr<dmsObjectStore>> queue;
    std::thread worker;
    bool running = false;  // the worker takes stores from the queue
    bool on = defaultOn();
    std::function<void()> probe;

    void run()
    {
        t_disposing = true;
        for (;;) {
            std::unique_ptr<dmsObjectStore> store;
            std::function<void()> before;
            {
                const std::lock_guard lock(mutex);
                if (queue.empty()) {
                    running = false;
                    idle.notify_all();
                    break;
                }
                store = std::move(queue.front());
                queue.pop_front();
                before = probe;
            }
            if (before)
                before();
            store.reset();
        }
        t_disposing = false;
    }

    void join()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return !running; });
        if (worker.joinable()) {
            std::thread finished = std::move(worker);
            lock.unlock();
            finished.join();
        }
    }

    // The program's exit waits for a deletion still running (the frame's shutdown waited already).
    ~Disposal() { join(); }
};

Disposal& disposal()
{
    static Disposal d;
    return d;
}

// Every object the store deletes: its lists (also those set aside by a read), its root with the root's
// parameters, and everything owned below them.
std::vector<dmsPassport*> objectsOf(dmsObjectStore& store)
{
    std::vector<dmsPassport*> found;
    std::unordered_set<dmsPassport*> seen;
    std::vector<dmsPassport*> stack;
    auto visit = [&](dmsPassport* object) {
        if (object && seen.insert(object).second) {
            found.push_back(object);
            stack.push_back(object);
        }
    };
    for (dmsPassport* object : store.objectList.ToVector())
        visit(object);
    for (const auto& list : store.savedObjectLists)
        for (dmsPassport* object : list->ToVector())
            visit(object);
    if (dmsPassport* root = store.Root()) {
        visit(root);
        for (int i = 0; i < root->SlotCount(); ++i)
            visit(root->GetParamRaw(i));
    }
    while (!stack.empty()) {
        dmsPassport* owner = stack.back();
        stack.pop_back();
        for (dmsPassport* child : owner->GetChildren())
            visit(child);
    }
    return found;
}

}  // namespace

bool OnStoreDisposalThread() { return t_disposing; }

void SetStoreDisposalOnWorker(bool on)
{
    Disposal& d = disposal();
    const std::lock_guard lock(d.mutex);
    d.on = on;
}

bool StoreDisposalOnWorker()
{
    Disposal& d = disposal();
    const std::lock_guard lock(d.mutex);
    return d.on;
}

void SetStoreDisposalProbe(std::function<void()> probe)
{
    Disposal& d = disposal();
    const std::lock_guard lock(d.mutex);
    d.probe = std::move(probe);
}

void JoinStoreDisposal() { disposal().join(); }

void DisposeStore(std::unique_ptr<dmsObjectStore> store)
{
    if (!store)
        return;
    Disposal& d = disposal();
    // A fixed store releases its model and a running one its calculation: both reach the interface.
    // Objects an open desktop holds are its own and its windows': not for the worker either.
    if (!StoreDisposalOnWorker() || store->IsFixed() || store->runDriver || Frame().IsDesktopOpen()) {
        store.reset();
        return;
    }
    // What the worker must not reach happens here: the drawings leave, last made first, as they would with their
    // objects (which can make none again: their drawing makers go too); the frames forget the objects in their
    // posted messages and the manager hears of their removal.
    // Children left to their first need are not made for a store that goes.
    store->deferredChildren.Abandon();
    const std::vector<dmsPassport*> objects = objectsOf(*store);
    ModelManager* manager = CurrentManager();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (auto* holder = dynamic_cast<DrawableHolder*>(*it))
            holder->ForgetDrawing();
        ForgetPostedModelObject(*it);
        if (manager)
            manager->OnObjectRemoved(*it);
    }
    std::unique_lock lock(d.mutex);
    d.queue.push_back(std::move(store));
    if (d.running)
        return;
    d.running = true;
    std::thread finished = std::move(d.worker);
    d.worker = std::thread([&d] { d.run(); });
    lock.unlock();
    if (finished.joinable())
        finished.join();
}
