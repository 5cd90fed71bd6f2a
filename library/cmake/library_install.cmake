# Installs the GPU library for other programs. Component "library" (the
# package libondivex<major>): libondivex.so.<major> with its versioned name,
# and the effects it loads at run time in share/libondivex<major>/shader.
# Component "development" (libondivex-dev):
# the headers a consumer includes, under include/ondivex/ in their source
# folders, the libondivex.so link, the CMake package Ondivex (target
# Ondivex::ondivex), ondivex.pc, the guide, the examples and the API
# reference.
include(CMakePackageConfigHelpers)

set(ondivex_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/ondivex)
install(TARGETS ondivex_library EXPORT OndivexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
        NAMELINK_COMPONENT development)
# Each library class with an effect has a file named after it (clVector.fx).
install(DIRECTORY shader/ DESTINATION ${ONDIVEX_LIBRARY_DATA_DIR}/shader COMPONENT library
        FILES_MATCHING PATTERN "cl*.fx")

# The headers: the library's own and those of the platform layer they
# include, nothing else of the program (the consumer test compiles each one
# on its own from the installation).
file(GLOB ondivex_public_headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
     ${CMAKE_CURRENT_SOURCE_DIR}/gpu_core/*.h ${CMAKE_CURRENT_SOURCE_DIR}/gpu_solvers/*.h)
list(APPEND ondivex_public_headers
  media/effect_loading.h media/media_owner.h
  platform/d3d9/d3d9device.h platform/d3d9/d3d9object.h platform/d3d9/d3d9resources.h
  platform/d3d9/d3d9types.h platform/d3d9/gl_context.h platform/d3d9/headless.h
  platform/d3d9/rasterizer_threads.h
  platform/d3dx9/d3dx9buffer.h platform/d3dx9/d3dx9math.h platform/d3dx9/effect.h
  platform/d3dx9/effect_description.h platform/d3dx9/effect_glsl.h
  platform/d3dx9/effect_handles.h platform/d3dx9/effect_messages.h
  platform/d3dx9/effect_program.h)
foreach(header ${ondivex_public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${ondivex_include_dir}/${folder} COMPONENT development)
endforeach()

set(ondivex_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Ondivex)
install(EXPORT OndivexTargets NAMESPACE Ondivex:: DESTINATION ${ondivex_cmake_dir}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OndivexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OndivexConfig.cmake INSTALL_DESTINATION ${ondivex_cmake_dir}
  PATH_VARS ONDIVEX_LIBRARY_DATA_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OndivexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OndivexConfig.cmake ${CMAKE_BINARY_DIR}/OndivexConfigVersion.cmake
        DESTINATION ${ondivex_cmake_dir} COMPONENT development)

# pkg-config: the prefix is the one installed into (cmake --install
# --prefix, or /usr for the packages), written when installing, so that the
# paths are plain absolute ones.
set(ONDIVEX_PC_PREFIX "@ONDIVEX_PC_PREFIX@")  # filled in when installing
configure_file(${CMAKE_CURRENT_LIST_DIR}/ondivex.pc.in ${CMAKE_BINARY_DIR}/ondivex.pc.in @ONLY)
install(CODE "
  set(ONDIVEX_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/ondivex.pc.in\" \"${CMAKE_BINARY_DIR}/ondivex.pc\" @ONLY)"
  COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/ondivex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The API reference of the headers (docs/Doxyfile.in), made with every build.
find_package(Doxygen REQUIRED)
set(ondivex_reference_dir ${CMAKE_BINARY_DIR}/api_reference)
# Each path quoted: the source folder's name may have blanks.
set(ondivex_reference_inputs "\"${CMAKE_CURRENT_SOURCE_DIR}/docs/reference.md\" \"${CMAKE_CURRENT_SOURCE_DIR}/docs/library.md\"")
foreach(header ${ondivex_public_headers})
  string(APPEND ondivex_reference_inputs " \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
list(TRANSFORM ondivex_public_headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE header_paths)
add_custom_command(OUTPUT ${ondivex_reference_dir}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${ondivex_reference_dir}
  COMMAND Doxygen::doxygen ${CMAKE_BINARY_DIR}/Doxyfile
  DEPENDS ${CMAKE_BINARY_DIR}/Doxyfile ${header_paths} ${CMAKE_CURRENT_SOURCE_DIR}/docs/reference.md
          ${CMAKE_CURRENT_SOURCE_DIR}/docs/library.md ${CMAKE_CURRENT_SOURCE_DIR}/docs/doxygen_header.html
  COMMENT "API reference (Doxygen)" VERBATIM)
add_custom_target(api_reference ALL DEPENDS ${ondivex_reference_dir}/html/index.html)

# The guide, the examples and the reference where Debian users look for them.
set(ondivex_dev_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/libondivex-dev)
install(FILES docs/library.md DESTINATION ${ondivex_dev_doc_dir} COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/add_vectors.cpp
              ${CMAKE_SOURCE_DIR}/examples/poisson_solve.cpp
        DESTINATION ${ondivex_dev_doc_dir}/examples COMPONENT development)
install(DIRECTORY ${ondivex_reference_dir}/html DESTINATION ${ondivex_dev_doc_dir}
        COMPONENT development PATTERN "*.js" EXCLUDE)
