set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
if(WIN32)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
endif()

# Paths relative to the checkout let every checkout share one compiler cache.
set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_DIR=${SARN_CACHE}/ccache CCACHE_MAXSIZE=10G
  CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ccache)
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})

# Line tables are enough for stack traces, and build much faster than full debug information.
set(SARN_DEBUG_FLAG -g1 CACHE STRING "-g for stepping through the code in a debugger")
if(SARN_SANITIZERS)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 ${SARN_DEBUG_FLAG} -fno-omit-frame-pointer")
  add_compile_options(-fsanitize=${SARN_SANITIZERS} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SARN_SANITIZERS} -fuse-ld=lld)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  if(SARN_PRESET STREQUAL asan)
    # The fuzzers share this preset's libraries, which saves building everything once more.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
else()
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 ${SARN_DEBUG_FLAG} -DNDEBUG")
endif()
set(CMAKE_C_FLAGS_RELWITHDEBINFO ${CMAKE_CXX_FLAGS_RELWITHDEBINFO})

# Designated initialisers leave fields at their defaults on purpose.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Werror;-Wno-missing-field-initializers>")
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  # GCC 12 raises these inside its own std::string and std::optional.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict;-Wno-maybe-uninitialized;-Wno-psabi>")
endif()

if(WIN32)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0A00)
  # Without a futex, libstdc++ 12's own semaphore can miss its wake-up. Every wait with a stop token
  # ends on one, so stopping a worker could hang. std::atomic::wait has the same fault: avoid it.
  add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
  foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
else()
  add_compile_options(-fno-semantic-interposition)
endif()

include_directories(${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
find_package(Threads REQUIRED)
set(SARN_PYTHON /usr/bin/python3 -B)
