# The GPU library as a shared library, libondivex.so.<major>: the device,
# effects, images, media lookup, vectors, scalars, matrices and solvers,
# (target ondivex_library) built from the objects of their static parts (which the in-tree tests of
# those parts link). The programs' framework, fonts, message boxes, scene and
# application are not in it; they link it.
set(ondivex_library_parts platform_d3d9 platform_text platform_d3dx9 media_lookup gpu_core gpu_solvers)

set(ondivex_library_objects "")
foreach(part ${ondivex_library_parts})
  list(APPEND ondivex_library_objects $<TARGET_OBJECTS:${part}>)
endforeach()
add_library(ondivex_library SHARED ${ondivex_library_objects})
# Built into the tree's library folder, beside which the tree's data folder
# lies as installed.
set_target_properties(ondivex_library PROPERTIES OUTPUT_NAME ondivex
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ondivex
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ondivex.map)
target_link_libraries(ondivex_library PRIVATE OpenGL::OpenGL OpenGL::EGL PkgConfig::PNG)
# Every symbol resolved here; only the API (ondivex.map) exported.
target_link_options(ondivex_library PRIVATE -Wl,--no-undefined
                    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/ondivex.map)
target_include_directories(ondivex_library INTERFACE
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ondivex>)
