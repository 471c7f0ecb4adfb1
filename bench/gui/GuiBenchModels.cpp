/*
 * Generates model-language text, sets up a store for it and times frames for the window
 * benchmarks. WriteBoxChain sends its text to a file, while BodiesAndPointsText returns a string.
 * NewRootStore has to run before ReadIntoRoot, which reads such a string into the root that
 * NewRootStore handed out. PrintFrameTimes stands apart and times whatever callback it is given.
 */
#include "bench/gui/GuiBenchModels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"

namespace mekvora::guibench {

void WriteBoxChain(const std::filesystem::path& file, int bodies)
{
    std::ofstream out(file);
    out << "set modelName = \"chain\";\nset units = SI;\n";
    out << "vector axis = vector(0, 1, 0);\ntensor rod = mainTensor(0.001 [kg m2], 0.001 [kg m2], 0.001 [kg m2]);\n";
    for (int i = 1; i <= bodies; ++i) {
        // Centres lie half a link along: body 1 at 0.05 m and body 2 at 0.15 m, with P1 between
        // them at 0.1 m.
        const double x = (i - 0.5) * 0.1;
        out << "point C" << i << " = point(" << x << " [m], 0 [m], 0 [m]);\n";
        out << "node N" << i << " = node(C" << i << ", 0 [rad], 0 [rad], 0 [rad]);\n";
        out << "MIP M" << i << " = massNode(N" << i << ", 1 [kg], rod);\n";
        out << "solid S" << i << " = box(N" << i << ", 0.09 [m], 0.02 [m], 0.02 [m]);\n";
        out << "point P" << i << " = point(" << i * 0.1 << " [m], 0 [m], 0 [m]);\n";
        out << "body L" << i << " = body();\nbody L" << i << " < (C" << i << ", N" << i << ", M" << i << ", S" << i
            << ", P" << i << ");\n";
        // J2 holds L1 and L2 at P1, so n bodies get n - 1 joints.
        if (i > 1)
            out << "joint J" << i << " = rotational(L" << i - 1 << ", L" << i << ", P" << i - 1 << ", axis);\n";
    }
    // The first body is the ground: the joints hold the others.
    out << "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = L1;\n";
}

std::string BodiesAndPointsText(int bodies, int points)
{
    std::string text;
    for (int i = 0; i < bodies; ++i)
        text += "body b" + std::to_string(i) + " = body();\n";
    for (int i = 0; i < points; ++i)
        text += "point p" + std::to_string(i) + " = point(" + std::to_string(i) + " [m], 0 [m], 0 [m]);\n";
    return text;
}

std::unique_ptr<dmsObjectStore> NewRootStore(assembly2*& root)
{
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    root = new assembly2();
    store->SetRoot(root);
    root->EnsureModelNameTable();
    store->objectList.Append(root);
    return store;
}

int ReadIntoRoot(assembly2* root, const std::string& text)
{
    saSFile source(text);
    try {
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (...) {
        // Any exception becomes 1; whatever the reader had already put into the root is not taken
        // back here.
        return 1;
    }
    return 0;
}

void PrintFrameTimes(const char* what, const std::function<void(int)>& frame)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        const auto t0 = Clock::now();
        frame(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // With fifty sorted times the median is element 25, the upper of the two middle ones.
    std::printf("%s: median %.2f ms, worst %.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

}  // namespace mekvora::guibench
