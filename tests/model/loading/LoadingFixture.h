// A store whose root model is read from a project file in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/loading/SubModelFile.h"
#include "model/values/ModelValues.h"
#include "tests/support/TempDir.h"

// Keeps what the message log sends to the listener, to be searched by the tests.
class LoggedMessagesTest : public ::testing::Test {
protected:
    // Messages are buffered, so the log is flushed first; without that, a line logged just before
    // the call could be missed. The part is matched as UTF-8, the encoding of the test sources.
    bool Logged(const std::string& part)
    {
        flushMessages();
        for (const auto& m : messages)
            if (toUtf8(m).find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string AllMessages()
    {
        flushMessages();
        std::string all;
        for (const auto& m : messages)
            all += toUtf8(m) + "\n";
        return all;
    }

    // Kept as the log delivers them and converted to UTF-8 only when searched or printed.
    std::vector<std::string> messages;
};

class LoadingTest : public LoggedMessagesTest {
protected:
    void SetUp() override
    {
        buildUnitSystems();
        dmsDictionary::Prepare(false);
        InstallModelReader();
        // Reading a model can switch the current units, which all tests share, so each test starts
        // from the first system and TearDown goes back to it.
        setCurrentUnitSystem(*unitSystemList().front());
        // Delivers what was logged earlier before the listener is set, so that it does not count
        // as this test's output.
        flushMessages();
        setMessageListener([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        store = std::make_unique<dmsObjectStore>();
        root = new assembly2();
        store->SetRoot(root);
        // SubModel registers names in this table, so it has to exist first.
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        // Only the path is set; no file is written here. Relative sub-model names are resolved
        // against its folder.
        root->sourcePath = (dir / "main.mlr").string();
    }
    void TearDown() override
    {
        // A failed read leaves its error in state outside the fixture, where the next test would
        // find it.
        modelfiles::PendingError().reset();
        store.reset();
        // The listener captures this fixture and must not outlive it.
        setMessageListener(nullptr);
        setCurrentUnitSystem(*unitSystemList().front());
    }

    // A sub-model of the root that names its file with the text.
    assembly* SubModel(const std::string& name, const std::string& fileText)
    {
        auto* file = new dmsStringDef(fileText);
        file->ClearName(false);
        root->AddChild(file, true, true);
        store->objectList.Append(file);
        auto* model = new assembly1();
        // Parameter 0 holds the file name; a test can change its text later to point the model at
        // another file.
        model->SetParam(0, file);
        root->AddChild(model, true, true);
        // Zero means the name was accepted. Nothing is read from the file here; the tests start
        // that themselves.
        EXPECT_EQ(dmsNameTable::Register(root->GetNameTable(), name, model, true), 0);
        store->objectList.Append(model);
        return model;
    }

    mekvora::test::TempDir dir;
    std::unique_ptr<dmsObjectStore> store;
    // Freed through the store, so it dangles after TearDown until SetUp runs again.
    assembly2* root = nullptr;
};
