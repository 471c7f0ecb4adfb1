// The object editor's answers to the frame: the type its selected parameter expects, whether an object may be put
// into its last entry, and its entries' objects from the last one back.
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "shell/desktop/Desktop.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tests/support/TempDir.h"

namespace {

class DesktopServices : public DesktopFixture {
protected:
    void SetUp() override
    {
        const auto sub = dir.path() / "sub.mlt";
        mekvora::test::writeFile(sub, "scalar typeM = 1;\nset parameters = ( typeM );\n");
        const std::string path = sub.generic_string();
        const auto project = dir.path() / "strings.mlr";
        mekvora::test::writeFile(project, "string st = \"" + path + "\";\nscalar k = 3;\nassembly a2 = assembly2( \"" +
                                              path + "\" );\nassembly a3 = assembly2( \"" + path + "\" );\n");
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(project.string());
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(Object("a2"), nullptr) << OutputText();
    }
};

TEST_F(DesktopServices, TheLastEntryTakesWhatIsNotAlreadyItsOwn)
{
    // Without an editor nothing is taken and there are no entries.
    EXPECT_FALSE(vddesk::DesktopAccepts(Object("k")));
    EXPECT_TRUE(vddesk::DesktopObjectsFromLast().empty());

    dmsPassport* a2 = Object("a2");
    dmsPassport* ownText = a2->GetParamRaw(0);
    dmsPassport* otherText = Object("a3")->GetParamRaw(0);
    ASSERT_NE(ownText, nullptr);
    ASSERT_TRUE(ownText->IsUnnamed());
    ASSERT_EQ(ownText->TypeCode(), typecode::STRING);
    ASSERT_NE(otherText, ownText);
    vddesk::EditInDesktop(a2);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_NE(Desk()->Top(), nullptr);
    ASSERT_EQ(Desk()->Top()->params.at(0), ownText);
    EXPECT_FALSE(vddesk::DesktopAccepts(a2));
    EXPECT_FALSE(vddesk::DesktopAccepts(ownText));
    EXPECT_TRUE(vddesk::DesktopAccepts(otherText));
    EXPECT_TRUE(vddesk::DesktopAccepts(Object("st")));
    EXPECT_TRUE(vddesk::DesktopAccepts(Object("k")));
    EXPECT_FALSE(vddesk::DesktopAccepts(nullptr));
    EXPECT_EQ(vddesk::DesktopObjectsFromLast(), std::vector<dmsPassport*>{a2});
    // The file name is the first parameter: a string is expected.
    Desk()->SelectParameter(0);
    EXPECT_EQ(vddesk::DesktopObjectType(), typecode::STRING);
    Desk()->CancelCommand();
}

}  // namespace
