# Build configuration baked into the library. The service addresses are placeholders:
# a real deployment sets them at configure time; every one of them can also be
# replaced at run time (tests point them at loopback servers).
set(CORVELLA_VERSION_STRING "${PROJECT_VERSION}" CACHE STRING "Version text of the SDK")
set(CORVELLA_ERROR_DOMAIN "com.corvella.sdk" CACHE STRING "Error domain of the SDK")
set(CORVELLA_REVERSE_DOMAIN "com.corvella" CACHE STRING "Reverse-domain prefix of queue labels and file attributes")

configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/corvella_build_config.h.in"
               "${CMAKE_CURRENT_BINARY_DIR}/generated/corvella_build_config.h" @ONLY)
