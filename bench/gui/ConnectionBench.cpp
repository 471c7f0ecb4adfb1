// Per-frame update of connection drawings without a display: 1,000 springs between 1,001 bodies (every
// drawing's update, as the workbench runs it each frame during a run) and a contact drawing of 200 records
// (one touching pair per ball, as in a box of 200 balls at rest). Prints the median and the worst of 50
// frames. Run: build/bin/mekvora_connection_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "bench/gui/GuiBenchModels.h"
#include "base/Unit.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ContactDrawing.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

using namespace Mekvora::Graphics;

int main()
{
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    RegisterContactTemplates();
    RegisterContactElements();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    if (unitSystemList().empty())
        buildUnitSystems();
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);

    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        auto store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        std::ostringstream text;
        text << "body b0 = body();\npoint p0 = point(0 [m], 0 [m], 0 [m]);\n";
        for (int i = 1; i <= 1000; ++i)
            text << "body b" << i << " = body();\npoint p" << i << " = point(" << i << " [m], 0 [m], 0 [m]);\n"
                 << "force s" << i << " = spring(b" << i - 1 << ", p" << i - 1 << ", b" << i << ", p" << i
                 << ", 50 [N/m], s0 = 1 [m]);\n";
        if (mekvora::guibench::ReadIntoRoot(root, text.str()) != 0) {
            std::printf("the spring chain could not be read\n");
            return 1;
        }
        DrawStoreObjects();
        std::vector<DrawObjectBase*> springs;
        for (int i = 1; i <= 1000; ++i)
            if (auto* image = dynamic_cast<dmsImage*>(store->FindByName("s" + std::to_string(i))))
                if (image->DrawObject())
                    springs.push_back(image->DrawObject());
        std::printf("%zu spring drawings\n", springs.size());
        mekvora::guibench::PrintFrameTimes("update of 1,000 spring drawings", [&](int) {
            for (DrawObjectBase* d : springs)
                d->update();
        });
        store.reset();
    }
    {
        auto store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        if (mekvora::guibench::ReadIntoRoot(
                root, "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                      "plane P = plane(up, 0);\nbody G < (P);\npoint C = point(0 [m], 0 [m], 0.2 [m]);\n"
                      "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\nset ground = G;\n"
                      "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                      "template T = contactParameters(N);\nforce K = contactGG(S, P, T);\n") != 0) {
            std::printf("the contact model could not be read\n");
            return 1;
        }
        auto* element = dynamic_cast<dmsContactForce*>(store->FindByName("K"));
        if (!element)
            return 1;
        ContactDrawObject drawing(element);
        for (int i = 0; i < 200; ++i) {
            ContactPointRecord r;
            r.pointA = {0.1 * (i % 20), 0.1 * (i / 20), 0};
            r.pointB = r.pointA;
            r.frame = ContactFrameOfNormal({0, 0, 1});
            r.inContact = true;
            element->contactPoints.push_back(r);
        }
        drawing.attach();
        mekvora::guibench::PrintFrameTimes("update of a contact drawing of 200 records", [&](int i) {
            // Every tenth frame one ball lifts off and the next one lands, so the symbols change.
            if (i % 10 == 0)
                element->contactPoints[static_cast<std::size_t>(i / 10)].inContact = false;
            drawing.update();
        });
        drawing.detach();
        store.reset();
    }
    SetCurrentWorkbench(nullptr);
    return 0;
}
