# The level set of the data tree, made from what data/ holds by hand:
#   distdata/leveldata.txt   the level text, from the level sources of
#                            data/levels, refused when the authoring check
#                            finds a fault (vantrel-board levels)
#   distdata/levels/*.png    one picture a level, drawn from the level text
#                            (assetgen --levels), then the whole check again
#                            with the pictures (vantrel-board check)
#   distdata/gc.dat          the gold records: every board's recorded
#                            solution in data/solutions replayed, its moves
#                            the board's gold count (vantrel-board gold)
# Target `leveldata` (part of `all`); the archive packs the tree after it.
set(LEVEL_SOURCE_DIR ${PROJECT_SOURCE_DIR}/data/levels)
set(LEVEL_SOLUTION_DIR ${PROJECT_SOURCE_DIR}/data/solutions)
if(NOT TARGET distdata OR NOT EXISTS ${LEVEL_SOURCE_DIR}/legend.txt)
  return()
endif()
file(GLOB level_sources CONFIGURE_DEPENDS ${LEVEL_SOURCE_DIR}/*.level)
file(GLOB level_solutions CONFIGURE_DEPENDS ${LEVEL_SOLUTION_DIR}/*.txt)
set(LEVEL_TEXT ${PROJECT_BINARY_DIR}/distdata/leveldata.txt)
set(GOLD_RECORDS ${PROJECT_BINARY_DIR}/distdata/gc.dat)
set(level_stamps ${PROJECT_BINARY_DIR}/levelset)

add_custom_command(
  OUTPUT ${level_stamps}/text.stamp
  BYPRODUCTS ${LEVEL_TEXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/distdata ${level_stamps}
  COMMAND vantrel-board levels ${LEVEL_SOURCE_DIR} ${LEVEL_TEXT}
  COMMAND ${CMAKE_COMMAND} -E touch ${level_stamps}/text.stamp
  DEPENDS vantrel-board ${level_sources} ${LEVEL_SOURCE_DIR}/legend.txt
  COMMENT "Writing the level text distdata/leveldata.txt from data/levels"
  VERBATIM)
add_custom_command(
  OUTPUT ${level_stamps}/pictures.stamp
  COMMAND assetgen --manifest ${VANTREL_ASSET_MANIFEST} --out ${PROJECT_BINARY_DIR} --levels ${LEVEL_TEXT}
  COMMAND vantrel-board check ${LEVEL_TEXT} --pictures ${PROJECT_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${level_stamps}/pictures.stamp
  DEPENDS assetgen vantrel-board ${level_stamps}/text.stamp ${VANTREL_ASSET_MANIFEST}
  COMMENT "Drawing the level pictures distdata/levels/ and checking the level set"
  VERBATIM)
add_custom_command(
  OUTPUT ${level_stamps}/gold.stamp
  BYPRODUCTS ${GOLD_RECORDS}
  COMMAND vantrel-board gold ${LEVEL_TEXT} ${LEVEL_SOLUTION_DIR} ${GOLD_RECORDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${level_stamps}/gold.stamp
  DEPENDS vantrel-board ${level_stamps}/text.stamp ${level_solutions}
  COMMENT "Writing the gold records distdata/gc.dat from data/solutions"
  VERBATIM)
add_custom_target(leveldata ALL
  DEPENDS ${level_stamps}/text.stamp ${level_stamps}/pictures.stamp ${level_stamps}/gold.stamp)

# The contact sheet shows the level pictures too.
if(TARGET contact-sheet)
  add_dependencies(contact-sheet leveldata)
endif()
