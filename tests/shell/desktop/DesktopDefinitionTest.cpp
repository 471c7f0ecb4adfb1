// Objects defined by a text with an argument list ("name(arguments) = body") are edited as that text.
#include <gtest/gtest.h>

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
