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

}  // namespace kov::test
