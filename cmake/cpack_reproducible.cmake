# Read by cpack for each package: the archive writers take their time stamps from
# SOURCE_DATE_EPOCH, set here to the project's one time stamp.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_USBOFFER_EPOCH}")
