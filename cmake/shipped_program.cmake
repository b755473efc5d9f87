# A program that ships. Windows builds stand alone (-static), land in dist/<target>/
# stripped, with their debug information in <name>.debug beside them, and carry their
# file properties and application manifest (windows_metadata.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/windows_metadata.cmake)

# Natively the shipped code is built hardened, as Debian builds its packages: the C
# library's checked string and memory functions (FORTIFY, which needs the optimiser, so
# not in a Debug build), a stack protector, and the program's relocations made read-only
# before it runs (RELRO, bound at start with -z now). The Windows builds link statically
# against MinGW's runtime, whose checked functions need a library of their own: there the
# linker's defaults (DEP, ASLR) stand.
function(velmora_hardening target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
                           $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
  endif()
endfunction()

function(velmora_program target)
  velmora_warnings(${target})
  velmora_hardening(${target})
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_SOURCE_DIR}/dist/${VELMORA_TARGET})
    velmora_windows_metadata(${target})
    velmora_split_debug_info(${target})
  endif()
endfunction()

# Keeps the linker's debug information in <name>.debug and strips the program; the
# program names that file (and its CRC) in a .gnu_debuglink section, so a debugger
# given a crash of the stripped program still finds the symbols and lines.
function(velmora_split_debug_info target)
  set(debug_file ${target}.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file}
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target}, its debug information kept in ${debug_file}"
    VERBATIM)
endfunction()
