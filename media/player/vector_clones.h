// VX_CLONES: a hot loop also built for AVX2, the loader picking the build the
// processor runs. Sanitizer builds (VX_NO_MULTIVERSION) keep the baseline only: the
// clones' resolver would run, instrumented, before the sanitizer's runtime.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VX_NO_MULTIVERSION)
#define VX_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VX_CLONES
#endif
