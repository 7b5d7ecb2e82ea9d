# Targets for the dependencies that `./dev setup` has put into the cache.

set(recipe_files ${CMAKE_CURRENT_LIST_DIR}/dependencies/sources.txt
  ${CMAKE_CURRENT_LIST_DIR}/dependencies/CMakeLists.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipe_files})
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${recipe_files} OUTPUT_VARIABLE recipe)
string(SHA256 digest "${recipe}")
string(SUBSTRING ${digest} 0 12 digest)

set(sources ${SARN_CACHE}/dependencies-${digest}/sources)
if(CMAKE_CROSSCOMPILING)
  set(libraries ${SARN_CACHE}/dependencies-${digest}/${SARN_PRESET}/lib)
else()
  set(libraries ${SARN_CACHE}/dependencies-${digest}/linux/lib)
endif()
if(NOT EXISTS ${libraries})
  message(FATAL_ERROR "The dependencies are not prepared: use ./dev configure ${SARN_PRESET}")
endif()

function(sarn_dependency name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LIBRARY" "INCLUDE;DEFINE;DEPS")
  if(ARG_LIBRARY)
    add_library(${name} UNKNOWN IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${libraries}/${ARG_LIBRARY})
  else()
    add_library(${name} INTERFACE IMPORTED GLOBAL)
  endif()
  target_include_directories(${name} INTERFACE ${ARG_INCLUDE})
  target_compile_definitions(${name} INTERFACE ${ARG_DEFINE})
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
endfunction()

if(WIN32)
  sarn_dependency(SDL3::SDL3 LIBRARY libSDL3.dll.a INCLUDE ${sources}/sdl3/include)
  file(COPY ${libraries}/SDL3.dll DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  sarn_dependency(SDL3::SDL3 LIBRARY libSDL3.so INCLUDE ${sources}/sdl3/include)
  file(COPY ${libraries}/libSDL3.so.0 DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} FOLLOW_SYMLINK_CHAIN)
endif()
sarn_dependency(fmt::fmt LIBRARY libfmt.a INCLUDE ${sources}/fmt/include)
# Built without thread-local storage for Windows: see dependencies/CMakeLists.txt.
sarn_dependency(spdlog::spdlog LIBRARY libspdlog.a INCLUDE ${sources}/spdlog/include
  DEFINE SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL $<$<BOOL:${WIN32}>:SPDLOG_NO_TLS>
  DEPS fmt::fmt Threads::Threads)
# By default it reads its input through 64-bit pointers. Inlined, that breaks the aliasing rules, and
# GCC may hash an array of words before it has been written. 0 reads with memcpy, at no cost.
sarn_dependency(xxhash::xxhash INCLUDE ${sources}/xxhash DEFINE XXH_INLINE_ALL XXH_FORCE_MEMORY_ACCESS=0)
sarn_dependency(vulkan::headers INCLUDE ${sources}/vulkan/vulkan-headers/include)
sarn_dependency(vma::vma INCLUDE ${sources}/vma/include DEPS vulkan::headers)
# One source file defines VOLK_IMPLEMENTATION, with the surface platforms it needs.
sarn_dependency(volk::volk INCLUDE ${sources}/volk DEPS vulkan::headers ${CMAKE_DL_LIBS})
sarn_dependency(GTest::gtest LIBRARY libgtest.a INCLUDE ${sources}/googletest/googletest/include
  DEPS Threads::Threads)
sarn_dependency(GTest::gmock LIBRARY libgmock.a INCLUDE ${sources}/googletest/googlemock/include
  DEPS GTest::gtest)
sarn_dependency(GTest::gtest_main LIBRARY libgtest_main.a DEPS GTest::gtest)
if(NOT SARN_PRESET STREQUAL arm64)
  sarn_dependency(spirv::tools LIBRARY libSPIRV-Tools.a INCLUDE ${sources}/spirv-tools/include)
endif()

sarn_dependency(imgui::headers INCLUDE ${sources}/imgui)
set(SARN_IMGUI_SOURCES imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp)
list(TRANSFORM SARN_IMGUI_SOURCES PREPEND ${sources}/imgui/)

# A cross compiler must not see the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/toml)
file(CREATE_LINK /usr/include/toml++ ${CMAKE_BINARY_DIR}/toml/toml++ SYMBOLIC)
sarn_dependency(toml::toml INCLUDE ${CMAKE_BINARY_DIR}/toml)
