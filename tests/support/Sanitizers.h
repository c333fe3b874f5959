// Whether AddressSanitizer is on: its own bookkeeping swamps any measure of
// a child's peak memory, so such tests stand down under it. GCC says it is
// on with a macro, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KOTONAMI_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOTONAMI_UNDER_ASAN 1
#endif
#endif
