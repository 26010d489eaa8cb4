# Turns the dependency file that vantrel-tdist wrote for the staging copy of
# the data tree into one that names the tree itself: STAGED/distdata/... ->
# TREE/distdata/... (and STAGED/help/... -> TREE/help/...), without the
# staging directory.
#   cmake -DIN=... -DOUT=... -DSTAGED=... -DTREE=... -P staged-depfile.cmake
file(READ ${IN} rule)
string(REPLACE "${STAGED}/distdata" "${TREE}/distdata" rule "${rule}")
string(REPLACE "${STAGED}/help" "${TREE}/help" rule "${rule}")
string(REPLACE " \\\n  ${STAGED} \\\n" " \\\n" rule "${rule}")
file(WRITE ${OUT} "${rule}")
file(REMOVE ${IN})
