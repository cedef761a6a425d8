# Libraries of the console memory: the library base with undo and list
# editing, the rack wrapper and its chunked entries, and the library factory.
add_library(vega_library STATIC
  SourceFiles/library/EntryChunks.cpp
  SourceFiles/library/LibraryBase.cpp
  SourceFiles/library/LibraryStoreRecall.cpp
  SourceFiles/library/LibraryEntryAccess.cpp
  SourceFiles/library/LibraryEdit.cpp
  SourceFiles/library/LibraryText.cpp
  SourceFiles/library/CoralRackLibWrapper.cpp
  SourceFiles/library/CoralRackMask.cpp
  SourceFiles/library/LibraryFactory.cpp
  SourceFiles/library/Patcher.cpp
  SourceFiles/library/PatchTables.cpp
  SourceFiles/library/InputDantePorts.cpp
  SourceFiles/library/GlobalPaste.cpp
  SourceFiles/library/GlobalPasteFilters.cpp
)
target_include_directories(vega_library PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/SourceFiles/library)
target_link_libraries(vega_library PUBLIC vega_records)
# Kept out of the unity batches: its file-local helpers share names with a neighbour's.
set_source_files_properties(SourceFiles/library/LibraryText.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_compile_options(vega_library PRIVATE -Wall -Wextra)

mixport_add_gtest(vega_library_tests
  SOURCES
    tests/library_base_test.cpp
    tests/library_edit_test.cpp
    tests/library_rack_test.cpp
    tests/library_patch_test.cpp
    tests/library_paste_test.cpp
  LIBS vega_library mms
  LABELS memory
)
# Kept out of the unity batches: its file-local helpers share names with a neighbour's.
set_source_files_properties(tests/library_edit_test.cpp tests/library_rack_test.cpp tests/library_paste_test.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

mixport_add_fuzzer(vega_library_chunks_fuzz
  SOURCES tests/fuzz/library_chunks_fuzz.cpp
  LIBS vega_library
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/chunk-corpus
)
