/*
 * Hands a fixed name to the platform layer's installer and returns its answer.
 */
#include "plotter/QtTranslations.h"

#include "platform/QtTranslations.h"

namespace vdPlotter {

bool installQtTranslations() { return mekvora::installQtTranslations(QStringLiteral("vdPlotterQtTranslations")); }

}  // namespace vdPlotter
