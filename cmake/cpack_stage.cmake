# Run by cpack on the staged files, just before it packs them.
# Debian keeps the licence in the copyright file; a second copy beside it is noise.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE licences "${CPACK_TEMPORARY_DIRECTORY}/LICENSE")
  if(licences)
    file(REMOVE ${licences})
  endif()
endif()
# Modes are the package's, not the builder's umask: folders and programs 0755, the rest 0644,
# so that no group or other account may write what root unpacks.
foreach(rule "-type;d;-exec;chmod;0755" "-type;f;-perm;/111;-exec;chmod;0755" "-type;f;!;-perm;/111;-exec;chmod;0644")
  execute_process(COMMAND find . ${rule} {} + WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE moded)
  if(NOT moded EQUAL 0)
    message(FATAL_ERROR "could not set the modes in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endforeach()
# Every file and folder gets the project's one time stamp, whenever this build ran.
execute_process(COMMAND find . -exec touch -h -d @${CPACK_USBOFFER_EPOCH} {} +
                WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "could not set the time stamps in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
