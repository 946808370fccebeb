# Build-time network origins: https, a host, an optional port, no path and no trailing slash.
# Also usable as a script: cmake -DORIGIN=<text> -P CheckOrigin.cmake
function(kestrova_check_origin name value)
  if(NOT value MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
    message(FATAL_ERROR "${name} must be an https origin with a host and no path or trailing slash, not '${value}'")
  endif()
endfunction()

function(kestrova_check_host name value)
  if(NOT value MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "${name} must be a bare host name, not '${value}'")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ORIGIN)
  kestrova_check_origin(ORIGIN "${ORIGIN}")
endif()
