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
      FILES_MATCHING PATTERN "*.h")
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

configure_file("${PROJECT_SOURCE_DIR}/cmake/corvella.pc.in"
  "${CMAKE_CURRENT_BINARY_DIR}/corvella.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/corvella.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
