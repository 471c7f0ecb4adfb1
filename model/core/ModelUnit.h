// The physical dimension the core compares when it binds parameters and checks commands.
#pragma once

#include "base/Unit.h"

using ModelUnit = Unit;
