# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# the shared library's package gets the ldconfig trigger that Debian asks
# for in place of the postinst and postrm scripts that call ldconfig, which
# CPack writes for any package with a library in /usr/lib, and the field
# Multi-Arch: same (libraries of several architectures side by side), which
# this CPack cannot write.
foreach(deb ${CPACK_PACKAGE_FILES})
  get_filename_component(name ${deb} NAME)
  if(NOT name MATCHES "^libondivex[0-9]+_")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-trigger)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      file(READ ${tree}/DEBIAN/${script} text)
      # What is left without comments, set -e and blanks: ldconfig, maybe
      # only for one of the script's actions.
      string(REGEX REPLACE "#[^\n]*\n|set -e\n|[ \t\n]+" "" code "${text}")
      if(NOT code MATCHES "^(if\\[\"\\$1\"=\"[a-z]+\"\\];then)?ldconfig(fi)?$")
        message(FATAL_ERROR "${name}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE ${tree}/DEBIAN/${script})
    endif()
  endforeach()
  file(READ ${tree}/DEBIAN/control control)
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(STRIP "${control}" control)
    string(APPEND control "\nMulti-Arch: same\n")
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  file(CHMOD ${tree}/DEBIAN/triggers PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
