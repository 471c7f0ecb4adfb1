// The writing of bands as curves, and the band record of a scale's edges.
#include "analysis/frequency/DiagramSettings.h"

#include "analysis/frequency/SpectrumTable.h"

// The record needs bandCount + 1 edges. A band from 10 to 20 with value 3 gives the point (15, 3),
// a bar at 15, or the step (10, 0), (10, 3), (20, 3), (20, 0). Any style other than points or bars
// is drawn as steps.
void WriteBands(DiagramSettings& bands, SpectrumTable& table, std::int16_t style)
{
    bands.bandStyle = style;
    for (int i = 0; i < bands.bandCount; ++i) {
        const double lo = bands.bandEdges[i];
        const double hi = bands.bandEdges[i + 1];
        const double c = (lo + hi) / 2.0;
        const double v = bands.bandValues[i];
        if (style == kBandCentrePoints) {
            table.AddRow({c, v});
        } else if (style == kBandBars) {
            table.AddRow({c, 0.0});
            table.AddRow({c, v});
            table.AddRow({c, 0.0});
        } else {
            table.AddRow({lo, 0.0});
            table.AddRow({lo, v});
            table.AddRow({hi, v});
            table.AddRow({hi, 0.0});
        }
    }
}

// Edges 10, 20, 40 give two bands; their order is not checked here.
DiagramSettings BandsFromEdges(const std::vector<double>& edges)
{
    DiagramSettings bands;
    if (edges.size() < 2)
        return bands;
    bands.AllocateBands(static_cast<int>(edges.size()) - 1);
    bands.bandEdges = edges;
    return bands;
}
