// Formal parameters of a model placed in the root: the desktop edits what they are bound to.
#include <gtest/gtest.h>

#include <tuple>

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "tests/shell/desktop/DesktopFixture.h"
#include "tests/support/TempDir.h"

namespace {

class DesktopBinding : public DesktopFixture {
protected:
    // A project with a sub-model read from a file; typeM is bound to k, other keeps its own value.
    void OpenProject()
    {
        const auto sub = dir.path() / "sub.mlt";
        mekvora::test::writeFile(sub, "scalar typeM = 1;\nscalar other = 1;\nset parameters = ( typeM, other );\n");
        const auto project = dir.path() / "bound.mlr";
        mekvora::test::writeFile(project, "string st = \"" + sub.generic_string() +
                                              "\";\nscalar k = 3;\nscalar k2 = 5;\nscalar len = 2 [mm];\n"
                                              "assembly a2 = assembly2( st, #scalar typeM = k );\n"
                                              "scalar after = 9;\n");
        ru::install_kernel_session_factory();
        MakeFrame();
        vddesk::InstallDesktopCommands();
        vdbars::InstallFramePanels(*frame);
        OpenThroughMenu(project.string());
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText() << (boxes.empty() ? "" : boxes.back());
        model = dynamic_cast<assembly*>(Object("a2"));
        ASSERT_NE(model, nullptr) << OutputText();
        typeM = model->FindChild("typeM");
        other = model->FindChild("other");
        ASSERT_NE(typeM, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(typeM->Partner(), Object("k"));
        shell->AddBroadcastListener(&listener);
    }
    QCheckBox* Box() const { return Desk()->findChild<QCheckBox*>("c317"); }
    assembly* model = nullptr;
    dmsPassport* typeM = nullptr;
    dmsPassport* other = nullptr;
};

TEST_F(DesktopBinding, ABoundParameterOpensInBindingModeAndIsBoundToAnotherObject)
{
    OpenProject();
    const std::string before = Dump();
    ASSERT_NE(before.find("#scalar typeM = k"), std::string::npos) << before;
    vddesk::EditInDesktop(typeM);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_NE(Desk()->Top(), nullptr);
    EXPECT_TRUE(Desk()->Top()->bindingMode);
    EXPECT_TRUE(vddesk::IsRootAssemblyParameter(*Desk()->Top()));
    // The model's own objects are not edited from the root; its parameter's binding is.
    EXPECT_FALSE(vddesk::IsItemEditable(*Desk()->Top()));
    ASSERT_TRUE(Box()->isEnabled());
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_EQ(Desk()->cells()->count(), 0);
    EXPECT_EQ(Value(), "k");
    EXPECT_FALSE(Desk()->valueEdit()->isReadOnly());

    // Refusals keep the entry open and the binding as it was.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"k2;", "неразрешенный символ ';'"}, {"nothing", "Некорректно определено значение"},
        {"after", "введенный позже"},        {"len", "с некорректной размерностью"},
        {"a2.other", "введенный позже"},
    };
    for (const auto& c : refused) {
        TypeValue(c.text);
        EXPECT_FALSE(Desk()->FinishCommand()) << c.text;
        EXPECT_NE(OutputText().find(c.message), std::string::npos) << c.text << "\n" << OutputText();
        ASSERT_NE(Desk(), nullptr) << c.text;
        EXPECT_EQ(typeM->Partner(), Object("k")) << c.text;
        EXPECT_EQ(Dump(), before) << c.text;
    }
    EXPECT_EQ(Dump(), before);

    TypeValue("k2");
    vdManager_5s::Current()->ClearModified();
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(typeM->Partner(), Object("k2"));
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    const std::string after = Dump();
    EXPECT_NE(after.find("#scalar typeM = k2"), std::string::npos) << after;
    EXPECT_EQ(after.find("#scalar typeM = k )"), std::string::npos) << after;
}

TEST_F(DesktopBinding, TheBoxReleasesABindingAndBindsAnUnboundParameter)
{
    OpenProject();
    const std::string before = Dump();
    // Binding mode off: finishing lets the parameter go back to its own value.
    vddesk::EditInDesktop(typeM);
    ASSERT_NE(Desk(), nullptr);
    Box()->click();
    EXPECT_FALSE(Desk()->Top()->bindingMode);
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_GT(Desk()->cells()->count(), 0);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(typeM->Partner(), nullptr);
    EXPECT_TRUE(typeM->IsAssemblyParameter());
    EXPECT_EQ(Dump().find("#scalar typeM"), std::string::npos) << Dump();

    // An unbound parameter opens with its own values; the box turns binding mode on.
    vddesk::EditInDesktop(typeM);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_FALSE(Desk()->Top()->bindingMode);
    EXPECT_FALSE(Box()->isChecked());
    Box()->click();
    EXPECT_TRUE(Desk()->Top()->bindingMode);
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_EQ(Value(), "");
    // The windows are asked for objects of the parameter's own type; a pick alone binds nothing.
    int asked = 0;
    for (const auto& m : listener.messages)
        if (std::get<0>(m) == 6039)
            asked = static_cast<int>(std::get<1>(m));
    EXPECT_EQ(asked, typecode::SCALAR);
    shell->Broadcast(6040, 0, reinterpret_cast<std::intptr_t>(Object("k2")));
    EXPECT_EQ(Value(), "");
    TypeValue("k");
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(typeM->Partner(), Object("k"));
    EXPECT_EQ(Dump(), before);

    // A parameter left without a binding: finishing in binding mode with an empty field binds nothing.
    vddesk::EditInDesktop(other);
    ASSERT_NE(Desk(), nullptr);
    Box()->click();
    ASSERT_TRUE(Desk()->Top()->bindingMode);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(other->Partner(), nullptr);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DesktopBinding, CancelLeavesTheBindingAsItWas)
{
    OpenProject();
    const std::string before = Dump();
    vddesk::EditInDesktop(typeM);
    ASSERT_NE(Desk(), nullptr);
    TypeValue("k2");
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(typeM->Partner(), Object("k"));
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

TEST_F(DesktopBinding, ANewModelGoesOnToItsFormParameterDialog)
{
    OpenProject();
    vddesk::Desktop* desk = vddesk::Desktop::Open();
    ASSERT_NE(desk, nullptr);
    desk->NewObjectOfType(typecode::ASSEMBLY, methodcode::VOIDdms);
    ASSERT_NE(Desk()->Top(), nullptr) << OutputText();
    ASSERT_EQ(Desk()->Top()->object->TypeCode(), typecode::ASSEMBLY);
    dmsPassport* made = Desk()->Top()->object;
    Desk()->SelectParameter(0);
    TypeValue("st");
    Desk()->nameEdit()->setText("a3");
    Desk()->nameEdit()->setModified(true);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Object("a3"), made);
    EXPECT_NE(Dump().find("assembly a3 = assembly2("), std::string::npos) << Dump();
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FORMPARAMETER" && w->isVisible())
            dialog = w;
    ASSERT_NE(dialog, nullptr);
    // The dialog lists the parameters the new model's file offers.
    auto* tree = dialog->findChild<QTreeWidget*>("tree100");
    ASSERT_NE(tree, nullptr);
    QStringList names;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        names << (*it)->text(0);
    EXPECT_TRUE(names.join(' ').contains("typeM")) << names.join(' ').toStdString();
    dialog->close();
    QApplication::processEvents();
}

}  // namespace

namespace {

// A quoted text for a string parameter (a file name with a dot in it) makes an unnamed string; the same text again
// keeps that string.
TEST_F(DesktopBinding, TheSameQuotedTextKeepsTheUnnamedString)
{
    OpenProject();
    const std::string before = Dump();
    vddesk::EditInDesktop(model);
    ASSERT_NE(Desk(), nullptr);
    ASSERT_TRUE(vddesk::IsItemEditable(*Desk()->Top()));
    Desk()->SelectParameter(0);
    const std::string quoted = "\"" + (dir.path() / "sub.mlt").generic_string() + "\"";
    TypeValue(quoted);
    ASSERT_TRUE(Desk()->ApplyParameterText(0)) << OutputText();
    dmsPassport* made = Desk()->Top()->params[0];
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsUnnamed());
    EXPECT_EQ(made->TypeCode(), typecode::STRING);
    const std::size_t objects = store->objectList.Size();
    Desk()->SelectParameter(0);
    TypeValue(quoted);
    ASSERT_TRUE(Desk()->ApplyParameterText(0)) << OutputText();
    EXPECT_EQ(Desk()->Top()->params[0], made);
    EXPECT_EQ(store->objectList.Size(), objects);
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);
}

}  // namespace
