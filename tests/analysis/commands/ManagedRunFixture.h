// Commands run with the project manager recording their runs, as the batch form runs them: the manager on the
// test's store, its project file in a temporary folder, and the run services the fixture gives.
#pragma once

#include <memory>
#include <string>

#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

class ManagedRunTest : public CommandTest {
protected:
    // The set-up of a test whose project file is `projectFile` in the temporary folder and whose runs ask `services`.
    void SetUpManaged(const std::string& projectFile, RunServices& services)
    {
        CommandTest::SetUp();
        VisualSettings::instance().write_cache = true;
        manager = std::make_unique<vdManager_5s>();
        manager->SetStore(store.get());
        manager->SetProjectFileName((dir.path() / projectFile).string());
        manager->MakeCurrent();
        manager->batchMode = true;
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        if (store->IsFixed())
            manager->EndCalculation();
        // The manager closes its results while the store it recorded still exists.
        manager.reset();
        CommandTest::TearDown();
    }

    mekvora::test::TempDir dir;
    std::unique_ptr<vdManager_5s> manager;
};
