#include "words/method_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "words/fault_words.h"

namespace zarvok {
namespace {

// The listing's field holds the name or the bare number; the line of a method
// that is not read adds the name that other ZIP tools give it.
TEST(MethodNameTest, TheFieldNamesTheMethodAndTheFaultLineItsMaker) {
  const struct {
    std::uint16_t method;
    const char* field;
    const char* fault;
  } cases[] = {
      {0, "stored", "compression method stored is not supported"},
      {8, "deflate", "compression method deflate is not supported"},
      {12, "12", "compression method 12 (bzip2) is not supported"},
      {13, "13", "compression method 13 is not supported"},
      {99, "99", "compression method 99 (AES encryption) is not supported"},
      {65535, "65535", "compression method 65535 is not supported"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MethodName(c.method), c.field) << c.method;
    EXPECT_EQ(UnsupportedMethodWords(c.method), c.fault) << c.method;
  }
}

}  // namespace
}  // namespace zarvok
