# Every file of the programs is written through the platform's checked writer (src/platform/filewriter.*). This
# finds code that opens a file for writing any other way. A line allowed below opens no file on disk for writing.
# Run as: cmake -DSOURCE_DIR=<src> -P check_file_writes.cmake

set(opens_for_writing
    "QSaveFile"
    "(QIODevice|QIODeviceBase|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)"
    "ios(_base)?::(out|app|trunc)"
    "ofstream|fstream"
    "[^_a-zA-Z](fopen|freopen|creat|fdopen|mkstemp|mkostemp)[ ]*\\("
    "O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND"
    "\\.save(Jpg|Pdf|Png|Bmp|Rastered)[ ]*\\("
    "\\.save[ ]*\\([^)&]"
    "QFile::(copy|link)"
    "QPdfWriter[ ]*\\([ ]*[\"A-Za-z]"
    "<QPdfWriter>[ ]*\\([ ]*[\"A-Za-z]")

# file (relative to src) and a text of its line: the line is allowed.
set(allowed
    "platform/serialcomm.cpp|m_port.open(QIODevice::ReadWrite)"          # a serial port
    "platform/pdfdocument.cpp|m_buffer->open(QIODevice::WriteOnly)"      # the PDF is drawn in memory
    "platform/pdfdocument.cpp|std::make_unique<QPdfWriter>(m_buffer.get())"
    "platform/scope.cpp|Buffer.open(QIODevice::WriteOnly)")              # the JPEG is made in memory

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(found "")
foreach(source IN LISTS sources)
    if(source MATCHES "^platform/filewriter\\.(cpp|h)$")
        continue()
    endif()
    # One list item per line: the list's own separators and brackets are taken out of the text first.
    file(READ ${SOURCE_DIR}/${source} content)
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "[" "<open>" content "${content}")
    string(REPLACE "]" "<close>" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        set(hit FALSE)
        foreach(pattern IN LISTS opens_for_writing)
            if(code MATCHES "${pattern}")
                set(hit TRUE)
            endif()
        endforeach()
        if(NOT hit)
            continue()
        endif()
        foreach(entry IN LISTS allowed)
            string(FIND "${entry}" "|" bar)
            string(SUBSTRING "${entry}" 0 ${bar} allowed_file)
            math(EXPR text_start "${bar} + 1")
            string(SUBSTRING "${entry}" ${text_start} -1 allowed_text)
            string(FIND "${code}" "${allowed_text}" at)
            if(source STREQUAL allowed_file AND at GREATER_EQUAL 0)
                set(hit FALSE)
            endif()
        endforeach()
        if(hit)
            string(STRIP "${line}" shown)
            string(REPLACE "<semicolon>" ";" shown "${shown}")
            string(REPLACE "<open>" "[" shown "${shown}")
            string(REPLACE "<close>" "]" shown "${shown}")
            string(APPEND found "  src/${source}:${number}: ${shown}\n")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Files opened for writing outside platform::FileWriter:\n${found}")
endif()
message(STATUS "Every file is written through platform::FileWriter (${CMAKE_CURRENT_LIST_FILE})")
