# Include roots per layer. A target sees a layer's headers only through that
# layer's root: a folder of the build tree holding symbolic links to the
# layer's source folders (or single headers), made at configure time. No
# target gets the source root itself, so a module source that names
# "host/..." finds nothing to include, however its targets link.
#
# mesora_layer_root(<name> [DIRS <top-relative folders>...] [FILES <top-relative headers>...])
# makes ${CMAKE_BINARY_DIR}/layers/<name> and sets MESORA_LAYER_<name> to it.
function(mesora_layer_root name)
  cmake_parse_arguments(L "" "" "DIRS;FILES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir ${L_DIRS})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  foreach(header ${L_FILES})
    get_filename_component(parent ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  set(MESORA_LAYER_${name} ${root} PARENT_SCOPE)
endfunction()
