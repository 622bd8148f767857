// Hashing for sets and maps of strings that are looked up by parts of other strings:
// with std::equal_to<> beside it, a lookup by string_view makes no string.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
