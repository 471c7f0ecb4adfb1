#include "flexbody/dmsForceLoad.h"

#include <stdexcept>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

dmsForceLoad::dmsForceLoad(int methodCode, int paramCount)
    : dmsImage(typecode::FORCE_LOAD, methodCode, paramCount, std::nullopt, nullptr)
{
    Init(0, 0);
}

void dmsForceLoad::ReleaseFixation() { SetActive(initialState_); }

bool dmsForceLoad::SetActive(bool on)
{
    active_ = on;
    return true;
}

void dmsForceLoad::InitActiveState()
{
    bool on = true;
    if (const dmsDictionary* dictionary = dmsDictionary::Instance()) {
        const int index = dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyWORK);
        if (index >= 0 && index < SlotCount())
            if (dmsPassport* p = GetParam(index))
                if (const auto* flag = dynamic_cast<const dmsFlagHolder*>(p->GetTarget()))
                    on = flag->FlagValue() != dmsFlag::flagWorkOff;
    }
    initialState_ = on;
    SetActive(on);
}

void dmsForceLoad::SaveState(std::vector<std::uint8_t>& buffer) const { buffer.push_back(active_ ? 1 : 0); }

void dmsForceLoad::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset >= buffer.size())
        throw std::runtime_error("load state record is short: " + FullDottedName(this));
    const bool on = buffer[offset] != 0;
    ++offset;
    if (on != active_)
        SetActive(on);
}

void dmsForceLoad::ObjectName(std::string& out) const { out = FullDottedName(this); }
