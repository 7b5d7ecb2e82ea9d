/*
 * Creates the data folder first, since the lock file lies in it, then keeps the lock as a member.
 */
#include "launcher/run/run.h"

#include "support/files.h"
#include "support/text.h"

namespace loader {

bool Run::HoldDataFolder() {
  const std::filesystem::path lock_file = folders.DataLock();
  sarn::CreateFolders(lock_file.parent_path());
  std::string reason;
  data_lock_ = FolderLock::Take(lock_file, reason);
  if (data_lock_) return true;
  // An empty reason with no lock means that another launcher holds it.
  if (!reason.empty()) {
    return report.Fail("Could not create " + sarn::PrintablePath(lock_file) + ": " + reason);
  }
  return report.Fail("Another launcher is at work in " + sarn::PrintablePath(folders.Data()) +
                     ". Wait until it has finished, then try again.");
}

}  // namespace loader
