# Parameter memory, part one: trees, addresses, roots and root lists, value
# access, change queries, export data and its import, and the descriptor
# loader (target mms_core).
set(_mms_core_sources
  ${CMAKE_CURRENT_LIST_DIR}/TreeNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NodeAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Root.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootChanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorLoader.cpp
)
add_library(mms_core STATIC ${_mms_core_sources})
# Kept out of the unity batches: its file-local helpers share names with a neighbour's.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/RootExport.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(mms_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# mms_support (fields.cmake) holds the change flags, ordered notify, memory
# wrappers, bit fields and string memory the roots use.
target_link_libraries(mms_core PUBLIC mms_support olib EXPAT::EXPAT)

if(MIXPORT_BUILD_TESTS)
  mixport_add_gtest(mms_tree_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_layout_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_values_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_defaults_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_changes_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_export_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_import_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_loader_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_roots_test.cpp
    LIBS mms_core)
  target_compile_definitions(mms_tree_tests PRIVATE
    MMS_TREE_DESCRIPTORS="${CMAKE_CURRENT_LIST_DIR}/tests/descriptors")

  # Descriptor texts, seeded with the descriptor fixtures of the loader tests.
  mixport_add_fuzzer(mms_descriptor_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/descriptor_fuzz.cpp
    LIBS mms_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/descriptors)

  mixport_add_fuzzer(mms_tree_import_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/tree_import_fuzz.cpp
    LIBS mms_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/import-corpus)
endif()
