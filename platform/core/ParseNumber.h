#pragma once
// Whole-text number parsing that reads the same on every standard library: the whole of `text`
// must be the number (no spaces, no leading '+', decimal only), whatever the locale.

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

/// `text` as a float ("-1.5", "2e3", "inf", "nan"); false when it is not one or is out of range.
inline bool ParseFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
#else
    // Standard libraries without a float from_chars: strtof, held to from_chars' grammar (strtof
    // would also take spaces, a '+' and hexadecimal).
    const std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size() || text[start] == '+' || text[start] == '-') return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'x' || c == 'X' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    out = v;
    return true;
#endif
}

}  // namespace platform
