// The frame computations of the node constructions as plain functions over Vector3, Matrix3 and
// CoordinateFrame: frames from two vectors naming two axes, from a point and one or two axis vectors,
// from a rotation vector, and the placing of a frame in an assembly or on a body. A frame's axes are
// the columns of its matrix; a local point p lies at axes * p + origin.
#pragma once

#include <optional>

#include "base/Vector3.h"

// Why a node frame could not be formed; the node objects turn these into their messages.
enum class NodeFrameResult {
    Ok,
    ParallelVectors,  // the two directions do not span a plane: (11,0)
    SameAxes,         // main and additional axis are the same axis: (11,3)
    BadAxisFlag,      // a flag that names no axis: false without a message
};

// The axis index (0 X, 1 Y, 2 Z) of the flag "axisX:", "axisY:" or "axisZ:"; none for any other code.
std::optional<int> AxisIndexOfFlag(int flagCode);

// The order code of rotationFromTwoVectors for a main and a second axis index: main X with second Z
// gives XZ (1), otherwise XY (0); main Y with Z gives YZ (2), otherwise YX (3); main Z with Y gives
// ZY (5), otherwise ZX (4). -1 for a main index outside 0..2.
int FrameOrderFromAxes(int mainAxis, int secondAxis);

// The order code of a two-vector node by its method code: nodeXY (901) 0, nodeXZ (902) 1,
// nodeYZ (903) 2, nodeYX (904) 3, nodeZX (905) 4, nodeZY (906) 5; the projected aliases (914 to 919)
// give the same codes as their plain forms. -1 for any other method.
int TwoVectorNodeOrder(int methodCode);

// The axes of a two-vector node: the first named axis is u as given (a unit direction), the second
// lies in the plane of u and w on w's side, the third completes a right-handed frame. ParallelVectors
// when |u x w| <= geomZero (out untouched).
NodeFrameResult TwoVectorNodeAxes(int order, const Vector3& u, const Vector3& w, double geomZero, Matrix3& out);

// The frame f given relative to an assembly placed at `assembly`, in the global system; f itself when
// there is no assembly.
CoordinateFrame FrameInAssembly(const CoordinateFrame* assembly, const CoordinateFrame& f);

// The global frame of an object that keeps `relative` in the frame of the body placed at `body`.
CoordinateFrame FrameOnBody(const CoordinateFrame& body, const CoordinateFrame& relative);
// The global frame `global` expressed in the frame of the body placed at `body`.
CoordinateFrame FrameRelativeToBody(const CoordinateFrame& body, const CoordinateFrame& global);

// The frame of a node by a rotation vector (reduced Euler parameters) r in the axes of an assembly
// (none: the global axes), with its origin at `centre` (not moved by the assembly).
CoordinateFrame EulerNodeFrame(const CoordinateFrame* assembly, const Vector3& centre, const Vector3& r);
// The frame of a node by a rotation vector r in the axes of a base node: axes base * R(r).
CoordinateFrame EulerInNodeFrame(const Matrix3& baseAxes, const Vector3& centre, const Vector3& r);

// What a node by a point and axis vectors is built from. mainFlag and addFlag are the flag codes of
// the axis parameters; addFlag and w are absent when not supplied by the model text.
struct AxisNodeInput {
    int mainFlag = 0;
    std::optional<int> addFlag;
    Vector3 v;                                  // the direction of the main axis (unit)
    std::optional<Vector3> w;                   // the additional direction (unit)
    const CoordinateFrame* assembly = nullptr;  // the enclosing assembly's frame; null without one
    double zero = 1e-10;                        // the general zero tolerance
};
struct AxisNodeOutcome {
    NodeFrameResult result = NodeFrameResult::Ok;
    bool additionalAxisIgnored = false;  // axisAdd without vectorAdd: warning (11,2)
    Matrix3 axes = Matrix3::identity();
};
// The axes of a node by a point and one or two axis vectors. Without w the second direction is
// (1, 0, 0) in the assembly's axes; with an assembly the given directions are taken into its axes,
// the frame built there and placed back.
AxisNodeOutcome AxisNodeAxes(const AxisNodeInput& in);
