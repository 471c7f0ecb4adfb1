// The reforms that switch jet media and freeze flexible bodies, on stand-ins for a jet, a uniform
// medium and a flexible body: a jet listed twice is switched once, a uniform medium is refused with
// (36,32), freezing asks for a solver rebuild while switching a jet does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/reforms/ReformTargets.h"
#include "mechanics/reforms/dmsReform.h"
#include "model/core/TypeCodes.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/core/dmsObjectStore.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class StandInJet : public dmsPassport, public Mekvora::Medium::Jet {
public:
    StandInJet() : dmsPassport(typecode::MEDIUM, 4505, 0, std::nullopt, nullptr) {}
    void SetActive(bool on) override
    {
        active = on;
        ++switches;
    }
    bool active = false;
    int switches = 0;
};

class StandInUniform : public dmsPassport {
public:
    StandInUniform() : dmsPassport(typecode::MEDIUM, 4504, 0, std::nullopt, nullptr) {}
};

class StandInFlexBody : public dmsPassport, public FreezableFlexBody {
public:
    StandInFlexBody() : dmsPassport(1039, 4101, 0, std::nullopt, nullptr) {}
    void SetFrozen(bool on) override { frozen = on; }
    bool frozen = false;
};

// A list that holds its elements itself, as generated lists do.
class Listed : public dmsObjList {
public:
    Listed(int elementType, std::vector<dmsPassport*> elements) : dmsObjList(0, 0)
    {
        SetElementType(elementType);
        StoreElements(std::move(elements));
    }
};

class ReformMediaFlex : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        Add(jet = new StandInJet());
        Add(uniform = new StandInUniform());
        Add(flex = new StandInFlexBody());
    }

    void Add(dmsPassport* object) { root->AddChild(object, true, true); }

    // The reform of the method over a list of the elements, verified.
    dmsReform* Made(int method, int elementType, std::vector<dmsPassport*> elements, bool& verified)
    {
        dmsPassport* made = CreateReformObject(method);
        auto* reform = dynamic_cast<dmsReform*>(made);
        if (!reform) {
            delete made;
            return nullptr;
        }
        Add(reform);
        auto* list = new Listed(elementType, std::move(elements));
        Add(list);
        reform->SetParam(0, list);
        verified = reform->Verify();
        return reform;
    }

    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }

    StandInJet* jet = nullptr;
    StandInUniform* uniform = nullptr;
    StandInFlexBody* flex = nullptr;
};

TEST_F(ReformMediaFlex, AJetListedTwiceIsSwitchedOnceWithoutARebuild)
{
    bool verified = false;
    dmsReform* on = Made(dmsMethod::MEDIUMs_ON, typecode::MEDIUM, {jet, jet}, verified);
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(verified) << LastCode().first << "," << LastCode().second;
    dmsReform* off = Made(dmsMethod::MEDIUMs_OFF, typecode::MEDIUM, {jet}, verified);
    ASSERT_NE(off, nullptr);
    ASSERT_TRUE(verified);
    dmsObjectStore* store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    store->reformApplied = false;
    ASSERT_TRUE(on->Perform());
    EXPECT_TRUE(jet->active);
    EXPECT_EQ(jet->switches, 1);
    ASSERT_TRUE(off->Perform());
    EXPECT_FALSE(jet->active);
    EXPECT_FALSE(store->reformApplied);
}

TEST_F(ReformMediaFlex, AUniformMediumIsRefused)
{
    bool verified = true;
    ASSERT_NE(Made(dmsMethod::MEDIUMs_ON, typecode::MEDIUM, {jet, uniform}, verified), nullptr);
    EXPECT_FALSE(verified);
    EXPECT_EQ(LastCode(), (std::pair{36, 32}));
}

TEST_F(ReformMediaFlex, FreezingAFlexibleBodyAsksForARebuild)
{
    bool verified = false;
    dmsReform* hold = Made(dmsMethod::FLEX_BODIES_FREEZE, flex->TypeCode(), {flex}, verified);
    ASSERT_NE(hold, nullptr);
    ASSERT_TRUE(verified) << LastCode().first << "," << LastCode().second;
    dmsReform* release = Made(dmsMethod::FLEX_BODIES_UNFREEZE, flex->TypeCode(), {flex}, verified);
    ASSERT_NE(release, nullptr);
    ASSERT_TRUE(verified);
    dmsObjectStore* store = dmsObjectStore::Current();
    ASSERT_NE(store, nullptr);
    store->reformApplied = false;
    ASSERT_TRUE(hold->Perform());
    EXPECT_TRUE(flex->frozen);
    EXPECT_TRUE(store->reformApplied);
    ASSERT_TRUE(release->Perform());
    EXPECT_FALSE(flex->frozen);
}

}  // namespace
