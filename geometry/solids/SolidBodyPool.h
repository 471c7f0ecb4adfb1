// Kernel bodies of solids built on worker threads while a model is read. A solid whose body is a pure function of
// inputs already made (a Boolean of solids, a solid of revolution) hands the kernel work and its mass properties to
// the pool and the reading goes on; the body joins the solid before its first use (its mass properties, a solid
// made from it, its drawing, the end of the reading). A body is the same whichever thread makes it.
//
// A pooled reading that meets a refused body cannot refuse it at its own statement, so it is thrown away and the
// model read again with every body built at once: the messages and the place of the refusal are those of a serial
// reading. With one thread (SetSolidBodyThreads(1) or MEKVORA_BODY_THREADS=1) every body is built at once.
#pragma once

#include <functional>
#include <future>
#include <string>

#include "base/MassInertia.h"
#include "geometry/ru/Builders.h"
#include "platform/geomkernel/Topols.h"

// What a pooled build gives: the kernel's result (the call that failed named for its message), the body and its
// mass properties in the solid's frame.
struct PooledSolidBody {
    int result = 0;
    std::string call;
    RGK::Topols::Body body;
    MassInertia mip;
    ru::RotationWireframeData rotation;  // a solid of revolution's wireframe data
};

// Worker threads for the bodies (0: as many as the machine has cores, at most 4; 1: none, every body built at
// once). The first call reads MEKVORA_BODY_THREADS.
void SetSolidBodyThreads(int threads);
int SolidBodyThreads();

// A pooled reading: open while a model is read with more than one thread. Nested openings count.
void OpenSolidBodyPool();
// Joins every body left and closes; true when a pooled body was refused (the reading must be made again serially).
bool CloseSolidBodyPool();
bool SolidBodyPoolOpen();
// A refused body seen at a join.
void NoteRefusedPooledBody();

// Runs the build on a worker; the future is joined by the solid at its first use, or by `join` when the pool
// closes (in the order given), unless the owner is forgotten first (a solid going away).
std::shared_future<PooledSolidBody> PoolSolidBody(const void* owner, std::function<PooledSolidBody()> build,
                                                  std::function<void()> join);
void ForgetPooledSolidBody(const void* owner);
// Installs the hooks the model reading uses (with the solid family).
void InstallSolidBodyPoolHooks();
