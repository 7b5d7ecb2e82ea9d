#pragma once

#include <memory>

#include "launcher/run/folders.h"
#include "launcher/run/reporter.h"
#include "launcher/system/folder_lock.h"
#include "launcher/system/machine.h"

namespace loader {

// What every step of one install or phone build is given. It lives on the run's thread.
struct Run {
  // `journal_name` is the run's journal in the logs folder; `error` is the caller's, and empty.
  Run(Folders run_folders, const Machine& run_machine, InstallUi& ui, const char* journal_name,
      std::string& error)
      : folders(std::move(run_folders)),
        machine(run_machine),
        report(ui, folders.Logs() / journal_name, error) {}

  InstallUi& ui() const { return report.ui(); }

  // Keeps other launchers out of the data folder until the run ends. Fails while another works
  // there: two runs would write over each other's work files.
  bool HoldDataFolder();

  const Folders folders;
  const Machine& machine;
  Reporter report;

 private:
  std::unique_ptr<FolderLock> data_lock_;
};

}  // namespace loader
