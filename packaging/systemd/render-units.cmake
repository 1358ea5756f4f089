# cmake -DPELVARO_BINDIR=DIR -DPELVARO_UNIT_OUTPUT=DIR -P render-units.cmake
#
# Writes the user units into PELVARO_UNIT_OUTPUT with ExecStart naming DIR/pelvaro-cli. The
# installation runs it with the folder the programs are installed to at that moment, the
# tests with the build tree.
foreach(variable PELVARO_BINDIR PELVARO_UNIT_OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "render-units.cmake needs -D${variable}=...")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pelvaro-indexnow@.service.in
               ${PELVARO_UNIT_OUTPUT}/pelvaro-indexnow@.service @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/pelvaro-indexnow@.timer
               ${PELVARO_UNIT_OUTPUT}/pelvaro-indexnow@.timer COPYONLY)
