// IFixable: the part of a model object that can be fixed rigidly to a body (or node).
#pragma once

#include <functional>
#include <vector>

class dmsPassport;
class dmsImage;

class IFixable {
public:
    virtual ~IFixable() = default;
    virtual dmsPassport* Owner() = 0;
    virtual const dmsPassport* Owner() const = 0;
    virtual dmsImage* Image() = 0;
    virtual const dmsImage* Image() const = 0;
    virtual int Reserved1() const { return 0; }
    virtual int Reserved2() const { return 0; }
    virtual bool CanBeFixed() const = 0;
    virtual void ForEachFixable(const std::function<void(IFixable*)>& function) = 0;
    virtual dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) = 0;
    virtual void OnFixationChanged() = 0;

    dmsPassport* body = nullptr;  // the body (or node) the object is fixed to; null when free
    IFixable* parent = nullptr;   // the fixable through which it is fixed; null at the top of a chain
};
