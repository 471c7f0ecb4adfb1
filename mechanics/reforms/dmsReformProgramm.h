// dmsReformProgramm: a reform whose action is written in code; the co-simulation objects make it as an
// internal child, install the action right after construction, and never write it as model text.
#pragma once

#include <functional>

#include "mechanics/reforms/dmsReform.h"

class dmsReformProgramm : public dmsReform {
public:
    static constexpr int kMethod = 11;
    using Action = std::function<bool()>;

    // Internal; a child of the owner when one is given; appended to the model object list.
    explicit dmsReformProgramm(dmsPassport* owner = nullptr);
    ~dmsReformProgramm() override;

    void SetAction(Action action) { action_ = std::move(action); }
    bool HasAction() const { return static_cast<bool>(action_); }
    // The action's result; false without an action (none was installed, nothing is done).
    bool Perform() override;

private:
    Action action_;
};
