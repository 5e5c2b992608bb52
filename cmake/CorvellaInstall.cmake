include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS corvella EXPORT CorvellaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(dir Public map core platform)
  if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}")
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/${dir}/"
      DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/corvella/${dir}"
      FILES_MATCHING PATTERN "*.h"
      # What a room shares only with itself lies in an internal/ folder and stays out.
      PATTERN "internal" EXCLUDE
      # Implementation headers that include a third-party library's own headers (cairo,
      # pango, fontconfig) are not part of the interface and stay out.
      PATTERN "cairo_source_surface.h" EXCLUDE
      PATTERN "font_library.h" EXCLUDE
      PATTERN "text_layout.h" EXCLUDE)
  endif()
endforeach()
install(FILES "${CORVELLA_GENERATED_DIR}/corvella_build_config.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/corvella")
if(EXISTS "${PROJECT_SOURCE_DIR}/resources")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/corvella")
endif()
# The SDK's resource bundle (images, the map style file) is always there, filled or not.
install(DIRECTORY DESTINATION "${CMAKE_INSTALL_DATADIR}/corvella/Corvella.bundle")

install(EXPORT CorvellaTargets NAMESPACE Corvella::
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Corvella")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/CorvellaConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/CorvellaConfig.cmake"
  INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Corvella")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/CorvellaConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/CorvellaConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/CorvellaConfigVersion.cmake"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Corvella")

# corvella.pc names its prefix relative to its own folder, so that an installation moved
# elsewhere, or made with `cmake --install --prefix DIR`, still points into itself.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CORVELLA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(CORVELLA_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CORVELLA_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/corvella")
else()
  set(CORVELLA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/corvella")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CORVELLA_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(CORVELLA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/corvella.pc.in"
  "${CMAKE_CURRENT_BINARY_DIR}/corvella.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/corvella.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
