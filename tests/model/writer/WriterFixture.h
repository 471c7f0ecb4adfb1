// A fresh store with an empty root model, read from and written to model text.
#pragma once

#include <gtest/gtest.h>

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
#include "model/writer/ModelTextWriter.h"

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
        saSFile source(text);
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
