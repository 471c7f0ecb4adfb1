// A fresh store with an empty root model, read from and written to model text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/core/ModelUnits.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/support/TempDir.h"

// Makes a predefined unit system current as it was defined (also after the current one was changed).
inline void UseUnitSystem(const std::string& name)
{
    buildUnitSystems();
    for (const auto& system : unitSystemList())
        if (system && system->name() == name)
            setCurrentUnitSystem(*system);
}

struct ReadModel {
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;

    // Reads the text into a new store; the reader's error code (0 when it read the whole text).
    int Read(const std::string& text)
    {
        saSFile source(text);
        return ReadFrom(source);
    }

    // Reads the model's file: the files it names by relative names are found beside it.
    int ReadFile(const std::filesystem::path& path)
    {
        saMapFile source(path.string());
        return ReadFrom(source);
    }

    int ReadFrom(saFile& source)
    {
        store.reset();
        UseUnitSystem("SI");
        // The root takes its parameter slots from the vocabulary.
        RegisterValueClasses();
        InstallConstructionFamilies();
        dmsDictionary::Prepare(false);
        // Conditions read from text at check time (list criteria) go through the reader, as at start-up.
        InstallModelReader();
        // Solids and surfaces build their kernel bodies while they are read: the store's session.
        ru::install_kernel_session_factory();
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsFileError&) {
            return -2;
        } catch (const dmsErrorTF& error) {
            return error.code ? error.code : -1;
        }
        return 0;
    }

    std::string Write(bool* ok = nullptr)
    {
        store->MakeCurrent();
        std::string text;
        const bool written = modeltext::WriteModelText(text, *root, false);
        if (ok)
            *ok = written;
        return text;
    }

    // Type, method, name and caption of every listed object, in list order.
    std::vector<std::string> Signature() const
    {
        std::vector<std::string> out;
        for (const dmsPassport* o : store->objectList.Objects()) {
            if (!o->GetOwner())
                continue;  // the root's slots depend on when the vocabulary was first prepared
            std::string line = std::to_string(o->TypeCode()) + "/" + std::to_string(o->MethodCode()) + " " +
                               (o->IsUnnamed() ? std::string("~") : o->GetName()) + " \"" + o->Caption() + "\" " +
                               std::to_string(o->SlotCount());
            out.push_back(line);
        }
        return out;
    }
};

// Collects the texts of the messages flushed while it lives.
struct FlushedMessages {
    std::vector<std::string> texts;
    FlushedMessages()
    {
        flushMessages();
        setMessageListener([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    ~FlushedMessages() { setMessageListener(nullptr); }
    bool Contains(const std::string& part)
    {
        flushMessages();
        for (const auto& t : texts)
            if (toUtf8(t).find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The folder of one writer fixture under tests/data/writer.
inline std::filesystem::path WriterFixtureDir(const char* kind)
{
    const std::filesystem::path configured = mekvora::test::dataDir() / "writer" / kind;
    return std::filesystem::exists(configured) ? configured : mekvora::test::sourceDataDir() / "writer" / kind;
}

// Runs each test in a fresh temporary folder, where the files a model reads beside it are written, and
// comes back after.
class InTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    mekvora::test::TempDir dir_;
    std::filesystem::path previous_;
};

// Reads the text into the model; every message logged on the way fails the test. True when the whole
// text was read.
inline bool ReadWithoutMessages(ReadModel& model, const std::string& text)
{
    const auto mark = MessageLog::instance().messageCount();
    const int code = model.Read(text);
    for (auto i = mark; i < MessageLog::instance().messageCount(); ++i)
        ADD_FAILURE() << toUtf8(MessageLog::instance().messageText(i, true));
    EXPECT_EQ(code, 0);
    return code == 0;
}

// Writes the model, reads the text into a new store and writes that again: both texts and the object
// signatures must agree. The model's store is released on the way. Returns the first text.
inline std::string ExpectStableRewrite(ReadModel& first)
{
    bool ok = false;
    const std::string text1 = first.Write(&ok);
    EXPECT_TRUE(ok) << text1;
    const auto signature1 = first.Signature();
    first.store.reset();

    ReadModel second;
    EXPECT_EQ(second.Read(text1), 0) << text1;
    const std::string text2 = second.Write(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(second.Signature(), signature1) << text1;
    EXPECT_EQ(text2, text1);
    return text1;
}
