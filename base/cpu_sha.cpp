/*
 * Asks the processor through cpuid whether it can run the SHA block functions, and answers false
 * in builds without them.
 */
#include "base/cpu_sha.h"

#if VX_HAVE_X86_SHA_EXTENSIONS
#include <cpuid.h>
#endif

bool cpu_has_sha_extensions()
{
#if VX_HAVE_X86_SHA_EXTENSIONS
    // SSSE3 and SSE4.1 (leaf 1) and the SHA extensions (leaf 7).
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Taken now, because the leaf 7 query overwrites ecx.
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return ssse3 && sse41 && (ebx & (1u << 29)) != 0;
#else
    return false;
#endif
}
