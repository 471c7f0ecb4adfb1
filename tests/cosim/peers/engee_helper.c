/* The library that the WITH_HELPER variant of the Engee test library needs from its own folder. */
#include <stdint.h>

int32_t engee_helper_inputs(void) { return 7; }
