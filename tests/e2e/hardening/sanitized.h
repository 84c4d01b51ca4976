#pragma once
// Whether the programs under test were built with AddressSanitizer: its shadow memory and the
// quarantine of freed blocks make a child's peak memory say nothing about the program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
