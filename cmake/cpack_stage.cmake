# Run by cpack on the staged files, just before it packs them.
# Debian keeps the licence in the copyright file; a second copy beside it is noise.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE licences "${CPACK_TEMPORARY_DIRECTORY}/LICENSE")
  if(licences)
    file(REMOVE ${licences})
  endif()
endif()
# Every file and folder gets the project's one time stamp, whenever this build ran.
execute_process(COMMAND find . -exec touch -h -d @${CPACK_USBOFFER_EPOCH} {} +
                WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "could not set the time stamps in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
