// Media and aerodynamic elements are written back as they were read, with their keys, and the text reads
// back to the same model; the objects the program makes for them (the object sensors, the thrust "P") are
// not written.
#include <gtest/gtest.h>

#include <string>

#include "model/values/ModelValues.h"

#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

const char* const kModel =
    "body floor \"ground\" = body();\n"
    "set ground = floor;\n"
    "body ball = body();\n"
    "point P = point(0 [m], 0 [m], 0 [m]);\n"
    "point Q = point(1 [m], 0 [m], 0 [m]);\n"
    "node N = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
    "vector axis = vector(1, 0, 0);\n"
    "body ball < (P, Q, N, axis);\n"
    "point nozzle = point(0 [m], 0 [m], 0 [m]);\n"
    "vector out = vector(1, 0, 0);\n"
    "body floor < (nozzle, out);\n"
    "function wind(t[s]) = 10 [m/s] + 0 [m/s2] * #t;\n"
    "medium air = mediumV(1.225 [kg/m3], 340 [m/s], axis, wind, pressure = 101325 [Pa], temperature = 288 [K]);\n"
    "function rho(x[m]) = 1.2 [kg/m3] + 0 [kg/m4] * #x;\n"
    "function a(x[m]) = 300 [m/s] + 0 [1/s] * #x;\n"
    "function vx(x[m]) = 2 [1/s] * #x;\n"
    "function warm(x[m]) = 290 [K] + 1 [K/m] * #x;\n"
    "medium field = mediumXYZ(N, rho, a, vx, vx, vx, temperature = warm);\n"
    "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K], "
    "pressureEnv = 90000 [Pa], rhoEnv = 1.1 [kg/m3], work = off:);\n"
    "list jets = list( jet );\n"
    "medium mix = mediumJetArray(jets);\n"
    "scalar cx = 0.3;\n"
    "scalar xa = 0 [m];\n"
    "scalar md = -0.1 [1/rad];\n"
    "list none = list( time );\n"
    "force one = aerodynamics1(air, ball, P, axis, 0.5 [m2], cx, cx, xa, none, pointFlow = Q);\n"
    "force two = aerodynamics2(field, ball, P, axis, 0.5 [m2], 2 [m], cx, cx, cx, md, md, none);\n"
    "force three = aerodynamics3(jet, ball, N, 0.5 [m2], 2 [m], aeroSymmetrical:, cx, cx, cx, cx, md, md, none);\n"
    "force four = aerodynamics4(mix, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, cx, cx, cx, cx, cx, cx, md, md, "
    "md, none);\n"
    "scalar thrust = jet.P * 2;\n"
    "event fast = reformsBySensor(list(), one.velocity, 12 [m/s]);\n"
    "event steep = reformsBySensor(list(), four.alphaSpace, 0.5 [rad]);\n"
    "sensor_array turn = orientation(N, N, axisZ:, axisY:, axisX:);\n"
    "event turned = reformsBySensor(list(), turn.fiJ, 0.5 [rad]);\n";

TEST(AeroWriter, MediaAndElementsAreWrittenBackAsTheyWereRead)
{
    ReadModel model;
    ASSERT_EQ(model.Read(kModel), 0) << toUtf8(lastMessageText(true));
    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    for (const char* line :
         {"pressure = 101325 [Pa]", "temperature = 288 [K]", "temperature = warm", "pressureEnv = 90000 [Pa]",
          "rhoEnv = 1.1 [kg/m3]", "work = off:", "mediumJetArray(jets)", "pointFlow = Q",
          "aeroSymmetrical:", "noAeroSymmetrical:", "jet.P", "one.velocity", "four.alphaSpace", "turn.fiJ"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    ReadModel again;
    ASSERT_EQ(again.Read(written), 0) << written;
    EXPECT_EQ(again.Write(), written);
    EXPECT_EQ(again.Signature(), model.Signature());
}

}  // namespace
