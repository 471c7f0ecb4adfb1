// Spectrum bands as curves: the diagram-settings record of result tables with the operations of the
// frequency analysis that need the spectrum table.
#pragma once

#include <vector>

#include "model/tables/DiagramSettings.h"

class SpectrumTable;

// Sets the style and appends the bands to the two-column table as steps, centre points or bars.
void WriteBands(DiagramSettings& bands, SpectrumTable& table, std::int16_t style);

// The band record of a frequency scale's edges: n edges give n - 1 bands; fewer than two edges give none.
DiagramSettings BandsFromEdges(const std::vector<double>& edges);
