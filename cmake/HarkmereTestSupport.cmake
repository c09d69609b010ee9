# For the programs that exercise the plug-in: tests, benchmark and fuzzers.

# Links a program to the plug-in's shared code with exactly the configuration
# macros of the shipped code, so there is one definition of every JUCE type.
function(harkmere_use_shared_code target)
    target_link_libraries(${target} PRIVATE Harkmere juce::juce_recommended_warning_flags)
    target_include_directories(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/tests
        $<TARGET_PROPERTY:Harkmere,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Harkmere,COMPILE_DEFINITIONS>)
endfunction()

# Makes a program an in-process VST3 host of the built bundle. It deliberately
# does not link the shared code: everything it sees comes through the bundle's
# exported factory and JUCE's VST3 client, as in a DAW.
function(harkmere_host_the_bundle target)
    get_target_property(bundle Harkmere_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    add_dependencies(${target} Harkmere_VST3)
    target_compile_definitions(${target} PRIVATE
        HARKMERE_BUNDLE_PATH="${bundle}"
        HARKMERE_WEBSITE="${HARKMERE_WEBSITE}"
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_AU=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_ARA=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_basics
        juce::juce_core
        juce::juce_events
        harkmere_system_libs
        juce::juce_recommended_config_flags)
endfunction()
