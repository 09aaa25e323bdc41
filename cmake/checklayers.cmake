# Run as a script (cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P checklayers.cmake): fails, naming each file and its
# include, when a layer includes a header of a layer above it; touches STAMP when all is well.
# The layers from the bottom: platform, link, tools; the main window sits on top of them all. Senlo's bootloader
# programmer shares the platform only.
set(above_platform "link|tools|mainwindow|bootloader")
set(above_link "tools|mainwindow")
set(above_tools "mainwindow")
set(above_bootloader "link|tools|mainwindow")

set(offences "")
foreach(layer platform link tools bootloader)
    file(GLOB files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
    list(SORT files)
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${above_${layer}})/")
        foreach(line IN LISTS includes)
            file(RELATIVE_PATH name ${SOURCE_DIR}/.. ${file})
            string(STRIP "${line}" line)
            string(APPEND offences "  ${name}: ${line}\n")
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
