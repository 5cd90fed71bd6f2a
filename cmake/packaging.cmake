# Debian packages made with `cpack -G DEB` in a build configured for /usr:
# ondivex (the programs, their media, the desktop's files) and ondivex-dev
# (the GPU library). The programs are stripped and Depends is derived from
# the binaries with dpkg-shlibdeps.

# Documentation each package carries: the copyright and the changelog.
set(ondivex_changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${ondivex_changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/CHANGELOG ${ondivex_changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG VERBATIM)
add_custom_target(ondivex_changelog ALL DEPENDS ${ondivex_changelog_gz})
foreach(package_component ondivex:runtime ondivex-dev:development)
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
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ondivex)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "real-time water surface, as a screensaver and a demo
Rain and mouse drops disturb a pool seen from above; every frame advances the
water by one implicit step of the wave equation, solved with two
conjugate-gradient iterations on the graphics card. ondivex runs as an
interactive demo or as a screensaver in the daemon's window; ondivex-sim runs
the same water without a window.")
# EGL and OpenGL through libglvnd need a vendor library; Mesa's also renders
# where there is no GPU.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ondivex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "GPU linear algebra in float textures (development files)
Vectors, scalars, sparse matrices stored by diagonals and a conjugate-gradient
solver whose every number lives in a 32-bit float texture and whose every
operation is a shader pass. Static libraries, headers, a CMake package and a
pkg-config file; the effects it loads come with the ondivex package.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "ondivex (= ${PROJECT_VERSION}), libsdl2-dev, libpng-dev, libfreetype-dev, libfontconfig-dev, libgl-dev, libegl-dev, libopengl-dev")
include(CPack)
