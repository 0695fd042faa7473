# libtelnet, found in one place for the main build and the fuzz tree: the telnet filter of the
# Linux line (platform/linux/linetelnet.cpp) uses it where it is installed.
find_library(TELNET_LIB telnet)

# Links libtelnet into target, where it was found.
function(link_libtelnet target)
  if(TELNET_LIB)
    target_link_libraries(${target} PUBLIC ${TELNET_LIB})
  endif()
endfunction()
