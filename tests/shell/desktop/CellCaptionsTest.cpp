// The captions of the object editor's cells come from the class's caption series: parameter i shows member
// i + 1. A parameter the series has no member for shows what a parameter of a class without a series shows (its
// number), never the member of the series that follows, which is another class's caption.
#include <gtest/gtest.h>

#include <string>

#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/desktop/DesktopSupport.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tests/support/TempDir.h"

namespace {

class CellCaptions : public DesktopFixture {
protected:
    void SetUp() override
    {
        const auto project = dir.path() / "captions.mlr";
        mekvora::test::writeFile(project, "scalar a = 1;\nscalar b = 2;\ngroup g = group( list( a, b, "
                                          "logical(\"a > b\") ) );\n"
                                          "sensor s = 1 [N];\nscalar top = 2 [N];\n"
                                          "constraint c = constraint(s, upperBound = top);\n");
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        objmenu::InstallObjectMenuCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(project.string());
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText() << (boxes.empty() ? "" : boxes.back());
        // Every caption text named by its number.
        kept_ = dmsDictionary::FrameHooks();
        dmsFrameHooks hooks = kept_;
        hooks.loadResourceString = [](int32_t id) { return "res" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(hooks);
    }
    void TearDown() override
    {
        dmsDictionary::SetFrameHooks(kept_);
        DesktopFixture::TearDown();
    }
    // The caption line of the editor's cell i.
    std::string CellCaption(int i) const
    {
        const QListWidgetItem* item = Desk()->cells()->item(i);
        return item ? item->text().section(QLatin1Char('\n'), 0, 0).toStdString() : std::string("<no cell>");
    }

    dmsFrameHooks kept_;
};

TEST_F(CellCaptions, AParameterPastItsClassSeriesShowsItsNumberNotTheNextClassCaption)
{
    dmsPassport* g = Object("g");
    ASSERT_NE(g, nullptr);
    auto* list = dynamic_cast<dmsList*>(g->GetParamRaw(0));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 3) << Dump();
    dmsPassport* logical = list->GetParamRaw(2);
    ASSERT_NE(logical, nullptr);
    ASSERT_EQ(logical->TypeCode(), typecode::BOOL_OBJ);
    const dmsDictionary* d = dmsDictionary::Instance();
    // "logical" heads the series boolObj (9627), which holds the class alone; 9628 heads the series of mirrorMIC.
    ASSERT_EQ(d->GetClassTextId(logical->TypeCode(), logical->MethodCode()), 9627);

    // The group's series holds its list parameter (9547 and 9548): its cell shows that member.
    vddesk::EditInDesktop(g);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_GE(Desk()->cells()->count(), 1);
    EXPECT_EQ(CellCaption(0), "res9548");
    Desk()->CancelCommand();

    vddesk::EditInDesktop(logical);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_EQ(Desk()->cells()->count(), 1);
    EXPECT_EQ(CellCaption(0), "#1");
    EXPECT_EQ(Desk()->cells()->item(0)->toolTip().toStdString(), "#1");
    EXPECT_EQ(vddesk::ParameterCaption(logical, 0), "#1");
}

// "constraint" holds the sensor type's picture (6015), which heads no series: the number after it (6016) is the
// assembly type's caption, so the constraint's sensor shows its number.
TEST_F(CellCaptions, AConstraintSensorShowsItsNumberNotTheAssemblyCaption)
{
    dmsPassport* c = Object("c");
    ASSERT_NE(c, nullptr) << Dump();
    const dmsDictionary* d = dmsDictionary::Instance();
    ASSERT_EQ(d->GetClassTextId(c->TypeCode(), c->MethodCode()), 6015);
    ASSERT_EQ(d->GetTypeBitmapId(typecode::ASSEMBLY), 6016);

    vddesk::EditInDesktop(c);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_GE(Desk()->cells()->count(), 1);
    EXPECT_EQ(CellCaption(0), "#1");
    EXPECT_EQ(Desk()->cells()->item(0)->toolTip().toStdString(), "#1");
    EXPECT_EQ(vddesk::ParameterCaption(c, 0), "#1");
}

}  // namespace
