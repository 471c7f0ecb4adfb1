// dmsComDoReforms ("execReforms"): a command that performs a list of reforms, one after the other,
// between calculations.
#pragma once

#include <vector>

#include "model/commands/dmsCommand.h"

class dmsReform;

class dmsComDoReforms : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 318;

    dmsComDoReforms();
    bool Update() override { return Verify(); }
    // The reforms of the list in parameter 0, in order.
    bool Verify() override;
    // (2,109), then each reform in order; a failing one ends it with (2,114) and false, a stop of the
    // series asked for by the user with (2,114) and true. An empty list fails.
    bool Execute() override;

    const std::vector<dmsReform*>& Reforms() const { return reforms_; }

private:
    std::vector<dmsReform*> reforms_;
};
