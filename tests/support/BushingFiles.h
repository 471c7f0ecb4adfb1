#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace mekvora::test {

// A bushing of 1e5 N/m (and N m/rad) along and about each of its axes, damped by 50 N s/m and 2 N m s/rad:
// "all.sbl" with its six curves in "linear.tbl", written into a folder.
inline void writeLinearBushing(const std::filesystem::path& folder)
{
    writeFile(folder / "linear.tbl", "2\nx[]\ty[]\n-0.01 -1000\n0 0\n0.01 1000\n");
    std::string curves;
    for (const char* c : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves += std::string("<") + c + "_Curve>linear.tbl</" + c + "_Curve>\n";
    writeFile(folder / "all.sbl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SilentBlock Fx_damping=\"50 [N s/m]\" "
                                  "Fy_damping=\"50 [N s/m]\" Fz_damping=\"50 [N s/m]\" Mx_damping=\"2 [N m s / rad]\" "
                                  "My_damping=\"2 [N m s / rad]\" Mz_damping=\"2 [N m s / rad]\">\n" +
                                      curves + "</SilentBlock>\n");
}

}  // namespace mekvora::test
