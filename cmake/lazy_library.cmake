# Libraries that the program opens at the first call of one of their functions
# (platform/os/lazy_library.h) are not linked: a target gets their headers and the name the
# system's loader knows each by, read from the library file found here.

# tarvokin_lazy_library(TARGET NAME MACRO SOURCE INCLUDE_DIRS...): TARGET compiles SOURCE, the
# forwarders of the library NAME (as given to the linker: pq, curl, ssl, zip), with MACRO set to
# the library's loader name and the given include directories.
function(tarvokin_lazy_library target name macro source)
  find_library(TARVOKIN_LIB_${name} NAMES ${name} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${TARVOKIN_LIB_${name}}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(failed OR NOT found)
    message(FATAL_ERROR "cannot read the loader's name of ${TARVOKIN_LIB_${name}}")
  endif()
  target_sources(${target} PRIVATE ${source})
  # Hidden: the forwarders must never be exported, or a library linked directly (the sandbox
  # links OpenSSL) would call them in place of its own functions.
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS -fvisibility=hidden
                              COMPILE_DEFINITIONS "${macro}=\"${CMAKE_MATCH_1}\"")
  target_include_directories(${target} PUBLIC ${ARGN})
  target_link_libraries(${target} PUBLIC tarvokin_platform_os)
endfunction()
