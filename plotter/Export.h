// Export marker of the plotting library's public classes.
#pragma once

#include <QtCore/qglobal.h>

#if defined(VDPLOTTER_BUILDING)
#define VDPLOTTER_EXPORT Q_DECL_EXPORT
#else
#define VDPLOTTER_EXPORT Q_DECL_IMPORT
#endif
