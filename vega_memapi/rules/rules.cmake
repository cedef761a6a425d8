# The TQ family's rule library (target tq_rules): write constraints, get
# procs, factory and initial values, permission rules, related handlers,
# store and recall procs, bus and channel links, solo state and cue stubs.
add_library(tq_rules STATIC
  rules/TqBusLink.cpp
  rules/TqChannelLink.cpp
  rules/TqDeviceModels.cpp
  rules/TqExceptionProcs.cpp
  rules/TqFactory.cpp
  rules/TqFaderLevels.cpp
  rules/TqGetProcs.cpp
  rules/TqMemUtilities.cpp
  rules/TqPermission.cpp
  rules/TqPostRecall.cpp
  rules/TqPreRecall.cpp
  rules/TqPreStore.cpp
  rules/TqRecallRules.cpp
  rules/TqRecallSections.cpp
  rules/TqRelatedInput.cpp
  rules/TqRelatedOutput.cpp
  rules/TqRelatedSetup.cpp
  rules/TqRelatedPairing.cpp
  rules/TqRelatedPorts.cpp
  rules/TqRelatedTable.cpp
  rules/TqSceneRecall.cpp
  rules/TqSoloCue.cpp
)
target_include_directories(tq_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/rules)
target_link_libraries(tq_rules PUBLIC vega_records)
# Kept out of the unity batches: its file-local helpers share names with a neighbour's.
set_source_files_properties(rules/TqExceptionProcs.cpp rules/TqPreRecall.cpp
  rules/TqRecallRules.cpp rules/TqRecallSections.cpp rules/TqSceneRecall.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_compile_options(tq_rules PRIVATE -Wall -Wextra)
set_target_properties(tq_rules PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The rule library wired into the TQ model table (target tq_rules_model).
add_library(tq_rules_model STATIC rules/TqRulesWiring.cpp)
target_link_libraries(tq_rules_model PUBLIC tq_rules tq_model_table)
target_compile_options(tq_rules_model PRIVATE -Wall -Wextra)
set_target_properties(tq_rules_model PROPERTIES POSITION_INDEPENDENT_CODE ON)

mixport_add_gtest(tq_rules_tests
  SOURCES
    rules/tests/rules_constraint_test.cpp
    rules/tests/rules_device_test.cpp
    rules/tests/rules_factory_test.cpp
    rules/tests/rules_link_test.cpp
    rules/tests/rules_handler_test.cpp
    rules/tests/rules_recall_test.cpp
  LIBS tq_rules_model
  LABELS memory
)

# The same cases on the reconstructed TQ model table. A case listed here
# would need an element shape the model table does not give. None is: the
# tests ModelTableShapes.* check that only elements whose shape the stored
# scene record fixes hold less than the rules' test tables, and the cases
# are written to run on those shapes.
set(TQ_RULES_NOT_ON_MODEL_TABLE)
list(JOIN TQ_RULES_NOT_ON_MODEL_TABLE ":" tq_rules_excluded)
if(TARGET tq_rules_tests)
  set(tq_rules_filter)
  if(tq_rules_excluded)
    set(tq_rules_filter --gtest_filter=-${tq_rules_excluded})
  endif()
  add_test(NAME tq_rules_tests_on_model_table COMMAND tq_rules_tests ${tq_rules_filter})
  set_tests_properties(tq_rules_tests_on_model_table PROPERTIES
    ENVIRONMENT "TQ_RULES_TABLE=model" LABELS memory)
endif()
