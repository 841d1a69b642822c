// Little-endian fixed-width integers, read and written through memcpy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zarvok {

using ByteSpan = std::span<const std::uint8_t>;

inline std::uint16_t DecodeFixed16(const std::uint8_t* src) {
  std::uint16_t value = 0;
  std::memcpy(&value, src, sizeof(value));
  if constexpr (std::endian::native == std::endian::big) {
    value = static_cast<std::uint16_t>((value >> 8) | (value << 8));
  }
  return value;
}

inline std::uint32_t DecodeFixed32(const std::uint8_t* src) {
  std::uint32_t value = 0;
  std::memcpy(&value, src, sizeof(value));
  if constexpr (std::endian::native == std::endian::big) {
    value = ((value & 0x000000FFU) << 24) | ((value & 0x0000FF00U) << 8) |
            ((value & 0x00FF0000U) >> 8) | ((value & 0xFF000000U) >> 24);
  }
  return value;
}

inline std::uint64_t DecodeFixed64(const std::uint8_t* src) {
  return static_cast<std::uint64_t>(DecodeFixed32(src)) |
         (static_cast<std::uint64_t>(DecodeFixed32(src + 4)) << 32);
}

inline void EncodeFixed16(std::uint8_t* dst, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::big) {
    value = static_cast<std::uint16_t>((value >> 8) | (value << 8));
  }
  std::memcpy(dst, &value, sizeof(value));
}

inline void EncodeFixed32(std::uint8_t* dst, std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::big) {
    value = ((value & 0x000000FFU) << 24) | ((value & 0x0000FF00U) << 8) |
            ((value & 0x00FF0000U) >> 8) | ((value & 0xFF000000U) >> 24);
  }
  std::memcpy(dst, &value, sizeof(value));
}

inline void EncodeFixed64(std::uint8_t* dst, std::uint64_t value) {
  EncodeFixed32(dst, static_cast<std::uint32_t>(value));
  EncodeFixed32(dst + 4, static_cast<std::uint32_t>(value >> 32));
}

// True when `size` bytes starting at `offset` lie inside a buffer of `length`.
// Taken on 64 bits everywhere, so that an archive's 64-bit sizes and offsets
// are checked whole before they index a buffer, on a 32-bit target too.
inline bool FitsWithin(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  return offset <= length && size <= length - offset;
}

}  // namespace zarvok
