# Precompiled headers: the standard and third-party headers that nearly every file pulls
# in (nlohmann/json and GoogleTest each cost a few seconds of parsing per file) are parsed
# once per target rather than once per file. Only headers that change with the system's
# packages belong here, never the tree's own: an edit to a header of ours must not rebuild
# every file. Every source still includes what it uses, so a build without them
# (-DCORVELLA_PRECOMPILE_HEADERS=OFF) works the same.
option(CORVELLA_PRECOMPILE_HEADERS "Precompile the standard and third-party headers most files include" ON)

set(CORVELLA_PCH_STANDARD
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <utility> <vector>)

# The precompiled headers of <target>: the standard set and the headers given.
function(corvella_precompile_headers target)
  if(CORVELLA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${CORVELLA_PCH_STANDARD} ${ARGN})
  endif()
endfunction()

# <target> uses the precompiled headers of <other>, built with the same flags.
function(corvella_reuse_precompiled_headers target other)
  if(CORVELLA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
