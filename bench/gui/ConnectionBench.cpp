// Per-frame update of connection drawings without a display: 1,000 springs between 1,001 bodies (every
// drawing's update, as the workbench runs it each frame during a run) and a contact drawing of 200 records
// (one touching pair per ball, as in a box of 200 balls at rest), each the median and the worst of 50 frames;
// then the contact drawing's update at every recorded frame of a run of examples/contact-spheres.mlr (200 balls
// dropped on the floor, the first 600 steps). Run: build/bin/mekvora_connection_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "bench/gui/GuiBenchModels.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ContactDrawing.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

using namespace Mekvora::Graphics;

// Each figure has a block and a store of its own, dropped before the next block begins. A model
// that cannot be read ends the program with 1, so the figures after it are not printed.
int main()
{
    // All of this comes before the first ReadIntoRoot, because the model texts below use bodies,
    // springs, contact templates and units.
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    RegisterContactTemplates();
    RegisterContactElements();
    RegisterMultibodyElement();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    // Filled only when empty, so that systems already in the list are not built twice.
    if (unitSystemList().empty())
        buildUnitSystems();
    // Empty entries are passed over. If no system is named SI, the current one stays as it was.
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);

    // A local of main that is registered by address, so it has to outlive the stores and drawings
    // of the blocks below.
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
        // Link i joins body i - 1 to body i, which is why b0 and p0 are written before the loop.
        // For i = 3, s3 runs from p2 at 2 m to p3 at 3 m, and its s0 of 1 m equals that spacing.
        for (int i = 1; i <= 1000; ++i)
            text << "body b" << i << " = body();\npoint p" << i << " = point(" << i << " [m], 0 [m], 0 [m]);\n"
                 << "force s" << i << " = spring(b" << i - 1 << ", p" << i - 1 << ", b" << i << ", p" << i
                 << ", 50 [N/m], s0 = 1 [m]);\n";
        if (mekvora::guibench::ReadIntoRoot(root, text.str()) != 0) {
            std::printf("the spring chain could not be read\n");
            return 1;
        }
        // The drawings must exist before the loop below collects them, as an object without one is
        // left out.
        DrawStoreObjects();
        std::vector<DrawObjectBase*> springs;
        // A name that is not found, an object that is not a dmsImage and an image without a
        // drawing are all skipped silently; the count printed next shows whether all 1,000 were
        // collected.
        for (int i = 1; i <= 1000; ++i)
            if (auto* image = dynamic_cast<dmsImage*>(store->FindByName("s" + std::to_string(i))))
                if (image->DrawObject())
                    springs.push_back(image->DrawObject());
        std::printf("%zu spring drawings\n", springs.size());
        // Nothing moves between frames, so this is the cost of updating every spring on an
        // unchanged model.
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
        // This model is never run: the drawing is made by hand on the element, and the loop below
        // writes the contact records itself.
        ContactDrawObject drawing(element);
        for (int i = 0; i < 200; ++i) {
            ContactPointRecord r;
            // Twenty records to a row, 0.1 apart: i = 47 gives x = 0.7 from the remainder 7 and y
            // = 0.2 from the whole quotient 2.
            r.pointA = {0.1 * (i % 20), 0.1 * (i / 20), 0};
            r.pointB = r.pointA;
            r.frame = ContactFrameOfNormal({0, 0, 1});
            r.inContact = true;
            element->contactPoints.push_back(r);
        }
        drawing.attach();
        // Frame 30 clears record 3, and a cleared record stays cleared in later frames. The index
        // i / 10 stays within the 200 records for frames below 2,000.
        mekvora::guibench::PrintFrameTimes("update of a contact drawing of 200 records", [&](int i) {
            // Every tenth frame one ball lifts off and the next one lands, so the symbols change.
            if (i % 10 == 0)
                element->contactPoints[static_cast<std::size_t>(i / 10)].inContact = false;
            drawing.update();
        });
        drawing.detach();
        store.reset();
    }
#ifdef MEKVORA_EXAMPLES
    {
        // The contact drawing during a run of the 200 balls dropped on the floor: the drawing's update at every
        // recorded frame of the first 600 steps (the balls land after about 45 ms and bounce).
        auto store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        std::ifstream file(std::string(MEKVORA_EXAMPLES) + "/contact-spheres.mlr");
        std::stringstream text;
        // A file that did not open adds no text, and the lookups of "contacts" and "drop" below
        // then find nothing.
        text << file.rdbuf();
        if (mekvora::guibench::ReadIntoRoot(root, text.str()) != 0) {
            std::printf("contact-spheres.mlr could not be read: %s\n", lastMessageText(true).c_str());
            return 1;
        }
        DrawStoreObjects();
        auto* element = dynamic_cast<dmsContactForce*>(store->FindByName("contacts"));
        // Here the drawing is the one DrawStoreObjects made for the element; a null at either step
        // ends in the message below.
        auto* drawing = element ? dynamic_cast<ContactDrawObject*>(element->DrawObject()) : nullptr;
        auto* drop = dynamic_cast<dmsComDynamics*>(store->FindByName("drop"));
        if (!drawing || !drop) {
            std::printf("contact-spheres.mlr has no drawn contact element or no run\n");
            return 1;
        }
        // Takes the place of the run's services, so that the drawing is updated and timed from
        // inside the run at each recorded frame.
        struct Frames : RunServices {
            ContactDrawObject* drawing = nullptr;
            std::vector<double> ms;
            std::size_t most = 0;
            bool RecordFrame() override
            {
                const auto t0 = std::chrono::steady_clock::now();
                drawing->update();
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                most = std::max(most, drawing->label_transforms.size());
                // True up to the 599th frame and false once the 600th time is stored, which holds
                // the measurement to 600 frames.
                return ms.size() < 600;
            }
        } frames;
        frames.drawing = drawing;
        // The drawing is set first because RecordFrame uses it without a test. The services are a
        // local object, so the pointer is cleared again after the run, whether or not the model
        // could be fixed.
        SetRunServices(&frames);
        // The model is released only if it was fixed; otherwise no frame is recorded and the
        // message below says so.
        if (store->FixModel()) {
            drop->Execute();
            store->ReleaseModel();
        }
        SetRunServices(nullptr);
        if (frames.ms.empty()) {
            std::printf("the run of contact-spheres.mlr recorded no frame\n");
        } else {
            // Sorting a copy leaves the times in frame order in frames.ms. With 600 frames the
            // median is element 300, the upper of the two middle ones, and the worst is the last.
            std::vector<double> sorted = frames.ms;
            std::sort(sorted.begin(), sorted.end());
            std::printf("contact drawing during the run of contact-spheres.mlr (%zu frames, up to %zu records): "
                        "median %.2f ms, worst %.2f ms\n",
                        sorted.size(), frames.most, sorted[sorted.size() / 2], sorted.back());
        }
        store.reset();
    }
#endif
    // Cleared before main returns and the local workbench is destroyed, so that no pointer to it
    // is left behind.
    SetCurrentWorkbench(nullptr);
    return 0;
}
