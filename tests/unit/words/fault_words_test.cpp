#include "words/fault_words.h"

#include <gtest/gtest.h>

#include <string>

#include "util/status.h"

namespace zarvok {
namespace {

// The line a refused write gives turns on the status' kind alone: a link in
// the way is passed over, every other failure carries the system's reason.
TEST(FaultWordsTest, AFailedWriteIsNamedByItsKind) {
  struct Case {
    const char* what;
    Status status;
    std::string reason;
    std::string file;
    std::string directory;
  };
  const Case cases[] = {
      {"failed", Status::Failed("Permission denied"), "Permission denied",
       "cannot write out/a.wav: Permission denied",
       "cannot write out/s/a.wav: cannot create out/s: Permission denied"},
      {"link", Status::Link(), "is a symbolic link", "out/a.wav is a symbolic link; passed over",
       "out/s is a symbolic link; passed over"},
      {"being read", Status::BeingRead(), "it is a file being read",
       "cannot write out/a.wav: it is a file being read",
       "cannot write out/s/a.wav: cannot create out/s: it is a file being read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.status.ok());
    EXPECT_EQ(ReasonWords(c.status), c.reason);
    EXPECT_EQ(WriteFailureWords("out/a.wav", c.status), c.file);
    EXPECT_EQ(DirectoryFailureWords("out/s/a.wav", "out/s", c.status), c.directory);
  }
}

}  // namespace
}  // namespace zarvok
