# The TQ family's rule library (target tq_rules): write constraints, get
# procs, factory and initial values, permission rules, related handlers,
# store and recall procs, bus and channel links, solo state and cue stubs.
add_library(tq_rules STATIC
  rules/TqBusLink.cpp
  rules/TqChannelLink.cpp
  rules/TqExceptionProcs.cpp
  rules/TqFactory.cpp
  rules/TqFaderLevels.cpp
  rules/TqGetProcs.cpp
  rules/TqMemUtilities.cpp
  rules/TqPermission.cpp
  rules/TqPostRecall.cpp
  rules/TqPreRecall.cpp
  rules/TqPreStore.cpp
  rules/TqRelatedInput.cpp
  rules/TqRelatedOutput.cpp
  rules/TqRelatedSetup.cpp
  rules/TqRelatedPairing.cpp
  rules/TqRelatedPorts.cpp
  rules/TqRelatedTable.cpp
  rules/TqSoloCue.cpp
)
target_include_directories(tq_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/rules)
target_link_libraries(tq_rules PUBLIC vega_records)
target_compile_options(tq_rules PRIVATE -Wall -Wextra)
set_target_properties(tq_rules PROPERTIES POSITION_INDEPENDENT_CODE ON)

mixport_add_gtest(tq_rules_tests
  SOURCES
    rules/tests/rules_constraint_test.cpp
    rules/tests/rules_factory_test.cpp
    rules/tests/rules_link_test.cpp
    rules/tests/rules_handler_test.cpp
    rules/tests/rules_recall_test.cpp
  LIBS tq_rules
  LABELS memory
)
