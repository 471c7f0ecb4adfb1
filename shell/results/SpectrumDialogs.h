// The spectrum dialogs of a monitor's diagram: the Fourier transform of curves ("FOURIER_T"), their band
// spectra ("FOURIER_S"), the band filter ("FREQ_FILTER_SETUP") and the change of the scale, kind and
// drawing of spectra already shown ("CHAHGE_SPECTR_SCALE"). Results go to new monitors of result tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpectrumTable;
class TableD;
namespace monitors {
class TableDiagram;
}
namespace vdmon {
class MonitorWindow;
}

namespace vdresp {

// The choices the dialogs keep for the life of the process.
struct SpectrumDialogChoices {
    int fourierExponent = 10;
    int scaleKind = 1;  // 1 none, 9 linear, 10 logarithmic
    std::int16_t drawingMode = 0;
    int filterExponent = 10;
};
SpectrumDialogChoices& SpectrumChoices();

// The two table forms of a curve: the spectrum code's and the monitors'.
SpectrumTable ToSpectrumTable(const TableD& table);
TableD ToResultTable(const SpectrumTable& table);

// The dialogs on a diagram; true when they ended with OK.
bool RunFourierTDialog(monitors::TableDiagram& diagram);
bool RunFourierSDialog(monitors::TableDiagram& diagram);
bool RunFrequencyFilterDialog(monitors::TableDiagram& diagram);
// The scale change of the spectra of a monitor; refused with a message when its diagram shows none.
bool RunSpectrumScaleDialog(vdmon::MonitorWindow& window);

// The monitor commands 2330 (scale change), 2331 ("FOURIER_T"), 2332 ("FOURIER_S") and 2340 (filter).
void InstallSpectrumCommands();

}  // namespace vdresp
