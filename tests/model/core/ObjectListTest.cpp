#include "CoreFixture.h"
