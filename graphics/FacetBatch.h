// Faceting beside a model's reading. While a drawing batch is open (see DrawingBatch), a faceted drawing hands
// the meshing of its kernel body to worker threads and its finishing step (faces, wireframe, colour) waits; when
// the outermost batch closes, every step runs on this thread in the order the drawings were made. A body's
// triangles are the same whichever thread makes them, so a drawing ends as it would have been made at once.
#pragma once

#include <functional>

#include "graphics/GeometryBuilders.h"

namespace Mekvora::Graphics {

// Makes the model's reading open and close the batches (installed with the solid drawings).
void InstallFacetBatchHooks();
void OpenFacetBatch();
void CloseFacetBatch();
bool FacetBatchOpen();

// Facets a copy of body on a worker; finish gets the triangles when the batch closes. A second call for the same
// owner replaces the first.
void DeferFacets(const void* owner, const RGK::Topols::Body& body, bool reversed,
                 std::function<void(const FacetArrays&)> finish);
// Forgets what owner left pending (a drawing going away, or one made at once after all).
void CancelFacets(const void* owner);

}  // namespace Mekvora::Graphics
