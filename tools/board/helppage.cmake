# The help page of the data tree, from what data/help holds by hand:
#   help/index.html      the page (and any other file of data/help but the
#                        list below), copied as it stands
#   help/pictures/*.png  copies of pictures of the generated tree, as
#                        data/help/pictures.txt lists them
# The game opens help/index.html from its working directory; the archive
# carries help/ beside distdata/. Target `helppage` (part of `all`).
set(HELP_SOURCE_DIR ${PROJECT_SOURCE_DIR}/data/help)
if(NOT TARGET distdata OR NOT EXISTS ${HELP_SOURCE_DIR}/index.html)
  return()
endif()
set(VANTREL_HELP_DIR ${PROJECT_BINARY_DIR}/help CACHE INTERNAL "help page of the data tree")
set(VANTREL_HELP_STAMP ${PROJECT_BINARY_DIR}/help.stamp CACHE INTERNAL "stamp of the help page")
file(GLOB help_sources CONFIGURE_DEPENDS ${HELP_SOURCE_DIR}/*)
add_custom_command(
  OUTPUT ${VANTREL_HELP_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${HELP_SOURCE_DIR} -DTREE=${PROJECT_BINARY_DIR} -DOUT=${VANTREL_HELP_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/helppage-copy.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${VANTREL_HELP_STAMP}
  DEPENDS ${help_sources} ${CMAKE_CURRENT_SOURCE_DIR}/helppage-copy.cmake distdata ${VANTREL_DISTDATA_STAMP}
  COMMENT "Writing the help page help/ from data/help"
  VERBATIM)
add_custom_target(helppage ALL DEPENDS ${VANTREL_HELP_STAMP})
