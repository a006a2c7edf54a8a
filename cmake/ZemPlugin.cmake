# The VST3 plug-in "ZEM Tovens.vst3" on Debian's JUCE 7.0.5.
#
# juce_add_plugin makes two targets: the shared code (a static library with
# our processor) and the VST3 wrapper (the bundle's shared object). Normally
# the shared code compiles every JUCE module itself; here it links zem_juce
# instead, which is JUCE compiled once for every target of the tree, so JUCE
# is never compiled twice and never clashes. The only JUCE sources compiled
# for the plug-in alone are the two the plug-in client module adds: its
# utilities (in the shared code) and the VST3 wrapper (in the bundle).
#
# The VST3 wrapper is compiled from a copy made at configure time, with one
# bounds check added (zem_patch_vst3_client below).

# Copies the parts of Debian's juce_audio_plugin_client that the VST3 wrapper
# includes into the build tree, mends its state-trailer reading and points the
# juce_audio_plugin_client_VST3 target at the copy.
#
# The fault: the wrapper appends a trailer to every state it hands the host
# (an int64 zero, JUCE's private data, the private data's length as int64 and
# the text "JUCEPrivateData"). On restore it trusts that length: it subtracts
# it from the chunk size without checking it, so a damaged length wraps the
# size around and both the private-data reader and the processor's
# setStateInformation are handed memory past the end of the chunk (any plug-in
# built on JUCE 7.0.5 crashes on such a chunk). The mend ignores a trailer
# whose length does not fit inside the chunk: nothing of it is read and the
# processor receives the chunk as it came, which our reader takes only up to
# its first zero byte.
function(zem_patch_vst3_client)
    get_target_property(_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(_from "${_modules}/juce_audio_plugin_client")
    set(_to "${CMAKE_BINARY_DIR}/zem_juce_plugin_client/juce_audio_plugin_client")

    # What the wrapper includes by relative path; everything else it takes
    # from the unchanged modules through the include path.
    file(COPY "${_from}/juce_audio_plugin_client_VST3.cpp" DESTINATION "${_to}")
    file(COPY "${_from}/utility" DESTINATION "${_to}")
    file(COPY "${_from}/VST3" DESTINATION "${_to}" PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE)

    file(READ "${_from}/VST3/juce_VST3_Wrapper.cpp" _wrapper)
    set(_old [[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]])
    set(_new [[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // ZEM Tovens build (cmake/ZemPlugin.cmake): a trailer is the
                // zero int64, the private data, its length and the identifier.
                // A damaged length that does not fit inside the chunk would
                // wrap 'size' around; such a trailer is ignored.
                const auto fixedTrailerBytes = jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size >= fixedTrailerBytes && privateDataSize <= size - fixedTrailerBytes)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]])
    string(FIND "${_wrapper}" "${_old}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "zem_patch_vst3_client: the trailer code of ${_from}/VST3/juce_VST3_Wrapper.cpp "
                            "is not the JUCE 7.0.5 code this build mends; check the patch in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    string(REPLACE "${_old}" "${_new}" _wrapper "${_wrapper}")
    # Written through configure_file so that an unchanged copy keeps its time stamp.
    file(WRITE "${_to}/VST3/juce_VST3_Wrapper.cpp.new" "${_wrapper}")
    configure_file("${_to}/VST3/juce_VST3_Wrapper.cpp.new" "${_to}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)

    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
                 INTERFACE_SOURCES "${_to}/juce_audio_plugin_client_VST3.cpp")

    # The two JUCE sources the plug-in compiles itself, for the caller.
    set(ZEM_PLUGIN_CLIENT_SOURCES "${_to}/juce_audio_plugin_client_VST3.cpp"
                                  "${_from}/juce_audio_plugin_client_utils.cpp" PARENT_SCOPE)
endfunction()
