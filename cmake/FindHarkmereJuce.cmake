# Brings in JUCE 8 from a source tree: HARKMERE_JUCE_DIR when given, otherwise
# the patched tree that scripts/deps.sh makes in the user's cache.
set(_harkmere_cache "$ENV{XDG_CACHE_HOME}")
if(NOT _harkmere_cache)
    set(_harkmere_cache "$ENV{HOME}/.cache")
endif()

# The mends this project carries to the framework, and the hash that names the
# patched tree (scripts/deps.sh computes the same one).
file(GLOB _harkmere_juce_patches "${PROJECT_SOURCE_DIR}/patches/juce/*.patch")
list(SORT _harkmere_juce_patches)
set(_harkmere_patch_hashes "")
foreach(_patch IN LISTS _harkmere_juce_patches)
    file(SHA256 "${_patch}" _hash)
    string(APPEND _harkmere_patch_hashes "${_hash}\n")
endforeach()
string(SHA256 _harkmere_patch_hash "${_harkmere_patch_hashes}")
string(SUBSTRING "${_harkmere_patch_hash}" 0 12 _harkmere_patch_hash)
set(_harkmere_patched_juce "${_harkmere_cache}/harkmere/juce-8.0.6-${_harkmere_patch_hash}")

set(HARKMERE_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree (the folder holding JUCE's CMakeLists.txt and modules/)")

if(NOT HARKMERE_JUCE_DIR AND EXISTS "${_harkmere_patched_juce}/.harkmere-patched")
    set(HARKMERE_JUCE_DIR "${_harkmere_patched_juce}" CACHE PATH "A JUCE 8 source tree" FORCE)
endif()

if(NOT HARKMERE_JUCE_DIR OR NOT EXISTS "${HARKMERE_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR
        "JUCE 8 was not found. Either run scripts/deps.sh juce (Debian/Ubuntu: downloads "
        "JUCE 8.0.6 into ${_harkmere_cache}/harkmere and applies patches/juce), or pass your own "
        "JUCE 8 tree with -DHARKMERE_JUCE_DIR=/path/to/JUCE.")
endif()

# A tree of one's own builds too, but without the mend it takes damaged host
# data as it comes. Each patched file carries a line that only the mend adds.
set(_harkmere_mend_marks
    "modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp|a tree is trusted"
    "modules/juce_data_structures/values/juce_ValueTree.cpp|readValueTreeFromStream"
    "modules/juce_core/containers/juce_Variant.cpp|readVarFromStream")
set(_harkmere_mended TRUE)
foreach(_mark IN LISTS _harkmere_mend_marks)
    string(REPLACE "|" ";" _mark "${_mark}")
    list(GET _mark 0 _file)
    list(GET _mark 1 _text)
    set(_found "")
    if(EXISTS "${HARKMERE_JUCE_DIR}/${_file}")
        file(STRINGS "${HARKMERE_JUCE_DIR}/${_file}" _found LIMIT_COUNT 1 REGEX "${_text}")
    endif()
    if(NOT _found)
        set(_harkmere_mended FALSE)
    endif()
endforeach()
if(NOT _harkmere_mended)
    message(WARNING
        "The JUCE tree ${HARKMERE_JUCE_DIR} lacks patches/juce/host-data-bounds.patch. The plug-in "
        "builds, but its VST3 client then trusts what a host hands over: a damaged state chunk "
        "(the private-data tail's length, the private data's counts and nesting) can crash the host, "
        "and a parameter value that is not a number is taken and saved. Apply the patch with "
        "'patch -p1' in that tree, or build against the one scripts/deps.sh juce prints.")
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
