// The old store of a reload deleted on the disposal worker: its drawings go at once on the calling thread, its
// objects on the worker, and whoever must not meet the deletion (a close, the exit) waits for it.
#include "CoreFixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "model/core/DrawServices.h"
#include "model/core/StoreDisposal.h"
#include "shell/FrameProjects.h"

namespace {

using Mekvora::Graphics::DrawObjectBase;
using Mekvora::Graphics::DrawObjectPtr;

// Where the objects and drawings of a test went, and on which thread.
struct Ledger {
    std::mutex mutex;
    int objectsAlive = 0;
    int drawingsAlive = 0;
    std::vector<std::thread::id> objectThreads;
    std::vector<std::thread::id> drawingThreads;
};
Ledger* g_ledger = nullptr;

struct CountedDrawing : DrawObjectBase {
    CountedDrawing()
    {
        const std::lock_guard lock(g_ledger->mutex);
        ++g_ledger->drawingsAlive;
    }
    ~CountedDrawing() override
    {
        const std::lock_guard lock(g_ledger->mutex);
        --g_ledger->drawingsAlive;
        g_ledger->drawingThreads.push_back(std::this_thread::get_id());
    }
};

class DrawnObject : public CountingObject, public DrawableHolder {
public:
    DrawnObject()
    {
        const std::lock_guard lock(g_ledger->mutex);
        ++g_ledger->objectsAlive;
    }
    ~DrawnObject() override
    {
        const std::lock_guard lock(g_ledger->mutex);
        --g_ledger->objectsAlive;
        g_ledger->objectThreads.push_back(std::this_thread::get_id());
    }
    void Draw()
    {
        SetDrawFactory([](dmsPassport&) { return DrawObjectPtr(new CountedDrawing); });
        RebuildDrawing(*this);
    }
};

class StoreDisposal : public CoreTest {
protected:
    void SetUp() override
    {
        g_ledger = &ledger;
        CoreTest::SetUp();
        Mekvora::Graphics::SetCurrentWorkbench(&workbench);
        SetStoreDisposalOnWorker(true);
    }
    void TearDown() override
    {
        JoinStoreDisposal();
        SetStoreDisposalProbe({});
        fresh.reset();
        CoreTest::TearDown();
        Mekvora::Graphics::SetCurrentWorkbench(nullptr);
        g_ledger = nullptr;
    }

    // The old store: bodies with drawn children (two levels), all drawn and registered.
    void FillOldStore(int bodies)
    {
        for (int i = 0; i < bodies; ++i) {
            auto* body = Make<DrawnObject>("b" + std::to_string(i));
            body->Draw();
            for (int k = 0; k < 3; ++k)
                Make<DrawnObject>("p" + std::to_string(k), body)->Draw();
        }
    }
    // The store that takes the old one's place, current, with one drawn object.
    DrawnObject* MakeFreshStore()
    {
        fresh = std::make_unique<dmsObjectStore>();
        auto* model = new assembly2();
        fresh->SetRoot(model);
        model->EnsureModelNameTable();
        fresh->objectList.Append(model);
        auto* kept = new DrawnObject;
        model->AddChild(kept, false, false);
        EXPECT_EQ(dmsNameTable::Register(model->EnsureNameTable(), "kept", kept, true), 0);
        fresh->objectList.Append(kept);
        kept->Draw();
        fresh->MakeCurrent();
        return kept;
    }

    Ledger ledger;
    Mekvora::Graphics::Workbench workbench;
    std::unique_ptr<dmsObjectStore> fresh;
};

TEST_F(StoreDisposal, AnOldStoreGoesOnTheWorkerAndLeavesNoObjectOrDrawingBehind)
{
    FillOldStore(50);
    ASSERT_EQ(ledger.objectsAlive, 200);
    ASSERT_EQ(workbench.registered().size(), 200u);
    DrawnObject* kept = MakeFreshStore();
    // What the worker sees of the program while it deletes.
    std::atomic<bool> probed{false};
    std::atomic<bool> sawNoWorkbench{false};
    std::atomic<bool> sawNoFrame{false};
    std::thread::id worker;
    SetStoreDisposalProbe([&] {
        worker = std::this_thread::get_id();
        sawNoWorkbench = Mekvora::Graphics::CurrentWorkbench() == nullptr;
        sawNoFrame = &Frame() != &frame && OnStoreDisposalThread();
        probed = true;
    });
    frame.broadcasts.clear();
    const std::thread::id self = std::this_thread::get_id();

    DisposeStore(std::move(store));
    // The drawings went here and then, every one of them; only the fresh store's is registered.
    EXPECT_EQ(workbench.registered(), (std::vector<DrawObjectBase*>{kept->DrawObject()}));
    {
        const std::lock_guard lock(ledger.mutex);
        EXPECT_EQ(ledger.drawingsAlive, 1);
        ASSERT_EQ(ledger.drawingThreads.size(), 200u);
        for (const std::thread::id& id : ledger.drawingThreads)
            EXPECT_EQ(id, self);
    }
    JoinStoreDisposal();
    ASSERT_TRUE(probed);
    EXPECT_NE(worker, self);
    EXPECT_TRUE(sawNoWorkbench);
    EXPECT_TRUE(sawNoFrame);
    // Every old object is gone, on the worker; the fresh store is untouched and still the current one.
    EXPECT_EQ(ledger.objectsAlive, 1);
    ASSERT_EQ(ledger.objectThreads.size(), 200u);
    for (const std::thread::id& id : ledger.objectThreads)
        EXPECT_EQ(id, worker);
    EXPECT_EQ(dmsObjectStore::Current(), fresh.get());
    EXPECT_EQ(Mekvora::Graphics::CurrentWorkbench(), &workbench);
    EXPECT_EQ(fresh->Root()->FindChild("kept"), kept);
    EXPECT_EQ(workbench.registered().size(), 1u);
    // The worker told the frame nothing.
    EXPECT_TRUE(frame.broadcasts.empty());
    EXPECT_FALSE(IsMassDeletion());
}

TEST_F(StoreDisposal, AnExitDuringTheDeletionWaitsForIt)
{
    FillOldStore(30);
    MakeFreshStore();
    // The deletion is held until a helper lets it go, a while after the exit began to wait.
    std::atomic<bool> released{false};
    std::atomic<bool> started{false};
    SetStoreDisposalProbe([&] {
        started = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    DisposeStore(std::move(store));
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ledger.objectsAlive, 121);
    std::thread helper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
    });
    // The program's exit closes every project first, which waits for the worker.
    CloseAllProjects();
    EXPECT_TRUE(released);
    EXPECT_EQ(ledger.objectsAlive, 1);
    helper.join();
}

TEST_F(StoreDisposal, AStoreWhoseDesktopIsOpenIsDeletedInPlace)
{
    FillOldStore(5);
    MakeFreshStore();
    frame.desktopOpen = true;
    std::atomic<bool> probed{false};
    SetStoreDisposalProbe([&] { probed = true; });
    DisposeStore(std::move(store));
    EXPECT_EQ(ledger.objectsAlive, 1);
    EXPECT_FALSE(probed);
    const std::thread::id self = std::this_thread::get_id();
    for (const std::thread::id& id : ledger.objectThreads)
        EXPECT_EQ(id, self);
    EXPECT_EQ(dmsObjectStore::Current(), fresh.get());
}

}  // namespace
