// The modal-analysis commands: the natural frequencies, relative damping and mode shapes of the
// mechanism linearised about its current state, asked of the run driver, kept while the positions
// stay as they were, and written to a result table. "normalModes" is the user's command; the object
// "comNormalModes" of every model is the system's, which carries the settings of the last modal run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "solver/frequency/FrequencyModel.h"

class dmsComNormalModesUser : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 320;

    explicit dmsComNormalModesUser(int methodCode);

    // The damping switch from the key "freqDamping"; never fails.
    bool Verify() override;
    bool Update() override { return Verify(); }
    bool Execute() override;
    bool CanBeNested() const override { return false; }

    // The last run succeeded and the positions have not changed since.
    bool HasResults() const;
    // The viewers: the modal table of the frequencies (object command 1074).
    virtual bool ShowFrequencyTable();
    // The animation of the modes in the 3-D views (object command 1075).
    virtual bool ShowModeAnimation();
    // The result table (".tbl") of the kept modes; false when it could not be written.
    bool WriteResultFile() const;
    // The text of the result table.
    std::string ResultTableBytes() const;

    bool damping = false;
    bool resultsValid = false;
    // Hz, Hz and relative damping, one entry per oscillating mode in the run driver's order.
    std::vector<double> dampedFrequencies, undampedFrequencies, relativeDamping;
    std::vector<ModeShapeRecord> realShapes, imaginaryShapes;
};

class dmsComNormalModes : public dmsComNormalModesUser {
public:
    dmsComNormalModes();
};

class dmsComNormalModesSys : public dmsComNormalModesUser {
public:
    dmsComNormalModesSys();
};

// The position change counter of the current model (0 without one).
std::uint64_t PositionChangeCounter();
// Whether the key parameter's object is the flag "yesDamping:".
bool IsYesDamping(dmsPassport* key);
// A double as the standard stream writes it by default (six significant digits).
std::string DefaultDoubleText(double value);
