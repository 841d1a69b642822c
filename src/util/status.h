// The one way an operation says "it worked" or "here is why not". A plain
// value: the words that name a failure read its kind and reason, and never
// reach back to what failed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace zarvok {

class Status {
 public:
  // Why not, where the caller may answer differently; everything else is
  // kFailed with the system's reason.
  enum class Kind : std::uint8_t {
    kOk,
    kFailed,
    kLink,       // a symbolic link (or reparse point) stands at the name
    kBeingRead,  // the file at the name is an archive or an input of the run
  };

  // Ok; holds no text, so passing one around allocates nothing.
  Status() = default;

  static Status Ok() { return Status(); }
  static Status Failed(std::string reason) { return Status(Kind::kFailed, std::move(reason)); }
  // These two carry no reason of the system's: the words name the kind.
  static Status Link() { return Status(Kind::kLink, {}); }
  static Status BeingRead() { return Status(Kind::kBeingRead, {}); }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  // The reason as the system gave it; empty unless kFailed. Lines name a
  // status through the words (ReasonWords), never through this alone.
  const std::string& reason() const { return reason_; }

 private:
  Status(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

  Kind kind_ = Kind::kOk;
  std::string reason_;
};

}  // namespace zarvok
