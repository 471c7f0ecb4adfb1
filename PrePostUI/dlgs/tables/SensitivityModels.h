// The input tables of the two sensitivity dialogs: a simple scalar with the range it is varied over, and for the
// hypercube method also its number of points. The bounds are checked against the scalar's unit, the number of
// points as dimensionless.
#pragma once

#include "PrePostUI/dlgs/tables/IdentificationModels.h"

namespace vd::window {

class SensitivityModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit SensitivityModel(QObject* parent);
};

class SensitivityHCModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit SensitivityHCModel(QObject* parent);
};

}  // namespace vd::window
