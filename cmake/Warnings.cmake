# Warnings for all of our own targets.
function(zul5_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
      -Wno-sign-conversion -Wdouble-promotion -Wcast-align)
  endif()
endfunction()
