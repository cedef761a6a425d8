# Common build helpers for Mixport.

if(MIXPORT_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -g -O1)
  add_link_options(-fsanitize=thread)
endif()

# The main suite runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# undefined behaviour is not recovered from, so any report fails its test.
if(MIXPORT_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library so libFuzzer sees coverage of the
# decoders, not only of the fuzz entry point.
if(MIXPORT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(MIXPORT_BUILD_TESTS AND NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
  add_custom_target(fuzzers)
endif()

# mixport_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN] [ENV ...])
# Builds a GoogleTest executable and registers it with CTest. Tests marked
# TSAN also join the tsan_tests target, which the ThreadSanitizer stage builds.
function(mixport_add_gtest name)
  if(NOT MIXPORT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "TSAN" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(tsan_tests ${name})
  endif()
  # One CTest test per executable: its properties (a list of labels, a list
  # of environment settings) then pass through unchanged.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# mixport_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir])
# The sources define LLVMFuzzerTestOneInput. With MIXPORT_FUZZ (clang) the
# target is a libFuzzer binary run for a bounded number of inputs; otherwise it
# is linked with a small replay driver that feeds the corpus and a fixed set of
# deterministic mutations of it, so every build exercises the target.
function(mixport_add_fuzzer name)
  if(NOT MIXPORT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(MIXPORT_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    # libFuzzer writes new inputs into its first corpus folder: give it one in
    # the build tree and pass the committed seeds after it, read only.
    set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${work_corpus})
    add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} -max_total_time=60 -seed=1 ${work_corpus} ${F_CORPUS})
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_driver.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
  add_dependencies(fuzzers ${name})
endfunction()
