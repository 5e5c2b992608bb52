# Checks the direction of the includes between the SDK's areas:
#   platform/               includes only platform/; its ground rooms (foundation, dispatch)
#                           include only each other, never the runtime (platform/runtime:
#                           install, shutdown, the application) or the rooms built on them
#   core/                   includes only core/ and platform/
#   Public/ headers         include only Public/, core/ and platform/ (what the installation ships)
#   Public/data/base/       the SDK's ground (errors, version, content language): only itself
#                           and platform/ (and the test hooks, Private/testing/, which
#                           include nothing)
#   Private/testing/        the test hooks: include nothing of the SDK
#   Private/data/services/  the services object: only itself, the records and the ground
#                           (Public/data/records/, Public/data/base/) and platform/
#   Public/ and Private/    include no map/
#   Public/services/        the services built on the content (bookings) are included only
#                           from Public/services/ itself, the umbrella Public/Corvella.h and
#                           examples/: the content and the private rooms never depend on them
#   map/ headers            include only map/, Public/, core/ and platform/ (what the
#                           installation ships); map/internal/ headers and map/'s sources
#                           may include everything above
#   internal/ folders       (map/internal/, and any other room's) are included only from
#                           their own area, and never from an installed header: the
#                           installation leaves them out
#   examples/               include only installed headers (Public/, core/, platform/, map/
#                           but its internal/ folders) and their own files, as an
#                           application outside this tree does
# Every area may include the generated corvella_build_config.h. Includes are rooted at
# the repository, so an include naming no area (a relative one) breaks the rules too.
# Tests, benchmarks and tools are not checked.
#
#   cmake -DSOURCE_DIR=<repository> -P CheckIncludeRules.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(generated "corvella_build_config.h")

# The include prefixes a file may use, by where the file lies.
function(allowed_prefixes file out)
  if(file MATCHES "^platform/(foundation|dispatch)/")
    set(prefixes platform/foundation/ platform/dispatch/)
  elseif(file MATCHES "^platform/")
    set(prefixes platform/)
  elseif(file MATCHES "^core/")
    set(prefixes core/ platform/)
  elseif(file MATCHES "^Public/data/base/")
    set(prefixes Public/data/base/ Private/testing/ platform/)
  elseif(file MATCHES "^Private/testing/")
    set(prefixes "")
  elseif(file MATCHES "^Private/data/services/")
    set(prefixes Private/data/services/ Public/data/records/ Public/data/base/ platform/)
  elseif(file MATCHES "^Public/.*\\.(h|hpp)$")
    set(prefixes Public/ core/ platform/)
  elseif(file MATCHES "^(Public|Private)/")
    set(prefixes Public/ Private/ core/ platform/)
  elseif(file MATCHES "^map/.*\\.(h|hpp)$" AND NOT file MATCHES "/internal/")
    set(prefixes map/ Public/ core/ platform/)
  elseif(file MATCHES "^map/")
    set(prefixes map/ Public/ Private/ core/ platform/)
  elseif(file MATCHES "^examples/")
    set(prefixes Public/ core/ platform/ map/)
  endif()
  set(${out} ${prefixes} PARENT_SCOPE)
endfunction()

set(violations "")
foreach(area platform core Public Private map examples)
  if(NOT EXISTS "${SOURCE_DIR}/${area}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${area}/*.h" "${SOURCE_DIR}/${area}/*.hpp"
       "${SOURCE_DIR}/${area}/*.cpp" "${SOURCE_DIR}/${area}/*.c")
  foreach(file IN LISTS files)
    allowed_prefixes("${file}" prefixes)
    # Quoted includes, and bracketed ones that name one of the SDK's areas.
    file(STRINGS "${SOURCE_DIR}/${file}" lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*(\"|<(platform|core|Public|Private|map)/)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
      if(included STREQUAL generated)
        continue()
      endif()
      # An example's own files name no area.
      if(file MATCHES "^examples/" AND NOT included MATCHES "^(platform|core|Public|Private|map)/")
        continue()
      endif()
      set(allowed FALSE)
      foreach(prefix IN LISTS prefixes)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
          break()
        endif()
      endforeach()
      # The services stand above the content: nothing below them includes them.
      if(included MATCHES "^Public/services/" AND
         NOT file MATCHES "^(Public/services/|examples/)" AND NOT file STREQUAL "Public/Corvella.h")
        set(allowed FALSE)
      endif()
      # An internal/ folder is its area's own, and not installed.
      if(included MATCHES "^([^/]+)/(.*/)?internal/")
        string(REGEX MATCH "^[^/]+/" area_of_included "${included}")
        if(NOT file MATCHES "^${area_of_included}" OR
           (file MATCHES "^(Public|map|core|platform)/.*\\.(h|hpp)$" AND NOT file MATCHES "/internal/"))
          set(allowed FALSE)
        endif()
      endif()
      if(NOT allowed)
        string(APPEND violations "  ${file} includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the direction of the areas:\n${violations}")
endif()
message(STATUS "Every include keeps to the rules")
