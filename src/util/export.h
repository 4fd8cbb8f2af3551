// Marks the few names below the public interface that the shared library exports to its callers
// with C linkage (everything else is hidden by the build's default visibility).
#pragma once

#if defined(__GNUC__)
#define ORVEX_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define ORVEX_EXPORT extern "C"
#endif
