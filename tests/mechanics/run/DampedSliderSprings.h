// The damped spring laws between `anchor` on the ground `base` and `centre` on the slider of SliderAlongX
// (SliderText.h): 200 N/m preloaded with 2 N and damped by c = 4 N s/m (zeta = 0.1 for a 2 kg slider), written as
// each spring's damping time (0.02 s) or as a damper beside a plain spring.
#pragma once

namespace testmodels {

inline const char* const kDampedSliderSprings[] = {
    "force K = springTrans(base, anchor, ex, slider, centre, 200 [N/m], F01 = 2 [N], damp = 0.02 [s]);\n",
    "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N], damp = 0.02 [s]);\n",
    "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springTransForce(base, anchor, ex, slider, centre, f, "
    "damp = 0.02 [s]);\n",
    "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springForce(base, anchor, slider, centre, f, damp = "
    "0.02 [s]);\n",
    "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 250, 8e10 [N/m2], F0 = 2 "
    "[N], damp = 0.02 [s]);\n",
    "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damper(base, anchor, "
    "slider, centre, 4 [N s/m]);\n",
    "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damperTrans(base, anchor, "
    "ex, slider, centre, 4 [N s/m]);\n",
    "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nfunction fd(v[m/s]) = 4 [N s/m] * "
    "#v;\nforce D = damperTrans(base, anchor, ex, slider, centre, fd);\n",
    "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 [N]);\nforce D = damperComplex(base, anchor, "
    "slider, centre, 4 [N s/m], 0 [N m s/rad]);\n",
};

}  // namespace testmodels
