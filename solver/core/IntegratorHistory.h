// The past states of the multistep methods (Gear, Park): a ring of 2k + 1 stored states on an
// equally spaced time grid, the start-up by halved steps, the prediction of a new state from the
// past points and, for Park with automatic step, the doubling, halving and restart of the step.
#pragma once

#include <cstdint>
#include <vector>

#include "base/DoubleArray.h"

class IntegratorHistory {
public:
    enum class Advance : std::int32_t { Plain, StartUp, Regular, Full };
    enum class Change : std::int32_t { None, Double, Halve };

    struct Layout {
        std::vector<std::int32_t> kinds, orientationCounts, elasticCounts, offsets;
        std::int32_t additionalCount = 0, remainderCount = 0, additionalOffset = 0, remainderOffset = 0;
    };

    void Init(std::int32_t n, std::int32_t halvings, double startTime, double standardStep, double timeTolerance,
              std::int32_t method, const Layout& layout);

    // Stores a committed state: at the next grid instant it is added and the ring advanced, at the
    // newest instant it replaces the newest point, elsewhere it is not stored. False when the advance
    // fails. StoreAuto (Park with automatic step) also runs a pending step change, writing a halved
    // step into integratorStep.
    bool Store(double t, const DoubleArray& y, std::int32_t& startLevel, double& step);
    bool StoreAuto(double t, const DoubleArray& y, std::int32_t& startLevel, double& step, double& integratorStep);

    // The committed state kept beside the ring (y and dy into y0 and dy0, each of the ring's row count): copied
    // in one loop over the atoms as a state is stored, each atom's rows by the thread whose share of the
    // prediction reads them.
    void CopyCommitted(const DoubleArray& y, const DoubleArray& dy, DoubleArray& y0, DoubleArray& dy0) const;
    // CopyCommitted, and y also into the slot where a Store(t, y, ...) next would copy it, in the same loop (one
    // job on the team in place of two): that Store finds its copy made (y must stand as it is until then).
    void CopyCommittedAndStored(double t, const DoubleArray& y, const DoubleArray& dy, DoubleArray& y0,
                                DoubleArray& dy0);

    bool LocatePastPoints();
    // The new state at offset a from the newest point, from the located past points.
    bool PredictState(double a, double baseTime, double& outTime, DoubleArray& y, DoubleArray& dy);
    bool PredictSegment(double a, DoubleArray& y, DoubleArray& dy);

    void RequestDouble(double h, double maximumStep);
    void RequestHalve(double h, double minimumStep);
    // Back to the start-up at the smallest start step from the newest point.
    void Restart(std::vector<double>& levelEndTimes, double& step);
    // The same with the start-up steps of `startStep` (not above the smallest start step).
    void RestartAt(double startStep, std::vector<double>& levelEndTimes, double& step);

    // The prediction kernels on rows of past points p[0] (newest) .. p[k]; a is the offset of the new
    // instant from the newest point, delta the spacing of the past points.
    static double Value(std::int32_t order, bool uniform, double a, double delta, const double* p);
    static double Derivative(std::int32_t order, bool uniform, double a, double delta, double c, const double* p);

    std::int32_t Order() const { return k_; }
    double Step() const { return h_; }
    double NewestTime() const { return newestTime_; }
    double NextTime() const { return nextTime_; }
    std::int32_t StepChangeState() const { return changeState_; }
    Change PendingChange() const { return pending_; }
    std::int32_t UsedSlotCount() const;
    // Times of the used slots, oldest first.
    std::vector<double> UsedTimes() const;
    // The state stored at that time (within the time tolerance); false when no used slot holds one.
    bool StoredState(double time, DoubleArray& out) const;

private:
    bool AdvancePlain(double T);
    bool AdvanceAuto(double T);
    bool MoveOn(double T);
    std::int32_t FindSlot(double time) const;
    std::int32_t FirstFreeSlot() const;
    // The prediction of one atom's rows at the prepared offset (PredictState), for the order and case of the kernels.
    template <std::int32_t K, bool Uniform>
    void PredictAtom(std::size_t atom, DoubleArray& y, DoubleArray& dy) const;
    void Predict(double a, DoubleArray& y, DoubleArray& dy, std::int32_t from, std::int32_t to, bool derivative);
    // Takes the kernels' coefficients at offset a from the located past points, for every row that
    // Kernel and KernelDerivative then predict at that offset.
    void PrepareKernels(double a);
    double Kernel(std::int32_t index) const;
    double KernelDerivative(double c, std::int32_t index) const;
    // The velocities of the state at the offset of the last PredictState by the value kernel.
    void InterpolateVelocities(DoubleArray& y) const;
    // A whole state copied: each atom's rows by the thread that takes the atom in the team's other loops over the
    // atoms (the prediction reads them there), the rows after the atoms' on the calling thread.
    // (count pairs from[i] to to[i], in one loop.)
    void CopyStates(const double* const* from, double* const* to, int count) const;
    void CopyState(const double* from, double* to) const { CopyStates(&from, &to, 1); }
    bool HalveStep(double T, double& integratorStep);
    void DoubleStep(double T);

    std::int32_t n_ = 0;
    std::int32_t k_ = 0;
    std::int32_t slotCount_ = 0;
    std::vector<double> times_;
    DoubleArray states_;
    std::vector<std::uint8_t> used_;
    std::vector<std::int32_t> past_;
    std::int32_t levels_ = 0;
    double startTime_ = 0, H_ = 0, h_ = 0, smallest_ = 0, tol_ = 1e-9;
    std::vector<double> levelSteps_, levelEnds_;
    std::int32_t level_ = 0;
    double nextTime_ = 0, newestTime_ = 0;
    std::int32_t freeSlot_ = 0, newestSlot_ = -1;
    bool uniform_ = true;
    Layout layout_;
    // The end of the atoms' rows where they lie one after the other from row 0 (as the kernel lays them out),
    // else -1 (then a state is copied whole on the calling thread).
    std::int32_t atomRowsEnd_ = -1;
    std::int32_t method_ = 0;
    std::int32_t changeState_ = 0;
    Advance mode_ = Advance::Plain;
    Change pending_ = Change::None;
    DoubleArray scratchY_, scratchDy_;
    // The state CopyCommittedAndStored copied into a slot ahead of its Store: the source's rows and the slot's.
    const double* storedFrom_ = nullptr;
    const double* storedInto_ = nullptr;
    // The slot's rows where StoreAuto(t, ...) copies the state, null where it copies none.
    double* StoreSlot(double t);
    // The state into the slot's rows, unless CopyCommittedAndStored copied it there already.
    void StoreState(const double* from, double* into);
    // The kernels at the offset of the last PrepareKernels: the past points' rows (newest first) and the
    // factors of Value and Derivative that do not depend on the row, in the order those formulas apply them.
    struct Kernels {
        const double* rows[4] = {nullptr, nullptr, nullptr, nullptr};
        double value[4] = {0, 0, 0, 0};
        double derivative[4] = {0, 0, 0, 0};
        double divisor = 1;
    } kernels_;
};
