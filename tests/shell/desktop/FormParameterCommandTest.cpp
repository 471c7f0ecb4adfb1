// The form-parameter command of the object menu (10018) in the real frame: a model placed in the root with formal
// parameters opens its "FORMPARAMETER" dialog; a model without formal parameters and an object that is no model
// have no form; while an object is being edited the dialog does not open.
#include <QApplication>

#include "model/core/assembly.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogs.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tests/support/TempDir.h"

namespace {

int OpenForms()
{
    QApplication::processEvents();
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->objectName() == "FORMPARAMETER" && w->isVisible();
    return count;
}

void CloseForms()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FORMPARAMETER")
            w->close();
    QApplication::processEvents();
}

class FormParameterCommand : public DesktopFixture {
protected:
    void SetUp() override
    {
        const auto withParameters = dir.path() / "sub.mlt";
        mekvora::test::writeFile(withParameters, "scalar typeM = 1;\nset parameters = ( typeM );\n");
        const auto without = dir.path() / "plain.mlt";
        mekvora::test::writeFile(without, "scalar alone = 1;\n");
        const auto project = dir.path() / "forms.mlr";
        mekvora::test::writeFile(project, "string st = \"" + withParameters.generic_string() + "\";\nstring sp = \"" +
                                              without.generic_string() +
                                              "\";\nscalar k = 3;\nassembly a2 = assembly2( st );\n"
                                              "assembly a3 = assembly2( sp );\n");
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        objmenu::InstallObjectMenuCommands();
        OpenThroughMenu(project.string());
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        ASSERT_NE(dynamic_cast<assembly*>(Object("a2")), nullptr) << OutputText();
        ASSERT_NE(dynamic_cast<assembly*>(Object("a3")), nullptr) << OutputText();
    }
    void TearDown() override
    {
        CloseForms();
        DesktopFixture::TearDown();
    }
};

TEST_F(FormParameterCommand, AModelWithFormalParametersOpensItsFormOthersHaveNone)
{
    // Through the object menu's command.
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10018, Object("a2")));
    EXPECT_EQ(OpenForms(), 1);
    // Once only.
    EXPECT_TRUE(objmenu::OpenFormParameterDialog(Object("a2")));
    EXPECT_EQ(OpenForms(), 1);
    CloseForms();

    for (const char* name : {"a3", "k", "st"}) {
        EXPECT_FALSE(objmenu::OpenFormParameterDialog(Object(name))) << name;
        EXPECT_EQ(OpenForms(), 0) << name;
    }
    // The root model is placed in no other model and has no formal parameters.
    EXPECT_FALSE(objmenu::OpenFormParameterDialog(static_cast<dmsPassport*>(store->Root())));
    EXPECT_FALSE(objmenu::OpenFormParameterDialog(nullptr));
    EXPECT_EQ(OpenForms(), 0);
}

TEST_F(FormParameterCommand, NoFormOpensWhileAnObjectIsEdited)
{
    ASSERT_TRUE(shell->BeginObjectEdit(this, Object("k")));
    EXPECT_TRUE(objmenu::OpenFormParameterDialog(Object("a2")));
    EXPECT_EQ(OpenForms(), 0);
    shell->EndObjectEdit();
    EXPECT_TRUE(objmenu::OpenFormParameterDialog(Object("a2")));
    EXPECT_EQ(OpenForms(), 1);
}

}  // namespace
