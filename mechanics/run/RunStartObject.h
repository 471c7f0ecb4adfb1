// Model objects that must set themselves up again at the start of every calculation run, after the run's
// atoms exist and the equation objects are bound to them (a contact element lists its candidate pairs anew:
// which couples are left out depends on the atoms of this run).
#pragma once

namespace Mekvora::Run {

class RunStartObject {
public:
    virtual ~RunStartObject() = default;
    virtual void StartRun() = 0;
};

}  // namespace Mekvora::Run
