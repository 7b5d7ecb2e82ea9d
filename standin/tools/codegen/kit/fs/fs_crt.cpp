// What a compiler for Windows expects of a C run time, and ucrtbase.dll does not export.

extern "C" int _fltused = 0;

// Touches each page of a new stack frame of RAX bytes, so that the guard page moves down with it.
// It must preserve every register.
asm(R"(
  .text
  .globl __chkstk
__chkstk:
  push %rax
  push %rcx
  lea 24(%rsp), %rcx
1:
  cmp $4096, %rax
  jb 2f
  sub $4096, %rcx
  test %al, (%rcx)
  sub $4096, %rax
  jmp 1b
2:
  sub %rax, %rcx
  test %al, (%rcx)
  pop %rcx
  pop %rax
  ret
)");
