# kestova_odbc_driver(<target> SOURCES <files...> LIBS <libraries...>)
#
# Builds an ODBC driver library on the kit: the kit's ODBC entry points, the given sources
# (which define the driver's factory) and libraries. Only the ODBC API and
# SQLGetPrivateProfileString are exported (the sources define the latter: the driver's own
# odbc.ini reader, which the kit uses when the driver manager offers none); every other symbol, the client library's PQ
# functions included, stays hidden so that it cannot clash with the application's own.
function(kestova_odbc_driver target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/odbc_exports.map)
  add_library(${target} SHARED ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE kit_odbc ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                             LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${exports}")
  # Never unloaded, though a driver manager may close it: its process-wide state is never
  # destroyed (calls may come from exit handlers), and a thread that ends runs the library's code.
  target_link_options(${target} PRIVATE "LINKER:-z,nodelete")
  kit_copy_messages_next_to(${target})
  if(NOT KESTOVA_SANITIZE AND NOT KESTOVA_TSAN)
    # the sanitizer runtimes come from the executable, so only the plain build can insist
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
