// Record layouts of the ZIP format, as far as extraction reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvok::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

inline constexpr std::uint16_t kFlagEncrypted = 1U << 0;
inline constexpr std::uint16_t kFlagDataDescriptor = 1U << 3;
inline constexpr std::uint16_t kFlagUtf8Name = 1U << 11;  // else the name is code page 437

// A size or offset of this value says that the real one is in a ZIP64 field,
// when the header has one (and for the end record, when a locator precedes it).
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFU;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFFU;

// 64-bit sizes and offsets read from the archive are checked whole against
// the image (FitsWithin takes 64 bits) before they index it, so that the
// 32-bit WebAssembly build reads the same bytes as the 64-bit tool.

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
}  // namespace end_record

// Just before the end record of an archive with a ZIP64 end record.
namespace zip64_locator {
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kEndRecordDisk = 4;
inline constexpr std::size_t kEndRecordOffset = 8;
inline constexpr std::size_t kDiskCount = 16;
}  // namespace zip64_locator

// Its fixed part; extensible data may follow. The size it records leaves out
// the signature and the size field itself.
namespace zip64_end_record {
inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kRecordSize = 4;
inline constexpr std::size_t kUncountedSize = 12;
inline constexpr std::size_t kThisDisk = 16;
inline constexpr std::size_t kDirectoryDisk = 20;
inline constexpr std::size_t kEntriesOnThisDisk = 24;
inline constexpr std::size_t kTotalEntries = 32;
inline constexpr std::size_t kDirectorySize = 40;
inline constexpr std::size_t kDirectoryOffset = 48;
}  // namespace zip64_end_record

// One block of a header's extra field: id, data length, data.
namespace extra_block {
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kId = 0;
inline constexpr std::size_t kDataLength = 2;
// The ZIP64 block holds, in this order, 8 bytes for each of the uncompressed
// size, compressed size and local header offset that its header marks.
inline constexpr std::uint16_t kZip64Id = 0x0001;
inline constexpr std::size_t kZip64ValueSize = 8;
// Info-ZIP's extended timestamp: a flags byte, then the times it flags
// (modification time first), each a signed 32-bit count of seconds since 1970.
inline constexpr std::uint16_t kExtendedTimestampId = 0x5455;
inline constexpr std::uint8_t kHasModificationTime = 1U << 0;
// The NTFS times of 7-Zip and Windows' own packer: 4 reserved bytes, then
// attributes (tag, size, data); attribute 1 holds the modification, access
// and creation times, each 8 bytes of 100 ns since 1601 (UTC).
inline constexpr std::uint16_t kNtfsId = 0x000A;
// Info-ZIP's Unicode Path: version 1, the CRC-32 of the header's name, the
// name in UTF-8.
inline constexpr std::uint16_t kUnicodePathId = 0x7075;
}  // namespace extra_block

namespace descriptor {
// Signature (optional), CRC-32, compressed size, uncompressed size.
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::size_t kSizeWithoutSignature = 12;
inline constexpr std::size_t kCrc32 = 0;
inline constexpr std::size_t kCompressedSize = 4;
inline constexpr std::size_t kUncompressedSize = 8;
}  // namespace descriptor

// The descriptor of an entry whose local header has a ZIP64 block: 8-byte sizes.
namespace descriptor64 {
inline constexpr std::size_t kSizeWithoutSignature = 20;
inline constexpr std::size_t kCrc32 = 0;
inline constexpr std::size_t kCompressedSize = 4;
inline constexpr std::size_t kUncompressedSize = 12;
}  // namespace descriptor64

}  // namespace zarvok::zip
