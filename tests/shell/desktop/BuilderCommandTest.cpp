// Command 1417 in the real frame: a new builder object (type 1805, method 116) through the object editor's
// creation. The vocabulary has no builder of that method, so the editor says it cannot make the object and
// the model stays as it was; without a model nothing happens.
#include "model/core/assembly.h"
#include "shell/desktop/Desktop.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class BuilderCommand : public DesktopFixture {};

TEST_F(BuilderCommand, TheEditorSaysTheBuilderCannotBeMadeAndTheModelStays)
{
    Open();
    const std::size_t objects = store->objectList.Objects().size();
    const std::size_t children = static_cast<dmsPassport*>(store->Root())->GetChildren().size();
    boxes.clear();
    frame->OnFrameCommand(1417);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("нельзя создавать объекты типа"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("builder"), std::string::npos) << boxes[0];
    EXPECT_EQ(vddesk::Desktop::Instance(), nullptr);
    EXPECT_EQ(store->objectList.Objects().size(), objects);
    EXPECT_EQ(static_cast<dmsPassport*>(store->Root())->GetChildren().size(), children);
}

TEST_F(BuilderCommand, WithoutAModelNothingHappens)
{
    MakeFrame();
    vddesk::InstallDesktopCommands();
    boxes.clear();
    frame->OnFrameCommand(1417);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vddesk::Desktop::Instance(), nullptr);
}

}  // namespace
