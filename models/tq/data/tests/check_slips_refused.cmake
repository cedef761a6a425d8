# The generators stop on a slip in their data: a copy of the data with one
# row dropped or changed must fail with the check that catches it.
set(work ${BINARY_DIR}/slips)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/models/tq/data ${work}/models/kx40/data ${work}/vega_memapi/model)
file(GLOB data ${SOURCE_DIR}/models/tq/data/*.txt)
file(COPY ${data} ${SOURCE_DIR}/models/tq/data/gen_tq_params.py DESTINATION ${work}/models/tq/data)
file(GLOB kx40_data ${SOURCE_DIR}/models/kx40/data/*.txt)
file(COPY ${kx40_data} DESTINATION ${work}/models/kx40/data)
file(COPY ${SOURCE_DIR}/vega_memapi/model/data ${SOURCE_DIR}/vega_memapi/model/gen_model_table.py
  DESTINATION ${work}/vega_memapi/model)

# expect_refusal(<generator> <data file> <text> <replacement> <expected message>)
function(expect_refusal generator file match replace message)
  set(path ${work}/${file})
  file(READ ${path} original)
  string(REPLACE "${match}" "${replace}" changed "${original}")
  if(changed STREQUAL original)
    message(FATAL_ERROR "the slip for '${message}' was not applied")
  endif()
  file(WRITE ${path} "${changed}")
  execute_process(COMMAND ${PYTHON} ${work}/${generator} ${work}/out.cpp RESULT_VARIABLE rc ERROR_VARIABLE err)
  file(WRITE ${path} "${original}")
  if(rc EQUAL 0 OR NOT err MATCHES "${message}")
    message(FATAL_ERROR "a slip went through: expected '${message}', got '${err}'")
  endif()
endfunction()

set(params models/tq/data/gen_tq_params.py)
expect_refusal(${params} models/kx40/data/kx40_parameters.txt "114 0..2 $M/Stereo/Out/Balance 0\n" ""
  "kx40 names: 1431, expected 1432")
expect_refusal(${params} models/kx40/data/kx40_to_tq_names.txt "/Mixing/Mix/BusType -> kMixBusType/kBusType\n" ""
  "kx40 ids with a row: 1279, expected 1280")
expect_refusal(${params} models/tq/data/tq_corrections.txt "kInputDynamics1/kDynaFilterOn 61 0..87 5"
  "kInputDynamics1/kDynaFilterOn 61 0..87 17" "parameters 17-17 outside element 61")

set(model vega_memapi/model/gen_model_table.py)
expect_refusal(${model} vega_memapi/model/data/scene_layout.txt "947 kSceneFadeTimeMode 1 0-0 1 M"
  "947 kSceneFadeTimeMode 1 0-0 2 M" "scene row 247 packs at 38818 span 2")
expect_refusal(${model} vega_memapi/model/data/scene_layout.txt "809 kScenePEQ 54 0-49" "809 kScenePEQ 53 0-49"
  "scene layout 3 packs to")
expect_refusal(${model} vega_memapi/model/data/records.txt "type 22 sizes=164 initial=12 body=136:7-42"
  "type 22 sizes=160 initial=12 body=136:7-42" "cannot hold its header, body and trailer")
