// A condition written as text (type 151, method 6, keyword "logical") that the object turns into an
// internal sensor equal to 1 while the condition holds.
#pragma once

#include <memory>
#include <string>

#include "model/values/ReferenceObjects.h"

class dmsBoolObj : public dmsPassport {
public:
    dmsBoolObj();
    ~dmsBoolObj() override;

    // Builds the sensor of the condition text again when the text changed; the delegate's check
    // replaces this one when a delegate is set.
    bool Verify() override;
    bool Update() override { return Verify(); }
    // Whether the condition can be evaluated; out: whether it holds.
    bool Value(bool& out);
    void SetDelegate(dmsPassport* delegate) { delegate_ = delegate; }
    // Whether the check now running was handed on to the delegate.
    bool InDelegate() const { return inDelegate_; }
    // The element number the condition is read for ("~" in its text; -1 for none) and the object in
    // whose context it is read (the owner when null).
    void SetElementContext(int number, dmsPassport* context)
    {
        elementNumber_ = number;
        context_ = context;
    }
    const std::string& ConditionText() const { return condition_; }
    dmsSensorRef& SensorReference() { return *reference_; }

private:
    // The sensor reference is a part of this object, made with it and never listed in the store: it is
    // freed with this object.
    std::unique_ptr<dmsSensorRef> reference_;
    std::string condition_;
    dmsPassport* delegate_ = nullptr;
    bool inDelegate_ = false;
    int elementNumber_ = -1;
    dmsPassport* context_ = nullptr;
    // The element number the sensor was built for.
    int builtNumber_ = -1;
    std::string builtCondition_;
};
