// A store with an empty root model and the dictionary, for reading model texts in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/model/ModelStoreFixture.h"

class ReaderTest : public ModelStoreTest {
protected:
    // The count of messages logged so far, to look at what a step logs after it.
    static std::uint64_t Mark() { return MessageLog::instance().entries().size(); }

    // True when (group, code) was logged since mark.
    static bool Logged(std::uint64_t mark, int group, int code)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    }

    // Reads a whole model text into the root; the reader's code (0 on success) and its record.
    int Read(const std::string& text)
    {
        saSFile source(text);
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
            error = dmsErrorTF{};
            return 0;
        } catch (const dmsFileError& e) {
            error = dmsErrorTF{text, e.code, 0, 0};
            return e.code;
        } catch (const dmsErrorTF& e) {
            error = e;
            return e.code;
        }
    }

    dmsPassport* Find(const std::string& name) { return root->FindChild(name); }

    static std::string TreeOf(dmsPassport* object)
    {
        vdExpression* e = ExpressionOf(object);
        return e && e->root ? e->root->Describe() : std::string();
    }

    dmsErrorTF error;
};
