# The libraries' layers, lowest first: the platform stand-ins, kx_core, kx_effects,
# kx_media, the GUI kit stand-in, kx_widgets, kx_browser, and kx_plugin with
# kx_aaxwrapper at the top. A library links only libraries of a lower layer; the
# platform stand-ins link each other, and the two top libraries each other (the
# plug-in object derives from the host binding's base, which constructs it).
set(KX_LAYERS pf_macos:0 pf_vst2:0 pf_audiotoolbox:0 pf_aax:0 pf_kitbase:0 kx_core:10 kx_effects:20 kx_media:30
    pf_vstgui:35 kx_widgets:40 kx_browser:50 kx_plugin:60 kx_aaxwrapper:60)
set(KX_LAYERED_LIBRARIES "")
foreach(_entry IN LISTS KX_LAYERS)
  string(REPLACE ":" ";" _pair "${_entry}")
  list(GET _pair 0 _lib)
  list(GET _pair 1 KX_LAYER_${_lib})
  list(APPEND KX_LAYERED_LIBRARIES ${_lib})
endforeach()

# kx_write_layer_links(<file>): writes each layered library's link list, as CMake's
# target properties hold it, for the check script (cmake/KxLayerCheck.cmake).
function(kx_write_layer_links file)
  set(_out "")
  foreach(_lib IN LISTS KX_LAYERED_LIBRARIES)
    if(NOT TARGET ${_lib})
      continue()
    endif()
    get_target_property(_type ${_lib} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_lib} LINK_LIBRARIES)
      if(_own)
        list(APPEND _links ${_own})
      endif()
    endif()
    get_target_property(_usage ${_lib} INTERFACE_LINK_LIBRARIES)
    if(_usage)
      list(APPEND _links ${_usage})
    endif()
    list(REMOVE_DUPLICATES _links)
    string(APPEND _out "set(KX_LINKS_${_lib} \"${_links}\")\n")
    string(APPEND _out "list(APPEND KX_CHECKED ${_lib})\n")
  endforeach()
  file(WRITE ${file} "${_out}")
endfunction()
