#include "geometry/mass/dmsMIPRef.h"

#include <stdexcept>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

namespace {

// Marks a reference as being followed for the duration of one query.
class Following {
public:
    explicit Following(bool& flag) : flag_(flag) { flag_ = true; }
    ~Following() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

dmsMIPRef::dmsMIPRef() : dmsMIP(methodcode::REFERENCE, 1) {}

bool dmsMIPRef::BindParameters()
{
    dmsPassport* p = GetParam(0);
    target_ = p && p != this ? dynamic_cast<dmsMIP*>(p) : nullptr;
    return target_ != nullptr;
}

dmsMIP* dmsMIPRef::LiveTarget() const { return busy_ ? nullptr : target_; }

bool dmsMIPRef::Recompute()
{
    if (HasFixationParent()) {
        UpdateGlobalCenter();
        return true;
    }
    dmsMIP* target = LiveTarget();
    if (!target)
        return false;
    Following following(busy_);
    return target->BringUpToDate();
}

void dmsMIPRef::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset > buffer.size() || buffer.size() - offset < sizeof(double))
        throw std::runtime_error("mass state record is short: " + FullDottedName(this));
    offset += sizeof(double);
}

MassInertia dmsMIPRef::MassInertiaIn(const CoordinateFrame& frame)
{
    dmsMIP* target = LiveTarget();
    if (!target)
        return MassInertia{};
    Following following(busy_);
    return target->MassInertiaIn(frame);
}

double dmsMIPRef::Mass() const
{
    dmsMIP* target = LiveTarget();
    if (!target)
        return 0.0;
    Following following(busy_);
    return target->Mass();
}

double dmsMIPRef::InitialMass() const
{
    dmsMIP* target = LiveTarget();
    if (!target)
        return 0.0;
    Following following(busy_);
    return target->InitialMass();
}
