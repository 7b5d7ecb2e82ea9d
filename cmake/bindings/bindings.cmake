# The host and the game library import each other. Both are linked from lists that generate.py
# writes into SARN_BINDINGS, so that neither needs the other to be built first.
#
#   sarn_bindings        the generated headers sarn_hooks.h and probe_list.h
#   sarn_host_imports    link this to call the host's exports (the game library does)
#   sarn_game_imports    link this to call the game library's exports (the host does)
#   sarn_export(<target> <sarn_fast|sarn_game>)   exports exactly that list

set(SARN_FUNCTION_LIST ${CMAKE_SOURCE_DIR}/standin/game/functions.txt CACHE FILEPATH
  "The guest addresses of the game's functions")
set(SARN_BINDINGS ${CMAKE_BINARY_DIR}/bindings)

set(generator ${CMAKE_CURRENT_LIST_DIR}/generate.py ${SARN_FUNCTION_LIST}
  ${CMAKE_SOURCE_DIR}/src/overrides.txt)
set(outputs probe_list.h sarn_hooks.h sarn_fast.def sarn_fast.exports sarn_game.def
  sarn_game.exports ios/sarn_game.exports ios/sarn_game.undefs)
list(TRANSFORM outputs PREPEND ${SARN_BINDINGS}/)
add_custom_command(OUTPUT ${outputs} DEPENDS ${generator}
  COMMAND ${SARN_PYTHON} ${generator} ${SARN_BINDINGS})
add_custom_target(sarn_generate_bindings ALL DEPENDS ${outputs})

add_library(sarn_bindings INTERFACE)
target_include_directories(sarn_bindings INTERFACE ${SARN_BINDINGS})
add_dependencies(sarn_bindings sarn_generate_bindings)

# An ELF library leaves the names undefined, and the dynamic linker binds them.
function(sarn_import_library target module)
  add_library(${target} INTERFACE)
  if(WIN32)
    set(library ${SARN_BINDINGS}/${module}.lib)
    # Not LLVM's tool: from its libraries GNU ld makes an empty import table for an ".exe".
    add_custom_command(OUTPUT ${library} DEPENDS ${SARN_BINDINGS}/${module}.def
      COMMAND x86_64-w64-mingw32-dlltool -d ${SARN_BINDINGS}/${module}.def -l ${library}
      WORKING_DIRECTORY ${SARN_BINDINGS})
    add_custom_target(${target}_library DEPENDS ${library})
    add_dependencies(${target}_library sarn_generate_bindings)
    add_dependencies(${target} ${target}_library)
    target_link_libraries(${target} INTERFACE ${library})
  endif()
endfunction()
sarn_import_library(sarn_host_imports sarn_fast)
sarn_import_library(sarn_game_imports sarn_game)

function(sarn_export target module)
  if(WIN32)
    set(list ${SARN_BINDINGS}/${module}.def)
    target_link_options(${target} PRIVATE ${list})
  else()
    set(list ${SARN_BINDINGS}/${module}.exports)
    target_link_options(${target} PRIVATE LINKER:--version-script=${list})
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
  add_dependencies(${target} sarn_generate_bindings)
endfunction()
