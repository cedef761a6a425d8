# Parameter memory, part two: the pieces a root needs (mms_support) and the
# field, accessors, plug-in base, node slots and filter merge on top (mms).

# Change flags, ordered notify, memory wrappers, bit fields, string memory and
# the link plug-in base: the pieces the roots of mms_core are built from.
add_library(mms_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BitField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedMemWrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskItemList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrderedNotify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KernelLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkPluginBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CollectionWrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MmsFile.cpp
)
target_include_directories(mms_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mms_support PUBLIC olib fsw)
# The collection wrapper reads the tree's node records: a cycle between two
# static libraries, which CMake resolves by repeating them on the link line.
if(TARGET mms_core)
  target_link_libraries(mms_support PUBLIC mms_core)
endif()

add_library(mms STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FieldInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportDataLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportDataValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportDataRanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportDataCopies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterMerge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseChanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldLocked.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NodeSlotTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MmsStruct.cpp
)
target_include_directories(mms PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mms PUBLIC mms_support olib)
# Kept out of the unity batches: their helpers share names with a neighbour's.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseChanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldBaseAttributes.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
if(TARGET mms_core)
  target_link_libraries(mms PUBLIC mms_core)
endif()

if(MIXPORT_BUILD_TESTS)
  set(_mms_fields_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/fields_bits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fields_task_items_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fields_ordered_notify_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fields_export_accessor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fields_field_test.cpp
  )
  mixport_add_gtest(mms_fields_tests
    SOURCES ${_mms_fields_tests}
    LIBS mms
    TSAN)
endif()

if(MIXPORT_BUILD_TESTS)
  # The services other parts of the console software use on top of the field:
  # subtree memory records, change ranges, temporary fields, struct
  # conversion, channel linkers.
  mixport_add_gtest(mms_services_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/services_test.cpp
    LIBS mms)
  target_compile_definitions(mms_services_tests PRIVATE
    MMS_TREE_DESCRIPTORS="${CMAKE_CURRENT_LIST_DIR}/tests/descriptors")
  # Damaged struct descriptions, records and cuts; the seeds are whole-tree
  # exports, one of them big-endian (a struct description as it is stored).
  mixport_add_fuzzer(mms_services_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/services_fuzz.cpp
    LIBS mms
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/import-corpus)
endif()

if(MIXPORT_BUILD_TESTS)
  # Damaged stored buffers through the accessors and the filter merge.
  mixport_add_fuzzer(mms_fields_accessor_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fields_fuzz_accessor.cpp
    LIBS mms
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/fields-data/accessor-corpus)
  # Damaged field dumps (and mask dumps) through the field's dump import; the
  # seeds are dumps of two whole-tree exports, one of them big-endian.
  mixport_add_fuzzer(mms_fields_dump_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fields_fuzz_dump.cpp
    LIBS mms
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/fields-data/dump-corpus)
endif()
