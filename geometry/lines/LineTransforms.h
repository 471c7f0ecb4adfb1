// Lines made from another line as a whole: "move" (shifted along a vector), "rotate" (turned about
// the vector's line) and "mirror" (reflected in a plane). Move and rotate keep the source's curves and
// change only the frame; the mirror reflects the curves and keeps a proper (right-handed) frame.
#pragma once

#include "geometry/lines/Line.h"

// The frame turned by angle about the line through base along the unit axis.
CoordinateFrame RotateFrameAboutLine(const CoordinateFrame& frame, const Vector3& base, const Vector3& axis,
                                     double angle);
// The mirror image of a line's frame in the plane through point with the unit normal: a proper
// frame (the global z row of the reflected axes negated) and the linear map that takes the source's
// local curves into it (determinant -1, no translation).
void MirrorFrame(const CoordinateFrame& frame, const Vector3& point, const Vector3& normal, CoordinateFrame& mirrored,
                 Matrix3& localMap);

class dmsLineMove : public LineCommon<dmsLineMove> {
public:
    dmsLineMove();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    dmsLine* source = nullptr;
    BaseGeom* vector = nullptr;
    dmsPassport* distance = nullptr;
};

class dmsLineRotate : public LineCommon<dmsLineRotate> {
public:
    dmsLineRotate();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    dmsLine* source = nullptr;
    BaseGeom* axis = nullptr;
    dmsPassport* angle = nullptr;
};

class dmsLineMirror : public LineCommon<dmsLineMirror> {
public:
    dmsLineMirror();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    dmsLine* source = nullptr;
    BaseGeom* plane = nullptr;
};
