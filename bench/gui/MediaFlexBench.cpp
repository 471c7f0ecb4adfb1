// Per-frame costs of two drawings that change at every output step of a run, without a display:
// - a deformable soil of about 200 x 200 drawn vertices: the soil publishes its heights, then the drawing's
//   update re-reads them into the mesh and recomputes its normals;
// - a flexible body of 10,000 nodes (100 x 100 grid of quadrilaterals, two modes): the deformation from the
//   modal coordinates, the colouring by the displacement field (rainbow) and the copy into the mesh; and one
//   picture of its mode-shape animation (positions and colours of a mode at a phase).
// Prints the median and the worst of 50 frames. Run: build/bin/mekvora_media_flex_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "bench/gui/GuiBenchModels.h"
#include "base/Unit.h"
#include "contact/elements/SoilElements.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "graphics/media/MediaDrawing.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tire/road/dmsRoad.h"
#include "tire/soil/SoilGeometry.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

using namespace Mekvora::Graphics;

namespace {

// A 100 x 100 plate, 1 cm apart, two modes: a bend along x and a twist.
AtomFlexData plate()
{
    // Nodes are numbered row by row: node (i, j) has index i * n + j, and the coordinates, masses,
    // mode shapes and faces must all keep to that order.
    const int n = 100;
    AtomFlexData d;
    d.nodeCount = n * n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Ids start at 1 while indices start at 0: node (2, 3) has index 203 and id 204.
            d.nodeIds.push_back(i * n + j + 1);
            d.nodeCoordinates.push_back({0.01 * i, 0.01 * j, 0});
            d.nodalMasses.push_back(0.001);
            d.nodalInertiaRadii.push_back(0);
        }
    d.modeCount = 2;
    d.frequencies = {10, 30};
    d.selectedModes = {0, 1};
    d.selectedModeCount = 2;
    // Shapes are stored mode by mode, 10,000 entries each, so node k of mode m is entry m * 10000
    // + k.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Scaled to 0..1 over the plate, so the bend x * x peaks at 1 and the twist x * (y
                // - 0.5) runs from -0.5 to 0.5.
                const double x = i / double(n - 1), y = j / double(n - 1);
                const double z = m == 0 ? x * x : x * (y - 0.5);
                d.modeShapeStorage.push_back(Vector6{{0, 0, z, 0, 0, 0}});
            }
    // Called once the storage is full, since a later push_back could move its elements.
    d.UseOwnedModeShapes();
    // Equals the sum of the nodal masses: 10,000 times 0.001 is 10.
    d.mass = 0.001 * n * n;
    d.sourceMass = d.mass;
    // The middle of a grid that runs from 0 to 0.99 m in both directions.
    d.centerOfMass = {0.495, 0.495, 0};
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // The offset is taken before the four nodes are added, so face 0 starts at 0 and face
            // 1 at 4. The 99 x 99 cells give 9,801 faces and 39,204 list entries.
            d.faceOffsets.push_back(static_cast<std::int32_t>(d.faceNodes.size()));
            d.faceSizes.push_back(4);
            // Goes round the cell so that neighbours in the list share an edge; the first face is
            // 0, 100, 101, 1. These are indices, not the ids that start at 1.
            for (int k : {i * n + j, (i + 1) * n + j, (i + 1) * n + j + 1, i * n + j + 1})
                d.faceNodes.push_back(k);
        }
    d.faceCount = static_cast<std::int32_t>(d.faceSizes.size());
    d.faceNodeListLength = static_cast<std::int32_t>(d.faceNodes.size());
    // at() throws for a number without a name, so a wrong one here cannot quietly add a block.
    for (int id : {3, 5, 6, 7, 8, 9, 10, 11})
        d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
    return d;
}

}  // namespace

int main()
{
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    InstallFlexibleBodyTemplates();
    RegisterRoadClassConstructors();
    RegisterSoilTemplates();
    RegisterSoilClassConstructors();
    RegisterTireTemplates();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    // Built only when the list is empty, so systems that are already there are not added twice.
    if (unitSystemList().empty())
        buildUnitSystems();
    // Picks SI by name; if no system has that name, the current one stays.
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mekvora_media_flex_bench";
    std::filesystem::create_directories(dir);
    GraphicsWorkbench workbench;
    // The workbench is a local object made current for both drawings, and it is withdrawn at the
    // end of main before it is destroyed.
    SetCurrentWorkbench(&workbench);
    {
        // The temporary stream closes with the statement, so the file is complete when the model
        // text below names it.
        std::ofstream(dir / "loam.txt") << "<SoilMechProps>\ntypeShear = Janosi_Hanamoto\n"
                                           "rho = 1500\nkBc = 5300\nkBphi = 1515000\nmu = 0.7\n"
                                           "k0 = 5e6\nk1 = 1e8\nK = 0.025 m\nct = 0\nc0 = 1000\nphi0 = 30\n"
                                           "bn = 100\nbt = 50\n</SoilMechProps>\n";
        assembly2* root = nullptr;
        auto store = mekvora::guibench::NewRootStore(root);
        // A side of 2 m at a step of 0.01 m makes 200 steps, which gives the size of the drawn
        // grid.
        const std::string text =
            "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
            "body base < (N);\ntemplate T = soilMechProps(\"" +
            (dir / "loam.txt").string() +
            "\");\nsoil S = plane(N, 2 [m], 2 [m], T, step = 0.01 [m], quality = 1);\n"
            "set ground = base;\n";
        if (mekvora::guibench::ReadIntoRoot(root, text) != 0) {
            std::printf("the soil could not be read\n");
            return 1;
        }
        // Comes before the lookup below, which expects the soil to have its drawing already.
        DrawStoreObjects();
        auto* soil = dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"));
        auto* drawing = soil ? dynamic_cast<SoilDrawObject*>(soil->DrawObject()) : nullptr;
        // A soil that was not found leaves drawing null as well, so the second test never follows
        // a null soil.
        if (!drawing || !soil->visualization) {
            std::printf("the soil has no drawing\n");
            return 1;
        }
        std::printf("soil drawing: %zu vertices (%zu on the surface)\n", drawing->vertices->size(),
                    soil->visualization->vertices.size());
        auto& points = soil->ComputationalSoil().geometry->points;
        mekvora::guibench::PrintFrameTimes("soil: a rut moved, heights published and drawn", [&](int i) {
            // Lowers by 3 cm the points within 0.1 m of a line that moves 4 cm a frame: for i =
            // 10, x between 0.3 and 0.5 m. Heights start from the initial position, so ruts do not
            // add up and points behind the line rise again. This loop is part of the measured
            // time.
            for (const auto& p : points)
                p->position.z = p->initialPosition.z - (std::fabs(p->initialPosition.x - 0.04 * i) < 0.1 ? 0.03 : 0);
            // Published before the update, which would otherwise read the heights of the frame
            // before.
            soil->PublishDrawingHeights();
            drawing->update();
        });
        // The heights stay as the last frame left them; the difference from the figure above is
        // the cost of moving and publishing.
        mekvora::guibench::PrintFrameTimes("soil: drawing update alone", [&](int) { drawing->update(); });
        // The soil's store is released before the plate's store is made and becomes the current
        // one.
        store.reset();
    }
    {
        AtomFlexData d = plate();
        // The plate takes the way of a real model: written to a file here, then read back through
        // the FEModel template.
        if (!Mekvora::FlexBody::WriteMFBFile(d, dir / "plate.mfb", 1)) {
            std::printf("the plate could not be written\n");
            return 1;
        }
        assembly2* root = nullptr;
        auto store = mekvora::guibench::NewRootStore(root);
        if (mekvora::guibench::ReadIntoRoot(
                root, "template T = FEModel(\"" + (dir / "plate.mfb").string() +
                          "\");\npoint P0 = point(0 [m], 0 [m], 0 [m]);\nnode N0 = node(P0, 0, 0, 0);\n"
                          "flexBody B = flexBody(T, N0);\n") != 0) {
            std::printf("the flexible body could not be read\n");
            return 1;
        }
        DrawStoreObjects();
        auto* body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        auto* drawing = body ? dynamic_cast<FlexBodyDrawObject*>(body->DrawObject()) : nullptr;
        // Two modes are required because the frames below write q[0] and q[1].
        if (!drawing || body->ModeCount() != 2) {
            std::printf("the flexible body has no drawing\n");
            return 1;
        }
        body->DisplaySettings().palette = 2;
        std::printf("flexible body: %zu nodes\n", drawing->vertices->size());
        // The coordinates are set first, then the deformation is computed from them, then the
        // drawing takes it over. The two modes swing at different rates, so the shape keeps
        // changing. With the shapes made in plate(), each moves a node by at most 0.01 m: 0.01
        // times 1 for the bend, 0.02 times 0.5 for the twist.
        mekvora::guibench::PrintFrameTimes("flexible body: deformation, colours and mesh of 10,000 nodes", [&](int i) {
            body->q[0] = 0.01 * std::sin(0.3 * i);
            body->q[1] = 0.02 * std::cos(0.2 * i);
            body->ResultFields().UpdateDeformation();
            drawing->update();
        });
        // Printed as a check on the colouring: an empty range would mean that the frames were
        // drawn without a deformation.
        std::printf("field range of the last frame: %.4g .. %.4g m\n", body->DisplaySettings().minimum,
                    body->DisplaySettings().maximum);
        mekvora::guibench::PrintFrameTimes("flexible body: colours and mesh alone", [&](int) { drawing->update(); });
        {
            // The mode-shape animation: one picture is the nodes moved by the scaled mode at a phase, their
            // colours by the displacement length, the moved frames checked and the drawing updated.
            ShapeVisualization view(body);
            mekvora::guibench::PrintFrameTimes("flexible body: one mode-shape picture of 10,000 nodes", [&](int i) {
                // The remainder starts the phases again when fifty frames outrun them. The view
                // lives in its own block, so it is gone before the store with its body is
                // released.
                view.showMode(0, view.phases[static_cast<std::size_t>(i) % view.phases.size()], 2);
            });
        }
        store.reset();
    }
    // Withdrawn while the workbench still exists, so the current pointer is not left on a
    // destroyed object.
    SetCurrentWorkbench(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
