#include "PrePostUI/dlgs/tables/BasicItemModel.h"
