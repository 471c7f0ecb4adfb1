// A store whose root model is read from model text with the mechanics and analysis families in the
// vocabulary, and the messages logged while it is used.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

class CommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void SetUp() override
    {
        for (const auto& system : unitSystemList())
            if (system && system->name() == "SI")
                setCurrentUnitSystem(*system);
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
    }

    void TearDown() override { store.reset(); }

    // Reads the text into the root; the reader's error code (0 when it read the whole text).
    int Read(const std::string& text)
    {
        saSFile source(text);
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsErrorTF& error) {
            return error.code ? error.code : -1;
        } catch (...) {
            return -2;
        }
        return 0;
    }

    // The last message's text and every message still in the log (UTF-8, with their prefixes).
    std::string Last() const { return toUtf8(lastMessageText(true)); }
    static std::vector<std::string> Logged()
    {
        std::vector<std::string> out;
        for (std::uint64_t i = 0; i < messageCount(); ++i)
            out.push_back(toUtf8(messageText(i, true)));
        return out;
    }

    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
};
