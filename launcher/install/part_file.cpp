/*
 * Holds the output handle for as long as the temporary file is unfinished, so that the destructor
 * can tell from the handle alone whether there is something to delete.
 */
#include "launcher/install/part_file.h"

#include <algorithm>

#include "launcher/run/file_utilities.h"
#include "support/files.h"

namespace loader {

PartFile::PartFile(std::filesystem::path destination)
    : destination_(std::move(destination)), temporary_(WithSuffix(destination_, kPartSuffix)) {
  sarn::CreateFolders(destination_.parent_path());
  file_ = OutputFile::Create(temporary_);
}

PartFile::~PartFile() {
  if (!file_) return;
  file_.reset();
  RemoveAll(temporary_);
}

bool PartFile::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered, so the rest is offered again; zero means failure
    // and ends the loop.
    const size_t taken = file_->WriteSome(bytes.first(std::min(bytes.size(), kMaxTransferBytes)));
    if (taken == 0) return false;
    bytes = bytes.subspan(taken);
  }
  return true;
}

bool PartFile::Commit() {
  // Closes the file before the move and leaves the destructor nothing to delete.
  file_.reset();
  return !sarn::MoveIntoPlace(temporary_, destination_);
}

}  // namespace loader
