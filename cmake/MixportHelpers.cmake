# Common build helpers for Mixport.

# Unity builds: each target compiles its sources in batches, several .cpp
# files to one translation unit, which saves parsing the same headers over and
# over. Builds do this by default, so two files that cannot share a
# translation unit show at once (the CI's ThreadSanitizer stage builds in
# batches, its main stage one file at a time). When they clash (helpers of the same name in anonymous
# namespaces, a using-directive that makes a name ambiguous), rename the
# helper, or keep the file out of the batches beside its add_library:
#   set_source_files_properties(Foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# -DMIXPORT_UNITY=OFF builds every file on its own.
option(MIXPORT_UNITY "Compile each target's sources in batches (unity build)" ON)
if(MIXPORT_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# Sanitizer builds keep line tables only: stack traces still name every
# function, file and line, at a fraction of the cost of full debug info.
if(MIXPORT_SANITIZE OR MIXPORT_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(mixport_debug_info -gline-tables-only)
  else()
    set(mixport_debug_info -g1)
  endif()
endif()

# ThreadSanitizer builds instrument the code the threaded tests (TSAN below)
# link: their libraries and what those pass on to their users. What a shared
# library links privately (the model libraries behind the engine) is linked
# but never run by them; it is built plainly (-O0, no debug information). A
# threaded test that runs such code lists its library in its own LIBS.
if(MIXPORT_SANITIZE STREQUAL "thread")
  add_compile_options(-g0)
  add_link_options(-fsanitize=thread)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mixport_instrument_tsan_tests)
endif()

function(mixport_instrument_tsan_tests)
  get_property(todo GLOBAL PROPERTY MIXPORT_TSAN_TESTS)
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    set(deps)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${t} PRIVATE -fsanitize=thread -O1 ${mixport_debug_info})
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    foreach(d IN LISTS interface deps)
      if(d MATCHES "^\\$<LINK_ONLY:(.*)>$")
        set(d ${CMAKE_MATCH_1})
      endif()
      if(NOT TARGET ${d})
        continue()
      endif()
      # A shared library's private links to other shared libraries stay
      # behind it; the static ones are part of it.
      get_target_property(dtype ${d} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" AND dtype STREQUAL "SHARED_LIBRARY" AND NOT d IN_LIST interface)
        continue()
      endif()
      list(APPEND todo ${d})
    endforeach()
  endwhile()
endfunction()

# Fuzz builds (clang) are AddressSanitizer builds whose code also carries
# libFuzzer's coverage instrumentation, so that libFuzzer sees coverage of the
# decoders, not only of the fuzz entry point. Every test runs in them too.
if(MIXPORT_FUZZ)
  if(MIXPORT_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "MIXPORT_FUZZ goes with MIXPORT_SANITIZE=address, not thread")
  endif()
  set(MIXPORT_SANITIZE address)
  add_compile_options(-fsanitize=fuzzer-no-link)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mixport_uncover_test_code)
endif()

# Coverage instrumentation serves libFuzzer alone. The code of the tests
# (mixport_add_gtest) and of their support libraries (every target of a tests
# folder but the fuzz targets) compiles without it: it only costs compile time
# there.
function(mixport_uncover_test_code)
  get_property(fuzzers GLOBAL PROPERTY MIXPORT_FUZZERS)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT "/${rel}/" MATCHES "/tests/")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
         AND NOT t IN_LIST fuzzers)
        target_compile_options(${t} PRIVATE -fno-sanitize=fuzzer-no-link)
      endif()
    endforeach()
  endwhile()
endfunction()

# The tests run under AddressSanitizer and UndefinedBehaviorSanitizer;
# undefined behaviour is not recovered from, so any report fails its test.
if(MIXPORT_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      ${mixport_debug_info})
  add_link_options(-fsanitize=address,undefined)
endif()

if(MIXPORT_BUILD_TESTS AND NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
  add_custom_target(fuzzers)
endif()

# Whether a source's first line of code (after blank lines and // comments)
# is the include of GoogleTest's header.
function(mixport_begins_with_gtest source result)
  set(${result} FALSE PARENT_SCOPE)
  get_filename_component(path ${source} ABSOLUTE)
  if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
    return()
  endif()
  file(STRINGS ${path} lines LIMIT_COUNT 80)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(//.*)?$")
      continue()
    endif()
    if(line MATCHES "^#include <gtest/gtest\\.h>[ \t]*$")
      set(${result} TRUE PARENT_SCOPE)
    endif()
    return()
  endforeach()
endfunction()

# In a build that compiles one file at a time, a test whose sources begin by
# including GoogleTest's header gets that header precompiled, once for the
# test, where two or more of its sources begin so. Those sources then compile
# as they would on their own: the header comes first either way. A source
# that begins otherwise compiles without it, so the precompiled header can
# never stand in for an include the source lacks.
function(mixport_precompile_gtest name)
  set(first)
  set(other)
  foreach(source IN LISTS ARGN)
    mixport_begins_with_gtest(${source} begins)
    if(begins)
      list(APPEND first ${source})
    else()
      list(APPEND other ${source})
    endif()
  endforeach()
  list(LENGTH first count)
  if(count LESS 2)
    return()
  endif()
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  if(other)
    set_source_files_properties(${other} TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# mixport_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN] [ENV ...] [COST seconds])
# Builds a GoogleTest executable and registers it with CTest. Tests marked
# TSAN also join the tsan_tests target, which the ThreadSanitizer stage builds.
function(mixport_add_gtest name)
  if(NOT MIXPORT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "TSAN" "COST" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(NOT MIXPORT_UNITY)
    mixport_precompile_gtest(${name} ${T_SOURCES})
  endif()
  # The sanitized build compiles a test's own sources unoptimized; the
  # libraries under test keep their optimization. The code GoogleTest's
  # macros expand to compiles about a third faster so, the time goes to the
  # libraries it calls, and the sanitizers check unoptimized code as fully.
  if(MIXPORT_SANITIZE STREQUAL "address")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(MIXPORT_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(tsan_tests ${name})
    set_property(GLOBAL APPEND PROPERTY MIXPORT_TSAN_TESTS ${name})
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
  # COST: about how many seconds the test takes in the sanitized build. CTest
  # starts the costliest tests first, so that the longest ones do not run
  # alone at the end of a suite while the other cores wait.
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
endfunction()

# mixport_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir])
# The sources define LLVMFuzzerTestOneInput. With MIXPORT_FUZZ (clang) the
# target is a libFuzzer binary run for a bounded number of inputs; otherwise it
# is linked with a small replay driver that feeds the corpus and a fixed set of
# deterministic mutations of it within the same budget of runs, so every build
# exercises the target.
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
    add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} ${F_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
  add_dependencies(fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY MIXPORT_FUZZERS ${name})
endfunction()

# mixport_check_generated(<test> <generator> <committed file> [LABELS ...])
# A test that runs the generator (a Python script taking the output path) and
# fails when what it writes differs from the committed file.
set(MIXPORT_CHECK_GENERATED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_generated.cmake)
function(mixport_check_generated name generator committed)
  cmake_parse_arguments(G "" "" "LABELS" ${ARGN})
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT MIXPORT_BUILD_TESTS OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  get_filename_component(file ${committed} NAME)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DGENERATOR=${generator}
      -DCOMMITTED=${committed} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${file}
      -P ${MIXPORT_CHECK_GENERATED_SCRIPT})
  if(G_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${G_LABELS}")
  endif()
endfunction()
