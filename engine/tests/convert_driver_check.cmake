# Checks convert_driver's exit codes and output lines.
execute_process(COMMAND ${DRIVER} --source only.TQF RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "a usage error should exit with 2, got ${rc}")
endif()
if(NOT err MATCHES "exit status: 0 done, 1 error, 2 usage error, 3 cancelled")
  message(FATAL_ERROR "the usage text should name the exit codes:\n${err}")
endif()

execute_process(COMMAND ${DRIVER} --source ${WORK}/show.TQF --target ${WORK}/out.D5A --option "Convert to Gate Library=1"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# The source file does not exist: whether the TQ library is a stand-in that
# refuses by name or the real model, the run ends with one error line.
set(expected "^status Initialising source mixer memory\nprogress 2\nprogress 4\n(progress 6\n)?error [^\n]+\nrefused 0 0\n$")
if(NOT rc EQUAL 1 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "unexpected result ${rc}:\n${out}\nexpected to match:\n${expected}")
endif()

execute_process(COMMAND ${DRIVER} --source ${WORK}/show.TQF --target ${WORK}/out.D5A --option "no flag"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "a malformed option should exit with 2, got ${rc}")
endif()

# A misspelt option is refused before anything is read, naming the key and
# the options the conversion offers.
execute_process(COMMAND ${DRIVER} --source ${WORK}/show.KX3 --target ${WORK}/out.JN8
  --option "Convert between KX3B FX RTN and JN8S STIN=1"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "")
  message(FATAL_ERROR "a misspelt option should exit with 2 and convert nothing, got ${rc}:\n${out}")
endif()
if(NOT err MATCHES "unknown option \"Convert between KX3B FX RTN and JN8S STIN\""
   OR NOT err MATCHES "\n  \"Convert between KX3B FX RTN and JN8S ST IN\"\n")
  message(FATAL_ERROR "the error should name the key and the conversion's options:\n${err}")
endif()
