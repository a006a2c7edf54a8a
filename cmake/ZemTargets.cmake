# Shared flags for our own targets: warnings, sanitizers, and the helpers that
# every folder uses to declare its library, tests, benchmarks and fuzzers.

add_library(zem_warnings INTERFACE)
add_library(zem::warnings ALIAS zem_warnings)
target_compile_options(zem_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter>)

# Sanitizer flags go on our own code only: JUCE is compiled the same way in
# every build tree, so ccache serves it from the plain build.
add_library(zem_sanitize INTERFACE)
add_library(zem::sanitize ALIAS zem_sanitize)
if(ZEM_SANITIZE STREQUAL "address")
    set(_zem_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1)
elseif(ZEM_SANITIZE STREQUAL "thread")
    set(_zem_san_flags -fsanitize=thread -fno-omit-frame-pointer -O1)
elseif(ZEM_SANITIZE STREQUAL "")
    set(_zem_san_flags "")
else()
    message(FATAL_ERROR "ZEM_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZEM_BUILD_FUZZ)
    # Coverage for the fuzzers in every library they reach.
    list(APPEND _zem_san_flags -fsanitize=fuzzer-no-link)
endif()
if(_zem_san_flags)
    target_compile_options(zem_sanitize INTERFACE ${_zem_san_flags})
    target_link_options(zem_sanitize INTERFACE ${_zem_san_flags})
endif()

# zem_add_library(NAME zem_dsp ALIAS zem::dsp SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# Sources default to every .cpp of the calling folder (not its sub-folders).
function(zem_add_library)
    cmake_parse_arguments(Z "" "NAME;ALIAS" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT Z_SOURCES)
        file(GLOB Z_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    endif()
    if(NOT Z_SOURCES)
        # A layer with headers only so far.
        add_library(${Z_NAME} INTERFACE)
        if(Z_ALIAS)
            add_library(${Z_ALIAS} ALIAS ${Z_NAME})
        endif()
        target_include_directories(${Z_NAME} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${Z_NAME} INTERFACE ${Z_PUBLIC_LIBS} zem::sanitize)
        return()
    endif()
    add_library(${Z_NAME} STATIC ${Z_SOURCES})
    if(Z_ALIAS)
        add_library(${Z_ALIAS} ALIAS ${Z_NAME})
    endif()
    target_include_directories(${Z_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${Z_NAME} PUBLIC ${Z_PUBLIC_LIBS} zem::sanitize PRIVATE ${Z_PRIVATE_LIBS} zem::warnings)
endfunction()

# zem_add_test(NAME engine_tests SOURCES ... LIBS ... LABELS core [NO_GTEST_MAIN])
# Labels used by the runs (the last one given counts): 'core' (JUCE-free),
# 'juce', 'concurrency' and 'plugin' (also run under TSan), 'gui' (needs a
# display), 'slow'.
function(zem_add_test)
    cmake_parse_arguments(Z "NO_GTEST_MAIN" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${Z_NAME} ${Z_SOURCES})
    if(Z_NO_GTEST_MAIN)
        target_link_libraries(${Z_NAME} PRIVATE GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${Z_NAME} PRIVATE GTest::gtest_main GTest::gmock)
    endif()
    target_link_libraries(${Z_NAME} PRIVATE ${Z_LIBS} zem::sanitize zem::warnings)
    if(ZEM_SANITIZE STREQUAL "address")
        target_sources(${Z_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/PinDesktopLibraries.cpp")
        target_link_libraries(${Z_NAME} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    # One label per executable: gtest_discover_tests cannot pass a list.
    list(GET Z_LABELS -1 _label)
    if(_label STREQUAL "gui" OR _label STREQUAL "plugin")
        target_sources(${Z_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/XErrorsNotFatal.cpp")
        target_link_libraries(${Z_NAME} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    target_include_directories(${Z_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${Z_NAME} PRIVATE ZEM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                                 ZEM_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # Desktop tests share one display and its keyboard focus: one at a time.
    # A desktop test that the X server leaves waiting fails after two minutes.
    set(_serial FALSE)
    set(_timeout 600)
    if(_label STREQUAL "gui")
        set(_serial TRUE)
        set(_timeout 120)
    endif()
    gtest_discover_tests(${Z_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${_label}" RUN_SERIAL ${_serial}
                         TIMEOUT ${_timeout}
                         DISCOVERY_TIMEOUT 60)
endfunction()

# zem_add_bench(NAME bench_engine_render SOURCES ... LIBS ...)
function(zem_add_bench)
    cmake_parse_arguments(Z "" "NAME" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${Z_NAME} ${Z_SOURCES})
    target_link_libraries(${Z_NAME} PRIVATE ${Z_LIBS} benchmark::benchmark zem::sanitize zem::warnings)
    target_include_directories(${Z_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# zem_add_fuzzer(NAME fuzz_json SOURCES ... LIBS ... CORPUS dir)
# Registered as a CTest test with label 'fuzz' that runs for ZEM_FUZZ_SECONDS.
set(ZEM_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs under ctest -L fuzz")
function(zem_add_fuzzer)
    cmake_parse_arguments(Z "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${Z_NAME} ${Z_SOURCES})
    target_compile_options(${Z_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${Z_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${Z_NAME} PRIVATE ${Z_LIBS} zem::sanitize)
    target_include_directories(${Z_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
    set(_work "${CMAKE_CURRENT_BINARY_DIR}/${Z_NAME}_corpus")
    add_test(NAME ${Z_NAME}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                     sh -c "mkdir -p '${_work}' && exec '$<TARGET_FILE:${Z_NAME}>' -max_total_time=${ZEM_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${_work}' '${Z_CORPUS}'")
    set_tests_properties(${Z_NAME} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()

# zem_add_test_folder(AREA engine LIBS zem::engine LABELS core)
# Collects the test files of one tests/<area>/ folder by their name:
#   *ConcurrencyTest.cpp -> <area>_concurrency_tests (adds label 'concurrency')
#   *AllocTest.cpp       -> one executable each, linked with the counting allocator
#                           of tests/support/AllocationCounter.h
#   *GuiTest.cpp         -> <area>_gui_tests (label 'gui': needs a display)
#   other *Test.cpp      -> <area>_tests
# Helpers shared by a folder's tests go in files not ending in Test.cpp; they
# are compiled into every executable of the folder.
function(zem_add_test_folder)
    cmake_parse_arguments(Z "" "AREA" "LIBS;LABELS" ${ARGN})
    file(GLOB _all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set(_plain "")
    set(_conc "")
    set(_gui "")
    set(_alloc "")
    set(_support "")
    foreach(f IN LISTS _all)
        if(f MATCHES "ConcurrencyTest\\.cpp$")
            list(APPEND _conc "${f}")
        elseif(f MATCHES "AllocTest\\.cpp$")
            list(APPEND _alloc "${f}")
        elseif(f MATCHES "GuiTest\\.cpp$")
            list(APPEND _gui "${f}")
        elseif(f MATCHES "Test\\.cpp$")
            list(APPEND _plain "${f}")
        else()
            list(APPEND _support "${f}")
        endif()
    endforeach()
    if(_plain)
        zem_add_test(NAME ${Z_AREA}_tests SOURCES ${_plain} ${_support} LIBS ${Z_LIBS} LABELS ${Z_LABELS})
    endif()
    if(_conc)
        zem_add_test(NAME ${Z_AREA}_concurrency_tests SOURCES ${_conc} ${_support} LIBS ${Z_LIBS} LABELS ${Z_LABELS} concurrency)
    endif()
    if(_gui)
        zem_add_test(NAME ${Z_AREA}_gui_tests SOURCES ${_gui} ${_support} LIBS ${Z_LIBS} LABELS gui)
    endif()
    foreach(f IN LISTS _alloc)
        get_filename_component(_stem "${f}" NAME_WE)
        zem_add_test(NAME ${Z_AREA}_${_stem} SOURCES ${f} ${_support} LIBS ${Z_LIBS} zem_test_alloc_counter
                     LABELS ${Z_LABELS})
    endforeach()
endfunction()
