// The parameters and the consistent start of Andrews' squeezing mechanism (IFToMM A03) as the Bari test set gives
// them, shared by the peers' models of the benchmark.
#pragma once

namespace iftomm::andrews {
inline constexpr double m1 = .04325, m2 = .00365, m3 = .02373, m4 = .00706, m5 = .07050, m6 = .00706, m7 = .05498;
inline constexpr double xa = -.06934, ya = -.00227, xb = -0.03635, yb = .03273, xc = .014, yc = .072, c0 = 4530;
inline constexpr double i1 = 2.194e-6, i2 = 4.410e-7, i3 = 5.255e-6, i4 = 5.667e-7, i5 = 1.169e-5, i6 = 5.667e-7,
                        i7 = 1.912e-5;
inline constexpr double d = 28e-3, da = 115e-4, e = 2e-2, ea = 1421e-5, rr = 7e-3, ra = 92e-5, l0 = 7785e-5, ss = 35e-3,
                        sa = 1874e-5, sb = 1043e-5, sc = 18e-3, sd = 2e-2, ta = 2308e-5, tb = 916e-5, u = 4e-2,
                        ua = 1228e-5, ub = 449e-5, zf = 2e-2, zt = 4e-2, fa = 1421e-5, mom = 33e-3;
inline constexpr double q0[7] = {-0.0617138900142764496358948458001, 0.0,
                                 0.455279819163070380255912382449,   0.222668390165885884674473185609,
                                 0.487364979543842550225598953530,   -0.222668390165885884674473185609,
                                 1.23054744454982119249735015568};
}  // namespace iftomm::andrews
