// Reads model texts and typed expressions into a fresh root model and reads back values, units and the
// messages the evaluator logged.
#pragma once

#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "tests/support/TempDir.h"
#include "tests/model/language/ReaderFixture.h"

class ExpressionTest : public ReaderTest {
protected:
    // Objects a test made by hand and placed among the root's children are listed before the store
    // goes, so that it frees them with the model.
    void TearDown() override
    {
        if (store && root)
            for (auto* child : root->GetChildren())
                if (!child->IsListed())
                    store->objectList.Append(child);
        ReaderTest::TearDown();
    }

    // The messages logged since the mark, in UTF-8, one per line.
    std::string MessagesSince(std::uint64_t mark) const
    {
        std::string all;
        for (std::uint64_t i = mark; i < messageCount(); ++i)
            all += toUtf8(messageText(i, true)) + "\n";
        return all;
    }

    // A typed text read as a scalar of the root model; null when it could not be built.
    dmsPassport* Typed(const std::string& text)
    {
        int line = 0, column = 0;
        return ParseInModel(1021, -1, text, line, column, nullptr, -1);
    }

    static bool ValueOf(dmsPassport* object, double& value)
    {
        dmsBaseVariable* variable = AsVariable(object);
        return variable && variable->CurrentValue(value);
    }

    static Unit UnitOf(const std::string& text) { return parseUnitExpression(text).unit; }
};
