// Writes "crash.txt" in the current folder when a thread crashes. Takes no lock of the host's.
#include <windows.h>
// After windows.h, which it does not include.
#include <dbghelp.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMostFrames = 48;
constexpr ULONG kLongestSymbol = 255;

void WriteException(std::FILE* file, const EXCEPTION_RECORD& record) {
  std::fprintf(file, "exception 0x%08lX at %016llX\n", record.ExceptionCode,
               reinterpret_cast<ULONG_PTR>(record.ExceptionAddress));
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    std::fprintf(file, "  %s address 0x%llX\n",
                 record.ExceptionInformation[0] == 0 ? "read" : "write",
                 record.ExceptionInformation[1]);
  }
}

void WriteRegisters(std::FILE* file, const CONTEXT& c) {
  std::fprintf(file, "rax=%llX rbx=%llX rcx=%llX rdx=%llX\n", c.Rax, c.Rbx, c.Rcx, c.Rdx);
  std::fprintf(file, "rsi=%llX rdi=%llX rsp=%llX rbp=%llX\n", c.Rsi, c.Rdi, c.Rsp, c.Rbp);
  std::fprintf(file, "r8=%llX r9=%llX r10=%llX r11=%llX r12=%llX r13=%llX r14=%llX r15=%llX\n",
               c.R8, c.R9, c.R10, c.R11, c.R12, c.R13, c.R14, c.R15);
}

void WriteFrame(std::FILE* file, int number, DWORD64 address) {
  const HANDLE process = GetCurrentProcess();
  char module[MAX_PATH] = "?";
  if (const DWORD64 base = SymGetModuleBase64(process, address)) {
    GetModuleFileNameA(reinterpret_cast<HMODULE>(base), module, MAX_PATH);
  }
  SYMBOL_INFO_PACKAGE symbol{};
  symbol.si.SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol.si.MaxNameLen = kLongestSymbol;
  DWORD64 offset = 0;
  if (SymFromAddr(process, address, &offset, &symbol.si)) {
    const char* separator = std::strrchr(module, '\\');
    std::fprintf(file, "#%02d %s!%s+0x%llX\n", number, separator ? separator + 1 : module,
                 symbol.si.Name, offset);
  } else {
    std::fprintf(file, "#%02d %s!0x%llX\n", number, module, address);
  }
}

// The walk changes the context, hence the copy.
void WriteStack(std::FILE* file, CONTEXT context) {
  SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
  SymInitialize(GetCurrentProcess(), nullptr, TRUE);
  STACKFRAME64 frame{};
  frame.AddrPC = {context.Rip, 0, AddrModeFlat};
  frame.AddrFrame = {context.Rbp, 0, AddrModeFlat};
  frame.AddrStack = {context.Rsp, 0, AddrModeFlat};
  for (int number = 0; number < kMostFrames; ++number) {
    if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame,
                     &context, nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr) ||
        frame.AddrPC.Offset == 0) {
      return;
    }
    WriteFrame(file, number, frame.AddrPC.Offset);
  }
}

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* exception) {
  if (std::FILE* file = std::fopen("crash.txt", "w")) {
    WriteException(file, *exception->ExceptionRecord);
    WriteRegisters(file, *exception->ContextRecord);
    // The stack walk may itself crash in a damaged process.
    std::fflush(file);
    WriteStack(file, *exception->ContextRecord);
    std::fclose(file);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The priority puts it before every other static initialiser of the host.
[[gnu::constructor(101)]] void InstallCrashReportFilter() {
  SetUnhandledExceptionFilter(CrashReportFilter);
}

}  // namespace
