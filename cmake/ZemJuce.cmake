# Debian's JUCE 7.0.5, compiled once into one static library that every
# JUCE-using target links. Our engine and DSP code stays JUCE-free.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian strips JUCE's bundled FLAC and Vorbis; the system codecs stand in.
pkg_check_modules(ZEM_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
# Likewise its image code uses the system PNG, JPEG and zlib.
pkg_check_modules(ZEM_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

add_library(zem_juce STATIC EXCLUDE_FROM_ALL)
add_library(zem::juce ALIAS zem_juce)
target_link_libraries(zem_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::ZEM_CODECS
        PkgConfig::ZEM_IMAGE_LIBS)
target_compile_definitions(zem_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_USE_CAMERA=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# Hand the modules' include paths and definitions to whoever links zem_juce.
target_include_directories(zem_juce INTERFACE $<TARGET_PROPERTY:zem_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zem_juce INTERFACE $<TARGET_PROPERTY:zem_juce,COMPILE_DEFINITIONS>)
find_package(CURL REQUIRED)
target_link_libraries(zem_juce PUBLIC CURL::libcurl)
set_target_properties(zem_juce PROPERTIES UNITY_BUILD OFF)
# Line tables are enough for stack traces through JUCE's own code.
target_compile_options(zem_juce PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-g1>)

# The fuzz tree also instruments the JUCE code that our readers hand outside
# input to (text, numbers and JSON, streams and ZIP in juce_core; channel
# layouts in juce_audio_basics; the audio file readers) with UBSan and the
# fuzzers' coverage: input that would reach undefined behaviour inside JUCE
# then fails the fuzzer, and the reader in front of it must keep it out.
if(ZEM_BUILD_FUZZ)
    set_source_files_properties(
        "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
        "${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp"
        "${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        PROPERTIES COMPILE_OPTIONS "-fsanitize=undefined;-fno-sanitize-recover=undefined;-fsanitize=fuzzer-no-link")
endif()
