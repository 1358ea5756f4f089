# Compile settings every target of the project shares. Libraries and executables link
# pelvaro_common instead of repeating flags.
add_library(pelvaro_common INTERFACE)
target_compile_features(pelvaro_common INTERFACE cxx_std_20)
target_compile_definitions(pelvaro_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_FOREACH
    # Concatenations allocate once. A sum of strings is a builder that refers to its parts
    # until it is converted: store it in a QString or QByteArray, never in an auto, and name
    # it where a call would need two conversions to take it.
    QT_USE_QSTRINGBUILDER
    # Nothing Qt deprecated up to 6.4, the Qt the program is built against (Debian 12). 6.4
    # reads only this name; later versions take it as QT_DISABLE_DEPRECATED_UP_TO.
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_compile_options(pelvaro_common INTERFACE -Wall -Wextra -Wpedantic)

option(PELVARO_WERROR "Treat warnings as errors (the CI presets)" OFF)
if(PELVARO_WERROR)
    target_compile_options(pelvaro_common INTERFACE -Werror)
endif()
target_include_directories(pelvaro_common INTERFACE ${CMAKE_SOURCE_DIR}/src)

set(PELVARO_SANITIZE "" CACHE STRING "Sanitizers to build with: address, undefined, thread (comma separated)")
if(PELVARO_SANITIZE)
    target_compile_options(pelvaro_common INTERFACE -fsanitize=${PELVARO_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(pelvaro_common INTERFACE -fsanitize=${PELVARO_SANITIZE})
endif()
