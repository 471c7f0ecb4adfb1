// The object edit of the object dialogs: the insertion anchor moved to the edited object and put back, 6039 once
// for a repeated begin, an end the frame refuses keeping the edit, and the owner or the type class choice
// editing an object.
#include <gtest/gtest.h>

#include <vector>

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/vdShell_0E.h"

namespace {

struct Recorder : BroadcastListener {
    std::vector<std::pair<std::intptr_t, std::intptr_t>> selections;
    void OnBroadcast(unsigned message, std::intptr_t w, std::intptr_t l) override
    {
        if (message == 6039)
            selections.emplace_back(w, l);
    }
};

// A frame whose end of an edit may refuse.
class EditFrame : public vdShell_0E {
public:
    bool OnEndObjectEdit() override
    {
        ++ends;
        return refuse ? false : vdShell_0E::OnEndObjectEdit();
    }
    bool refuse = false;
    int ends = 0;
};

class ObjectEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.MakeCurrent();
        store.SetRoot(new assembly2());
        frame.AddBroadcastListener(&recorder);
        edited.SetListOrdinal(7);
        store.objectList.SetInsertionAnchor(&before);
    }
    void TearDown() override { store.objectList.SetInsertionAnchor(nullptr); }

    EditFrame frame;
    dmsObjectStore store;
    Recorder recorder;
    dmsPassport before{1021, 0};
    dmsPassport edited{1021, 0};
};

TEST_F(ObjectEdit, BeginMovesTheAnchorOnceAndEndPutsItBack)
{
    EXPECT_TRUE(frame.BeginObjectEdit(nullptr, &edited));
    EXPECT_TRUE(frame.BeginObjectEdit(nullptr, &edited));
    EXPECT_EQ(recorder.selections, (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{1, 7}}));
    EXPECT_EQ(store.objectList.InsertionAnchor(), &edited);
    EXPECT_EQ(frame.EditedObject(), &edited);

    frame.SetRunState(1);
    EXPECT_TRUE(frame.EndObjectEdit());
    EXPECT_EQ(store.objectList.InsertionAnchor(), &before);
    EXPECT_EQ(frame.EditedObject(), nullptr);
    // The frame's end: run state 0 and 6039 (1, -1) to the windows.
    EXPECT_EQ(frame.RunState(), 0);
    EXPECT_EQ(recorder.selections.back(), (std::pair<std::intptr_t, std::intptr_t>{1, -1}));
}

TEST_F(ObjectEdit, AnEndTheFrameRefusesKeepsTheEditGoing)
{
    ASSERT_TRUE(frame.BeginObjectEdit(nullptr, &edited));
    frame.refuse = true;
    EXPECT_FALSE(frame.EndObjectEdit());
    EXPECT_EQ(store.objectList.InsertionAnchor(), &edited);
    EXPECT_EQ(frame.EditedObject(), &edited);
    // The edit still knows the anchor it found.
    frame.refuse = false;
    EXPECT_TRUE(frame.EndObjectEdit());
    EXPECT_EQ(store.objectList.InsertionAnchor(), &before);
    EXPECT_EQ(frame.ends, 2);
}

TEST_F(ObjectEdit, TheOwnerOrTheTypeClassChoiceEditsTheObject)
{
    std::vector<dmsPassport*> owned, chosen;
    vdShell_0E::SetTypeClassChoice([&](dmsPassport* object) { chosen.push_back(object); });
    EXPECT_TRUE(frame.EditObject(&edited, [&](dmsPassport* object) { owned.push_back(object); }));
    EXPECT_EQ(owned, std::vector<dmsPassport*>{&edited});
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(frame.EditObject(&edited, {}));
    EXPECT_FALSE(frame.EditObject(nullptr, {}));
    EXPECT_EQ(chosen, std::vector<dmsPassport*>{&edited});
    vdShell_0E::SetTypeClassChoice({});
    // Without an object there is no binding to clear and none to make.
    EXPECT_TRUE(frame.ClearObjectBinding(nullptr));
    EXPECT_FALSE(frame.BindObjectAsParameter(nullptr, &before, nullptr, nullptr));
}

}  // namespace
