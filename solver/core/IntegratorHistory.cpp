/*
 * Keeps the past states a multistep method predicts from, in a ring of 2k + 1 slots for a method
 * of order k, and extrapolates them to the next state. A commit goes through StoreAuto, which
 * files the state under its grid time, thins or re-spaces the ring and sets the next time, step
 * and free slot. A prediction needs LocatePastPoints first, which puts the k + 1 newest equally
 * spaced points into past_; PrepareKernels then turns them into the weights that PredictState,
 * InterpolateVelocities and PredictSegment share. A request to double or halve the step waits
 * until the next commit that falls on the grid.
 */
#include "solver/core/IntegratorHistory.h"

#include <algorithm>
#include <cmath>

#include "solver/core/AtomLoops.h"

namespace {

// One past the last state, so it can never index kTransitions; each user compares with it before
// storing a target in changeState_.
constexpr std::int32_t kNotAllowed = 3;
// Per step-change state: target when the ring is full, target of a doubling, target of a halving.
constexpr std::int32_t kTransitions[3][3] = {{1, kNotAllowed, kNotAllowed}, {2, kNotAllowed, 1}, {kNotAllowed, 1, 1}};

// Order k sets the ring's size (2k + 1) and the number of past steps a prediction reaches back.
// Orders below 2 store states, but PredictState and PredictSegment refuse them.
std::int32_t orderOf(std::int32_t method)
{
    switch (method) {
    case 3: return 1;
    case 4: return 2;
    case 5:
    case 6: return 3;
    default: return 0;
    }
}

}  // namespace

// Lays out the start-up grid: level i steps by H/2^i and ends k such steps after the start. For k
// = 2, H = 1, two halvings and start 0 the steps are 1, 0.5, 0.25 and the ends 2, 1, 0.5, so the
// run begins at level 2 and climbs to level 0.
void IntegratorHistory::Init(std::int32_t n, std::int32_t halvings, double startTime, double standardStep,
                             double timeTolerance, std::int32_t method, const Layout& layout)
{
    n_ = n;
    method_ = method;
    k_ = orderOf(method);
    slotCount_ = 2 * k_ + 1;
    times_.assign(static_cast<std::size_t>(slotCount_), 0.0);
    states_.assign(static_cast<std::int64_t>(slotCount_) * n, 0.0);
    used_.assign(static_cast<std::size_t>(slotCount_), 0);
    past_.assign(static_cast<std::size_t>(k_ + 1), 0);
    levels_ = halvings;
    startTime_ = startTime;
    H_ = standardStep;
    tol_ = timeTolerance;
    levelSteps_.assign(static_cast<std::size_t>(halvings + 1), 0.0);
    levelEnds_.assign(static_cast<std::size_t>(halvings + 1), 0.0);
    for (std::int32_t i = 0; i <= halvings; ++i) {
        levelSteps_[static_cast<std::size_t>(i)] = H_ / std::ldexp(1.0, i);
        levelEnds_[static_cast<std::size_t>(i)] = k_ * H_ / std::ldexp(1.0, i) + startTime;
    }
    smallest_ = levelSteps_.back();
    level_ = halvings;
    h_ = smallest_;
    // The start state itself is the first point expected. With newestSlot_ at -1 the earlier
    // newestTime_ matches no commit, so nothing can be taken for a repeated one before a point is
    // stored.
    nextTime_ = startTime;
    newestTime_ = startTime - smallest_;
    freeSlot_ = 0;
    newestSlot_ = -1;
    uniform_ = true;
    layout_ = layout;
    // Adds up the atoms' rows (9 + orientation + 2 · elastic entries each) as long as every atom
    // begins where the one before ended. A gap, an overlap or a count list that is too short gives
    // -1, and CopyStates then copies in one piece.
    atomRowsEnd_ = 0;
    for (std::size_t a = 0; a < layout.offsets.size() && atomRowsEnd_ >= 0; ++a)
        atomRowsEnd_ =
            layout.offsets[a] == atomRowsEnd_ && a < layout.orientationCounts.size() && a < layout.elasticCounts.size()
                ? atomRowsEnd_ + 9 + layout.orientationCounts[a] + 2 * layout.elasticCounts[a]
                : -1;
    if (atomRowsEnd_ > n)
        atomRowsEnd_ = -1;
    // Method 6 changes its step by request through AdvanceAuto; the others follow the fixed levels
    // in AdvancePlain.
    mode_ = method == 6 ? Advance::StartUp : Advance::Plain;
    pending_ = Change::None;
    changeState_ = 0;
    scratchY_.assign(n, 0.0);
    scratchDy_.assign(n, 0.0);
    storedFrom_ = storedInto_ = nullptr;
}

// Splits the copy by atoms over the team. Since the atoms' rows follow one another without gaps, a
// chunk ends where the next atom begins, and the entries after the last atom are copied by the
// caller at the end. Each source and target must hold n_ entries.
void IntegratorHistory::CopyStates(const double* const* from, double* const* to, int count) const
{
    if (atomRowsEnd_ < 0 || layout_.offsets.empty()) {
        for (int c = 0; c < count; ++c)
            std::copy_n(from[c], n_, to[c]);
        return;
    }
    const std::vector<std::int32_t>& offsets = layout_.offsets;
    AtomLoops::OnTeam(offsets.size(), [&](std::size_t begin, std::size_t end) {
        const std::int32_t last = end < offsets.size() ? offsets[end] : atomRowsEnd_;
        for (int c = 0; c < count; ++c)
            std::copy(from[c] + offsets[begin], from[c] + last, to[c] + offsets[begin]);
    });
    for (int c = 0; c < count; ++c)
        std::copy(from[c] + atomRowsEnd_, from[c] + n_, to[c] + atomRowsEnd_);
}

void IntegratorHistory::CopyCommitted(const DoubleArray& y, const DoubleArray& dy, DoubleArray& y0,
                                      DoubleArray& dy0) const
{
    // Arrays of another length than the history's are copied by their own counts, as the split by
    // atoms holds for n_ entries alone. The targets must then be at least as long as their
    // sources.
    if (y.count() != n_ || dy.count() != n_ || y0.count() != n_ || dy0.count() != n_) {
        std::copy_n(y.data(), y.count(), y0.data());
        std::copy_n(dy.data(), dy.count(), dy0.data());
        return;
    }
    const double* from[2] = {y.data(), dy.data()};
    double* to[2] = {y0.data(), dy0.data()};
    CopyStates(from, to, 2);
}

// Copies y into the committed state and into its ring slot in one pass, and notes source and slot
// so that the following Store skips its own copy. y must not change between this call and that
// Store, or the history keeps the older values.
void IntegratorHistory::CopyCommittedAndStored(double t, const DoubleArray& y, const DoubleArray& dy, DoubleArray& y0,
                                               DoubleArray& dy0)
{
    storedFrom_ = storedInto_ = nullptr;
    double* const slot = StoreSlot(t);
    if (slot == nullptr || y.count() != n_ || dy.count() != n_ || y0.count() != n_ || dy0.count() != n_) {
        CopyCommitted(y, dy, y0, dy0);
        return;
    }
    const double* from[3] = {y.data(), dy.data(), y.data()};
    double* to[3] = {y0.data(), dy0.data(), slot};
    CopyStates(from, to, 3);
    storedFrom_ = y.data();
    storedInto_ = slot;
}

// Must choose the slot as StoreAuto does, in the same order: the free slot for the next grid time,
// else the newest slot for a repeated commit. Null means that t lies on neither, or that no slot
// is free.
double* IntegratorHistory::StoreSlot(double t)
{
    if (std::fabs(t - nextTime_) < 2 * tol_)
        return freeSlot_ >= 0 ? states_.data() + static_cast<std::int64_t>(freeSlot_) * n_ : nullptr;
    if (newestSlot_ >= 0 && std::fabs(t - newestTime_) < 2 * tol_)
        return states_.data() + static_cast<std::int64_t>(newestSlot_) * n_;
    return nullptr;
}

// The note of a copy already made serves one store and is cleared here, so a later store from the
// same array with new contents copies again.
void IntegratorHistory::StoreState(const double* from, double* into)
{
    if (from != storedFrom_ || into != storedInto_)
        CopyState(from, into);
    storedFrom_ = storedInto_ = nullptr;
}

// Points are found by time, not by position in the ring, since freed slots are reused in any
// order. The margin of 2·tol_ takes up the rounding of times formed as T - j·h; grid points must
// lie more than 4·tol_ apart for the match to be unique.
std::int32_t IntegratorHistory::FindSlot(double time) const
{
    for (std::int32_t s = 0; s < slotCount_; ++s)
        if (used_[static_cast<std::size_t>(s)] && std::fabs(times_[static_cast<std::size_t>(s)] - time) < 2 * tol_)
            return s;
    return -1;
}

std::int32_t IntegratorHistory::FirstFreeSlot() const
{
    for (std::int32_t s = 0; s < slotCount_; ++s)
        if (!used_[static_cast<std::size_t>(s)])
            return s;
    return -1;
}

std::int32_t IntegratorHistory::UsedSlotCount() const
{
    return static_cast<std::int32_t>(std::count(used_.begin(), used_.end(), std::uint8_t{1}));
}

std::vector<double> IntegratorHistory::UsedTimes() const
{
    std::vector<double> out;
    for (std::int32_t s = 0; s < slotCount_; ++s)
        if (used_[static_cast<std::size_t>(s)])
            out.push_back(times_[static_cast<std::size_t>(s)]);
    std::sort(out.begin(), out.end());
    return out;
}

bool IntegratorHistory::StoredState(double time, DoubleArray& out) const
{
    const std::int32_t s = FindSlot(time);
    if (s < 0 || !used_[static_cast<std::size_t>(s)])
        return false;
    out.assign(n_, 0);
    std::copy_n(states_.data() + static_cast<std::int64_t>(s) * n_, n_, out.data());
    return true;
}

bool IntegratorHistory::Store(double t, const DoubleArray& y, std::int32_t& startLevel, double& step)
{
    double unused = 0;
    return StoreAuto(t, y, startLevel, step, unused);
}

// A pending step change takes the place of the advance: a doubling needs the full ring of 2k + 1
// points (T back to T - 2k·h), which the advance of a full ring would have thinned.
bool IntegratorHistory::StoreAuto(double t, const DoubleArray& y, std::int32_t& startLevel, double& step,
                                  double& integratorStep)
{
    bool ok = true;
    if (std::fabs(t - nextTime_) < 2 * tol_) {
        // Each advance has to leave a slot free for the point after it; without one the state
        // cannot be stored.
        if (freeSlot_ < 0)
            return false;
        const auto s = static_cast<std::size_t>(freeSlot_);
        const double T = nextTime_;
        // Filed under the grid time rather than t, so that small deviations of the commits do not
        // add up and later searches at T - j·h still match.
        times_[s] = T;
        StoreState(y.data(), states_.data() + static_cast<std::int64_t>(freeSlot_) * n_);
        used_[s] = 1;
        if (mode_ == Advance::Plain) {
            ok = AdvancePlain(T);
        } else if (pending_ == Change::None) {
            ok = AdvanceAuto(T);
        } else {
            // A step change does not pass through MoveOn, so the newest point is set here. The
            // plain advances set it themselves, and AdvanceAuto still needs the previous
            // newestTime_ to find the oldest point.
            newestTime_ = T;
            newestSlot_ = freeSlot_;
            if (pending_ == Change::Double)
                DoubleStep(T);
            else
                ok = HalveStep(T, integratorStep);
        }
    } else if (newestSlot_ >= 0 && std::fabs(t - newestTime_) < 2 * tol_) {
        // A repeated commit at the same instant (after an event) replaces the newest point.
        StoreState(y.data(), states_.data() + static_cast<std::int64_t>(newestSlot_) * n_);
    }
    // Cleared also when t lay off the grid and nothing was stored; such a commit still returns
    // true and leaves ring, step and next time as they were.
    storedFrom_ = storedInto_ = nullptr;
    startLevel = level_;
    step = h_;
    return ok;
}

// Reads h_ for the next time, so a new step must be set, and outdated points released, before the
// call. False when T is not in the ring or no slot is free.
bool IntegratorHistory::MoveOn(double T)
{
    newestTime_ = T;
    newestSlot_ = FindSlot(T);
    nextTime_ = T + h_;
    freeSlot_ = FirstFreeSlot();
    return freeSlot_ >= 0 && newestSlot_ >= 0;
}

// With k = 2, H = 1, two halvings and start 0, points come every 0.25 up to T = 1. There 0.75 and
// 0.25 are dropped, leaving 0, 0.5, 1 for steps of 0.5; at T = 2, 1.5 and 0.5 go, leaving 0, 1, 2
// for steps of 1. From T = 3 on each advance drops the point k + 1 steps back.
bool IntegratorHistory::AdvancePlain(double T)
{
    // The half step separates the last start-up point, which is the end of level 0, from the first
    // regular one a full H later, whatever the rounding.
    if (T > H_ / 2 + levelEnds_[0]) {
        const std::int32_t s = FindSlot(T - (k_ + 1) * H_);
        if (s < 0)
            return false;
        used_[static_cast<std::size_t>(s)] = 0;
    } else {
        // The finest level is left out: no finer points come before its end that would have to be
        // thinned. h_ is still the step of the level being left, so the odd multiples are the
        // points between those of the doubled step.
        for (std::int32_t i = 0; i < levels_; ++i) {
            if (std::fabs(T - levelEnds_[static_cast<std::size_t>(i)]) >= 2 * tol_)
                continue;
            for (std::int32_t j = 1; j <= 2 * k_ - 1; j += 2) {
                const std::int32_t s = FindSlot(T - j * h_);
                if (s < 0)
                    return false;
                used_[static_cast<std::size_t>(s)] = 0;
            }
        }
    }
    // Searched from the coarsest level, as the ends fall with i and a late T has passed several of
    // them. Before the first end none matches, and level and step stay at the start's.
    for (std::int32_t i = 0; i <= levels_; ++i) {
        if (T > levelEnds_[static_cast<std::size_t>(i)] - 2 * tol_) {
            level_ = i;
            h_ = levelSteps_[static_cast<std::size_t>(i)];
            break;
        }
    }
    return MoveOn(T);
}

// Lets the ring fill up after the start-up or a step change, then drops the oldest point at each
// advance. With k = 3 the four points after a change become seven in three steps; from then on a
// doubling can be requested.
bool IntegratorHistory::AdvanceAuto(double T)
{
    switch (mode_) {
    case Advance::StartUp:
        if (T > levelEnds_[static_cast<std::size_t>(levels_)] - tol_) {
            // Level 0 tells the caller that the start-up is over. h_ stays at the start step here
            // and grows by doublings alone.
            level_ = 0;
            mode_ = Advance::Regular;
            changeState_ = 1;
        }
        return MoveOn(T);
    case Advance::Regular:
        if (FirstFreeSlot() >= 0)
            return MoveOn(T);
        if (kTransitions[changeState_][0] == kNotAllowed)
            return false;
        changeState_ = kTransitions[changeState_][0];
        mode_ = Advance::Full;
        [[fallthrough]];
    case Advance::Full: {
        // newestTime_ is still one step before T, so this is the point at T - 2k·h, the oldest of
        // the full ring.
        const std::int32_t s = FindSlot(newestTime_ - (2 * k_ - 1) * h_);
        if (s < 0)
            return false;
        used_[static_cast<std::size_t>(s)] = 0;
        return MoveOn(T);
    }
    case Advance::Plain: break;
    }
    return false;
}

// changeState_ moves at once, the ring at the next commit on the grid. A second doubling is
// therefore refused until the ring has filled again. The limit is strict: with a maximum of 0.1 a
// step of 0.04 may double, one of 0.05 may not.
void IntegratorHistory::RequestDouble(double h, double maximumStep)
{
    const std::int32_t target = kTransitions[changeState_][1];
    if (target != kNotAllowed && maximumStep > 2 * h) {
        changeState_ = target;
        pending_ = Change::Double;
    }
}

// Allowed from the end of the start-up on, as k + 1 points are enough for it. The limit is strict:
// with a minimum of 0.02 a step of 0.04 is not halved.
void IntegratorHistory::RequestHalve(double h, double minimumStep)
{
    const std::int32_t target = kTransitions[changeState_][2];
    if (target != kNotAllowed && minimumStep < h / 2) {
        changeState_ = target;
        pending_ = Change::Halve;
    }
}

// With k = 3, h = 1 and T = 6 the ring holds 0 to 6; dropping 5, 3 and 1 leaves 0, 2, 4, 6 at the
// step 2, and the next point is 8.
void IntegratorHistory::DoubleStep(double T)
{
    for (std::int32_t j = 1; j <= 2 * k_ - 1; j += 2) {
        const std::int32_t s = FindSlot(T - j * h_);
        if (s >= 0)
            used_[static_cast<std::size_t>(s)] = 0;
    }
    h_ *= 2;
    nextTime_ = T + h_;
    freeSlot_ = FirstFreeSlot();
    mode_ = Advance::Regular;
    pending_ = Change::None;
}

// With k = 3, h = 1 and T = 6 the points 6, 5, 4, 3 give interpolated states at 5.5 and 4.5. Then
// 6, 5.5, 5, 4.5 are kept at the step 0.5, the rest is released, and the next point is 6.5.
bool IntegratorHistory::HalveStep(double T, double& integratorStep)
{
    const double half = h_ / 2;
    integratorStep = half;
    if (!LocatePastPoints())
        return false;
    // The prediction does not write every entry of the state; those it leaves start from the
    // newest point instead of what an earlier use left in the scratch array.
    std::copy_n(states_.data() + static_cast<std::int64_t>(newestSlot_) * n_, n_, scratchY_.data());
    for (std::int32_t i = 1; i <= k_; ++i) {
        const double time = T - i * half;
        if (FindSlot(time) >= 0)
            continue;
        double unusedTime = 0;
        // A negative offset turns the extrapolation into an interpolation between stored points.
        // It also leaves uniform_ false and the kernels set for this instant, which the two steps
        // below rely on.
        if (!PredictState(-i * half, 0, unusedTime, scratchY_, scratchDy_))
            return false;
        InterpolateVelocities(scratchY_);
        // The integral variables on the cubics through their stored values too, not at the newest ones.
        for (std::int32_t r = layout_.remainderOffset; r < layout_.remainderOffset + layout_.remainderCount; ++r)
            scratchY_[r] = Kernel(r);
        std::int32_t s = FirstFreeSlot();
        if (s < 0) {
            s = 0;
            for (std::int32_t j = 1; j < slotCount_; ++j)
                if (times_[static_cast<std::size_t>(j)] < times_[static_cast<std::size_t>(s)])
                    s = j;
        }
        // The slot may be one of the located past points only when it is the oldest of the ring,
        // which the k + 1 points used here never are.
        times_[static_cast<std::size_t>(s)] = time;
        std::copy_n(scratchY_.data(), n_, states_.data() + static_cast<std::int64_t>(s) * n_);
        used_[static_cast<std::size_t>(s)] = 1;
    }
    // h_ changes only after the loop, which interpolates between points of the old spacing.
    nextTime_ = T + half;
    h_ = half;
    std::vector<std::int32_t> keep;
    for (std::int32_t i = 0; i <= k_; ++i)
        keep.push_back(FindSlot(T - i * h_));
    std::fill(used_.begin(), used_.end(), std::uint8_t{0});
    for (std::int32_t s : keep) {
        if (s < 0)
            return false;
        used_[static_cast<std::size_t>(s)] = 1;
    }
    newestSlot_ = keep[0];
    freeSlot_ = FirstFreeSlot();
    mode_ = Advance::Regular;
    pending_ = Change::None;
    // past_ still holds the slots of the old spacing; a prediction with them would run on points h
    // apart while the step is half of that.
    return LocatePastPoints();
}

void IntegratorHistory::Restart(std::vector<double>& levelEndTimes, double& step)
{
    RestartAt(H_ / std::ldexp(1.0, levels_), levelEndTimes, step);
}

// Begins a new start-up at the newest stored point, with the given step or the finest level's,
// whichever is smaller. The levels are formed anew from H_, so a short start step of one restart
// does not carry over to the next.
void IntegratorHistory::RestartAt(double startStep, std::vector<double>& levelEndTimes, double& step)
{
    smallest_ = std::min(startStep, H_ / std::ldexp(1.0, levels_));
    levelEndTimes.resize(static_cast<std::size_t>(levels_ + 1));
    for (std::int32_t i = 0; i <= levels_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        levelSteps_[k] = H_ / std::ldexp(1.0, i);
        levelEnds_[k] = k_ * H_ / std::ldexp(1.0, i) + newestTime_;
        levelEndTimes[k] = levelEnds_[k];
    }
    // The start-up ends after k steps of the start step.
    levelSteps_.back() = smallest_;
    levelEnds_.back() = levelEndTimes.back() = k_ * smallest_ + newestTime_;
    h_ = smallest_;
    step = smallest_;
    nextTime_ = newestTime_ + h_;
    // The older points belong to the time before the restart; only the newest state goes on as the
    // first point of the new grid.
    std::fill(used_.begin(), used_.end(), std::uint8_t{0});
    if (newestSlot_ >= 0)
        used_[static_cast<std::size_t>(newestSlot_)] = 1;
    level_ = levels_;
    freeSlot_ = FirstFreeSlot();
    mode_ = Advance::StartUp;
    pending_ = Change::None;
    changeState_ = 0;
}

// Fills past_ with the points at newestTime_ - i·h_, newest first. To be called after the ring or
// the step has changed and before a prediction; on false past_ is partly overwritten and must not
// be used.
bool IntegratorHistory::LocatePastPoints()
{
    if (newestSlot_ < 0)
        return false;
    past_[0] = newestSlot_;
    for (std::int32_t i = 1; i <= k_; ++i) {
        const std::int32_t s = FindSlot(newestTime_ - i * h_);
        if (s < 0)
            return false;
        past_[static_cast<std::size_t>(i)] = s;
    }
    return true;
}

// Polynomial through the k + 1 equally spaced past points (p[0] the newest, spacing delta), taken
// at a beyond p[0]. At s = 0 it returns p[0]; at s = 1 the general quadratic becomes 3·p0 - 3·p1 +
// p2, the uniform case. For order 3 and s = -0.5 the weights are 0.3125, 0.9375, -0.3125 and
// 0.0625, which sum to 1.
double IntegratorHistory::Value(std::int32_t order, bool uniform, double a, double delta, const double* p)
{
    if (order == 2) {
        if (uniform)
            return 3 * p[0] - 3 * p[1] + p[2];
        const double s = a / delta;
        return p[2] + (s / 2 + 1) * ((s + 1) * p[0] - 2 * s * p[1] + (s - 1) * p[2]);
    }
    if (uniform)
        return 4 * p[0] - 6 * p[1] + 4 * p[2] - p[3];
    const double s = a / delta;
    const double s2 = s * s, s3 = s2 * s;
    return (s3 + 6 * s2 + 11 * s + 6) / 6 * p[0] - (s3 + 5 * s2 + 6 * s) / 2 * p[1] + (s3 + 4 * s2 + 3 * s) / 2 * p[2] -
           (s3 + 3 * s2 + 2 * s) / 6 * p[3];
}

// In the uniform case the method's own backward difference, with c the value at the new point.
// Otherwise c is not used: order 2 takes the derivative of the quadratic of Value, order 3 the
// mean of the derivatives of the quadratic through the three newest points and of the cubic
// through all four.
double IntegratorHistory::Derivative(std::int32_t order, bool uniform, double a, double delta, double c,
                                     const double* p)
{
    if (order == 2) {
        if (uniform)
            return (3 * c - 4 * p[0] + p[1]) / (2 * a);
        const double s = a / delta;
        return ((s + 1.5) * p[0] - (2 * s + 2) * p[1] + (s + 0.5) * p[2]) / delta;
    }
    if (uniform)
        return (10 * c - 15 * p[0] + 6 * p[1] - p[2]) / (6 * a);
    const double s = a / delta;
    const double s2 = s * s;
    return ((3 * s2 + 18 * s + 20) * p[0] - (9 * s2 + 42 * s + 30) * p[1] + (9 * s2 + 30 * s + 12) * p[2] -
            (3 * s2 + 6 * s + 2) * p[3]) /
           (12 * delta);
}

// Valid for the offset a and the current past_ only; uniform_ must be set before, since it chooses
// the divisor. The row pointers lead into the ring itself, so overwriting one of these slots
// changes later results.
void IntegratorHistory::PrepareKernels(double a)
{
    Kernels& w = kernels_;
    for (std::int32_t j = 0; j < 4; ++j)
        w.rows[j] =
            j <= k_ ? states_.data() + static_cast<std::int64_t>(past_[static_cast<std::size_t>(j)]) * n_ : nullptr;
    const double delta = times_[static_cast<std::size_t>(past_[0])] - times_[static_cast<std::size_t>(past_[1])];
    // The factors exactly as Value and Derivative form them, so that a row's prediction is theirs to the bit.
    const double s = a / delta;
    const double s2 = s * s, s3 = s2 * s;
    if (k_ == 2) {
        w.value[0] = s / 2 + 1;
        w.value[1] = s + 1;
        w.value[2] = 2 * s;
        w.value[3] = s - 1;
        w.derivative[0] = s + 1.5;
        w.derivative[1] = 2 * s + 2;
        w.derivative[2] = s + 0.5;
        w.divisor = uniform_ ? 2 * a : delta;
    } else {
        w.value[0] = (s3 + 6 * s2 + 11 * s + 6) / 6;
        w.value[1] = (s3 + 5 * s2 + 6 * s) / 2;
        w.value[2] = (s3 + 4 * s2 + 3 * s) / 2;
        w.value[3] = (s3 + 3 * s2 + 2 * s) / 6;
        w.derivative[0] = 3 * s2 + 18 * s + 20;
        w.derivative[1] = 9 * s2 + 42 * s + 30;
        w.derivative[2] = 9 * s2 + 30 * s + 12;
        w.derivative[3] = 3 * s2 + 6 * s + 2;
        w.divisor = uniform_ ? 6 * a : 12 * delta;
    }
}

namespace {

// Value and Derivative on the rows of prepared kernels for one order and case, inlined into the loops over the
// atoms' rows (they are taken for every entry of every prediction). Each formula is theirs, factor for factor.
template <std::int32_t K, bool Uniform>
[[gnu::always_inline]] inline double KernelValue(const double* const* rows, const double* value, std::int32_t index)
{
    // Three rows are read for either order, so the kernels serve k of 2 or 3 and nothing less.
    const double p0 = rows[0][index], p1 = rows[1][index], p2 = rows[2][index];
    if constexpr (K == 2) {
        if constexpr (Uniform)
            return 3 * p0 - 3 * p1 + p2;
        return p2 + value[0] * (value[1] * p0 - value[2] * p1 + value[3] * p2);
    } else {
        // Read in this branch alone: for order 2 the fourth row pointer is null.
        const double p3 = rows[3][index];
        if constexpr (Uniform)
            return 4 * p0 - 6 * p1 + 4 * p2 - p3;
        return value[0] * p0 - value[1] * p1 + value[2] * p2 - value[3] * p3;
    }
}

// c, the value at the new point, enters the uniform formulas alone, so there the value has to be
// computed before its rate.
template <std::int32_t K, bool Uniform>
[[gnu::always_inline]] inline double KernelRate(const double* const* rows, const double* derivative, double divisor,
                                                double c, std::int32_t index)
{
    const double p0 = rows[0][index], p1 = rows[1][index], p2 = rows[2][index];
    if constexpr (K == 2) {
        if constexpr (Uniform)
            return (3 * c - 4 * p0 + p1) / divisor;
        return (derivative[0] * p0 - derivative[1] * p1 + derivative[2] * p2) / divisor;
    } else {
        if constexpr (Uniform)
            return (10 * c - 15 * p0 + 6 * p1 - p2) / divisor;
        const double p3 = rows[3][index];
        return (derivative[0] * p0 - derivative[1] * p1 + derivative[2] * p2 - derivative[3] * p3) / divisor;
    }
}

}  // namespace

// Chooses the formula at run time for single entries outside the atoms' loops; uniform_ must still
// be as it was when the kernels were prepared.
inline double IntegratorHistory::Kernel(std::int32_t index) const
{
    const Kernels& w = kernels_;
    if (k_ == 2)
        return uniform_ ? KernelValue<2, true>(w.rows, w.value, index) : KernelValue<2, false>(w.rows, w.value, index);
    return uniform_ ? KernelValue<3, true>(w.rows, w.value, index) : KernelValue<3, false>(w.rows, w.value, index);
}

inline double IntegratorHistory::KernelDerivative(double c, std::int32_t index) const
{
    const Kernels& w = kernels_;
    if (k_ == 2)
        return uniform_ ? KernelRate<2, true>(w.rows, w.derivative, w.divisor, c, index)
                        : KernelRate<2, false>(w.rows, w.derivative, w.divisor, c, index);
    return uniform_ ? KernelRate<3, true>(w.rows, w.derivative, w.divisor, c, index)
                    : KernelRate<3, false>(w.rows, w.derivative, w.divisor, c, index);
}

// Predicts the atoms and the additional variables at a from the newest past point; the integral
// variables are left to PredictSegment. past_ must have been located for the current step. A step
// that differs from h_ by more than 2·tol_, such as one cut short, takes the general formulas.
bool IntegratorHistory::PredictState(double a, double baseTime, double& outTime, DoubleArray& y, DoubleArray& dy)
{
    if (k_ < 2)
        return false;
    // Also while a halving waits: the state committed after a step that asked for it may lie off the grid
    // (an event), and a step from there that kept the earlier time would make no progress.
    outTime = a + baseTime;
    uniform_ = std::fabs(a - h_) <= 2 * tol_;
    PrepareKernels(a);
    // Each atom's rows on the team: an atom reads the past points and writes only its own entries.
    const auto predict = [&](auto atoms) {
        AtomLoops::OnTeam(layout_.offsets.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t atom = begin; atom < end; ++atom)
                atoms(atom);
        });
    };
    if (k_ == 2 && uniform_)
        predict([&](std::size_t atom) { PredictAtom<2, true>(atom, y, dy); });
    else if (k_ == 2)
        predict([&](std::size_t atom) { PredictAtom<2, false>(atom, y, dy); });
    else if (uniform_)
        predict([&](std::size_t atom) { PredictAtom<3, true>(atom, y, dy); });
    else
        predict([&](std::size_t atom) { PredictAtom<3, false>(atom, y, dy); });
    for (std::int32_t i = layout_.additionalOffset; i < layout_.additionalOffset + layout_.additionalCount; ++i) {
        y[i] = Kernel(i);
        dy[i] = KernelDerivative(y[i], i);
    }
    return true;
}

// An atom's entries are 3 positions, m orientation values, 3 velocities, 3 angular velocities, g
// elastic coordinates and g elastic rates. Velocities are the rates of the predicted poses, not an
// extrapolation of stored velocities, so both agree with the method's formula. The positions' own
// rates in dy are not written; their values stand in y as the velocities.
template <std::int32_t K, bool Uniform>
void IntegratorHistory::PredictAtom(std::size_t atom, DoubleArray& yArray, DoubleArray& dyArray) const
{
    const Kernels& w = kernels_;
    const auto value = [&w](std::int32_t i) { return KernelValue<K, Uniform>(w.rows, w.value, i); };
    const auto rate = [&w](double c, std::int32_t i) {
        return KernelRate<K, Uniform>(w.rows, w.derivative, w.divisor, c, i);
    };
    double* y = yArray.data();
    double* dy = dyArray.data();
    const std::int32_t o = layout_.offsets[atom];
    const std::int32_t m = layout_.orientationCounts[atom];
    const std::int32_t g = layout_.elasticCounts[atom];
    for (std::int32_t i = o; i < o + 3 + m; ++i)
        y[i] = value(i);
    for (std::int32_t j = 0; j < 3; ++j)
        y[o + m + 3 + j] = rate(y[o + j], o + j);
    for (std::int32_t j = 0; j < m; ++j)
        dy[o + 3 + j] = rate(y[o + 3 + j], o + 3 + j);
    // The extrapolated quaternion drifts off unit length. Its rate was taken before the scaling,
    // but a part of the rate along q cancels in the products below. They are the vector part of
    // 2·q'·conj(q), scalar first: q = (1, 0, 0, 0) with q' = (0, 0, 0, 0.5) gives (0, 0, 1). For
    // other atoms these three entries keep what the caller passed in.
    if (layout_.kinds[atom] == 0 && m == 4) {
        double* q = &y[o + 3];
        const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (norm > 0)
            for (std::int32_t j = 0; j < 4; ++j)
                q[j] /= norm;
        const double* qd = &dy[o + 3];
        y[o + m + 6] = 2 * (q[0] * qd[1] - q[1] * qd[0] - q[3] * qd[2] + q[2] * qd[3]);
        y[o + m + 7] = 2 * (q[3] * qd[1] - q[2] * qd[0] + q[0] * qd[2] - q[1] * qd[3]);
        y[o + m + 8] = 2 * (q[0] * qd[3] - q[3] * qd[0] - q[2] * qd[1] + q[1] * qd[2]);
    }
    // Runs after the velocities are final, since in the uniform case each acceleration is formed
    // from the new velocity in y.
    for (std::int32_t i = o + m + 3; i < o + m + 9; ++i)
        dy[i] = rate(y[i], i);
    if (g > 0) {
        // The elastic coordinates as the positions: their rates are the formula's derivative of their
        // prediction, and their accelerations that of the rates.
        const std::int32_t e = o + m + 9;
        for (std::int32_t i = e; i < e + g; ++i)
            y[i] = value(i);
        for (std::int32_t j = 0; j < g; ++j)
            y[e + g + j] = rate(y[e + j], e + j);
        for (std::int32_t i = e; i < e + 2 * g; ++i)
            dy[i] = rate(y[i], i);
    }
}

// Works on the kernels that the preceding PredictState prepared, so it must follow that call for
// the same instant; it replaces the velocities, angular velocities and elastic rates written
// there.
void IntegratorHistory::InterpolateVelocities(DoubleArray& y) const
{
    // A past point placed between stored ones takes the velocities through the stored velocities, as it
    // takes its poses through the stored poses: the derivative of the poses' interpolation is a step's
    // truncation error off them, and every halving of the step would leave that error in the history.
    for (std::size_t atom = 0; atom < layout_.offsets.size(); ++atom) {
        const std::int32_t o = layout_.offsets[atom];
        const std::int32_t m = layout_.orientationCounts[atom];
        const std::int32_t g = layout_.elasticCounts[atom];
        for (std::int32_t i = o + m + 3; i < o + m + 9; ++i)
            y[i] = Kernel(i);
        for (std::int32_t i = o + m + 9 + g; i < o + m + 9 + 2 * g; ++i)
            y[i] = Kernel(i);
    }
}

// Gives the integral variables the prediction that PredictState leaves out, by the same formulas.
// It prepares the kernels itself, so it can run without PredictState, but past_ must be located.
bool IntegratorHistory::PredictSegment(double a, DoubleArray& y, DoubleArray& dy)
{
    if (k_ < 2)
        return false;
    uniform_ = std::fabs(a - h_) <= 2 * tol_;
    PrepareKernels(a);
    for (std::int32_t i = layout_.remainderOffset; i < layout_.remainderOffset + layout_.remainderCount; ++i) {
        y[i] = Kernel(i);
        dy[i] = KernelDerivative(y[i], i);
    }
    return true;
}
