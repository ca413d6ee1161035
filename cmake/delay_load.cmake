# Windows DLLs that the programs first call after their window is up, or from a thread of their
# own, are linked through delay-load import libraries: starting the program then does not load
# them and all they load in turn (under Wine, ole32 alone brings seven more). The lists of the
# functions called are in delay-load/<dll>.def.
set(delay_load_dir ${CMAKE_CURRENT_LIST_DIR}/delay-load)

# delay_loaded_<dll>: a target linking <dll>'s functions of its .def file, loaded on first call.
function(add_delay_loaded_dll dll)
    set(def ${delay_load_dir}/${dll}.def)
    set(library ${CMAKE_BINARY_DIR}/delay-load/lib${dll}-delay.a)
    add_custom_command(
        OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delay-load
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${library}
        DEPENDS ${def}
        VERBATIM)
    add_custom_target(delay_loaded_${dll}_library DEPENDS ${library})
    add_library(delay_loaded_${dll} INTERFACE)
    add_dependencies(delay_loaded_${dll} delay_loaded_${dll}_library)
    # delayimp brings the loader the delay-load tables call on first use.
    target_link_libraries(delay_loaded_${dll} INTERFACE ${library} delayimp)
endfunction()

if(WIN32)
    add_delay_loaded_dll(comctl32)
    add_delay_loaded_dll(ole32)
    add_delay_loaded_dll(winmm)
endif()
