// The progress line under a pseudo-terminal (script(1) gives the run one):
// drawn for extraction and --test, never with -q, never for a listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/files.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

using testing::BinarySandbox;
using testing::RunResult;

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() {
    samplekit::ZipWriter zip;
    for (int i = 0; i < 3; ++i) {
      zip.Add("sound/" + std::to_string(i) + ".wav", testing::FilledSound(1, 262, 5));
    }
    testing::WriteBytes(sandbox_.root() / "p.iwd", zip.Finish());
  }
  // Standard output and error both reach the terminal; what it got.
  std::string OnATerminal(const std::vector<std::string>& args) const {
    return sandbox_.RunWrapped({"/bin/sh", "-c", "exec script -qfec \"$0 $*\" /dev/null"}, args)
        .out;
  }
  BinarySandbox sandbox_;
};

TEST_F(ProgressTest, DrawnOnATerminalUnlessQuiet) {
  const std::string first = "\r1/3 entries  2.3/7.2 KiB  32%  sound/0.wav";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-n", "-o", "out", "p.iwd"},
                                               std::vector<std::string>{"-t", "p.iwd"}}) {
    SCOPED_TRACE(args[0]);
    const std::string shown = OnATerminal(args);
    EXPECT_NE(shown.find(first), std::string::npos) << shown;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "-n", "-o", "out", "p.iwd"},
        std::vector<std::string>{"-q", "-t", "p.iwd"}, std::vector<std::string>{"-l", "p.iwd"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const std::string shown = OnATerminal(args);
    EXPECT_EQ(shown.find(" entries  "), std::string::npos) << shown;
  }
  // Not a terminal: no line at all.
  RunResult piped = sandbox_.Run({"-t", "p.iwd"});
  EXPECT_EQ(piped.err, "zarvok: p.iwd: 3 sound entries tested, 0 problems\n");
}

}  // namespace
}  // namespace zarvok
