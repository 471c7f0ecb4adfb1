// The windowed program started for a display that does not exist: it says so on the error stream and in its log
// and ends with the exit code of a frame that could not be made, not by an abort.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;

TEST(Program, AnUnreachableDisplayIsSaidAndEndsTheProgramWithoutAnAbort)
{
    TempDir dir;
    const auto errors = dir / "stderr.txt";
    // No X server answers on display 4711 (its socket would be /tmp/.X11-unix/X4711); Qt chooses its platform.
    const std::string command = "ulimit -c 0; env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:4711 APPDATA='" +
                                dir.path().string() + "' '" MEKVORA_PROGRAM "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4);
    const std::string said = readFile(errors);
    EXPECT_NE(said.find("MekvoraSuite: окно программы не открыто: дисплей недоступен (DISPLAY=:4711)"),
              std::string::npos)
        << said;
    const std::string log = readFile(dir / "MekvoraSuite" / "MekvoraSuite-1-01" / "Logs" / "ErrorLog.txt");
    EXPECT_NE(log.find("DISPLAY=:4711"), std::string::npos) << log;
}
