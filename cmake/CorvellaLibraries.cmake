# The SDK is built from static parts that the tests link one by one, so that a test
# binary links only what it exercises, and one shared library that holds them all for
# applications. Each part links only the parts below it, so a call against the
# direction does not link; the include rules are checked by a test
# (cmake/CheckIncludeRules.cmake):
#   corvella_platform  platform/          our stand-in for the phone platform's services
#   corvella_core      core/              the location core (CRCommon), on the platform
#   corvella_sdk       Public/ Private/   the object layer the application calls, on the core
#   corvella_map       map/               map display, on the object layer
#   corvella           shared library = all of the above

set(CORVELLA_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")

function(corvella_part name)
  cmake_parse_arguments(PART "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS PART_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    # Hidden unless marked CORVELLA_EXPORT: the shared library exports only the installed
    # interface.
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope}
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
    "$<BUILD_INTERFACE:${CORVELLA_GENERATED_DIR}>")
  target_link_libraries(${name} ${scope} ${PART_DEPS})
  set_property(GLOBAL APPEND PROPERTY CORVELLA_PARTS ${name})
endfunction()

corvella_part(corvella_platform DIRS platform
  DEPS Threads::Threads nlohmann_json::nlohmann_json CURL::libcurl PkgConfig::PANGOCAIRO PkgConfig::PNG
       JPEG::JPEG Boost::headers PkgConfig::MOSQUITTO OpenSSL::SSL PkgConfig::MINIZIP ${CMAKE_DL_LIBS})
corvella_part(corvella_core DIRS core
  DEPS Boost::headers corvella_platform)
corvella_part(corvella_sdk DIRS Public Private
  DEPS corvella_core corvella_platform Boost::headers PkgConfig::MINIZIP ZLIB::ZLIB)
corvella_part(corvella_map DIRS map
  DEPS corvella_sdk)

# The library applications link. Beside it in the build folder, its resource bundle, as an
# installed library finds it: programs run from the build folder (the demo) draw with the
# SDK's images and map style.
add_library(corvella SHARED "${PROJECT_SOURCE_DIR}/cmake/corvella_library.cpp")
file(CREATE_LINK "${PROJECT_SOURCE_DIR}/resources/Corvella.bundle" "${PROJECT_BINARY_DIR}/Corvella.bundle" SYMBOLIC)
add_library(Corvella::corvella ALIAS corvella)
get_property(parts GLOBAL PROPERTY CORVELLA_PARTS)
set(archives "")
set(third_party "")
foreach(part IN LISTS parts)
  get_target_property(type ${part} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND archives "$<TARGET_FILE:${part}>")
    add_dependencies(corvella ${part})
  endif()
  # The parts' own dependencies (third-party libraries) come along.
  get_target_property(deps ${part} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(NOT dep IN_LIST parts AND NOT dep IN_LIST third_party)
      list(APPEND third_party ${dep})
    endif()
  endforeach()
endforeach()
# The archives come first: the linker keeps a shared library only when something before
# it on the line needs it.
target_link_libraries(corvella
  PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive ${third_party}
  PUBLIC nlohmann_json::nlohmann_json Boost::headers Threads::Threads)
target_include_directories(corvella PUBLIC
  "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
  "$<BUILD_INTERFACE:${CORVELLA_GENERATED_DIR}>"
  "$<INSTALL_INTERFACE:include/corvella>")
# Besides the hidden visibility, a version script keeps the library's own instantiations
# of the standard library's templates (shared pointers, trees, hash tables over the SDK's
# types) out of the exported symbols: only the interface's namespaces are exported.
set(corvella_symbol_map "${PROJECT_SOURCE_DIR}/cmake/corvella.map")
target_link_options(corvella PRIVATE "LINKER:--version-script=${corvella_symbol_map}")
set_target_properties(corvella PROPERTIES LINK_DEPENDS "${corvella_symbol_map}")
set_target_properties(corvella PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME corvella)
