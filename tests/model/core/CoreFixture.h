// A store, a root model and a small vocabulary for the object-core tests; objects are made by hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"

class TestVocabulary : public ModelVocabulary {
public:
    std::map<std::pair<int, int>, int> counts;
    std::map<int, std::string> keywords{
        {typecode::ASSEMBLY, "assembly"}, {typecode::SENSOR, "sensor"}, {typecode::SCALAR, "scalar"}};
    int GetParamCount(int t, int m) const override
    {
        auto it = counts.find({t, m});
        return it == counts.end() ? 0 : it->second;
    }
    std::string GetTypeKeyword(int t) const override
    {
        auto it = keywords.find(t);
        return it == keywords.end() ? std::string() : it->second;
    }
    bool IsClassKeyword(std::string_view name) const override { return name == "sin" || name == "var"; }
};

// A model object with a unit (a value, say) for the binding and dimension tests.
class UnitObject : public dmsPassport {
public:
    UnitObject(int type, ModelUnit unit) : dmsPassport(type, 5, 2, std::nullopt, nullptr), unit_(unit) {}
    bool CarriedUnit(ModelUnit& out) const override
    {
        out = unit_;
        return true;
    }

private:
    ModelUnit unit_;
};

// An object whose verification can be made to fail, counting its calls.
class CountingObject : public dmsPassport {
public:
    explicit CountingObject(int type = typecode::BODY, int slots = 2)
        : dmsPassport(type, 5, slots, std::nullopt, nullptr)
    {
    }
    bool Verify() override
    {
        ++verifyCount;
        order.push_back(this);
        return !failVerify;
    }
    int verifyCount = 0;
    bool failVerify = false;
    static inline std::vector<dmsPassport*> order;
};

// A point-like object that can be fixed to a body; it counts as loose while it has none.
class FixableObject : public CountingObject, public IFixable {
public:
    explicit FixableObject(int slots) : CountingObject(typecode::BASE_VECTOR, slots) {}
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return nullptr; }
    const dmsImage* Image() const override { return nullptr; }
    bool CanBeFixed() const override { return !body; }
    void ForEachFixable(const std::function<void(IFixable*)>& f) override { f(this); }
    dmsPassport* CollectByType(int, std::vector<dmsPassport*>&) override { return nullptr; }
    void OnFixationChanged() override {}
};

struct RecordingFrame : ModelFrame {
    std::vector<std::pair<int, const dmsPassport*>> broadcasts;
    std::vector<int> posted;
    std::vector<dmsPassport*> desktop;
    bool desktopOpen = false;
    void Broadcast(int m, std::intptr_t, const dmsPassport* o) override { broadcasts.push_back({m, o}); }
    void BroadcastPost(int m, std::intptr_t, const dmsPassport*) override { posted.push_back(m); }
    bool IsDesktopOpen() const override { return desktopOpen; }
    bool AddToDesktop(dmsPassport* o, int) override
    {
        desktop.push_back(o);
        return true;
    }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetVocabulary(&vocabulary);
        frame.broadcasts.clear();
        frame.posted.clear();
        frame.desktop.clear();
        frame.desktopOpen = false;
        SetFrame(&frame);
        ResetMessages();
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { flushed.push_back(entry); });
        store = std::make_unique<dmsObjectStore>();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        CountingObject::order.clear();
    }
    void TearDown() override
    {
        store.reset();
        MessageLog::instance().setEntryObserver(nullptr);
        SetFrame(nullptr);
        SetVocabulary(nullptr);
        SetCurrentManager(nullptr);
    }

    // A named object placed in the model under an owner (the root when none), listed at the end.
    template <class T = CountingObject, class... Args>
    T* Make(const std::string& name, dmsPassport* owner = nullptr, Args&&... args)
    {
        auto* o = new T(std::forward<Args>(args)...);
        if (!owner)
            owner = root;
        owner->AddChild(o, false, false);
        if (!name.empty()) {
            // Every owner names its own children here.
            dmsNameTable* table = owner->EnsureNameTable();
            EXPECT_EQ(dmsNameTable::Register(table, name, o, true), 0);
        }
        store->objectList.Append(o);
        return o;
    }

    // Forgets every message: the pending ones of the log and those flushed so far.
    void ResetMessages()
    {
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
    }
    // The messages of the log not flushed yet.
    static const std::vector<LogMessage>& Pending() { return MessageLog::instance().entries(); }
    // The (group, code) of every message logged so far, pending and flushed.
    std::vector<std::pair<int, int>> Codes() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : flushed)
            out.push_back({m.group, m.code});
        for (const auto& m : Pending())
            out.push_back({m.group, m.code});
        return out;
    }
    const LogMessage* Last() const
    {
        if (!Pending().empty())
            return &Pending().back();
        if (!flushed.empty())
            return &flushed.back();
        return nullptr;
    }
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> out;
        for (auto* o : store->objectList.Objects())
            out.push_back(o == root ? "<root>" : o->GetName());
        return out;
    }

    TestVocabulary vocabulary;
    RecordingFrame frame;
    // Every message flushed since the last reset, numbers and arguments included.
    std::vector<LogMessage> flushed;
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
};
