# Zeroed pages mapped in whole, for the large buffers of memories, encoders and
# source files (the engine takes them too).
add_library(vega_pages STATIC SourceFiles/pages/MappedPages.cpp)
target_include_directories(vega_pages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/SourceFiles/pages)
target_compile_options(vega_pages PRIVATE -Wall -Wextra)

# The console memory core: memory, model table, elements, callback stacks and
# the value rules of the TQ family.
add_library(vega_memapi STATIC
  SourceFiles/CallbackStack.cpp
  SourceFiles/ConsoleModel.cpp
  SourceFiles/DefaultProcs.cpp
  SourceFiles/DescParsers.cpp
  SourceFiles/Element.cpp
  SourceFiles/ElementReading.cpp
  SourceFiles/ElementWriting.cpp
  SourceFiles/ElementChangePlanes.cpp
  SourceFiles/MemRevision.cpp
  SourceFiles/MemUtil.cpp
  SourceFiles/MinMaxProcs.cpp
  SourceFiles/MixerMemory.cpp
  SourceFiles/MemoryImages.cpp
  SourceFiles/MemoryClearLearning.cpp
  SourceFiles/ModelTableBuilder.cpp
)
target_include_directories(vega_memapi PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/SourceFiles)
target_link_libraries(vega_memapi PUBLIC olib vega_pages)
target_compile_options(vega_memapi PRIVATE -Wall -Wextra)

mixport_add_gtest(vega_memapi_memory_tests
  SOURCES
    tests/memory_allocator_test.cpp
    tests/memory_callback_test.cpp
    tests/memory_console_model_test.cpp
    tests/memory_element_test.cpp
    tests/memory_init_test.cpp
    tests/memory_rules_test.cpp
  LIBS vega_memapi
  LABELS memory
)
