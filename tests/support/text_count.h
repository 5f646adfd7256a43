#pragma once
// How often part stands in text (overlapping runs counted): what tests of "said once" ask of a
// captured stderr.
#include <cstddef>
#include <string>

namespace test_support {

inline size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace test_support
