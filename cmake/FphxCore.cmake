# The core: libraries without widgets that both programs and the command line
# build on. A core library links only Qt Core, Sql and Network, libraries that
# are not Qt, and other core libraries; fphx_check_core() refuses the rest.

# fphx_core_library(<name> <sources...>)
function(fphx_core_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY FPHX_CORE_LIBRARIES ${name})
endfunction()

# Called once every target is declared.
function(fphx_check_core)
  get_property(core GLOBAL PROPERTY FPHX_CORE_LIBRARIES)
  foreach(target IN LISTS core)
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dependency IN LISTS direct interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dependency "${dependency}")
      if(dependency MATCHES "^Qt6::(.*)$")
        if(NOT CMAKE_MATCH_1 MATCHES "^(Core|Sql|Network)$")
          message(FATAL_ERROR "core library ${target} may not link ${dependency}")
        endif()
      elseif(dependency MATCHES "^fphx_" AND NOT dependency STREQUAL "fphx_options")
        if(NOT dependency IN_LIST core)
          message(FATAL_ERROR "core library ${target} may not depend on ${dependency}, which is not core")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
