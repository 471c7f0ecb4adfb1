#include "shell/vdShell_5s.h"

#include "base/CalcSettings.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/writer/ModelTextWriter.h"

vdShell_5s::vdShell_5s()
{
    loadCalcSettings();
    PathSettings::load();
    VisualSettings::load();
    // Results snapshots keep the model as text; without the writer they would be empty.
    modeltext::InstallModelTextWriter();
}

vdShell_5s::~vdShell_5s()
{
    // A settings file that cannot be written must not take the shut-down with it.
    try {
        saveCalcSettings();
    } catch (...) {
    }
    try {
        PathSettings::save();
    } catch (...) {
    }
    try {
        VisualSettings::save();
    } catch (...) {
    }
}
