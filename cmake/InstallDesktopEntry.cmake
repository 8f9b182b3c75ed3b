# Runs at install time: the desktop entry starts the installed program by its full path, so a
# menu finds it whatever the user's PATH holds. Set before: TESK_DESKTOP_SOURCE, TESK_DESKTOP_WORK,
# TESK_INSTALL_BINDIR, TESK_INSTALL_DATADIR.
get_filename_component(_tesk_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_tesk_exec "${_tesk_prefix}/${TESK_INSTALL_BINDIR}/teskkova")
# A path with blanks is quoted, as desktop entries want.
if(_tesk_exec MATCHES " ")
  set(_tesk_exec "\"${_tesk_exec}\"")
endif()
file(READ "${TESK_DESKTOP_SOURCE}" _tesk_entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${_tesk_exec}" _tesk_entry "${_tesk_entry}")
file(WRITE "${TESK_DESKTOP_WORK}/teskkova.desktop" "${_tesk_entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TESK_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${TESK_DESKTOP_WORK}/teskkova.desktop")
