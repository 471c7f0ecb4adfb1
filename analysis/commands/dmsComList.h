// The command sequence "sequence": runs the commands of a list one after the other, stopping at the
// first failure or when the user asks the series to stop.
#pragma once

#include <cstdint>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/core/Semantic.h"

class dmsComList : public dmsCommand, public Mekvora::Semantic<dmsComList> {
public:
    static constexpr std::int32_t kKindCode = 306;

    dmsComList();

    bool Update() override { return Verify(); }
    // The members from the list: at least one, each of them nestable.
    bool Verify() override;
    // Runs the members in order: a failure ends the series with (2,114) and false, a stop request of
    // the user after a member with (2,114) and true.
    bool Execute() override;
    // True when every member may run inside another command.
    bool CanBeNested() const override;

    // The list object of parameter 0 (not owned; null until Verify).
    dmsPassport* listParameter = nullptr;
    // The member commands (not owned).
    std::vector<dmsCommand*> members;
};
