# One warning policy for every target of the project, on all three builds.
option(VELMORA_WERROR "Treat warnings as errors" ON)

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A test executable: linked statically on Windows so Wine needs no MinGW DLLs.
function(velmora_test_program target)
  velmora_warnings(${target})
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
