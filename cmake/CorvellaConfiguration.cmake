# Build configuration baked into the library. The service addresses are placeholders:
# a real deployment sets them at configure time; every one of them can also be
# replaced at run time (tests point them at loopback servers).
set(CORVELLA_VERSION_STRING "${PROJECT_VERSION}" CACHE STRING "Version text of the SDK")
set(CORVELLA_ERROR_DOMAIN "com.corvella.sdk" CACHE STRING "Error domain of the SDK")
set(CORVELLA_REVERSE_DOMAIN "com.corvella" CACHE STRING "Reverse-domain prefix of queue labels and file attributes")

# Addresses of the deployed service. The defaults are neutral placeholders; a real
# deployment sets them when it configures the build. Each one can also be replaced at
# run time through the installed services, HXServices (tests point them at loopback servers).
set(CORVELLA_PRODUCTION_API_URL "https://api.corvella.example/" CACHE STRING "Production content backend (https, ends with /)")
set(CORVELLA_STAGING_API_URL "https://api-staging.corvella.example/" CACHE STRING "Staging content backend (https, ends with /)")
set(CORVELLA_DEVELOPMENT_API_URL "https://api-dev.corvella.example/" CACHE STRING "Development content backend (https, ends with /)")
set(CORVELLA_REGIONAL_API_URLS
    "https://api-eu.corvella.example/;https://api-us.corvella.example/;https://api-ap.corvella.example/;https://api-au.corvella.example/"
    CACHE STRING "The four built-in regional content backends, probed with the production backend when no list is known")
set(CORVELLA_SERVICE_DOMAIN "corvella.example" CACHE STRING "Domain whose api* hosts count as content backends")
set(CORVELLA_LIVEDATA_URL "https://livedata.corvella.example" CACHE STRING "Live-data REST service")
set(CORVELLA_LIVEDATA_DEV_URL "https://livedata-dev.corvella.example" CACHE STRING "Live-data REST service, development")
set(CORVELLA_LIVEUPDATE_HOST "mqtt.corvella.example" CACHE STRING "Host name of the live-update MQTT broker")
set(CORVELLA_LIVEUPDATE_DEV_HOST "mqtt-dev.corvella.example" CACHE STRING "Host name of the live-update MQTT broker, development")
set(CORVELLA_BOOKING_URL "https://booking.corvella.example" CACHE STRING "Booking service")
set(CORVELLA_BOOKING_DEV_URL "https://booking-dev.corvella.example" CACHE STRING "Booking service, development")
set(CORVELLA_MAP_VENDOR_URL "https://maps.googleapis.com" CACHE STRING "The map vendor's web services (directions, distance matrix): https, no final /")
# The base-map tiles an application may lay under the floor plans (HXOnlineTileLayer):
# eleven servers taken in turn, "{n}" standing for the server's number 0 to 10, and a
# second tile store for any other layer name.
set(CORVELLA_BASEMAP_TILE_SERVER_URL "https://t{n}.basemap.corvella.example" CACHE STRING "Base-map tile servers: https, \"{n}\" the server number, no final /")
set(CORVELLA_BASEMAP_TILE_STORE_URL "https://tiles.basemap.corvella.example" CACHE STRING "Second base-map tile store: https, no final /")
set(CORVELLA_MAKER_SITE_URL "https://www.corvella.example" CACHE STRING "The maker's web site, opened from the logo on the map")
# The folders of the only fonts the SDK draws text with (Debian's fonts-dejavu-core), so
# that text looks and measures the same on every machine whatever else is installed.
set(CORVELLA_FONT_DIRS "/usr/share/fonts/truetype/dejavu" CACHE STRING "Font folders the SDK draws text with (a list)")
# The SDK's installed data folder (its resource bundle), as a path relative to the folder
# of the installed library: the library finds it from where it was loaded.
include(GNUInstallDirs)
file(RELATIVE_PATH CORVELLA_DATA_DIR_FROM_LIBRARY "${CMAKE_INSTALL_FULL_LIBDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/corvella")
string(REPLACE ";" "\", \"" CORVELLA_REGIONAL_API_URLS_INITIALIZER "\"${CORVELLA_REGIONAL_API_URLS}\"")

configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/corvella_build_config.h.in"
               "${CMAKE_CURRENT_BINARY_DIR}/generated/corvella_build_config.h" @ONLY)
