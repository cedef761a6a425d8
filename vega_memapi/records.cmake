# Record checksum, the chunked record container of the console files, and the
# record layouts and collections of the console memory.
add_library(vega_records STATIC
  SourceFiles/RecordChecksum.cpp
  SourceFiles/SmtData.cpp
  SourceFiles/SmtDataEncoder.cpp
  SourceFiles/SmtDataDecoder.cpp
  SourceFiles/RecordLayout.cpp
  SourceFiles/CollectionBase.cpp
  SourceFiles/CollectionRecords.cpp
  SourceFiles/CollectionRecordImport.cpp
  SourceFiles/CollectionRecordValues.cpp
)
target_include_directories(vega_records PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/SourceFiles)
target_link_libraries(vega_records PUBLIC vega_memapi)
target_compile_options(vega_records PRIVATE -Wall -Wextra)

mixport_add_gtest(vega_records_tests
  SOURCES
    tests/records_checksum_test.cpp
    tests/records_container_test.cpp
    tests/records_collection_test.cpp
  LIBS vega_records
)
if(TARGET vega_records_tests)
  target_compile_definitions(vega_records_tests PRIVATE
    VEGA_RECORDS_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endif()

mixport_add_fuzzer(vega_records_container_fuzz
  SOURCES tests/fuzz/records_container_fuzz.cpp
  LIBS vega_records
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/container-corpus
)

mixport_add_fuzzer(vega_records_import_fuzz
  SOURCES tests/fuzz/records_import_fuzz.cpp
  LIBS vega_records
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/record-corpus
)
