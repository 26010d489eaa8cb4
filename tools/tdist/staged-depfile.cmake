# Turns the dependency file that vantrel-tdist wrote for the staging copy of
# the data tree into one that names the tree itself: STAGED/distdata/... ->
# TREE/distdata/... (and STAGED/help/... -> TREE/help/...), without the
# staging directory.
#   cmake -DIN=... -DOUT=... -DSTAGED=... -DTREE=... -P staged-depfile.cmake
file(READ ${IN} rule)
string(REPLACE "${STAGED}/distdata" "${TREE}/distdata" rule "${rule}")
string(REPLACE "${STAGED}/help" "${TREE}/help" rule "${rule}")
string(REPLACE " \\\n  ${STAGED} \\\n" " \\\n" rule "${rule}")
# Nor the help directory itself: named relative to the build directory, as
# the build tool reads dependency files, it would be CMake's own "help"
# target, which runs on every build. The help page's own stamp stands for it.
string(REPLACE " \\\n  ${TREE}/help \\\n" " \\\n" rule "${rule}")
file(WRITE ${OUT} "${rule}")
file(REMOVE ${IN})
