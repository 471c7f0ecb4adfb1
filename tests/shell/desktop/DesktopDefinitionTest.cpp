// Objects defined by a text with an argument list ("name(arguments) = body") are edited as that text.
#include <gtest/gtest.h>

#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/shell/desktop/DesktopFixture.h"

namespace {

class DesktopDefinition : public DesktopFixture {};

TEST_F(DesktopDefinition, AFunctionIsEditedAsItsHeadAndBody)
{
    Open("pendulum.mlr");
    const std::string before = Dump();
    ASSERT_NE(before.find("torque(phi[rad]) = -m * g * L * sin(#phi);"), std::string::npos) << before;
    dmsPassport* torque = Object("torque");
    vddesk::EditInDesktop(torque);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->nameEdit()->text().toStdString(), "torque(phi[rad])");
    ASSERT_EQ(Desk()->cells()->count(), 1);
    EXPECT_EQ(Value(), "-m * g * L * sin(#phi)");

    // A body the reader refuses keeps the entry open and the function as it was.
    TypeValue("-m * * sin(#phi)");
    EXPECT_FALSE(Desk()->FinishCommand());
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);

    // Tried at once, cancelled exactly.
    TypeValue("-m * g * L * sin(#phi) * 2");
    ASSERT_TRUE(Desk()->ApplyParameterText(0)) << OutputText();
    EXPECT_EQ(torque->GetValueText(), "torque(phi[rad]) = -m * g * L * sin(#phi) * 2");
    Desk()->CancelCommand();
    EXPECT_EQ(Desk(), nullptr);
    EXPECT_EQ(Dump(), before);

    // Finished, the new body is the function's, and its user reads it.
    vddesk::EditInDesktop(torque);
    ASSERT_NE(Desk(), nullptr);
    TypeValue("-m * g * L * sin(#phi) * 2");
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Desk(), nullptr);
    const std::string after = Dump();
    EXPECT_NE(after.find("torque(phi[rad]) = -m * g * L * sin(#phi) * 2;"), std::string::npos) << after;

    // A new head renames a function nobody uses.
    dmsPassport* damped = Object("damped");
    vddesk::EditInDesktop(damped);
    ASSERT_NE(Desk(), nullptr);
    EXPECT_EQ(Desk()->nameEdit()->text().toStdString(), "damped(phi[rad], w[rad/s])");
    ASSERT_FALSE(Desk()->nameEdit()->isReadOnly());
    Desk()->nameEdit()->setText("friction(phi[rad], w[rad/s])");
    Desk()->nameEdit()->setModified(true);
    TypeValue("torque(#phi) - 0.1 [N m s/rad] * #w");
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(Object("friction"), damped);
    EXPECT_EQ(Object("damped"), nullptr);
    EXPECT_NE(Dump().find("friction(phi[rad], w[rad/s]) = torque(#phi) - 0.1 [N m s/rad] * #w;"), std::string::npos)
        << Dump();
}

}  // namespace

namespace {

class DesktopFlagText : public DesktopFixture {};

// A flag typed with ":" over a flag the joint holds by value changes that flag; a cancel puts its value back.
TEST_F(DesktopFlagText, AFlagTextChangesTheHeldFlagsValue)
{
    Open();
    dmsPassport* joint = Object("crankPin");
    vddesk::EditInDesktop(joint);
    ASSERT_NE(Desk(), nullptr);
    const dmsDictionary* d = dmsDictionary::Instance();
    const int slot = d->FindParamByKey(joint->TypeCode(), joint->MethodCode(), 3);  // on/off
    ASSERT_GE(slot, 0);
    Desk()->SelectParameter(slot);
    ASSERT_TRUE(vddesk::CreateFlagInDesktop(6));
    std::string sixText;
    for (int i = 0; i < d->FlagCount(); ++i)
        if (d->Flags()[i].flagCode == 6 && sixText.empty())
            sixText = d->Flags()[i].keyword;
    ASSERT_NE(sixText.find(':'), std::string::npos) << sixText;
    ASSERT_TRUE(vddesk::CreateFlagInDesktop(7));
    Desk()->SelectParameter(slot);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    auto* held = dynamic_cast<dmsFLAG*>(joint->GetParamRaw(slot));
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->FlagValue(), 7);
    const std::string withSeven = Dump();
    const std::size_t objects = store->objectList.Size();

    vddesk::EditInDesktop(joint);
    ASSERT_NE(Desk(), nullptr);
    Desk()->SelectParameter(slot);
    TypeValue(sixText);
    ASSERT_TRUE(Desk()->ApplyParameterText(slot)) << OutputText();
    EXPECT_EQ(Desk()->Top()->params[slot], held);
    EXPECT_EQ(held->FlagValue(), 6);
    EXPECT_EQ(store->objectList.Size(), objects);  // the typed flag was not kept
    Desk()->CancelCommand();
    EXPECT_EQ(held->FlagValue(), 7);
    EXPECT_EQ(Dump(), withSeven);

    vddesk::EditInDesktop(joint);
    Desk()->SelectParameter(slot);
    TypeValue(sixText);
    ASSERT_TRUE(Desk()->FinishCommand()) << OutputText();
    EXPECT_EQ(joint->GetParamRaw(slot), held);
    EXPECT_EQ(held->FlagValue(), 6);
}

}  // namespace
