# End-to-end tests of the console memory through convert_driver: files of
# every family read, converted and written by the real models.
mixport_add_gtest(vega_memapi_end_to_end_tests
  SOURCES tests/e2e/DamagedFileEndToEndTest.cpp
  LIBS engine_e2e_support JN8S DV5 KX3B TQ model_file_support Utilities Qt5::Core
  LABELS e2e)
if(TARGET vega_memapi_end_to_end_tests)
  target_include_directories(vega_memapi_end_to_end_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/engine/tests ${PROJECT_SOURCE_DIR}/models/tq/tests)
endif()
