// A steel cantilever as the modal neutral file a finite-element program would export, built from the closed
// form of a clamped-free Euler-Bernoulli beam rather than from a discretisation: frequencies
// f_n = (β_n L)²/(2π L²)·√(EI/ρA), shapes φ_n(x) = cosh βx − cos βx − σ_n (sinh βx − sin βx) with
// σ_n = (cosh βL + cos βL)/(sinh βL + sin βL), sampled at the nodes of a lumped-mass beam along x, bending in
// the x-z plane and scaled to unit modal mass over those lumped masses. The root (x = 0) is clamped: its
// shapes are exactly zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tests/flexbody/files/FlexFileFixture.h"

namespace closedbeam {

inline constexpr double kLength = 1.0;    // m
inline constexpr double kEI = 175.0;      // N·m²
inline constexpr double kRhoA = 0.785;    // kg/m
inline constexpr int kElements = 20;      // nodes 1 … 21, the root node 1, the tip node 21
inline constexpr double kRadius = 0.004;  // each node's radius of gyration, m
inline constexpr double kBetaL[4] = {1.8751040687119611, 4.6940911329741745, 7.8547574382376126, 10.995540734875467};

inline double Frequency(int n)
{
    return kBetaL[n] * kBetaL[n] / (2 * std::numbers::pi * kLength * kLength) * std::sqrt(kEI / kRhoA);
}

// The lumped mass of node i (0-based): half an element at either end, a whole one inside.
inline double NodeMass(int i)
{
    const double h = kLength / kElements;
    return i == 0 || i == kElements ? kRhoA * h / 2 : kRhoA * h;
}

// Deflection and slope of mode n at x, unscaled.
inline void Shape(int n, double x, double& w, double& slope)
{
    const double b = kBetaL[n] / kLength;
    const double bl = kBetaL[n];
    const double sigma = (std::cosh(bl) + std::cos(bl)) / (std::sinh(bl) + std::sin(bl));
    const double bx = b * x;
    w = std::cosh(bx) - std::cos(bx) - sigma * (std::sinh(bx) - std::sin(bx));
    slope = b * (std::sinh(bx) + std::sin(bx) - sigma * (std::cosh(bx) - std::cos(bx)));
}

// The first `modes` modes (at most four) as a modal neutral file in SI units; root and tip are the
// interface nodes.
inline flexfixture::MnfFile ModalNeutralFile(int modes = 4)
{
    flexfixture::MnfFile f;
    f.title = "cantilever";
    for (int i = 0; i <= kElements; ++i)
        f.nodes.push_back({i + 1, kLength * i / kElements, 0, 0});
    f.mass = kRhoA * kLength;
    f.com[0] = kLength / 2;
    f.inertia[0] = f.mass * kRadius * kRadius;
    f.inertia[4] = f.inertia[8] = f.mass * kLength * kLength / 12;
    for (int n = 0; n < modes; ++n) {
        f.frequencies.push_back(Frequency(n));
        double sum = 0;
        for (int j = 0; j <= kElements; ++j) {
            double w = 0, s = 0;
            Shape(n, kLength * j / kElements, w, s);
            sum += NodeMass(j) * w * w;
        }
        const double scale = 1 / std::sqrt(sum);
        std::vector<double> shape;
        for (int i = 0; i <= kElements; ++i) {
            double w = 0, s = 0;
            if (i > 0)
                Shape(n, kLength * i / kElements, w, s);
            // A slope turns the beam's axis from x towards z: a rotation of −slope about y.
            const double node[6] = {0, 0, scale * w, 0, -scale * s, 0};
            shape.insert(shape.end(), std::begin(node), std::end(node));
        }
        f.shapes.push_back(shape);
    }
    for (int i = 0; i <= kElements; ++i) {
        f.masses.push_back(NodeMass(i));
        f.inertiaRecords.push_back({i + 1, NodeMass(i) * kRadius * kRadius});
    }
    f.interfaceNodes = {0, kElements};
    return f;
}

}  // namespace closedbeam
