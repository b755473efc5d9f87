# One warning policy for every target of the project, on all three builds.
option(VELMORA_WERROR "Treat warnings as errors" ON)

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A program that ships: Windows builds stand alone (-static) and land in dist/<target>/.
function(velmora_program target)
  velmora_warnings(${target})
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_SOURCE_DIR}/dist/${VELMORA_TARGET})
  endif()
endfunction()

# A test executable: linked statically on Windows so Wine needs no MinGW DLLs.
function(velmora_test_program target)
  velmora_warnings(${target})
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
