# Regenerates the KX3B tables into OUT and compares them with the committed file.
execute_process(COMMAND ${PYTHON} ${DATA}/gen_tables.py ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gen_tables.py failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "KX3BTables.cpp is not what data/gen_tables.py makes of data/: regenerate it")
endif()
