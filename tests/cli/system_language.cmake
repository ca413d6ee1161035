# The program in the system's language, as the environment gives it, and --language over it:
# the messages change language, the exit codes do not.
# Run as: cmake -DPROGRAM=<firmware-updater> -P system_language.cmake
function(expect code says)
    execute_process(COMMAND env -i ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE err TIMEOUT 60)
    string(FIND "${out}${err}" "${says}" at)
    if(NOT result STREQUAL code OR at EQUAL -1)
        message(FATAL_ERROR "${ARGN}: exit ${result} (not ${code}); did not say '${says}':\n"
                            "${out}${err}")
    endif()
endfunction()
expect(0 "Aufruf: firmware-updater" LANGUAGE=de LANG=de_DE.UTF-8 ${PROGRAM} --help)
expect(0 "Aufruf: firmware-updater" LANG=de_DE.UTF-8 ${PROGRAM} --help)
# Under the C locale gettext's LANGUAGE counts for nothing; --language still does.
expect(0 "Usage: firmware-updater" LANGUAGE=de LANG=C ${PROGRAM} --help)
expect(0 "使い方: firmware-updater" LANG=de_DE.UTF-8 ${PROGRAM} --language ja --help)
expect(2 "--wait nimmt ganze Sekunden" LANG=de_DE.UTF-8 ${PROGRAM} --update --wait soon)
expect(2 "no language 'xx'" LANG=C ${PROGRAM} --language xx)
# --language alone is the window's: without a display it says so, in that language.
expect(1 "Kein Bildschirm, auf dem sich das Fenster zeigen kann." LANG=C ${PROGRAM} --language de)
# The version line names the program alike in every language.
expect(0 "firmware-updater ${VERSION}" LANG=de_DE.UTF-8 ${PROGRAM} --version)
