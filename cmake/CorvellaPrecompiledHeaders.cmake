# Precompiled headers for the test binaries: GoogleTest, which every test file includes,
# nlohmann/json and the standard headers (a few seconds of parsing per file) are parsed once
# per binary rather than once per file. Only headers that change with the system's packages
# belong here, never the tree's own: an edit to a header of ours must not rebuild every file.
# Every source still includes what it uses, so a build without them
# (-DCORVELLA_PRECOMPILE_HEADERS=OFF) works the same.
# The libraries have none: their files are lighter, so a precompiled header costs them about
# as much to load as it saves, and through one gcc 12 reports its own false warnings from
# inside the standard library and Boost, which it keeps quiet for headers read as usual.
option(CORVELLA_PRECOMPILE_HEADERS "Precompile GoogleTest, JSON and the standard headers for the test binaries" ON)

set(CORVELLA_PCH_STANDARD
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <utility> <vector>)

# The precompiled headers of <target>: the standard set and the headers given.
function(corvella_precompile_headers target)
  if(CORVELLA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${CORVELLA_PCH_STANDARD} ${ARGN})
  endif()
endfunction()
