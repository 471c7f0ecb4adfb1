// The wrappers of generated model libraries against small libraries of our own (dx = -x + K·u, y = x):
// counts, names, parameters, state, derivative and output; the fixed-step integration against the closed
// form x = K·u·(1 - e^-t); the load codes of missing entry points and refused port tables; the element
// conversions of the port buffers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "cosim/libraries/GeneratedLibraries.h"
#include "mechanics/sensors/IntegralSub.h"
#include "model/core/TypeCodes.h"

namespace {

std::string Library(const char* name) { return std::string(COSIM_TEST_LIBRARIES) + "/" + name + ".so"; }

bool Logged(int group, int code)
{
    for (const LogMessage& e : MessageLog::instance().entries())
        if (e.group == group && e.code == code)
            return true;
    return false;
}

DoubleArray Values(std::initializer_list<double> values)
{
    DoubleArray out(static_cast<std::int64_t>(values.size()));
    std::int64_t i = 0;
    for (double v : values)
        out[i++] = v;
    return out;
}

// x(t) of dx = -x + K·u from x(0) = 0 under constant u.
// The index ParameterIndex gives the name.
int IndexOf(const SimInstanceDLL& wrapper, const std::string& name)
{
    int index = 0;
    wrapper.ParameterIndex(name, index);
    return index;
}

double ClosedForm(double K, double u, double t) { return K * u * (1.0 - std::exp(-t)); }

// As a run uses a wrapper: parameters set, then the initial state, then the steps.
double Integrate(SimInstanceDLL& wrapper, double u, double t)
{
    DoubleArray parameters;
    wrapper.GetParameters(parameters);
    wrapper.SetParameters(parameters);
    IntegratorDLL integrator(&wrapper);
    integrator.step = 0.01;
    integrator.method = IntegralSub::ClassicRungeKutta;
    EXPECT_TRUE(integrator.Initialise());
    DoubleArray y(wrapper.NumOutputs());
    EXPECT_TRUE(integrator.Advance(t, Values({u}), y));
    return y[0];
}

}  // namespace

TEST(SimulinkLibrary, CountsNamesParametersAndTheLaw)
{
    SimulinkDll dll;
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_EQ(dll.SampleTime(0), 0.0);
    std::string name = "x";
    dll.ModelName(name);
    EXPECT_EQ(name, "");

    int code = -1;
    ASSERT_TRUE(dll.Load(Library("sml_model"), code)) << code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dll.libraryPath, Library("sml_model"));
    EXPECT_EQ(dll.NumInputs(), 1);
    EXPECT_EQ(dll.NumStates(), 1);
    EXPECT_EQ(dll.NumOutputs(), 1);
    EXPECT_EQ(dll.NumParameters(), 1);
    EXPECT_EQ(dll.NumDiscreteStates(), 0);
    EXPECT_EQ(dll.SampleTime(0), 0.01);
    dll.ModelName(name);
    EXPECT_EQ(name, "first_order");
    ASSERT_TRUE(dll.ParameterName(0, name));
    EXPECT_EQ(name, "K");
    EXPECT_EQ(IndexOf(dll, "K"), 0);
    EXPECT_EQ(IndexOf(dll, "T"), -1);

    DoubleArray p;
    dll.GetParameters(p);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p[0], 2.0);
    dll.SetParameters(Values({3.0}));
    dll.GetParameters(p);
    EXPECT_EQ(p[0], 3.0);

    DoubleArray x;
    dll.GetInitialState(x);
    ASSERT_EQ(x.count(), 1);
    EXPECT_EQ(x[0], 0.0);
    DoubleArray dx(1), y(1);
    // dx = -1 + 3·2 = 5; y = x.
    ASSERT_TRUE(dll.Derivatives(0.0, Values({1.0}), Values({2.0}), dx));
    EXPECT_EQ(dx[0], 5.0);
    ASSERT_TRUE(dll.Outputs(0.0, Values({4.0}), Values({2.0}), y));
    EXPECT_EQ(y[0], 4.0);

    // Integrated with Runge-Kutta at 0.01 s under u = 1.5: K·u·(1 - e^-t).
    for (double t : {0.37, 1.0, 2.5})
        EXPECT_NEAR(Integrate(dll, 1.5, t), ClosedForm(3.0, 1.5, t), 1e-6) << t;
    dll.SetParameters(Values({2.0}));
}

TEST(SimulinkLibrary, LoadCodes)
{
    struct Case {
        const char* library;
        int code;
        bool loaded;
    };
    const Case cases[] = {
        {"sml_no_deltat", 11, false},
        {"sml_no_numy_deltat", 4, false},  // the earlier of the two in binding order
        {"sml_init_fails", 15, true},      // the module stays loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SimulinkDll dll;
        int code = -1;
        EXPECT_FALSE(dll.Load(Library(c.library), code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(dll.IsLoaded(), c.loaded);
        EXPECT_EQ(dll.libraryPath, "");
    }
    // A file that is not there: (3,2), nothing loaded, the caller's preset code kept.
    MessageLog::instance().truncateMessages(0);
    SimulinkDll dll;
    int code = 0;
    const std::string missing = std::string(COSIM_TEST_LIBRARIES) + "/no_such_model.so";
    EXPECT_FALSE(dll.Load(missing, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_TRUE(Logged(3, 2));
    // A name that is no absolute path is never searched for.
    MessageLog::instance().truncateMessages(0);
    EXPECT_FALSE(dll.Load("sml_model.so", code));
    EXPECT_TRUE(Logged(3, 2));
}

TEST(SimulinkLibrary, CountsOnlyFromSuccessfulCalls)
{
    // A count of -3 and a count whose call failed are both taken as none.
    SimulinkDll dll;
    int code = -1;
    ASSERT_TRUE(dll.Load(Library("sml_bad_counts"), code)) << code;
    EXPECT_EQ(dll.NumInputs(), 0);
    EXPECT_EQ(dll.NumOutputs(), 0);
    EXPECT_EQ(dll.NumStates(), 1);
}

TEST(SimInTechLibrary, PortsCountsAndTheLaw)
{
    SimInTechDll dll;
    int code = -1;
    ASSERT_TRUE(dll.Load(Library("sit_model"), code)) << code;
    EXPECT_EQ(dll.NumInputs(), 1);
    EXPECT_EQ(dll.NumOutputs(), 1);
    EXPECT_EQ(dll.NumStates(), 1);
    EXPECT_EQ(dll.NumParameters(), 1);
    std::string name;
    ASSERT_TRUE(dll.ParameterName(0, name));
    EXPECT_EQ(name, "K");
    DoubleArray p;
    dll.GetParameters(p);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p[0], 2.0);
    // The parameter goes into the property port and the initialisation.
    dll.step = 0.01;
    dll.SetParameters(Values({4.0}));
    DoubleArray dx(1), y(1);
    ASSERT_TRUE(dll.Derivatives(0.0, Values({1.0}), Values({0.5}), dx));
    EXPECT_EQ(dx[0], -1.0 + 4.0 * 0.5);
    ASSERT_TRUE(dll.Outputs(0.0, Values({0.75}), Values({0.5}), y));
    EXPECT_EQ(y[0], 0.75);
    for (double t : {0.5, 2.0})
        EXPECT_NEAR(Integrate(dll, 0.5, t), ClosedForm(4.0, 0.5, t), 1e-6) << t;
}

TEST(SimInTechLibrary, ParametersOfSeveralPortsAndTypes)
{
    SimInTechDll dll;
    int code = -1;
    ASSERT_TRUE(dll.Load(Library("sit_params"), code)) << code;
    EXPECT_EQ(dll.NumParameters(), 4);
    DoubleArray p;
    dll.GetParameters(p);
    ASSERT_EQ(p.count(), 4);
    EXPECT_EQ(p[0], 1.5);
    EXPECT_EQ(p[1], 2.5);
    EXPECT_EQ(p[2], 3.5);
    EXPECT_EQ(p[3], 7.0);
    std::string name;
    ASSERT_TRUE(dll.ParameterName(2, name));
    EXPECT_EQ(name, "a{3}");
    ASSERT_TRUE(dll.ParameterName(3, name));
    EXPECT_EQ(name, "b");
    EXPECT_EQ(IndexOf(dll, "a{2}"), 1);

    SimInTechDll plain;
    ASSERT_TRUE(plain.Load(Library("sit_plain_input"), code)) << code;
    EXPECT_EQ(plain.NumInputs(), 2);
}

TEST(SimInTechLibrary, ByteConversions)
{
    SimInTechDll dll;
    int code = -1;
    ASSERT_TRUE(dll.Load(Library("sit_bytes"), code)) << code;
    void* handle = dlopen(Library("sit_bytes").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto lastByte = reinterpret_cast<int (*)()>(dlsym(handle, "TEST_LastByte"));
    ASSERT_NE(lastByte, nullptr);
    DoubleArray y(1);
    const std::pair<double, int> inputs[] = {{0.5, 1}, {std::nan(""), 1}, {0.0, 0}, {-3.0, 1}};
    for (const auto& [u, seen] : inputs) {
        ASSERT_TRUE(dll.Outputs(0.0, DoubleArray(), Values({u}), y));
        EXPECT_EQ(lastByte(), seen) << u;
        // The byte output 255 reads as a signed byte.
        EXPECT_EQ(y[0], -1.0);
    }
    dlclose(handle);
}

TEST(SimInTechLibrary, RefusedPortTables)
{
    struct Case {
        const char* library;
        int code;
    };
    const Case cases[] = {
        {"sit_unknown_kind", 27}, {"sit_extra_dims", 26},
        {"sit_algebraic", 25},    {"sit_bad_type", 27},  // an element type the conversions do not know
        {"sml_model", 20},                               // no INFO_FUNC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SimInTechDll dll;
        int code = -1;
        EXPECT_FALSE(dll.Load(Library(c.library), code));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(dll.IsLoaded());
        EXPECT_EQ(dll.NumInputs(), 0);
        EXPECT_EQ(dll.NumParameters(), 0);
    }
}

TEST(GeneratedLibraries, FactoryMakesTheWrapperOfEachKind)
{
    InstallGeneratedLibraryWrappers();
    SimDllHost simulink(methodcode::SIMULINK_DLL);
    SimDllHost simintech(methodcode::SIMINTECH_DLL);
    SimDllHost other(0);
    EXPECT_NE(dynamic_cast<SimulinkDll*>(simulink.dll.get()), nullptr);
    EXPECT_NE(dynamic_cast<SimInTechDll*>(simintech.dll.get()), nullptr);
    EXPECT_EQ(other.dll.get(), nullptr);
    SetSimInstanceFactory(nullptr);
}
