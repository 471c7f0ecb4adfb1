// A toy for the integrators' multistep methods: one free atom whose corrector moves its coordinate by a chosen
// amount.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/core/Integrator.h"

namespace integrator_toys {

// One free atom without orientation parameters (9 entries) whose corrector moves x by a chosen
// amount: with absolute tolerance 1 and relative 0 that amount is Park's error ratio.
struct Toy {
    Integrator integrator;
    std::vector<double> state = std::vector<double>(9, 0.0);
    std::vector<double> commits;
    std::vector<std::uint32_t> orders;
    std::vector<double> warnedRatios;  // the ratios of the steps taken at the minimum step, as reported
    struct Call {
        double h, beta, t;  // the step, the corrector's coefficient, the time stepped to
    };
    std::vector<Call> calls;
    double bump = 0;
    double failAfter = 1e9;
    double bumpUntil = 1e9;
    double bumpAfter = -1;
    // The bump moves Park steps only (the implicit Euler steps stay exact), and the implicit Euler
    // steps are moved by this times h², as the error of a first-order step grows.
    bool bumpParkOnly = false;
    double eulerBumpPerSquaredStep = 0;

    // With switches, each of the given kinds.
    explicit Toy(const std::vector<std::int32_t>& switchKinds = {})
        : integrator{static_cast<std::int32_t>(switchKinds.size()), switchKinds, 1e-9, 1e-6}
    {
        state[3] = 1.0;  // x' = 1
        auto& c = integrator.callbacks;
        c.queryLayout = [](std::int32_t& n, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
            n = 9;
            count = 1;
            kinds = {1};
            m = {0};
            e = {0};
            add = 0;
            return true;
        };
        c.setState = [this](double, const DoubleArray& y, bool) {
            for (int i = 0; i < 9; ++i)
                state[static_cast<std::size_t>(i)] = y[i];
            return true;
        };
        c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
            for (int i = 0; i < 9; ++i) {
                y[i] = state[static_cast<std::size_t>(i)];
                dy[i] = 0;
            }
            dy[0] = state[3];
            return true;
        };
        c.correctImplicit = [this](double h, DoubleArray&, double beta, double, std::int32_t& it, double*) {
            it = 1;
            calls.push_back({h, beta, integrator.t});
            const double tNew = integrator.t;
            if (tNew > failAfter)
                return false;
            if (tNew > bumpAfter && tNew < bumpUntil && (!bumpParkOnly || beta != 1.0))
                state[0] += bump;
            if (beta == 1.0)
                state[0] += eulerBumpPerSquaredStep * h * h;
            return true;
        };
        c.notifyStep = [this](bool committed) {
            if (committed) {
                commits.push_back(integrator.t);
                orders.push_back(integrator.shownOrder);
            }
        };
        c.minimumStepTaken = [this](double, double ratio) { warnedRatios.push_back(ratio); };
    }
};

}  // namespace integrator_toys
