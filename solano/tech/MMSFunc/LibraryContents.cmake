# The library contents and channel link of the console software: memory
# addresses (address/), parameter-set tables, the custom-library text, field
# data and the library procedures (contents/), and the channel link
# (chlink/). Part of the mmsfunc library: the show-file blocks and lists keep
# their field data in the same types.
target_sources(mmsfunc PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/address/MMSAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/FieldData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/ParameterSetTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/generated/LibraryTemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/CustomLibraryText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryScope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryContents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryProcedures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryRecallDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryPairSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/SendLevelOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryParamCopyPaste.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/LibraryEntries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/RackRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/ItemFileNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/ChannelPairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/InputPatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/cleanup/SceneDataCleanUp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/copyfilter/ChannelCopyGranularityFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contents/copyfilter/ChannelCopyGranularityRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/MmsRootChannelLinker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkRelativeValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkNotify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/ChannelLinkAPI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chlink/HeadAmpLink.cpp
)

if(MIXPORT_BUILD_TESTS)
  mixport_add_gtest(mmsfunc_contents_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/address_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/field_data_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/parameter_sets_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/custom_library_text_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/library_contents_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/library_entries_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/item_file_names_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/output_eq_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/scene_cleanup_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/copy_granularity_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/channel_sends_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/contents/tests/input_patch_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/chlink/tests/channel_link_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/chlink/tests/headamp_link_test.cpp
    LIBS mmsfunc)
  if(TARGET mmsfunc_contents_tests)
    target_compile_definitions(mmsfunc_contents_tests PRIVATE
      CONTENTS_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/contents/tests/data"
      KX40_DESCRIPTORS="${PROJECT_SOURCE_DIR}/models/kx40/data/descriptors")
  endif()

  # The link flags read from other tasks while the owner updates them.
  mixport_add_gtest(mmsfunc_chlink_thread_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chlink/tests/channel_link_thread_test.cpp
    LIBS mmsfunc
    TSAN)
  if(TARGET mmsfunc_chlink_thread_tests)
    target_compile_definitions(mmsfunc_chlink_thread_tests PRIVATE
      CONTENTS_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/contents/tests/data"
      KX40_DESCRIPTORS="${PROJECT_SOURCE_DIR}/models/kx40/data/descriptors")
  endif()

# Damaged custom-library texts through the reader.
mixport_add_fuzzer(mmsfunc_custom_text_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contents/tests/fuzz/custom_text_fuzz.cpp
  LIBS mmsfunc
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/contents/tests/fuzz/custom-text-corpus)
if(TARGET mmsfunc_custom_text_fuzz)
  target_compile_definitions(mmsfunc_custom_text_fuzz PRIVATE
    CONTENTS_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/contents/tests/data")
endif()

# The parameter-set tables are what the committed template list makes.
mixport_check_generated(mmsfunc_library_templates_generated
  ${CMAKE_CURRENT_LIST_DIR}/contents/data/gen_library_templates.py
  ${CMAKE_CURRENT_LIST_DIR}/contents/generated/LibraryTemplates.cpp)
endif()
