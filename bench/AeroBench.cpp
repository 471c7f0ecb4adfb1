// The aerodynamic elements: microseconds per load evaluation of each element kind on a ball in a uniform
// flow (the element's air state, its coefficients and its load, as the solver asks for it), with the heap
// allocations per evaluation. Medium queries alone are in MediumBench.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/AnalysisFamilies.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/aero/AeroElements.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "bench/BenchAllocations.h"

namespace {

// Registers the value classes, element families, dictionary and reader once per process: the
// initialiser of a function-local static runs on the first call only. It also makes SI the current
// unit system when the list holds one of that name.
void PrepareAeroFamilies()
{
    static const bool prepared = [] {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
        for (const auto& system : unitSystemList())
            if (system && system->name() == "SI")
                setCurrentUnitSystem(*system);
        return true;
    }();
    (void)prepared;
}

// A two-argument table of a data file: rising in both arguments, over the angle (0 .. 3.2 rad) and M.
std::string Grid(const std::string& tag, const std::string& attribute = "")
{
    // The leading 5 is the number of angles. Each row starts with its M and carries one value per
    // angle, so M = 1 at alpha = 0.8 reads 0.3. The attribute goes into the opening tag only and
    // has to bring its own leading space.
    return "<" + tag + attribute + ">\n5 c [] alpha [rad] 0 0.8 1.6 2.4 3.2 M []\n" +
           "0 0.1 0.2 0.3 0.4 0.5\n1 0.2 0.3 0.4 0.5 0.6\n2 0.3 0.4 0.5 0.6 0.7\n</" + tag + ">\n";
}

// The unnamed stream is destroyed at the end of its statement, which closes the file before the
// path is handed out. Each caller needs a name of its own, since a repeated one would overwrite
// the earlier file.
std::string DataFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("mekvora-aero-bench-" + name + ".xml");
    std::ofstream(path) << text;
    return path.string();
}

std::string PartFile()
{
    return DataFile("part", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n" + Grid("Cx") + Grid("Cn") +
                                Grid("mb") + "</Aero_Part>\n");
}

std::string S1File()
{
    return DataFile("s1", "<Aero_S1 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
                          "10 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ] cna[1/rad] cn90[ ] mX[ ] mba[1/rad] mb90[ ]\n"
                          "0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n1 0.35 0.1 -0.05 -0.2 2.2 1.6 0.01 0.5 0.4\n"
                          "2 0.4 0.1 -0.05 -0.2 2.4 1.7 0.01 0.5 0.4\n</Aero_S1>\n");
}

std::string SrFile()
{
    std::string text = "<Aero_SR La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<CxmW>\n4 M[ ] Cxb[ ] mxw[ ] mw[ ]\n"
                       "0 0.1 -0.05 -0.2\n2 0.1 -0.05 -0.2\n</CxmW>\n";
    const char* tags[6] = {"Cx", "Cn", "Cb", "mx", "mn", "mb"};
    // own[i] names the attribute that goes with tags[i], so Cn is paired with dN and mn with dB;
    // the two arrays must stay in step.
    const char* own[6] = {"dX", "dN", "dB", "dX", "dB", "dN"};
    // Four grids per coefficient, 24 in all: a plain one, two at 0.1 and 0.2 rad of its own
    // attribute, and one with fiS.
    for (int i = 0; i < 6; ++i)
        text += Grid(tags[i]) + Grid(tags[i], std::string(" ") + own[i] + "=\"0.1 [rad]\"") +
                Grid(tags[i], std::string(" ") + own[i] + "=\"0.2 [rad]\"") +
                Grid(tags[i], " fiS=\"1.0471975511965976 [rad]\"");
    return DataFile("sr", text + "</Aero_SR>\n");
}

std::string SyFile()
{
    std::string text = "<Aero_SY La=\"2 [m]\" Sa=\"0.5 [m2]\" b=\"0.1 [m]\">\n<CxmW>\n6 M[ ] Cx0[ ] Cb[ ] Dx[ ] Dy[ ] "
                       "Dz[ ]\n0 0.3 0.1 -0.1 -0.2 -0.3\n2 0.3 0.1 -0.1 -0.2 -0.3\n</CxmW>\n" +
                       Grid("mx");
    const char* tags[4] = {"Cy", "Cz", "my", "mz"};
    const char* own[4] = {"dY", "dZ", "dZ", "dY"};
    // Three grids per coefficient: plain, at -0.2 rad and at 0.2 rad. With the single mx grid
    // above that makes 13.
    for (int i = 0; i < 4; ++i)
        text += Grid(tags[i]) + Grid(tags[i], std::string(" ") + own[i] + "=\"-0.2 [rad]\"") +
                Grid(tags[i], std::string(" ") + own[i] + "=\"0.2 [rad]\"");
    return DataFile("sy", text + "</Aero_SY>\n");
}

std::string XyzFile()
{
    std::string text = "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<mW>\n4 M[ ] Dx[ ] Dy[ ] Dz[ ]\n"
                       "0 -0.1 -0.2 -0.3\n2 -0.1 -0.2 -0.3\n</mW>\n";
    // M is an attribute of the table here and not one of its arguments: six coefficients at two M
    // values make 12 tables, whose rows each begin with their phiS.
    for (const char* tag : {"Cx", "Cy", "Cz", "mx", "my", "mz"})
        for (const char* M : {"0.3", "0.7"})
            text += std::string("<") + tag + " M=\"" + M + "\">\n3 c [] alphaS [rad] 0 1.5 3.1 phiS [rad]\n" +
                    "-3.1 0.1 0.2 0.3\n0 0.2 0.3 0.4\n3.1 0.3 0.4 0.5\n</" + tag + ">\n";
    return DataFile("xyz", text + "</Aero_XYZ>\n");
}

// Builds a small model around one element, then times its force evaluation; the setup before the
// loop over state is not timed. definition is appended to the common text and may declare further
// objects, but it must declare a force named aero, the name looked up afterwards.
void AeroElement(benchmark::State& state, const std::string& definition)
{
    PrepareAeroFamilies();
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* root = new assembly2();
    store->SetRoot(root);
    root->EnsureModelNameTable();
    store->objectList.Append(root);
    // flow and axis have unit length (0.36 + 0.64 = 1), and the wind's time factor is 0, so it
    // stays at 20 m/s. fd multiplies its second argument by 0 and so varies with the angle alone:
    // at 1 rad it gives -0.1 + 0.01 = -0.09.
    const std::string text = "vector flow = vector(0.6, 0.8, 0);\n"
                             "function wind(t[s]) = 20 [m/s] + 0 [m/s2] * #t;\n"
                             "medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n"
                             "body ball = body();\npoint P = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N = node(P, 0.1 [rad], 0.2 [rad], 0.3 [rad]);\n"
                             "vector axis = vector(0.8, 0.6, 0);\nlist S = list( time );\n"
                             "function fc(a[rad], m[]) = 0.3 + 0.2 [1/rad] * #a + 0.1 * #m;\n"
                             "function fd(a[rad], m[]) = -0.1 [1/rad] + 0.01 [1/rad2] * #a + 0 [1/rad] * #m;\n"
                             "scalar xa = 0.1 [m];\nscalar c9 = 1;\n" +
                             definition;
    // An exception from the reader marks this benchmark as failed and returns before the loop, so
    // the remaining benchmarks can still run.
    try {
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (...) {
        state.SkipWithError("the model was refused");
        return;
    }
    // The cast gives null for a null pointer as well as for an object of another class, so one
    // test covers both.
    auto* element = dynamic_cast<dmsAeroElement*>(store->FindByName("aero"));
    if (!element || !element->Verify()) {
        state.SkipWithError("the element was refused");
        return;
    }
    element->Block(0).Motion().globalVelocity = {-3, 1, 0.5};
    element->Block(0).Motion().angularVelocity = {0.2, -0.1, 0.4};
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // The count is read right around ComputeForces, so allocations in appliedWrench stay out
        // of it, although its time is measured. kAvgIterations later divides the sum by the
        // iterations: 3000 over 1000 shows as 3.
        const std::uint64_t before = ContactBenchHeapAllocations();
        benchmark::DoNotOptimize(element->ComputeForces());
        allocations += ContactBenchHeapAllocations() - before;
        benchmark::DoNotOptimize(element->Block(0).appliedWrench());
    }
    state.counters["allocations/evaluation"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(AeroElement, 1, "force aero = aerodynamics1(air, ball, P, axis, 0.5 [m2], fc, fc, xa, S);\n")
    ->Name("Aero/element1")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 2,
                  "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], fc, fc, fc, fd, fd, S);\n")
    ->Name("Aero/element2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 3,
                  "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], aeroSymmetrical:, fc, fc, fc, fc, fd, fd, "
                  "S);\n")
    ->Name("Aero/element3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 4,
                  "force aero = aerodynamics4(air, ball, N, 0.5 [m2], 2 [m], aeroSymmetrical:, fc, fc, fc, fc, fc, fc, "
                  "fd, fd, fd, S);\n")
    ->Name("Aero/element4")
    ->Unit(benchmark::kMicrosecond);
// The macro places its arguments inside the function it registers, so S1File() writes its file
// when the benchmark is called, not when it is registered.
BENCHMARK_CAPTURE(AeroElement, 5, "force aero = aerodynamics5(air, ball, N, \"" + S1File() + "\");\n")
    ->Name("Aero/element5")
    ->Unit(benchmark::kMicrosecond);
// The common text has no fins list, so the definition declares it ahead of the force that uses it.
BENCHMARK_CAPTURE(AeroElement, 6,
                  "list fins = list( time, time, time );\nforce aero = aerodynamics6(air, ball, N, \"" + SrFile() +
                      "\", 0.1 [rad], 3, fins);\n")
    ->Name("Aero/element6")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 7,
                  "list rudders = list( time, time, time );\nforce aero = aerodynamics7(air, ball, N, \"" + SyFile() +
                      "\", rudders);\n")
    ->Name("Aero/element7")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 8, "force aero = aerodynamics8(air, ball, N, \"" + XyzFile() + "\");\n")
    ->Name("Aero/element8")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 9, "force aero = aerodynamics9(air, ball, P, 1 [m2], c9, S);\n")
    ->Name("Aero/element9")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AeroElement, 10, "force aero = aerodynamics10(air, ball, P, axis, \"" + PartFile() + "\");\n")
    ->Name("Aero/element10")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
