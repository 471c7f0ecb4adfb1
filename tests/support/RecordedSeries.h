// A run the program made in its batch form, read back as a user reopens it: the model read from its file and
// fixed, its results from the one results cache the run left beside the file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/StoreHistoryModel.h"

namespace mekvora::test {

// The frames' times and the values of the sensor whose name ends with `ending` in the first run of the model
// folder/model.mlr; a fatal failure where the folder has no results cache or more than one, or the run no such
// sensor.
inline void ReadRecordedSeries(const std::filesystem::path& folder, const std::string& model, const std::string& ending,
                               std::vector<double>& times, std::vector<double>& values)
{
    std::vector<std::filesystem::path> caches;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with("vdCache_"))
            caches.push_back(e.path());
    ASSERT_EQ(caches.size(), 1u);
    dmsObjectStore store;
    store.MakeCurrent();
    ASSERT_TRUE(LoadRootModel(store, (folder / (model + ".mlr")).string(), 0, nullptr)) << lastMessageText(true);
    ASSERT_TRUE(store.FixModel()) << lastMessageText(true);
    StoreHistoryModel history(store);
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(caches[0].string(), 1));
    ProjectFolder* results = saved.GetFolder(model);
    ASSERT_NE(results, nullptr);
    ResultsHistory runs(history, *results);
    ASSERT_TRUE(runs.LoadFromStore(1));
    std::string name;
    for (const std::string& sensor : history.SensorNames())
        if (sensor.ends_with(ending))
            name = sensor;
    ASSERT_FALSE(name.empty()) << ::testing::PrintToString(history.SensorNames());
    std::vector<ResultsHistory::SensorSeries> series = {{name, {}}};
    ASSERT_TRUE(runs.ReadSensorSeries(series, times));
    store.ReleaseModel();
    values = series[0].values;
}

}  // namespace mekvora::test
