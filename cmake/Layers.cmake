# One static library per source folder. A folder's headers are visible only to the folder itself
# and to the targets that link it, through a build-tree include root that holds a link to that one
# folder; so a header included "upwards" (from a folder that does not depend on it) fails to compile.
#
#   tesk_layer(<target> <folder> <include-as> [QT] [DEPS <targets>...])
#
# <include-as> is the path that sources write before the header name, e.g. "Link" for
# #include "Link/Protocol.h". A QT layer is a Qt Widgets library with AUTOMOC; its folder's "core"
# subfolder is not part of it (that is the headless half, a layer of its own).
function(tesk_layer target folder include_as)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(link_parent ${root}/${include_as} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  # A layer may name a folder that does not exist yet; its link dangles until the folder comes.
  if(NOT IS_SYMLINK ${root}/${include_as})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${include_as} SYMBOLIC)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(ARG_QT)
    # Headers are listed so AUTOMOC sees header-only Q_OBJECT classes too.
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${headers})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${folder}/core/")
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PUBLIC Qt6::Widgets)
      # CMake 3.25's moc step does not rerun when a header joins the target: when the target's
      # sources change, drop the step's stamp so it runs again.
      set(list_file ${PROJECT_BINARY_DIR}/autogen-sources/${target}.txt)
      set(old_list "")
      if(EXISTS ${list_file})
        file(READ ${list_file} old_list)
      endif()
      if(NOT old_list STREQUAL "${sources}")
        file(WRITE ${list_file} "${sources}")
        file(REMOVE ${PROJECT_BINARY_DIR}/${target}_autogen/timestamp)
      endif()
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    if(ARG_QT)
      target_link_libraries(${target} INTERFACE Qt6::Widgets)
    endif()
  endif()
endfunction()
