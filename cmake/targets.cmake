# The few kinds of target that every folder declares.

include(GoogleTest)

function(sarn_add_folders)
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    if(found)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# Adds every folder below the given ones that has a CMakeLists.txt.
function(sarn_add_folders_under)
  foreach(root ${ARGN})
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${root}/CMakeLists.txt)
    foreach(list ${lists})
      cmake_path(GET list PARENT_PATH folder)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endfunction()

# sarn_library(<name> SOURCES <file>... [DEPS <target>...] [PRIVATE_DEPS <target>...])
function(sarn_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS")
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A library that goes into the hosts whole: nothing there refers to its cvars or overrides.
function(sarn_host_library name)
  sarn_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SARN_HOST_LIBRARIES ${name})
endfunction()

# Links every object of the libraries into the target. Not with WHOLE_ARCHIVE: CMake names a library
# again after each one that depends on it, which would define everything twice.
function(sarn_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  foreach(library ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  endforeach()
endfunction()

function(sarn_preset_wanted result)
  set(presets ${ARGN})
  if(NOT presets)
    set(presets linux asan tsan)
  endif()
  if(SARN_PRESET IN_LIST presets)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# sarn_test(<name> LABEL <label> SOURCES <file>... [DEPS <target>...] [PRESETS <preset>...])
# A GoogleTest program, built in the given presets (by default linux, asan and tsan); elsewhere the
# target does not exist. Each case is the CTest test "<preset>.<Suite>.<Case>".
function(sarn_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LABEL" "SOURCES;DEPS;PRESETS")
  sarn_preset_wanted(wanted ${ARG_PRESETS})
  if(NOT wanted)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sarn_test_support GTest::gmock GTest::gtest_main)
  # Test bodies are long and run once: optimising them costs more than it saves.
  target_compile_options(${name} PRIVATE -O0 $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=fuzzer-no-link>)
  gtest_discover_tests(${name} TEST_PREFIX ${SARN_PRESET}. NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300)
endfunction()

# sarn_system_test(<file.py> LABEL <label> [PRESETS <preset>...] [TESTS <regex>])
# Each test_* function of the pytest file (or each that matches TESTS) is the CTest test
# "<preset>.<file>.<function>", run against the preset's programs. See tests/system/harness.py.
function(sarn_system_test file)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LABEL;TESTS" "PRESETS")
  sarn_preset_wanted(wanted ${ARG_PRESETS})
  if(NOT wanted)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  cmake_path(GET file STEM stem)
  file(STRINGS ${file} functions REGEX "^def test_")
  list(TRANSFORM functions REPLACE "^def (test_[A-Za-z0-9_]+).*" "\\1")
  if(ARG_TESTS)
    list(FILTER functions INCLUDE REGEX ${ARG_TESTS})
  endif()
  if(NOT functions)
    message(FATAL_ERROR "No test of ${file} is selected")
  endif()
  foreach(function ${functions})
    set(test ${SARN_PRESET}.${stem}.${function})
    add_test(NAME ${test} COMMAND ${SARN_PYTHON} -m pytest -q -x -p no:cacheprovider
      --basetemp=${CMAKE_BINARY_DIR}/scratch/${stem}.${function}
      ${CMAKE_CURRENT_SOURCE_DIR}/${file}::${function})
    # A host keeps at least two processors busy: its own threads and the software driver's.
    set_tests_properties(${test} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 900 COST 10 PROCESSORS 2
      ENVIRONMENT SARN_PRESET=${SARN_PRESET})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/scratch)
endfunction()

# sarn_bench(<name> SOURCES <file>... [DEPS <target>...]): see bench/bench.h. Preset linux only.
function(sarn_bench name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS")
  if(NOT SARN_PRESET STREQUAL linux)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sarn_bench_main)
  set_property(GLOBAL APPEND_STRING PROPERTY SARN_BENCHMARKS "$<TARGET_FILE:${name}>\n")
  # Once each, for its claims: a benchmark that no longer works fails the tests. Without the
  # validation layer, as ./dev bench runs them.
  add_test(NAME ${SARN_PRESET}.bench.${name} COMMAND ${name} --quick)
  set_tests_properties(${SARN_PRESET}.bench.${name} PROPERTIES LABELS bench TIMEOUT 300
    ENVIRONMENT_MODIFICATION VK_INSTANCE_LAYERS=unset:)
endfunction()

function(sarn_write_benchmark_list)
  get_property(programs GLOBAL PROPERTY SARN_BENCHMARKS)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${programs}")
endfunction()

# sarn_embed_shaders(<target> SOURCES <name.vert|.geom|.frag|.comp>... [NAME <name>]
#                    [DEFINES <NAME[=value]>...])
# Compiles GLSL to SPIR-V 1.3. The target's sources embed the words like this:
#   constexpr uint32_t kBlit[] = {
#   #include "spirv/blit.frag.inc"
#   };
# NAME replaces "blit.frag", for a variant of one source made with DEFINES.
function(sarn_embed_shaders target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME" "SOURCES;DEFINES")
  list(TRANSFORM ARG_DEFINES PREPEND -D)
  set(folder ${CMAKE_BINARY_DIR}/embedded/${target})
  file(MAKE_DIRECTORY ${folder}/spirv)
  foreach(source ${ARG_SOURCES})
    cmake_path(GET source FILENAME name)
    if(ARG_NAME)
      set(name ${ARG_NAME})
    endif()
    cmake_path(ABSOLUTE_PATH source)
    set(output ${folder}/spirv/${name}.inc)
    add_custom_command(OUTPUT ${output} DEPENDS ${source} DEPFILE ${output}.d
      COMMAND glslangValidator --quiet --target-env vulkan1.1 -x ${ARG_DEFINES}
        --depfile ${output}.d -o ${output} ${source} VERBATIM)
    add_custom_target(${target}.${name} DEPENDS ${output})
    add_dependencies(${target} ${target}.${name})
  endforeach()
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
