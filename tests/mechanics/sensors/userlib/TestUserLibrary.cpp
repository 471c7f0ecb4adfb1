// A small user library for the tests of the user-library variables: functions with the calling
// convention (input count, inputs, output count, outputs) -> status.
#include <cstdint>
#include <limits>

#define USER_EXPORT extern "C" __attribute__((visibility("default")))

// out[0] = 2 in[0].
USER_EXPORT std::int32_t double_first(std::int64_t inputCount, const double* in, std::int64_t outputCount, double* out)
{
    if (inputCount < 1 || outputCount < 1)
        return 1;
    out[0] = 2.0 * in[0];
    return 0;
}

// out[i] = in[0] + i for every output, for several outputs from one call.
USER_EXPORT std::int32_t first_plus_index(std::int64_t inputCount, const double* in, std::int64_t outputCount,
                                          double* out)
{
    for (std::int64_t i = 0; i < outputCount; ++i)
        out[i] = (inputCount > 0 ? in[0] : 0.0) + static_cast<double>(i);
    return 0;
}

// Fails with status 3 and writes nothing.
USER_EXPORT std::int32_t status_three(std::int64_t, const double*, std::int64_t, double*) { return 3; }

// Answers a NaN.
USER_EXPORT std::int32_t not_a_number(std::int64_t, const double*, std::int64_t outputCount, double* out)
{
    for (std::int64_t i = 0; i < outputCount; ++i)
        out[i] = std::numeric_limits<double>::quiet_NaN();
    return 0;
}
