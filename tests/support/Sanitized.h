#pragma once

// MARLUNE_TESTS_SANITIZED is defined in builds instrumented by a sanitizer, whose allocator
// and interceptors replace the C library's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MARLUNE_TESTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARLUNE_TESTS_SANITIZED 1
#endif
