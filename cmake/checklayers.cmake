# Run as a script (cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P checklayers.cmake): fails, naming each file and its
# include, when a layer includes a header of a layer above it; touches STAMP when all is well.
# The layers from the bottom: platform, link, tools; the main window sits on top of them all, the app above it.
# Senlo's bootloader programmer shares the platform only.
set(above_platform "link|tools|mainwindow|bootloader|app")
set(above_link "tools|mainwindow|app")
set(above_tools "mainwindow|app")
set(above_bootloader "link|tools|mainwindow|app")

# An include is judged by the file it names, not by how it is spelt: the path is resolved as the compiler does,
# a quoted one against the including file's folder first and then the source root (the one include folder the
# libraries give), one in angle brackets against the source root only. Backslashes and the folders' case count
# as they would on Windows.
cmake_path(SET root NORMALIZE "${SOURCE_DIR}/")

# Sets out_var to the layer folder a resolved path lies in, or to "" outside the source root.
function(layer_of path out_var)
    cmake_path(SET path NORMALIZE "${path}")
    set(layer "")
    cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
    if(inside)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${root}" OUTPUT_VARIABLE relative)
        string(TOLOWER "${relative}" relative)
        if(relative MATCHES "^([^/]+)/")
            set(layer "${CMAKE_MATCH_1}")
        endif()
    endif()
    set(${out_var} "${layer}" PARENT_SCOPE)
endfunction()

set(offences "")
foreach(layer platform link tools bootloader)
    file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
    list(SORT files)
    foreach(file IN LISTS files)
        get_filename_component(folder "${file}" DIRECTORY)
        file(STRINGS ${file} includes REGEX "^[ \t]*(#|%:)[ \t]*include(_next)?[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "include(_next)?[ \t]*([\"<])([^\">]*)[\">]")
                continue()
            endif()
            set(bracket "${CMAKE_MATCH_2}")
            string(REPLACE "\\" "/" header "${CMAKE_MATCH_3}")
            set(candidates "")
            if(bracket STREQUAL "\"")
                list(APPEND candidates "${folder}/${header}")
            endif()
            if(bracket STREQUAL "<" OR NOT EXISTS "${folder}/${header}")
                list(APPEND candidates "${root}${header}")
            endif()
            foreach(candidate IN LISTS candidates)
                layer_of("${candidate}" target)
                if(target MATCHES "^(${above_${layer}})$")
                    file(RELATIVE_PATH name ${SOURCE_DIR}/.. ${file})
                    string(STRIP "${line}" line)
                    string(APPEND offences "  ${name}: ${line}\n")
                    break()
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(offences)
    message(FATAL_ERROR
        "A lower layer includes a header of a higher one (platform < link < tools < main window; platform < Senlo):\n"
        "${offences}"
        "The tools reach the program through the tool host (tools/toolhost.h); the link and the platform need "
        "nothing above them. To build anyway while moving code, configure with -DKORVEL_CHECK_LAYERS=OFF.")
endif()
file(TOUCH ${STAMP})
