#include "shell/results/SensitivityViewer.h"

#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/TextCodec.h"
#include "shell/results/ResultUnits.h"

namespace vdresp {
namespace {

std::string printed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string inputCell(const std::string& name, const std::string& unit) { return toUtf8(name + "," + unit); }

QDialog* ShowTabs(const std::string& title, const std::vector<ResultTab>& tabs)
{
    auto* dialog = new QDialog(nullptr);
    dialog->setObjectName(QStringLiteral("SensitivityResults"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(dialog);
    auto* group = new QGroupBox(QStringLiteral("Рассчитанные меры чувствительности"), dialog);
    auto* inner = new QVBoxLayout(group);
    auto* pages = new QTabWidget(group);
    pages->setObjectName(QStringLiteral("outputs"));
    for (const ResultTab& tab : tabs) {
        auto* table = new QTableWidget(static_cast<int>(tab.rows.size()), static_cast<int>(tab.headers.size()), pages);
        QStringList headers;
        for (const std::string& header : tab.headers)
            headers << QString::fromStdString(header);
        table->setHorizontalHeaderLabels(headers);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (std::size_t r = 0; r < tab.rows.size(); ++r)
            for (std::size_t c = 0; c < tab.rows[r].size(); ++c)
                table->setItem(static_cast<int>(r), static_cast<int>(c),
                               new QTableWidgetItem(QString::fromStdString(tab.rows[r][c])));
        pages->addTab(table, QString::fromStdString(tab.title));
    }
    inner->addWidget(pages);
    layout->addWidget(group);
    dialog->show();
    return dialog;
}

}  // namespace

std::vector<ResultTab>
SensitivityTabs(const std::vector<std::string>& inputNames, const std::vector<std::string>& inputUnits,
                const std::vector<std::string>& outputNames, const std::vector<std::string>& outputUnits,
                const std::vector<std::vector<double>>& mu, const std::vector<std::vector<double>>& sigma)
{
    std::vector<ResultTab> tabs;
    const std::size_t outputs = std::min({outputNames.size(), outputUnits.size(), mu.size(), sigma.size()});
    for (std::size_t o = 0; o < outputs; ++o) {
        ResultTab tab;
        tab.title = toUtf8(outputNames[o]);
        const std::string unit = toUtf8(outputUnits[o]);
        tab.headers = {"Имя скаляра", "μ, " + unit, "μ/μ_max, %", "σ, " + unit, "σ/σ_max, %"};
        const auto& m = mu[o];
        const auto& s = sigma[o];
        const double muMax = m.empty() ? 0.0 : *std::max_element(m.begin(), m.end());
        const double sigmaMax = s.empty() ? 0.0 : *std::max_element(s.begin(), s.end());
        const std::size_t inputs = std::min({inputNames.size(), inputUnits.size(), m.size(), s.size()});
        for (std::size_t i = 0; i < inputs; ++i) {
            // The shares are of the stored values: they do not depend on the unit system.
            tab.rows.push_back({inputCell(inputNames[i], inputUnits[i]), printed(convertFromSI(outputUnits[o], m[i])),
                                printed(std::fabs(muMax) < 1e-12 ? 0.0 : m[i] * 100 / muMax),
                                printed(convertFromSI(outputUnits[o], s[i])),
                                printed(std::fabs(sigmaMax) < 1e-12 ? 0.0 : s[i] * 100 / sigmaMax)});
        }
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

std::vector<ResultTab> HypercubeTabs(const std::vector<std::string>& inputNames,
                                     const std::vector<std::string>& inputUnits,
                                     const std::vector<std::string>& outputNames,
                                     const std::vector<std::string>& outputUnits,
                                     const std::vector<std::optional<std::vector<double>>>& results)
{
    std::vector<ResultTab> tabs;
    const std::size_t outputs = std::min(outputNames.size(), outputUnits.size());
    for (std::size_t o = 0; o < outputs; ++o) {
        ResultTab tab;
        tab.title = toUtf8(outputNames[o]);
        tab.headers = {"Имя скаляра", "Максимальное изменение, " + toUtf8(outputUnits[o])};
        const std::size_t inputs = std::min(inputNames.size(), inputUnits.size());
        for (std::size_t i = 0; i < inputs; ++i) {
            std::string cell;
            if (i >= results.size()) {
                // Inputs beyond the stored results show 0.
                cell = printed(0.0);
            } else {
                const double value = results[i] && o < results[i]->size() ? (*results[i])[o] : -1.0;
                cell = value < 0 ? "Ошибка расчета критерия" : printed(convertFromSI(outputUnits[o], value));
            }
            tab.rows.push_back({inputCell(inputNames[i], inputUnits[i]), cell});
        }
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

QDialog* ViewSensitivityResults(const dmsComSensitivity& command)
{
    std::string name;
    command.GetFullName(name, '.', nullptr);
    return ShowTabs("Результаты выполнения команды анализа чувствительности - " + toUtf8(name),
                    SensitivityTabs(command.inputNames, command.inputUnits, command.outputNames, command.outputUnits,
                                    command.mu, command.sigma));
}

QDialog* ViewHypercubeResults(const dmsComSensitivityHC& command)
{
    std::string name;
    command.GetFullName(name, '.', nullptr);
    return ShowTabs("Результаты выполнения команды анализа чувствительности (гиперкуб) - " + toUtf8(name),
                    HypercubeTabs(command.inputNames, command.inputUnits, command.outputNames, command.outputUnits,
                                  command.results));
}

}  // namespace vdresp
