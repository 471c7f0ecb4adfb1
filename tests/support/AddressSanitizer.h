// Whether the program is built with AddressSanitizer (gcc defines __SANITIZE_ADDRESS__, clang answers
// __has_feature). Its operator new never throws std::bad_alloc: a block larger than it can give ends the program
// with a report, whatever allocator_may_return_null says, so a test that expects the exception skips there.
#pragma once

namespace mekvora::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace mekvora::test
