#include "analysis/frequency/FrequencyScales.h"

#include <vector>

#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumTable.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"

namespace {

dmsPassport* MakeScale(int /*type*/, int method) { return CreateFrequencyScale(method); }

}  // namespace

bool ReadFrequencyScaleTable(const std::string& path, SpectrumTable& out)
{
    // A file changed on disk is read again, never answered from the text cache.
    saMapFile::ForgetCachedText(path);
    saMapFile source(path);
    Table table;
    // The table reader reports its own failures: the file it cannot open, or the place of a reading error.
    if (!table.Read(source))
        return false;
    const int columns = table.ValueColumnCount();
    out.SetShape(columns);
    for (int i = 0; i < columns; ++i) {
        out.SetColumnName(i, table.ColumnName(i));
        out.SetColumnLabel(i, table.ColumnLabel(i));
        if (const Unit* unit = table.ColumnUnit(i))
            out.SetColumnUnit(i, *unit);
    }
    std::vector<double> row(static_cast<std::size_t>(columns));
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        for (int i = 0; i < columns; ++i)
            row[static_cast<std::size_t>(i)] = table.Cell(i, r);
        out.AddRow(row);
    }
    return true;
}

void InstallFrequencyScales()
{
    InstallFrequencyScaleClasses();
    RegisterObjectCreator(typecode::OMEGA_SPECTRUM, &MakeScale);
    SetFrequencyScaleTableReader(&ReadFrequencyScaleTable);
}
