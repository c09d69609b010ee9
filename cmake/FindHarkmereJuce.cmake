# Brings in JUCE 8 from a source tree: HARKMERE_JUCE_DIR when given, otherwise
# the tree that scripts/deps.sh unpacks into the user's cache.
set(_harkmere_cache "$ENV{XDG_CACHE_HOME}")
if(NOT _harkmere_cache)
    set(_harkmere_cache "$ENV{HOME}/.cache")
endif()

set(HARKMERE_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree (the folder holding JUCE's CMakeLists.txt and modules/)")

if(NOT HARKMERE_JUCE_DIR AND EXISTS "${_harkmere_cache}/harkmere/juce-8.0.6/CMakeLists.txt")
    set(HARKMERE_JUCE_DIR "${_harkmere_cache}/harkmere/juce-8.0.6" CACHE PATH "A JUCE 8 source tree" FORCE)
endif()

if(NOT HARKMERE_JUCE_DIR OR NOT EXISTS "${HARKMERE_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR
        "JUCE 8 was not found. Either run scripts/deps.sh juce (Debian/Ubuntu: downloads "
        "JUCE 8.0.6 into ${_harkmere_cache}/harkmere), or pass your own JUCE 8 tree with "
        "-DHARKMERE_JUCE_DIR=/path/to/JUCE.")
endif()

add_subdirectory("${HARKMERE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)

# Debian's JUCE repack drops its bundled zlib, libpng and libjpeg in favour of
# the system's, so those have to be linked explicitly there.
add_library(harkmere_system_libs INTERFACE)
if(EXISTS "${HARKMERE_JUCE_DIR}/debian/patches/series")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HARKMERE_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
    target_link_libraries(harkmere_system_libs INTERFACE PkgConfig::HARKMERE_IMAGE_LIBS)
endif()
