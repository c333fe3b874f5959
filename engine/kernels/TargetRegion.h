// Target regions: every function defined between KOTONAMI_TARGET_REGION(isa)
// and KOTONAMI_END_TARGET_REGION, helpers and lambdas included, is compiled
// for those instruction sets, as if each bore the target attribute. A
// kernel's whole body goes inside its region, so that no helper of it can
// fall back to the baseline's code where the inliner decides against it.
//
// A region must not be the first to include a header that code outside it
// includes too: the header's inline functions would be compiled for the
// region, and the linker may keep that copy for the baseline's callers.
#pragma once

#define KOTONAMI_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define KOTONAMI_TARGET_REGION(isa) \
  KOTONAMI_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define KOTONAMI_END_TARGET_REGION _Pragma("clang attribute pop")
#else
#define KOTONAMI_TARGET_REGION(isa) _Pragma("GCC push_options") KOTONAMI_PRAGMA(GCC target(isa))
#define KOTONAMI_END_TARGET_REGION _Pragma("GCC pop_options")
#endif
