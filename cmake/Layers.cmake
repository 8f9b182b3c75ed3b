# One static library per source folder. A folder's headers are visible only to the folder itself
# and to the targets that link it, through a build-tree include root that holds a link to that one
# folder; so a header included "upwards" (from a folder that does not depend on it) fails to compile.
#
#   tesk_layer(<target> <folder> <include-as> [DEPS <targets>...])
#
# <include-as> is the path that sources write before the header name, e.g. "Link" for
# #include "Link/Protocol.h".
function(tesk_layer target folder include_as)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(link_parent ${root}/${include_as} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT EXISTS ${root}/${include_as})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${include_as} SYMBOLIC)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
