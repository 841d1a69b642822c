// Writes the sample archive: a few ADPCM sound entries and one text entry.
#include <cstdio>
#include <vector>

#include "samplekit/sound_entry.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_archive OUTPUT.iwd\n");
    return 2;
  }
  std::vector<std::uint8_t> archive = zarvok::samplekit::MakeSampleArchive();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
