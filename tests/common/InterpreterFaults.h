#pragma once

namespace kov::test {

// The interpreter's library formats the traceback of an error raised 20 or more calls deep into
// a buffer too small for it; the address sanitizer stops the process there. Tests that end a
// deep recursion with an error are skipped under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kInterpreterTracebackOverflows = true;
#else
inline constexpr bool kInterpreterTracebackOverflows = false;
#endif

// Under the thread sanitizer a kovcli process recursing to the stack guard is killed for its
// memory before it gets there; the in-process test of the guard still runs.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kDeepRecursionOutgrowsMemory = true;
#else
inline constexpr bool kDeepRecursionOutgrowsMemory = false;
#endif

}  // namespace kov::test
