// The surface constructions: a surface z = f(x, y) over a node's grid and the moved, turned and
// mirrored copies of another surface.
#pragma once

#include <memory>
#include <vector>

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/surfaces/Surface.h"
#include "model/variables/ValueSource.h"

class dmsPlane;
class dmsVector;

// "functionXY": the body is built from the grid when the surface is checked; the recompute only
// places it on the node's frame.
class dmsSurfaceFunctionXY : public dmsSurface {
public:
    dmsSurfaceFunctionXY();

    double tolerance = 0.01;
    // The grid points in the node's frame, x outer and y inner.
    std::vector<Vector3> points;

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* node = nullptr;
    dmsPassport* function = nullptr;
    std::unique_ptr<ValueSource> source;
};

// "mirror", "move" and "rotate": the source's body under a new frame.
class dmsSurfaceTransformed : public dmsSurface {
public:
    dmsSurfaceTransformed(int methodCode, int paramCount);
    // The surface copied (null before binding).
    dmsSurface* Source() const { return source; }

protected:
    bool Compute() final;
    virtual bool TransformedFrame(const CoordinateFrame& source, CoordinateFrame& out) = 0;
    // Binds parameter 0; an object there that is not a surface (a plane, say) is refused with the
    // class's own text. An empty slot is left to the class's check of its parameters.
    bool BindSource(const char* refusal);

    dmsSurface* source = nullptr;
};

class dmsSurfaceMirror : public dmsSurfaceTransformed {
public:
    dmsSurfaceMirror();

protected:
    bool BindParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsPlane* plane = nullptr;
};

class dmsSurfaceMove : public dmsSurfaceTransformed {
public:
    dmsSurfaceMove();

protected:
    bool BindParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* vector = nullptr;
    dmsPassport* distance = nullptr;
};

class dmsSurfaceRotate : public dmsSurfaceTransformed {
public:
    dmsSurfaceRotate();

protected:
    bool BindParameters() override;
    bool TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out) override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsVector* axis = nullptr;
    dmsPassport* angle = nullptr;
};
