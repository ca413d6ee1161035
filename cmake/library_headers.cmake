# Each folder under src/ is a library (or a few that belong together): its users include its
# headers as "<folder>/<file>.h", and its include path holds that folder alone, never the whole
# of src/. A folder's libraries are listed in a table, with what each links, for the include
# check (scripts/check-library-includes, a test).

# updater_library(TARGET): TARGET's folder (the first below src/ of the current source folder)
# is on its include path as <folder>/, and TARGET is in the table.
function(updater_library target)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" folder "${relative}")
    set(root ${PROJECT_BINARY_DIR}/library-headers/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
    updater_library_folder(${target} ${folder})
endfunction()

# updater_library_folder(TARGET FOLDER): TARGET, whose headers are included as "FOLDER/...", is
# in the table (for a library outside src/ that exports its own folder, as sim does).
function(updater_library_folder target folder)
    set_property(TARGET ${target} PROPERTY UPDATER_FOLDER ${folder})
    set_property(GLOBAL APPEND PROPERTY UPDATER_LIBRARIES ${target})
endfunction()

# Writes FILE: one line per library, "library folder linked-library...", the links as the
# library's target_link_libraries give them (ours only; PUBLIC, PRIVATE and INTERFACE alike).
function(updater_write_library_table file)
    get_property(libraries GLOBAL PROPERTY UPDATER_LIBRARIES)
    set(table "# library folder links... (written by cmake/library_headers.cmake)\n")
    foreach(library IN LISTS libraries)
        get_target_property(folder ${library} UPDATER_FOLDER)
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(links ${library} LINK_LIBRARIES)
        endif()
        set(ours "")
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link IN_LIST libraries)
                list(APPEND ours ${link})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES ours)
        list(JOIN ours " " ours)
        string(APPEND table "${library} ${folder} ${ours}\n")
    endforeach()
    file(WRITE ${file}.new "${table}")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
endfunction()
