// SPDX-License-Identifier: GPL-3.0-or-later
// Whether this test program runs under a sanitizer (GCC and clang say so differently). Their
// runtimes keep freed memory a while and need descriptors of their own, so a test that counts
// memory or fills the descriptor table asks this.
#pragma once

namespace kelvo::test_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kelvo::test_support
