/*
 * Modal runs go through the current object store's run driver, whose result lists are copied into
 * the command, so they outlast the driver's next run. Verify reads the damping switch that Execute
 * hands to the driver, so it has to come first. Execute then writes the result table from the
 * copies and stamps them with the position counter. HasResults compares that stamp with the
 * present counter, which makes results lapse by themselves once positions change.
 */
#include "analysis/commands/dmsComNormalModes.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "analysis/commands/ResultViewers.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/core/RunDriver.h"

std::uint64_t PositionChangeCounter()
{
    const CalcStamps* stamps = CurrentCalcStamps();
    return stamps ? stamps->counters[2] : 0;
}

bool IsYesDamping(dmsPassport* key)
{
    if (!key)
        return false;
    // The flag may be what the key points to or the key object itself, so both are tried, the
    // target first.
    auto* flag = dynamic_cast<dmsFlagHolder*>(key->GetTarget());
    if (!flag)
        flag = dynamic_cast<dmsFlagHolder*>(key);
    return flag && flag->FlagValue() == dmsFlag::flagYesDamping;
}

std::string DefaultDoubleText(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

dmsComNormalModesUser::dmsComNormalModesUser(int methodCode) : dmsCommand(methodCode, kKindCode) {}

dmsComNormalModes::dmsComNormalModes() : dmsComNormalModesUser(methodcode::NORMAL_MODES) {}

dmsComNormalModesSys::dmsComNormalModesSys() : dmsComNormalModesUser(methodcode::NORMAL_MODES_SYSTEM) {}

bool dmsComNormalModesUser::Verify()
{
    damping = IsYesDamping(GetParam(0));
    return true;
}

// A failed run leaves the earlier lists in place, so readers of the lists need this test, not a
// look at their size.
bool dmsComNormalModesUser::HasResults() const { return resultsValid && resultsStamp == PositionChangeCounter(); }

bool dmsComNormalModesUser::ShowFrequencyTable()
{
    return command_viewers::RunResultViewer("dmsComNormalModes::ShowFrequencyTable", *this);
}

bool dmsComNormalModesUser::ShowModeAnimation()
{
    return command_viewers::RunResultViewer("dmsComNormalModes::ShowModeAnimation", *this);
}

bool dmsComNormalModesUser::Execute()
{
    const auto start = std::chrono::steady_clock::now();
    dmsObjectStore* store = dmsObjectStore::Current();
    // The system command gets the switch before the run starts, so it holds the setting even when
    // the run fails.
    if (store)
        if (auto* system = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("comNormalModes")))
            system->damping = damping;
    bool result = false;
    if (!store || !store->runDriver) {
        logError(2, 97);
    } else {
        RunDriver& driver = *store->runDriver;
        result = driver.RunNormalModes(damping);
        if (result) {
            dampedFrequencies = driver.frequencies;
            undampedFrequencies = driver.naturalFrequencies;
            relativeDamping = driver.dampingRatios;
            realShapes = driver.realShapes;
            imaginaryShapes = driver.imaginaryShapes;
            // Has to follow the copies above, since the table is built from the command's own
            // lists and not from the driver.
            WriteResultFile();
        }
    }
    resultsValid = result;
    // Read after the run, so position changes counted during the run itself do not make its
    // results stale.
    resultsStamp = PositionChangeCounter();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    // Logged for failed runs too, in seconds: 2500000000 ns gives 2.5.
    logErrorWithValue(2, 93, static_cast<double>(elapsed.count()) / 1e9);
    return result;
}

std::string dmsComNormalModesUser::ResultTableBytes() const
{
    ResultTableText table;
    table.Head(fromUtf8("Команда модального анализа"), FullDottedName(this));
    table.Columns({fromUtf8("НомерМоды"), fromUtf8("ЧастотаБезДемпфирования"), fromUtf8("ЧастотаСДемпфированием"),
                   fromUtf8("ОтносительноеДемпфирование")},
                  {"", "[Hz]", "[Hz]", ""});
    table.NamesLine({fromUtf8("НомерМоды"), fromUtf8("ЧастотаБезДемпфирования"), fromUtf8("ЧастотаСДемпфированием"),
                     fromUtf8("ОтносительноеДемпфирование")},
                    false);
    // The shortest list sets the row count, so lists of unequal length are not read past their
    // end; empty lists leave just the headings.
    const std::size_t rows = std::min({undampedFrequencies.size(), dampedFrequencies.size(), relativeDamping.size()});
    for (std::size_t i = 0; i < rows; ++i)
        table.Line(std::to_string(i + 1) + '\t' + DefaultDoubleText(undampedFrequencies[i]) + '\t' +
                   DefaultDoubleText(dampedFrequencies[i]) + '\t' + DefaultDoubleText(relativeDamping[i]));
    return table.Text();
}

bool dmsComNormalModesUser::WriteResultFile() const { return WriteCommandResultFile(*this, ResultTableBytes()); }
