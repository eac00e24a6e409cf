# The layers of the code, and the check that holds them: every #include of
# every file of the folders below is read, and the check fails on one that
# reaches a folder its own may not include, and on a circle of includes
# between the files of a folder.
#   cmake -DROOT=<source tree> [-DSTAMP=<file written on success>] -P layers.cmake
# The build runs it before it compiles anything (the target `layers`), the
# test suite once more.
#
# Each line names a folder and the folders directly beneath it; a folder may
# include its own files and those of every folder beneath it, and no other.
# The lines are the link dependencies of the folders' libraries.
set(LAYERS
  "common"
  "platform: common"
  "compiler/lang: common"
  "compiler/run: compiler/lang platform"
  "compiler/preprocessor: compiler/run"
  "compiler/parser: compiler/preprocessor"
  "compiler/monitor: compiler/parser"
  "compiler/convert: compiler/monitor"
  "compiler/listing: compiler/convert"
  "compiler/driver: compiler/listing"
  "tools: compiler/lang platform"
  "lsp: compiler/driver")

cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "layers.cmake: ROOT (the source tree) is not set")
endif()

# BENEATH_<folder>: every folder beneath it, the layers above worked out
# from the ones below them.
set(FOLDERS "")
foreach(line IN LISTS LAYERS)
  string(REPLACE ":" ";" parts "${line}")
  list(GET parts 0 folder)
  string(STRIP "${folder}" folder)
  set(beneath "")
  list(LENGTH parts n)
  if(n GREATER 1)
    list(GET parts 1 below)
    string(STRIP "${below}" below)
    string(REPLACE " " ";" below "${below}")
    foreach(b IN LISTS below)
      if(NOT b IN_LIST FOLDERS)
        message(FATAL_ERROR "layers.cmake: ${folder} stands on ${b}, which is named after it or not at all")
      endif()
      list(APPEND beneath ${b} ${BENEATH_${b}})
    endforeach()
    list(REMOVE_DUPLICATES beneath)
  endif()
  set(BENEATH_${folder} "${beneath}")
  list(APPEND FOLDERS ${folder})
endforeach()

set(faults "")
set(UNITS "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    # A unit is a header with its source file: x.h and x.cpp.
    string(REGEX REPLACE "\\.(h|cpp)$" "" unit "${file}")
    list(APPEND UNITS ${unit})
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      get_filename_component(to "${included}" DIRECTORY)
      if(to STREQUAL "")
        list(APPEND faults "${file}: includes \"${included}\" without its folder")
        continue()
      endif()
      if(NOT to STREQUAL folder AND NOT to IN_LIST BENEATH_${folder})
        string(REPLACE ";" " " may "${BENEATH_${folder}}")
        if(may STREQUAL "")
          set(may "nothing")
        endif()
        list(APPEND faults "${file}: includes \"${included}\", but ${folder} may include only its own files and those of: ${may}")
        continue()
      endif()
      if(to STREQUAL folder)
        string(REGEX REPLACE "\\.(h|cpp)$" "" target "${included}")
        if(NOT target STREQUAL unit)
          list(APPEND EDGES_${unit} ${target})
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES UNITS)

# Circles: units that include nothing left, and units that nothing left
# includes, are taken away until none is; what is left then lies on a circle
# of includes (or between two).
set(left ${UNITS})
set(changed TRUE)
while(changed)
  set(changed FALSE)
  set(included "")
  foreach(unit IN LISTS left)
    foreach(target IN LISTS EDGES_${unit})
      if(target IN_LIST left)
        list(APPEND included ${target})
      endif()
    endforeach()
  endforeach()
  set(keep "")
  foreach(unit IN LISTS left)
    set(waits FALSE)
    foreach(target IN LISTS EDGES_${unit})
      if(target IN_LIST left)
        set(waits TRUE)
        break()
      endif()
    endforeach()
    if(waits AND unit IN_LIST included)
      list(APPEND keep ${unit})
    else()
      set(changed TRUE)
    endif()
  endforeach()
  set(left ${keep})
endwhile()
foreach(unit IN LISTS left)
  set(into "")
  foreach(target IN LISTS EDGES_${unit})
    if(target IN_LIST left)
      list(APPEND into ${target})
    endif()
  endforeach()
  string(REPLACE ";" ", " into "${into}")
  list(APPEND faults "${unit}: part of a circle of includes, by way of ${into}")
endforeach()

if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "The layers of the code do not hold:\n  ${text}\n(cmake/layers.cmake lists what each folder may include)")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
