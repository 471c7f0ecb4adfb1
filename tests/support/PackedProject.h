// A packed project in force for a while: the current manager answers that the project was opened from a packed
// file, and the model's files are looked up among the given archive entries (name -> bytes; a name not among them
// is not in the archive). The manager and the model-source services in force before are put back by Close or,
// at the latest, when the object goes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"

namespace mekvora::test {

class PackedProject {
public:
    explicit PackedProject(std::map<std::string, std::string> entries)
        : entries_(std::move(entries)), saved_(GetModelSourceServices()), savedManager_(CurrentManager())
    {
        ModelSourceServices services = saved_;
        services.packedFile = [this](const std::string& name) -> std::optional<std::string> {
            const auto entry = entries_.find(name);
            if (entry == entries_.end())
                return std::nullopt;
            return entry->second;
        };
        SetModelSourceServices(services);
        SetCurrentManager(&manager_);
    }
    PackedProject(const PackedProject&) = delete;
    PackedProject& operator=(const PackedProject&) = delete;
    ~PackedProject() { Close(); }

    void Close()
    {
        if (!open_)
            return;
        open_ = false;
        SetCurrentManager(savedManager_);
        SetModelSourceServices(saved_);
    }

private:
    class ArchiveManager : public ModelManager {
    public:
        bool IsArchiveMode() const override { return true; }
    };

    std::map<std::string, std::string> entries_;
    ModelSourceServices saved_;
    ModelManager* savedManager_;
    ArchiveManager manager_;
    bool open_ = true;
};

}  // namespace mekvora::test
