#include "web/memory_output.h"

namespace zarvok {

class MemoryOutput::File : public OutputFile {
 public:
  explicit File(MemoryOutput* owner) : owner_(owner) {}

  Status Append(std::span<const ByteSpan> pieces) override {
    // Grown by insert, geometrically: a reserve of each piece's size would
    // copy the whole file again for every piece of a long sound.
    for (const ByteSpan piece : pieces) {
      owner_->pending_.insert(owner_->pending_.end(), piece.begin(), piece.end());
    }
    return Status::Ok();
  }

  // The browser keeps no times of its own for a download.
  Status Commit(std::optional<std::int64_t> modification_time, CommitOutcome* outcome) override {
    static_cast<void>(modification_time);
    *outcome = CommitOutcome::kPlaced;
    owner_->committed_ = owner_->pending_;
    return Status::Ok();
  }

 private:
  MemoryOutput* owner_;
};

std::unique_ptr<OutputFile> MemoryOutput::CreateFile(std::string_view name, Status* status) {
  static_cast<void>(name);
  pending_.clear();
  committed_ = {};
  *status = Status::Ok();
  return std::make_unique<File>(this);
}

}  // namespace zarvok
