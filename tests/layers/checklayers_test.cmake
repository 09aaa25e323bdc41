# Run as a script (cmake -DCHECK=<checklayers.cmake> -DFIXTURES=<dir> -DWORK=<dir> -P checklayers_test.cmake):
# the layer check must refuse the tree of upward includes, naming every file with its include and touching no
# stamp, and must accept the clean tree, whose includes only look upward.

# Every file of the upward tree and the include it must be named with: one spelling each.
set(upward_offences
    "upward/tools/direct.h: #include \"mainwindow/forms.h\""
    "upward/tools/parent.cpp: #include \"../mainwindow/forms.h\""
    "upward/tools/angle.h: #include <mainwindow/forms.h>"
    "upward/link/dotparent.cpp: #include \"./../tools/toolhost.h\""
    "upward/tools/spaced.h: #  include   \"../mainwindow/forms.h\""
    "upward/tools/tabbed.h: #\tinclude\t<mainwindow/forms.h>"
    "upward/tools/nospace.h: #include\"../mainwindow/forms.h\""
    "upward/platform/detour.h: #include \"../tools/../link/modbuspanel.h\""
    "upward/link/backslash.h: #include \"..\\tools\\toolhost.h\""
    "upward/tools/case.h: #include \"../MainWindow/forms.h\""
    "upward/bootloader/fromlink.cpp: #include <link/modbuspanel.h>"
    "upward/tools/sub/nested.h: #include \"../../mainwindow/forms.h\""
    "upward/tools/doubleslash.h: #include \"..//mainwindow//forms.h\""
    "upward/tools/digraph.h: %:include \"../mainwindow/forms.h\""
    "upward/tools/includenext.h: #include_next <mainwindow/forms.h>"
    "upward/tools/bom.h: #include \"../mainwindow/forms.h\""
    "upward/link/app.cpp: #include \"../app/korvel_main.cpp\"")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/upward -DSTAMP=${WORK}/upward.stamp -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    string(APPEND failures "the upward tree passed the check\n")
endif()
if(EXISTS ${WORK}/upward.stamp)
    string(APPEND failures "the upward tree touched the stamp\n")
endif()
if(NOT output MATCHES "A lower layer includes a header of a higher one")
    string(APPEND failures "the refusal lost its first line\n")
endif()
# CMake wraps the message's prose, never its indented lines: each offence is one line of its own.
foreach(offence IN LISTS upward_offences)
    string(FIND "${output}" "\n    ${offence}" at)
    if(at EQUAL -1)
        string(APPEND failures "not named: ${offence}\n")
    endif()
endforeach()
# Each file named once, and only the files listed above.
string(REGEX MATCHALL "\n    upward/[^:]+:" named "${output}")
list(LENGTH named named_count)
list(LENGTH upward_offences expected_count)
if(NOT named_count EQUAL expected_count)
    string(APPEND failures "${named_count} offences named, ${expected_count} expected\n")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/clean -DSTAMP=${WORK}/clean.stamp -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE clean_output ERROR_VARIABLE clean_output)
if(NOT result EQUAL 0)
    string(APPEND failures "the clean tree was refused:\n${clean_output}\n")
endif()
if(NOT EXISTS ${WORK}/clean.stamp)
    string(APPEND failures "the clean tree touched no stamp\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}The check said:\n${output}")
endif()
