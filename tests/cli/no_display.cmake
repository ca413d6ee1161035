# The window's start with an empty environment (no display of any kind): the program must say
# so in its own words on stderr and exit 1, not abort in Qt's platform plugin (exit 134).
# Run as: cmake -DPROGRAM=<firmware-updater> -P no_display.cmake
execute_process(COMMAND env -i ${PROGRAM}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(expected "No display to show the window on. Run it from the desktop, or use `firmware-updater --update` or `--help`.\n")
if(NOT code STREQUAL "1")
    message(FATAL_ERROR "exit ${code}, not 1; stderr: ${err}")
endif()
if(NOT err STREQUAL expected)
    message(FATAL_ERROR "stderr was '${err}', not '${expected}'")
endif()
if(NOT out STREQUAL "")
    message(FATAL_ERROR "stdout was '${out}', not empty")
endif()
