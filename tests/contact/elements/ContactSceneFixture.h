// A store read from model text with the mechanics, analysis and contact families, the kernel session that builds
// solids, and the (group, code) of the messages logged.
#pragma once

#include <utility>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

class ContactSceneTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterContactElements();
        // Solids are built by the kernel session each store makes.
        ru::install_kernel_session_factory();
    }

    // (group, code) of the last message logged since `before`; (0, 0) when none was.
    static std::pair<int, int> MessageSince(std::uint64_t before)
    {
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }
};
