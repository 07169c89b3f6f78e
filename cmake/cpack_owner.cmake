# Run by cpack after it packs: the tarball's entries belong to root (0/0), whoever built it.
# cpack writes the builder's own ids, so a tarball an ordinary account built and root unpacked
# into /opt would leave that account free to put a script beside the tool, or to replace it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(unpacked "${package}.root")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND tar -xpzf "${package}" -C "${unpacked}" RESULT_VARIABLE failed)
  if(NOT failed)
    file(GLOB entries RELATIVE "${unpacked}" "${unpacked}/*")
    # The top folder cpack adds follows the builder's umask; no group or other account may write.
    execute_process(COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w --mtime=@${CPACK_USBOFFER_EPOCH}
                            --format=gnu -cf "${package}.tar" ${entries}
                    WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    execute_process(COMMAND gzip -n -9 -f "${package}.tar" RESULT_VARIABLE failed)
  endif()
  file(REMOVE_RECURSE "${unpacked}")
  if(failed)
    message(FATAL_ERROR "could not give the entries of ${package} to root")
  endif()
  file(RENAME "${package}.tar.gz" "${package}")
endforeach()

# The .deb's own members are written with the builder's umask in their ar headers: rewritten in
# deterministic mode (root's, 0644, time 0), in dpkg's order, so that the package's bytes are the
# same under any umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(members "${package}.members")
  file(REMOVE_RECURSE "${members}")
  file(MAKE_DIRECTORY "${members}")
  execute_process(COMMAND ar x "${package}" WORKING_DIRECTORY "${members}" RESULT_VARIABLE failed)
  if(NOT failed)
    file(GLOB control RELATIVE "${members}" "${members}/control.tar*")
    file(GLOB data RELATIVE "${members}" "${members}/data.tar*")
    execute_process(COMMAND ar rcD "${package}.new" debian-binary ${control} ${data}
                    WORKING_DIRECTORY "${members}" RESULT_VARIABLE failed)
  endif()
  file(REMOVE_RECURSE "${members}")
  if(failed)
    message(FATAL_ERROR "could not rewrite the members of ${package}")
  endif()
  file(RENAME "${package}.new" "${package}")
endforeach()
