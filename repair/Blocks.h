// The two scans that clean text goes through, sixteen bytes at a time: where
// the ASCII ends, and where the next sign of damage stands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kotonami::repair {

// The first position from `from` on whose byte is 0x80 or above; `size` if
// none.
std::size_t SkipAscii(const std::uint8_t* text, std::size_t from, std::size_t size);

// The first position from `from` on that holds ESC, "=?", "^[", "$B" or "$@":
// where an encoded word or a JIS run may begin. `size` if none.
std::size_t FindDamageSign(const std::uint8_t* text, std::size_t from, std::size_t size);

}  // namespace kotonami::repair
