#pragma once

// Whether this program is built with the thread sanitizer (gcc says so with a macro, clang with a
// feature). The X server is not built with it and cannot load a driver module that is, so the tests
// that would run the module in a real server skip themselves in such a tree.
#if defined(__SANITIZE_THREAD__)
#define QEL_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QEL_THREAD_SANITIZED 1
#endif
#endif

#define QEL_MODULE_NOT_LOADABLE_UNDER_THREAD_SANITIZER \
    "the X server cannot load a driver module built with the thread sanitizer"
