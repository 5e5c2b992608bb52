# Installs the SDK from BUILD_DIR into a fresh prefix, checks that it ships both umbrella
# headers and no private or internal/ header, builds the consumer applications against it
# with find_package(Corvella CONFIG) (which also compiles every installed header on its
# own, the umbrellas among them) and with pkg-config, and runs them: the sample venue
# client offline and against the loopback backend.
# SANITIZE: the build's sanitizers, which the consumer must be built with too.
# LOOPBACK_BACKEND: the loopback backend program (tools/loopback_backend).
set(work "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${work}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}\n${err}")
  endif()
endfunction()
# The installation is moved once made, as a packager or a user who relocates one would:
# nothing may point at the path it was installed to.
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${work}/installed")
file(RENAME "${work}/installed" "${work}/prefix")
set(prefix "${work}/prefix")
set(include "${prefix}/include/corvella")
foreach(file lib/cmake/Corvella/CorvellaConfig.cmake lib/pkgconfig/corvella.pc include/corvella/Public/Corvella.h
             include/corvella/map/CorvellaMap.h)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()
if(EXISTS "${include}/Private")
  message(FATAL_ERROR "the installation ships the private headers")
endif()
file(GLOB_RECURSE internal_files RELATIVE "${include}" "${include}/*/internal/*")
if(internal_files)
  message(FATAL_ERROR "the installation ships what an internal/ folder holds: ${internal_files}")
endif()

# Each umbrella header names every header of its area; the map display's umbrella stands
# on the SDK's.
function(check_umbrella umbrella_header area)
  file(READ "${include}/${umbrella_header}" umbrella)
  file(GLOB_RECURSE headers RELATIVE "${include}" "${include}/${area}/*.h")
  foreach(header IN LISTS headers ARGN)
    if(NOT header STREQUAL umbrella_header)
      string(FIND "${umbrella}" "#include \"${header}\"" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${umbrella_header} does not include ${header}")
      endif()
    endif()
  endforeach()
endfunction()
check_umbrella(Public/Corvella.h Public)
check_umbrella(map/CorvellaMap.h map Public/Corvella.h)

# ccache, when there is one, spares later runs recompiling the headers that did not change.
find_program(CCACHE_PROGRAM ccache)
set(launcher "")
if(CCACHE_PROGRAM)
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}")
endif()
set(consumer_flags "")
if(SANITIZE)
  set(consumer_flags "-fsanitize=${SANITIZE}")
endif()
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install/consumer" -B "${work}/consumer" -G Ninja
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" ${launcher}
    "-DCMAKE_CXX_FLAGS=${consumer_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${consumer_flags}")
run("${CMAKE_COMMAND}" --build "${work}/consumer")
set(ENV{LD_LIBRARY_PATH} "${prefix}/lib")
run("${work}/consumer/consumer")

# An application's first run on the installed sample venue, each from an empty folder:
# offline, with the sample venue as its bundled resources; then online, against the
# loopback backend serving the same venue.
set(sample_venue "${prefix}/share/corvella/sample-venue")
file(MAKE_DIRECTORY "${work}/offline-run" "${work}/online-run")
run("${CMAKE_COMMAND}" -E env --unset=CORVELLA_API --unset=CORVELLA_API_KEY
    "${work}/consumer/sample_venue_client" "${sample_venue}" "${work}/offline-run")
run(sh "${SOURCE_DIR}/tools/loopback_backend/with_backend.sh" "${LOOPBACK_BACKEND}"
    "${work}/consumer/sample_venue_client" "${sample_venue}" "${work}/online-run")

# pkg-config, reading the installed file where it now lies.
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
execute_process(COMMAND pkg-config --cflags --libs corvella RESULT_VARIABLE result OUTPUT_VARIABLE flags
                ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config cannot read the installed corvella.pc:\n${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
get_filename_component(inside "${prefix}" REALPATH)
foreach(flag IN LISTS flags)
  if(NOT flag MATCHES "^-[IL](.*)$")
    continue()
  endif()
  get_filename_component(folder "${CMAKE_MATCH_1}" REALPATH)
  string(FIND "${folder}/" "${inside}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "pkg-config's ${flag} points outside the installation ${inside}")
  endif()
endforeach()
run("${CXX_COMPILER}" ${consumer_flags} "${SOURCE_DIR}/tests/install/consumer/main.cpp" ${flags}
    -o "${work}/consumer-pkg-config")
run("${work}/consumer-pkg-config")
