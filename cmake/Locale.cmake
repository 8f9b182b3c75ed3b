# Builds every locale/<domain>/<lang>.po into <build>/locale/<lang>/LC_MESSAGES/<domain>.mo
find_program(MSGFMT_PROGRAM msgfmt)
file(GLOB_RECURSE TESK_PO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/locale/*.po)
set(TESK_MO_FILES)
if(MSGFMT_PROGRAM)
  foreach(po ${TESK_PO_FILES})
    get_filename_component(lang ${po} NAME_WE)
    get_filename_component(dir ${po} DIRECTORY)
    get_filename_component(domain ${dir} NAME)
    set(mo ${PROJECT_BINARY_DIR}/locale/${lang}/LC_MESSAGES/${domain}.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/locale/${lang}/LC_MESSAGES
      COMMAND ${MSGFMT_PROGRAM} --check -o ${mo} ${po}
      DEPENDS ${po} VERBATIM)
    list(APPEND TESK_MO_FILES ${mo})
  endforeach()
endif()
add_custom_target(tesk_catalogues ALL DEPENDS ${TESK_MO_FILES})
