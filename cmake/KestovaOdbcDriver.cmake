# kestova_odbc_driver(<target> SOURCES <files...> LIBS <libraries...>)
#
# Builds an ODBC driver library on the kit: the kit's ODBC entry points, the given sources
# (which define the driver's factory) and libraries. Only the ODBC API and
# SQLGetPrivateProfileString are exported; every other symbol, the client library's PQ
# functions included, stays hidden so that it cannot clash with the application's own.
set(KESTOVA_ODBC_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/odbc_exports.map)

function(kestova_odbc_driver target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE kit_odbc ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                             LINK_DEPENDS ${KESTOVA_ODBC_EXPORTS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${KESTOVA_ODBC_EXPORTS}")
  if(NOT KESTOVA_SANITIZE)
    # the sanitizer runtimes come from the executable, so only the plain build can insist
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
