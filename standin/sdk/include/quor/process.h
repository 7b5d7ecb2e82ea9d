// What the run time offers its plug-ins of the process that they run in. Thread-safe.
#pragma once

#include <string>

namespace quor::os {

void SetCurrentThreadName(const std::string& name);

// A function that the host exports, or null.
void* FindHostExport(const char* symbol);

}  // namespace quor::os
