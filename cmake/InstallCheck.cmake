# Installs the build tree into a scratch prefix, as `cmake --install` does for
# a user, and checks that the program lands in bin/ and the plug-in bundle in
# lib/vst3/. Run by CTest: cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
foreach(expected "bin/zem-tovens" "lib/vst3/ZEM Tovens.vst3/Contents/x86_64-linux/ZEM Tovens.so")
    if(NOT EXISTS "${PREFIX}/${expected}")
        message(FATAL_ERROR "cmake --install left out ${expected}:\n${output}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/zem-tovens" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
    message(FATAL_ERROR "the installed program is not executable")
endif()
file(REMOVE_RECURSE "${PREFIX}")
