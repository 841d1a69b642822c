// Archives packed by Info-ZIP's zip, with its default extra fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "support/binary_run.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::WriteBytes;

// The archive lands beside the tree, in the sandbox root, where Run starts the program by default;
// that is why the bare name is enough.
TEST(InfoZipTest, StoredArchiveGivesEverySoundByteForByte) {
  BinarySandbox sandbox;
  const fs::path tree = sandbox.root() / "tree";
  testing::WriteSampleTree(tree);
  const std::string command = "cd '" + tree.string() + "' && zip -q -0 -r ../packed.iwd " +
                              samplekit::kSampleTextName + " sound";
  ASSERT_EQ(std::system(command.c_str()), 0) << "zip is needed for this test";

  // The run ends with status 1 and still has to deliver the sounds. They appear next to the
  // program, so its own copy, "zarvok", is named as an extra file.
  ASSERT_EQ(sandbox.Run({"packed.iwd"}).status, 1);
  testing::ExpectSampleSoundsBelow(sandbox.bin_dir(), {"zarvok"});
}

}  // namespace
}  // namespace zarvok
