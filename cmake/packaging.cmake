# Debian packages made with `cpack -G DEB` in a build configured for /usr:
# libondivex<major> (the shared library and the effects it loads, in a data
# folder of that major version, so that libraries of two majors can be
# installed side by side), libondivex-dev (headers, the .so link, the CMake
# package, ondivex.pc, the guide, the examples and the API reference; it
# replaces the older ondivex-dev) and ondivex (the programs, their own
# effect and images, the desktop's files). Binaries are stripped; Depends of
# the library and the programs is derived from the binaries with
# dpkg-shlibdeps. scripts/package.sh builds with the distribution's flags.

# Documentation each package carries: the copyright and the changelog.
set(ondivex_changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${ondivex_changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/CHANGELOG ${ondivex_changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG VERBATIM)
add_custom_target(ondivex_changelog ALL DEPENDS ${ondivex_changelog_gz})
set(ondivex_library_package libondivex${PROJECT_VERSION_MAJOR})
foreach(package_component ondivex:runtime ${ondivex_library_package}:library
        libondivex-dev:development)
  string(REPLACE ":" ";" package_component ${package_component})
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/debian/copyright ${ondivex_changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondivex)
set(CPACK_PACKAGE_VENDOR "The Ondivex developers")
set(CPACK_PACKAGE_CONTACT "The Ondivex developers <developers@ondivex.example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime library development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The install prefix, not the staging folder, is what ondivex.pc records.
set(CPACK_SET_DESTDIR ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The programs and the headers use the library of their own version: its
# private interface (library/cmake/ondivex.map) may change with any release.
set(ondivex_library_of_this_version "${ondivex_library_package} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${ondivex_library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "GPU linear algebra in float textures
Vectors, scalars, sparse matrices stored by diagonals and a conjugate-gradient
solver whose every number lives in a 32-bit float texture and whose every
operation is a shader pass, on OpenGL 3.3 through EGL, headless or in a
window. This package holds the shared library and the effects it loads.")
# shlibs and the ldconfig trigger for the shared library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The ldconfig trigger, and Multi-Arch: same: libraries of several
# architectures can be installed at once, their other files being the same.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_ldconfig_trigger.cmake)
# EGL and OpenGL through libglvnd need a vendor library; Mesa's also renders
# where there is no GPU.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ondivex)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "real-time water surface, as a screensaver and a demo
Rain and mouse drops disturb a pool seen from above; every frame advances the
water by one implicit step of the wave equation, solved with two
conjugate-gradient iterations on the graphics card. ondivex runs as an
interactive demo or as a screensaver in the daemon's window; ondivex-sim runs
the same water without a window.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${ondivex_library_of_this_version}")
# dpkg-shlibdeps finds the library in the package being made, not installed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

# Named after the library, as Debian names development packages; it takes
# over the files of the older ondivex-dev.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libondivex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_BREAKS "ondivex-dev (<< 2.0.0)")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_REPLACES "ondivex-dev (<< 2.0.0)")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "GPU linear algebra in float textures (development files)
Vectors, scalars, sparse matrices stored by diagonals and a conjugate-gradient
solver whose every number lives in a 32-bit float texture and whose every
operation is a shader pass. Headers, the link to the shared library, a CMake
package, a pkg-config file, the guide, two example programs and the API
reference.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ondivex_library_of_this_version}")
include(CPack)
