# cmake -DKX_LINKS=<file> [-DKX_EXTRA_LINK=<library>:<linked>] -P KxLayerCheck.cmake
# Fails, naming each offence, when a layered library links one of a higher layer (or of
# its own, outside the platform and the top). KX_EXTRA_LINK adds one link before the
# check, so that a test can show the check failing.
include(${CMAKE_CURRENT_LIST_DIR}/KxLayers.cmake)
if(NOT KX_LINKS OR NOT EXISTS "${KX_LINKS}")
  message(FATAL_ERROR "no link lists to check: ${KX_LINKS}")
endif()
set(KX_CHECKED "")
include(${KX_LINKS})
if(KX_EXTRA_LINK)
  string(REPLACE ":" ";" _extra "${KX_EXTRA_LINK}")
  list(GET _extra 0 _from)
  list(GET _extra 1 _to)
  list(APPEND KX_LINKS_${_from} ${_to})
endif()

set(_offences "")
foreach(_lib IN LISTS KX_CHECKED)
  set(_layer ${KX_LAYER_${_lib}})
  foreach(_linked IN LISTS KX_LINKS_${_lib})
    # A static library's private links show in its usage requirements as link-only.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _linked "${_linked}")
    # Link items that are not layered libraries (system packages, the test kit) are
    # not ours to order.
    if(NOT DEFINED KX_LAYER_${_linked})
      continue()
    endif()
    set(_other ${KX_LAYER_${_linked}})
    if(_other GREATER _layer)
      string(APPEND _offences "  ${_lib} links ${_linked}, a library above it\n")
    elseif(_other EQUAL _layer AND NOT _layer EQUAL 0 AND NOT _layer EQUAL 60)
      string(APPEND _offences "  ${_lib} links ${_linked}, a library of its own layer\n")
    endif()
  endforeach()
endforeach()
list(LENGTH KX_CHECKED _count)
if(_offences)
  message(FATAL_ERROR "The libraries link against the layer order:\n${_offences}")
endif()
message(STATUS "${_count} libraries link only below their layer")
