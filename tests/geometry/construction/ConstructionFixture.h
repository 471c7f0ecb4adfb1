// A store with a root model for the construction-object tests, the messages logged, and a small body
// that fixables can be fixed on through the Bodies() hooks (it stands in until the bodies exist).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"
#include "solver/atoms/Part.h"

// A rigid body as the construction objects see it: a drawable object with a global frame and the
// list of the fixables fixed on it directly. It is typed as a node, because a model whose bodies have
// no ground can not be fixed for a calculation until the bodies exist.
class StandInBody : public dmsImage, public Part {
public:
    StandInBody() : dmsImage(typecode::BASE_NODE, methodcode::DEFINE, 0, std::nullopt, nullptr) {}
    std::vector<IFixable*> fixables;

    // Bodies() hooks: fixing sets the fields and tells the object; removal undoes it.
    static bool Add(dmsPassport* body, IFixable* fixable)
    {
        auto* self = dynamic_cast<StandInBody*>(body);
        if (!self || !fixable->CanBeFixed())
            return false;
        fixable->body = body;
        fixable->parent = nullptr;
        self->fixables.push_back(fixable);
        fixable->OnFixationChanged();
        return true;
    }
    static void Remove(dmsPassport* body, IFixable* fixable)
    {
        auto* self = dynamic_cast<StandInBody*>(body);
        if (!self || fixable->parent)
            return;
        auto& list = self->fixables;
        list.erase(std::remove(list.begin(), list.end(), fixable), list.end());
        fixable->body = nullptr;
        fixable->parent = nullptr;
        fixable->OnFixationChanged();
    }
};

class ConstructionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMessages();
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { flushed.push_back(entry); });
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        store->PublishCalcStamps();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        savedBodies = Bodies();
        Bodies().AddFixable = &StandInBody::Add;
        Bodies().RemoveFixable = &StandInBody::Remove;
    }
    void TearDown() override
    {
        if (store->IsFixed())
            store->ReleaseModel();
        store.reset();
        Bodies() = savedBodies;
        MessageLog::instance().setEntryObserver(nullptr);
        SetCurrentManager(nullptr);
    }

    // A model object placed in the root model (named when a name is given), listed at the end.
    template <class T, class... Args>
    T* Make(const std::string& name, Args&&... args)
    {
        auto* o = new T(std::forward<Args>(args)...);
        root->AddChild(o, false, false);
        if (!name.empty()) {
            EXPECT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, o, true), 0);
        }
        store->objectList.Append(o);
        return o;
    }

    void ResetMessages()
    {
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
    }
    // The (group, code) of every message logged so far, flushed and pending.
    std::vector<std::pair<int, int>> Codes() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : flushed)
            out.push_back({m.group, m.code});
        for (const auto& m : MessageLog::instance().entries())
            out.push_back({m.group, m.code});
        return out;
    }
    const LogMessage* Last() const
    {
        const auto& pending = MessageLog::instance().entries();
        if (!pending.empty())
            return &pending.back();
        return flushed.empty() ? nullptr : &flushed.back();
    }

    std::vector<LogMessage> flushed;
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
    BodyServices savedBodies;
};
