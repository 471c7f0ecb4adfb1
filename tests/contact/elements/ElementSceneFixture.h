// Contact elements read from model text into a fresh store: the families, the contact templates and the element
// classes installed once, the (group, code) of the last message a reading logged, and the elements by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/MessageLog.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/GroovePipeElements.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SweptPlaneElements.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"

class ContactElementScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        RegisterContactTemplates();
        RegisterSweptPlaneElements();
        RegisterGroovePipeElements();
        RegisterMultibodyElement();
    }

    // Reads the text; the (group, code) of the last message logged while it was read, (0, 0) when none was.
    std::pair<int, int> Read(const std::string& text)
    {
        const std::uint64_t before = messageCount();
        model.Read(text);
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

    // The (group, code) of the last message logged by a call; (0, 0) when none was.
    template <class Call>
    static std::pair<int, int> Logged(Call call)
    {
        const std::uint64_t before = messageCount();
        call();
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

    template <class T>
    T* Element(const char* name)
    {
        return dynamic_cast<T*>(model.root->FindChild(name));
    }

    ReadModel model;
};
