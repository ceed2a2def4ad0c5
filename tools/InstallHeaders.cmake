# Installs the headers a host needs: the public header of each area and every library header they
# include, followed through their includes. What no public header reaches (a filter's writer, the
# workbook model, the page walk, dialog parts) is the library's own business and stays behind.
# The includes are read when the install runs, so the installed tree follows the sources as they
# are then. Arguments: KP_SOURCE_DIR, KP_INCLUDE_DESTINATION (under the install prefix),
# KP_PUBLIC_HEADERS (paths relative to KP_SOURCE_DIR).
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)
set(pending ${KP_PUBLIC_HEADERS})
set(seen)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST seen OR NOT EXISTS ${KP_SOURCE_DIR}/${header})
    continue()
  endif()
  list(APPEND seen ${header})
  file(STRINGS ${KP_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(folder ${header} DIRECTORY)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    # Library headers name their folder ("engine/KPBand.h"); the platform's name their neighbour.
    if(NOT included MATCHES "/")
      set(included ${folder}/${included})
    endif()
    list(APPEND pending ${included})
  endforeach()
endwhile()
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(header ${seen})
  get_filename_component(folder ${header} DIRECTORY)
  file(INSTALL ${KP_SOURCE_DIR}/${header} DESTINATION ${prefix}/${KP_INCLUDE_DESTINATION}/${folder})
endforeach()
cmake_policy(POP)
