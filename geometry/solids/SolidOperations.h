// Solids made from other solids: the Boolean solids (intersection, subtraction, union) and the
// transformed copies (mirror, move, rotate). Each keeps its own body and frame; the Boolean solids
// take their mass setting from their own keys, the copies from their source.
#pragma once

#include <string>
#include <vector>

#include "geometry/solids/Solid.h"

class dmsPlane;
class dmsVector;

// The call texts that a failed kernel operation of the Boolean solids names in its message (47,0): the tool's
// body taken as it is or moved into the target's frame first; a union's next body likewise.
namespace solidcalls {
std::string BooleanCallText(int function, bool toolMoved);
std::string UnionCallText(bool moved);
}  // namespace solidcalls

// "intersection" and "subtraction": two solids; the result lies in the first one's frame.
class dmsSolidBooleanPair : public dmsSolid {
public:
    dmsSolidBooleanPair(int methodCode, int function);

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    int function;  // RGK::Generators::Boolean::Function
    dmsSolid* first = nullptr;
    dmsSolid* second = nullptr;
};

class dmsIntersection : public dmsSolidBooleanPair {
public:
    dmsIntersection();
};

class dmsSubtraction : public dmsSolidBooleanPair {
public:
    dmsSubtraction();
};

// "union": a list of solids united in the first one's frame.
class dmsUnion : public dmsSolid {
public:
    dmsUnion();

protected:
    bool BindSolidParameters() override { return true; }
    bool BuildBody() override;

private:
    bool PoolUnion(const RGK::Common::Context& context, const std::vector<dmsSolid*>& solids,
                   const CoordinateFrame& frame);
};

// "mirror", "move" and "rotate": a copy of a source solid's body under a new frame.
class dmsSolidTransformed : public dmsSolid {
public:
    using dmsSolid::dmsSolid;
    // The solid copied (null before binding).
    dmsSolid* Source() const { return source; }

protected:
    bool BuildBody() final;
    // The new frame from the source's current frame.
    virtual bool TransformedFrame(const CoordinateFrame& source, CoordinateFrame& out) = 0;

    dmsSolid* source = nullptr;
};

class dmsMirror : public dmsSolidTransformed {
public:
    dmsMirror();

protected:
    bool BindSolidParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsPlane* plane = nullptr;
};

class dmsSolidMove : public dmsSolidTransformed {
public:
    dmsSolidMove();

protected:
    bool BindSolidParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* vector = nullptr;
    dmsPassport* distance = nullptr;
};

class dmsSolidRotate : public dmsSolidTransformed {
public:
    dmsSolidRotate();

protected:
    bool BindSolidParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* axis = nullptr;
    dmsPassport* angle = nullptr;
};
