// What the medium and flexible-body reforms need of their objects: a jet medium that can be switched on
// and off, and a flexible body whose deformation can be frozen. The media and the flexible bodies
// implement these faces in their own subsystems.
#pragma once

namespace Mekvora::Medium {

// A jet medium: a stream that exists only while it is on.
class Jet {
public:
    virtual ~Jet() = default;
    virtual void SetActive(bool on) = 0;
};

}  // namespace Mekvora::Medium

// A flexible body whose modal coordinates can be held (frozen) while the rest of the model moves.
class FreezableFlexBody {
public:
    virtual ~FreezableFlexBody() = default;
    virtual void SetFrozen(bool frozen) = 0;
};
