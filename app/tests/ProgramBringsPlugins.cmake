# Checks that building the program alone, as the README's run command does,
# brings every effect plug-in and editor shipped beside it: each file in the
# program's plug-in folders must be among the inputs of the program's own
# target in the build graph. Run with
#   cmake -DBUILD_DIR=... -DPROGRAM=... -DFOLDER_1=a -DFOLDER_2=b -P ProgramBringsPlugins.cmake
cmake_minimum_required(VERSION 3.25)
find_program(ninja NAMES ninja ninja-build)
if(NOT ninja)
  message(FATAL_ERROR "ninja is needed to read the build graph")
endif()
file(RELATIVE_PATH program ${BUILD_DIR} ${PROGRAM})
execute_process(COMMAND ${ninja} -C ${BUILD_DIR} -t inputs ${program}
  OUTPUT_VARIABLE inputs RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ninja could not list the inputs of ${program}")
endif()
string(REPLACE "\n" ";" inputs "${inputs}")
set(names)
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME)
  list(APPEND names "${name}")
endforeach()

set(missing)
foreach(folder ${FOLDER_1} ${FOLDER_2})
  file(GLOB shipped RELATIVE ${folder} ${folder}/*.dll)
  if(NOT shipped)
    message(FATAL_ERROR "no plug-in was shipped into ${folder}")
  endif()
  foreach(file IN LISTS shipped)
    if(NOT file IN_LIST names)
      list(APPEND missing "${folder}/${file}")
    endif()
  endforeach()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "building ${program} alone does not bring:\n  ${missing}")
endif()
