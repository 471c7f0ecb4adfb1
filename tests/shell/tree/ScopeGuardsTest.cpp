// The frame's window-disable nesting and the two scope guards of the text editors, on a frame without windows
// whose hooks note what the windows would be told.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/tree/ScopeGuards.h"
#include "shell/vdShell_0E.h"

namespace {

class ScopeGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell = std::make_unique<vdShell_0E>();
        FrameWindowHooks hooks;
        hooks.enableWindows = [this](bool on) { calls.push_back(on ? "on" : "off"); };
        hooks.setWaitCursor = [this](bool wait) { calls.push_back(wait ? "wait" : "arrow"); };
        shell->InstallWindowHooks(std::move(hooks));
    }
    void TearDown() override { vdtree::SetKeyboardLayoutHooks({}); }

    std::unique_ptr<vdShell_0E> shell;
    std::vector<std::string> calls;
};

TEST_F(ScopeGuards, DisablingNestsAndTheLastEnableTurnsTheWindowsOn)
{
    EXPECT_EQ(shell->EnableWindows(false), 1);
    EXPECT_EQ(shell->EnableWindows(false), 2);
    EXPECT_EQ(shell->EnableWindows(true), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"off"});
    EXPECT_EQ(shell->EnableWindows(true), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"off", "on"}));
    // Nothing disabled: an enable changes nothing.
    EXPECT_EQ(shell->EnableWindows(true), 0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ScopeGuards, ASuspendedCountComesBackWhole)
{
    unsigned saved = 99;
    EXPECT_FALSE(shell->SuspendWindowsDisable(saved));
    EXPECT_EQ(saved, 0u);
    EXPECT_FALSE(shell->ResumeWindowsDisable(0));
    EXPECT_TRUE(calls.empty());

    shell->EnableWindows(false);
    shell->EnableWindows(false);
    calls.clear();
    EXPECT_TRUE(shell->SuspendWindowsDisable(saved));
    EXPECT_EQ(saved, 2u);
    EXPECT_EQ(shell->WindowsDisableCount(), 0u);
    EXPECT_EQ(calls, std::vector<std::string>{"on"});
    EXPECT_TRUE(shell->ResumeWindowsDisable(saved));
    EXPECT_EQ(shell->WindowsDisableCount(), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "off"}));

    // Disabled again meanwhile: the saved count adds to the present one, the windows are not told again.
    EXPECT_TRUE(shell->SuspendWindowsDisable(saved));
    shell->EnableWindows(false);
    calls.clear();
    EXPECT_FALSE(shell->ResumeWindowsDisable(saved));
    EXPECT_EQ(shell->WindowsDisableCount(), 3u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScopeGuards, TheWindowsDisableGuardLetsTheWindowsBeUsedForItsScope)
{
    shell->EnableWindows(false);
    calls.clear();
    {
        vdtree::WindowsDisableGuard guard(shell.get(), true);
        EXPECT_EQ(guard.saved(), 1u);
        EXPECT_EQ(shell->WindowsDisableCount(), 0u);
        EXPECT_EQ(calls, std::vector<std::string>{"on"});
    }
    EXPECT_EQ(shell->WindowsDisableCount(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "off", "wait"}));
    calls.clear();
    {
        vdtree::WindowsDisableGuard guard(shell.get(), false);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "off"}));
    // Nothing disabled: the guard tells nobody anything.
    shell->EnableWindows(true);
    calls.clear();
    {
        vdtree::WindowsDisableGuard guard(shell.get(), false);
    }
    EXPECT_TRUE(calls.empty());
    vdtree::WindowsDisableGuard withoutFrame(nullptr, true);
}

TEST_F(ScopeGuards, TheKeyboardLayoutGuardGivesBackTheLayoutItFound)
{
    std::intptr_t layout = 0x409;
    std::vector<std::intptr_t> switched;
    vdtree::SetKeyboardLayoutHooks({[&] { return layout; },
                                    [&](std::intptr_t to) {
                                        switched.push_back(to);
                                        layout = to;
                                    }});
    {
        vdtree::KeyboardLayoutGuard guard;
        EXPECT_TRUE(guard.active());
        // The editor switches to the Russian layout meanwhile.
        layout = 0x419;
    }
    EXPECT_EQ(layout, 0x409);
    EXPECT_EQ(switched, std::vector<std::intptr_t>{0x409});
    {
        vdtree::KeyboardLayoutGuard inactive(false);
        layout = 0x419;
    }
    EXPECT_EQ(layout, 0x419);
    EXPECT_EQ(switched.size(), 1u);
    // Without the window system's layouts (as on this platform) the guard keeps nothing.
    vdtree::SetKeyboardLayoutHooks({});
    vdtree::KeyboardLayoutGuard none;
    EXPECT_FALSE(none.active());
}

}  // namespace
