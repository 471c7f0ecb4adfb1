// The tire's hottest passes are built twice, once for processors with the AVX encoding, whose three-operand
// forms spare the register copies the two-operand forms take before most operations, and once for the others;
// the loader picks the version the processor runs. The encoding changes no arithmetic: both versions round
// every operation alike (the target brings no fused multiply-add), so that their results agree to the bit.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && !defined(__AVX__)
#define MEKVORA_TIRE_HOT_PASS __attribute__((target_clones("avx", "default")))
#else
#define MEKVORA_TIRE_HOT_PASS
#endif
