// Whether the processor has the SHA extensions, and the instruction sets the
// digests' accelerated block functions use with them (SSSE3, SSE4.1).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VX_HAVE_X86_SHA_EXTENSIONS 1
// What a block function built for the SHA extensions is compiled for.
#define VX_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#else
#define VX_HAVE_X86_SHA_EXTENSIONS 0
#endif

// Checked with cpuid at each call; false on other processors.
bool cpu_has_sha_extensions();
