# morkel_facility(<name> [FOLDER <folder under runtime/>] SOURCES <files...> [HEADERS <headers...>]
#                 [FACILITIES <facilities it includes>] [LIBS <libraries>] [PRIVATE_LIBS <libraries>])
#
# One static library `morkel_<name>` per runtime facility (or back-end of one). A facility names every
# facility whose headers it includes in FACILITIES; they are linked whole (components register themselves
# from static initialisers), so a program links what it names and nothing is dropped. Headers belong to
# the facility named like their folder unless listed in another's HEADERS. The table of facilities,
# their folders, files and dependencies is written to the build folder for the include check
# (scripts/check-facility-includes).
set(MORKEL_FACILITY_TABLE "${CMAKE_BINARY_DIR}/facilities.txt")
file(WRITE "${MORKEL_FACILITY_TABLE}" "# facility|folder|declared facilities|sources|headers\n")

function(morkel_facility name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;HEADERS;FACILITIES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  add_library(morkel_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(morkel_${name} PUBLIC morkel_runtime_base ${ARG_LIBS} PRIVATE morkel_warnings ${ARG_PRIVATE_LIBS})
  foreach(dependency ${ARG_FACILITIES})
    target_link_libraries(morkel_${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,morkel_${dependency}>")
  endforeach()
  list(JOIN ARG_FACILITIES "," facilities)
  list(JOIN ARG_SOURCES "," sources)
  list(JOIN ARG_HEADERS "," headers)
  file(APPEND "${MORKEL_FACILITY_TABLE}" "${name}|${ARG_FOLDER}|${facilities}|${sources}|${headers}\n")
endfunction()
