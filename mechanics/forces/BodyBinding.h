// The body binding moved to mechanics/binding, where joints, motions and force elements all reach it.
#pragma once

#include "mechanics/binding/BodyBinding.h"
