# Installs the GPU library for other programs: its static libraries, its
# headers under include/ondivex/ in their source folders, the CMake package
# Ondivex (target Ondivex::ondivex) and ondivex.pc for pkg-config.
include(CMakePackageConfigHelpers)

# Lowest first: each library links only those before it.
set(ondivex_library_parts platform_d3d9 platform_win32 platform_d3dx9 media gpu_core gpu_solvers)
set(ondivex_header_folders platform/d3d9 platform/win32 platform/d3dx9 media gpu_core gpu_solvers)
set(ondivex_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/ondivex)

foreach(part ${ondivex_library_parts})
  # Installed beside other libraries, so each name carries the project's.
  set_target_properties(${part} PROPERTIES OUTPUT_NAME ondivex_${part} EXPORT_NAME ${part})
endforeach()

# What a consumer links: the solvers and everything below them, with the
# include folder that keeps the source layout ("gpu_core/cl_vector.h").
add_library(ondivex_library INTERFACE)
set_target_properties(ondivex_library PROPERTIES EXPORT_NAME ondivex)
target_link_libraries(ondivex_library INTERFACE gpu_solvers)
target_include_directories(ondivex_library INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<INSTALL_INTERFACE:${ondivex_include_dir}>)

install(TARGETS ${ondivex_library_parts} ondivex_library EXPORT OndivexTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
foreach(folder ${ondivex_header_folders})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/ DESTINATION ${ondivex_include_dir}/${folder}
          COMPONENT development FILES_MATCHING PATTERN "*.h")
endforeach()

set(ondivex_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Ondivex)
install(EXPORT OndivexTargets NAMESPACE Ondivex:: DESTINATION ${ondivex_cmake_dir}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OndivexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OndivexConfig.cmake INSTALL_DESTINATION ${ondivex_cmake_dir}
  PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OndivexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OndivexConfig.cmake ${CMAKE_BINARY_DIR}/OndivexConfigVersion.cmake
        DESTINATION ${ondivex_cmake_dir} COMPONENT development)

# pkg-config: the prefix is found from the file's own folder, so the
# installation may be moved or made with cmake --install --prefix.
file(RELATIVE_PATH ondivex_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
set(ondivex_pc_libs "")
foreach(part ${ondivex_library_parts})
  string(PREPEND ondivex_pc_libs "-londivex_${part} ")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ondivex.pc.in ${CMAKE_BINARY_DIR}/ondivex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ondivex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
