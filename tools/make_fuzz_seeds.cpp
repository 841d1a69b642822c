// Writes the fuzzer's seed archives into a directory.
#include <cstdio>
#include <string>

#include "samplekit/fuzz_seeds.h"

// Returns 2 for wrong usage and 1 at the first file that fails; seeds written before it stay in
// the directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  for (const zarvok::samplekit::NamedBytes& seed : zarvok::samplekit::FuzzSeeds()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name + ".iwd";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr &&
              std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
    // Closes even after a short write, and counts a failed close, where buffered data may first
    // meet an error.
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
