#include "zip/data_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/local_entry_walk.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::kAllZip64;
using samplekit::ZipWriter;
using testing::Bytes;

constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;

// The search the slow way, a forward scan from `data_start` to the first
// match: what the finder must give for any start.
std::optional<DataDescriptor> ForwardScan(ByteSpan archive, std::size_t data_start,
                                          DescriptorWidth width) {
  const bool wide = width == DescriptorWidth::k64;
  const std::size_t fields = wide ? 20 : 12;
  const auto read_size = [&](std::size_t at) {
    return wide ? DecodeFixed64(archive.data() + at) : DecodeFixed32(archive.data() + at);
  };
  const auto descriptor = [&](std::size_t at, std::size_t next) {
    return DataDescriptor{DecodeFixed32(archive.data() + at), read_size(at + 4),
                          read_size(at + (wide ? 12 : 8)), next};
  };
  for (std::size_t p = data_start; p + 4 <= archive.size(); ++p) {
    const std::uint32_t signature = DecodeFixed32(archive.data() + p);
    if (signature == kDescriptorSignature && p + 4 + fields <= archive.size() &&
        read_size(p + 8) == p - data_start) {
      return descriptor(p + 4, p + 4 + fields);
    }
    if ((signature == kLocalSignature || signature == kCentralSignature) &&
        p >= data_start + fields && read_size(p - fields + 4) == p - fields - data_start) {
      return descriptor(p - fields, p);
    }
  }
  return std::nullopt;
}

std::string Describe(const std::optional<DataDescriptor>& found) {
  if (!found) return "none";
  return "crc " + std::to_string(found->crc32) + ", sizes " +
         std::to_string(found->compressed_size) + "/" + std::to_string(found->uncompressed_size) +
         ", next " + std::to_string(found->next_position);
}

void Put32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
  if (at + 4 <= bytes->size()) EncodeFixed32(bytes->data() + at, value);
}

// Random bytes strewn with signatures, half of them with a size field that
// matches the distance from some earlier start, true or false.
std::vector<std::uint8_t> SignatureSoup(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> soup(1500);
  for (std::uint8_t& byte : soup)
    byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 'P' : random());
  const std::uint32_t signatures[] = {kDescriptorSignature, kLocalSignature, kCentralSignature};
  for (int i = 0; i < 120; ++i) {
    const std::size_t p = 24 + random() % (soup.size() - 48);
    const std::uint32_t signature = signatures[random() % 3];
    Put32(&soup, p, signature);
    const std::uint32_t distance = static_cast<std::uint32_t>(random() % (p - 20));
    if (random() % 2 == 0) continue;
    if (signature == kDescriptorSignature) {
      Put32(&soup, p + 8, distance);
      if (random() % 2 == 0) Put32(&soup, p + 12, 0);  // fits the 8-byte form too
    } else {
      Put32(&soup, p - (random() % 2 == 0 ? 8 : 16), distance);
    }
  }
  return soup;
}

std::vector<std::uint8_t> WrittenArchive(bool zip64, bool with_directory) {
  ZipWriter zip;
  const std::vector<std::string> data = {"\x01PK\x07\x08 a false descriptor", "\x01second", "",
                                         "PK\x03\x04PK\x01\x02"};
  for (std::uint16_t method : {0, 8}) {
    for (Descriptor descriptor :
         {Descriptor::kWithSignature, Descriptor::kWithoutSignature, Descriptor::kNone}) {
      for (const std::string& d : data) {
        zip.Add("x", Bytes(d),
                {.method = method,
                 .descriptor = descriptor,
                 .zip64 = zip64 ? kAllZip64 : samplekit::Zip64Fields{}});
      }
    }
  }
  return with_directory ? zip.Finish() : zip.LocalPart();
}

TEST(DataDescriptorTest, FinderGivesWhatAForwardScanFromEachStartGives) {
  struct ArchiveCase {
    std::string what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<ArchiveCase> cases = {
      {"written, 4-byte sizes", WrittenArchive(false, true)},
      {"written, 8-byte sizes", WrittenArchive(true, true)},
      {"written, cut before the directory", WrittenArchive(false, false)},
  };
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    cases.push_back({"signature soup " + std::to_string(seed), SignatureSoup(seed)});
  }
  // One finder per width, one that mixes them; each searches from every start
  // in turn, then from earlier ones, each of which starts it over.
  struct Searcher {
    const char* what;
    DescriptorWidth (*width)(std::size_t start);
  };
  const Searcher searchers[] = {
      {"4-byte", [](std::size_t) { return DescriptorWidth::k32; }},
      {"8-byte", [](std::size_t) { return DescriptorWidth::k64; }},
      {"mixed",
       [](std::size_t s) { return s % 3 == 0 ? DescriptorWidth::k64 : DescriptorWidth::k32; }},
  };
  for (const ArchiveCase& c : cases) {
    std::size_t found = 0;
    for (const Searcher& searcher : searchers) {
      DataDescriptorFinder finder(c.bytes);
      std::vector<std::size_t> hits;
      const auto compare = [&](std::size_t start) {
        const DescriptorWidth width = searcher.width(start);
        const std::optional<DataDescriptor> expected = ForwardScan(c.bytes, start, width);
        EXPECT_EQ(Describe(finder.Find(start, width)), Describe(expected))
            << c.what << ", " << searcher.what << " search from " << start;
        if (expected) hits.push_back(start);
      };
      for (std::size_t start = 0; start <= c.bytes.size(); ++start) compare(start);
      found += hits.size();
      // Back to starts that have a descriptor, each earlier than the last.
      const std::vector<std::size_t> again(hits.rbegin(), hits.rend());
      for (std::size_t start : again) compare(start);
    }
    // Each archive gives some descriptors, or the comparison proves little.
    EXPECT_GT(found, 10U) << c.what;
  }
}

TEST(DataDescriptorTest, WalkOverManyEntriesWithoutTheirDescriptorsReachesTheEnd) {
  // Flag bit 3 with the sizes in the header and no descriptor: each search
  // finds nothing and the walk goes on by the header's size. A search that
  // scanned to the end for every entry would take minutes here.
  constexpr std::size_t kEntries = 100'000;
  ZipWriter zip;
  for (std::size_t i = 0; i < kEntries; ++i) {
    zip.Add(std::to_string(i),
            Bytes("\x01"
                  "data"),
            {.flags = 0x0008});
  }
  const std::vector<std::uint8_t>& archive = zip.LocalPart();
  LocalEntryWalk walk(archive);
  ArchiveEntry entry;
  std::size_t walked = 0;
  std::size_t whole = 0;
  while (walk.Next(&entry)) {
    ++walked;
    if (entry.problem == EntryProblem::kNone && entry.stored.size() == 5) ++whole;
  }
  EXPECT_EQ(walked, kEntries);
  EXPECT_EQ(whole, kEntries);
  EXPECT_EQ(entry.name, std::to_string(kEntries - 1));
}

}  // namespace
}  // namespace zarvok
