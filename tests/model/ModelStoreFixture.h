// A fresh object store with an empty root model, the dictionary and the unit systems, for tests that read
// or build model objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

class ModelStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void SetUp() override
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
    }

    void TearDown() override { store.reset(); }

    std::unique_ptr<dmsObjectStore> store;
    assembly* root = nullptr;
};
