// The result viewers of the sensitivity commands: one tab per output with one row per input scalar, the
// elementary-effect measures μ and σ with their shares of the largest value (sensitivity), or the largest
// change over the hypercube (hypercube sensitivity). The tab texts are built without Qt; the dialog shows
// them and is left open.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QDialog;
class dmsComSensitivity;
class dmsComSensitivityHC;

namespace vdresp {

// One tab: its title (the output's name), its column headers and its rows of cell texts (UTF-8).
struct ResultTab {
    std::string title;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
};

// The names and unit texts are those the command stored (Windows-1251); values in SI.
std::vector<ResultTab>
SensitivityTabs(const std::vector<std::string>& inputNames, const std::vector<std::string>& inputUnits,
                const std::vector<std::string>& outputNames, const std::vector<std::string>& outputUnits,
                const std::vector<std::vector<double>>& mu, const std::vector<std::vector<double>>& sigma);
std::vector<ResultTab> HypercubeTabs(const std::vector<std::string>& inputNames,
                                     const std::vector<std::string>& inputUnits,
                                     const std::vector<std::string>& outputNames,
                                     const std::vector<std::string>& outputUnits,
                                     const std::vector<std::optional<std::vector<double>>>& results);

// The dialogs (no parent, shown without waiting); the dialog, which deletes itself when closed.
QDialog* ViewSensitivityResults(const dmsComSensitivity& command);
QDialog* ViewHypercubeResults(const dmsComSensitivityHC& command);

}  // namespace vdresp
