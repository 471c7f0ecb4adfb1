// Qt's own texts (dialog buttons, file dialogs) in the program's language, Russian, beside the program's.
#pragma once

#include "plotter/Export.h"

namespace vdPlotter {

// Installs Qt's translations for Russian on the running application, once; false when there is no
// application or the catalogue is not installed on this system.
VDPLOTTER_EXPORT bool installQtTranslations();

}  // namespace vdPlotter
