// dmsForceLoad: the base of the loads applied to flexible bodies. A load is a model object and an
// equation object of the solver; it owns its on/off state ("work").
#pragma once

#include <cstdint>
#include <vector>

#include "model/values/dmsImage.h"
#include "solver/equations/VDCBase.h"

class dmsForceLoad : public dmsImage, public VDCBase {
public:
    dmsForceLoad(int methodCode, int paramCount);

    bool Fixation() override { return true; }
    // Back to the initial on/off state.
    void ReleaseFixation() override;
    virtual bool SetActive(bool on);
    // The initial state from the "work" key ("off:" switches the load off), then SetActive with it.
    void InitActiveState();
    bool IsActive() const { return active_; }
    bool InitialState() const { return initialState_; }

    // One byte: the on/off state.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // A record without its byte is refused with std::runtime_error; the load stays as it was.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    void ObjectName(std::string& out) const override;

private:
    bool initialState_ = true;
    bool active_ = true;
};
