// Record layouts of the ZIP format, as far as extraction reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvok::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

inline constexpr std::uint16_t kFlagEncrypted = 1U << 0;
inline constexpr std::uint16_t kFlagDataDescriptor = 1U << 3;

// A size or offset of this value says that the real one is in a ZIP64 field.
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFU;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFFU;

namespace local {
inline constexpr std::size_t kSize = 30;
inline constexpr std::size_t kFlags = 6;
inline constexpr std::size_t kMethod = 8;
inline constexpr std::size_t kDosTime = 10;
inline constexpr std::size_t kDosDate = 12;
inline constexpr std::size_t kCrc32 = 14;
inline constexpr std::size_t kCompressedSize = 18;
inline constexpr std::size_t kUncompressedSize = 22;
inline constexpr std::size_t kNameLength = 26;
inline constexpr std::size_t kExtraLength = 28;
}  // namespace local

namespace central {
inline constexpr std::size_t kSize = 46;
inline constexpr std::size_t kFlags = 8;
inline constexpr std::size_t kMethod = 10;
inline constexpr std::size_t kDosTime = 12;
inline constexpr std::size_t kDosDate = 14;
inline constexpr std::size_t kCrc32 = 16;
inline constexpr std::size_t kCompressedSize = 20;
inline constexpr std::size_t kUncompressedSize = 24;
inline constexpr std::size_t kNameLength = 28;
inline constexpr std::size_t kExtraLength = 30;
inline constexpr std::size_t kCommentLength = 32;
inline constexpr std::size_t kLocalHeaderOffset = 42;
}  // namespace central

namespace end_record {
inline constexpr std::size_t kSize = 22;
inline constexpr std::size_t kMaxCommentLength = 0xFFFF;
inline constexpr std::size_t kTotalEntries = 10;
inline constexpr std::size_t kDirectorySize = 12;
inline constexpr std::size_t kDirectoryOffset = 16;
inline constexpr std::size_t kCommentLength = 20;
inline constexpr std::size_t kZip64LocatorSize = 20;
}  // namespace end_record

namespace extra {
// Each field: a 16-bit id and a 16-bit size, then that many bytes.
inline constexpr std::size_t kFieldHeaderSize = 4;
// Info-ZIP's extended timestamp: a flags byte, then the times it flags
// (modification time first), each a signed 32-bit count of seconds since 1970.
inline constexpr std::uint16_t kExtendedTimestampId = 0x5455;
inline constexpr std::uint8_t kHasModificationTime = 1U << 0;
}  // namespace extra

namespace descriptor {
// Signature (optional), CRC-32, compressed size, uncompressed size.
inline constexpr std::size_t kSizeWithoutSignature = 12;
inline constexpr std::size_t kCrc32 = 0;
inline constexpr std::size_t kCompressedSize = 4;
inline constexpr std::size_t kUncompressedSize = 8;
}  // namespace descriptor

}  // namespace zarvok::zip
