/*
 * Copies one entry at a time through a temporary file, feeding each piece to the hash and to the
 * file, so the digest needs no second read. Only when the whole entry has arrived is it compared
 * with the known dump, moved into place and entered in the journal, in that order. The journal
 * then lets a later run skip it.
 */
#include "launcher/install/verified_copy.h"

#include "launcher/install/part_file.h"
#include "launcher/run/file_utilities.h"
#include "launcher/system/sha256.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {

VerifiedCopy::VerifiedCopy(Run& run, uint64_t expected_bytes)
    : run_(run), journal_(run.folders.ResumeJournal()), expected_bytes_(expected_bytes) {}

bool VerifiedCopy::CopyEntry(Source& source, const Entry& entry, const CopyTarget& target) {
  if (run_.ui().Cancelled()) return false;
  if (IsInPlace(entry, target)) {
    // A skipped file still counts as copied, or the bar would never reach its end.
    ReportCopyProgress(entry.size);
    return true;
  }
  run_.ui().Stage("Copying " + target.label + " (" + FormatGigabytes(entry.size) + ")");
  PartFile part(target.destination);
  if (!part.IsOpen()) {
    run_.report.error() = "Could not create " + sarn::PrintablePath(part.temporary());
    return false;
  }
  const std::optional<std::string> digest = Stream(source, entry, target, part);
  // Returning here destroys the uncommitted part file, which deletes the temporary file and leaves
  // the destination as it was.
  if (!digest) return false;

  const bool differs =
      target.known && (target.known->sha256 != *digest || target.known->size != entry.size);
  // Comes before the move: a stop between the two must not leave a differing file under a valid
  // marker.
  if (differs && !WithdrawInstallMarker()) return false;
  if (!part.Commit())
    return run_.report.Fail("Could not write " + sarn::PrintablePath(target.destination));
  // Recorded only after the move, so a stop in between costs one more copy instead of listing a
  // file that is not there.
  journal_.RecordInstalled(target.destination, {entry.size, *digest});
  if (differs) {
    differing_.push_back(target.label);
    run_.report.Log("differs from the known dump: " + target.label);
  }
  return true;
}

// A file that was recorded as differing is copied again: the source may be the right one by now.
bool VerifiedCopy::IsInPlace(const Entry& entry, const CopyTarget& target) const {
  const Expected* recorded = journal_.Find(target.destination);
  // The file is not hashed again: the recorded digest is trusted as long as the size on disk still
  // fits.
  return recorded && (!target.known || target.known->sha256 == recorded->sha256) &&
         HasSize(target.destination, entry.size);
}

std::optional<std::string> VerifiedCopy::Stream(Source& source, const Entry& entry,
                                                const CopyTarget& target, PartFile& part) {
  Sha256 hash;
  std::string error;
  const Sink write_copied_chunk = [&](std::span<const uint8_t> piece) {
    // Asked for each piece, so a large file can be cancelled midway.
    if (run_.ui().Cancelled()) return false;
    hash.Update(piece);
    if (!part.Write(piece)) {
      error = "Write error on " + sarn::PrintablePath(target.destination) + " (disk full?)";
      return false;
    }
    ReportCopyProgress(piece.size());
    return true;
  };
  if (!source.Extract(entry, write_copied_chunk, error)) {
    // A cancelled copy also ends up here, with no message set, and is not reported as an error.
    if (!run_.ui().Cancelled()) run_.report.Fail(error);
    return std::nullopt;
  }
  std::optional<std::string> digest = hash.HexDigest();
  if (!digest) run_.report.Fail("Could not compute the SHA-256 of " + target.label);
  return digest;
}

// An earlier install is about to lose a good file, and must no longer start by itself.
bool VerifiedCopy::WithdrawInstallMarker() {
  const std::filesystem::path marker = run_.folders.InstallMarker();
  RemoveAll(marker);
  // Goes by whether the marker is still there, so one that never existed counts as withdrawn.
  return !sarn::FileExists(marker) ||
         run_.report.Fail("Could not remove " + sarn::PrintablePath(marker));
}

void VerifiedCopy::ReportCopyProgress(uint64_t more_bytes) {
  copied_bytes_ += more_bytes;
  run_.ui().Progress(kCopyProgress.At(copied_bytes_, expected_bytes_));
}

}  // namespace loader
