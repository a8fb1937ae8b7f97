# Helpers that keep every target's shape the same.

# Unity builds: the sources of a library or test binary are compiled in
# batches, each batch one translation unit, so the common headers (the
# standard library, GoogleTest, the platform's) are parsed once per batch
# instead of once per file.
# A target opts out with NO_UNITY; a source file opts out with the source
# property SKIP_UNITY_BUILD_INCLUSION. Files in one batch share a translation
# unit: helpers in anonymous namespaces need names unique within the target.
# A batch's fixed cost (the headers parsed, the inline functions and template
# instances compiled again in every batch) is about half of a batch of 8 files
# under the sanitizers; batches of 16 halve it again.
option(NR_UNITY_BUILD "Compile libraries and test binaries in unity batches" OFF)
set(NR_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")

function(nr_unity target)
  if(NR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${NR_UNITY_BATCH_SIZE})
    # GCC takes the batched .cpp files for headers and warns about classes
    # with members of file-local types, which is sound in a .cpp file.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Shared libraries: with them every test binary holds its own tests and links
# the project's libraries once, instead of copying every library it needs into
# itself. The sanitizer test build uses them; the release program stays static.
option(NR_SHARED_LIBS "Build the project's libraries as shared libraries" OFF)
if(NR_SHARED_LIBS)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# The sanitizer build compiles at -O0, except the libraries that draw, lay out
# and turn the run loop: every screen test and every run of the program in a
# window spends most of its time in them (pixels blended, pictures decoded and
# encoded, view trees walked). At -O2 they cost about 40 s more to compile and
# take a fifth to a third off the CPU time of the screen tests; their sanitizer
# checks stay.
set(NR_SANITIZE_OPTIMIZED pf_core pf_gfx pf_ui pf_ui_host)

# nr_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [NO_UNITY])
#   A library whose public headers live in <dir>/include. Only targets that
#   link it can include them, so a layering mistake fails the build.
function(nr_library name)
  cmake_parse_arguments(A "NO_UNITY" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NR_SHARED_LIBS)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  if(NOT A_NO_UNITY)
    nr_unity(${name})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
  if(NR_SANITIZE AND name IN_LIST NR_SANITIZE_OPTIMIZED)
    target_compile_options(${name} PRIVATE -O2)
  endif()
endfunction()

# nr_test(<name> SOURCES <files...> DEPS <targets...> [NO_UNITY])
#   One GoogleTest binary, registered with CTest as one test. Tests run from a
#   scratch folder of their own so that files they write never collide.
function(nr_test name)
  cmake_parse_arguments(A "NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(NOT A_NO_UNITY)
    nr_unity(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock nr_test_main)
  # The sanitizer build compiles the tests' own files without line tables
  # (about an eighth of their compile time): a report names the test's
  # functions, and the libraries' frames keep their files and lines. They
  # are checked by AddressSanitizer only: the undefined-behaviour checks
  # guard every access of a test's own code and cost a fifth to a third of
  # its compile time, while the code under test (the libraries, the program
  # and the sample service the journeys run) keeps them. An inline function
  # of a library header that a test also instantiates may run the test's
  # unchecked copy in that test binary; the program runs its own.
  if(NR_SANITIZE)
    target_compile_options(${name} PRIVATE -g0 -fno-sanitize=undefined)
  endif()
  if(TARGET nr_test_pch)
    target_precompile_headers(${name} REUSE_FROM nr_test_pch)
  endif()
  set(work ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${work})
  # Every run gets a fresh home under the work folder (tests/support/test_main.cpp):
  # nothing one run stores, such as downloaded pictures, is found by the next.
  set(env "NR_TEST_HOME_BASE=${work};NR_SOURCE_DIR=${CMAKE_SOURCE_DIR};NR_BUNDLE_DIR=${CMAKE_SOURCE_DIR}/app/resources")
  if(NR_TSAN)
    list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp second_deadlock_stack=1")
  endif()
  # A binary listed in NR_SHARDED_TESTS as <name>:<count> (tests/CMakeLists.txt)
  # runs as that many CTest tests, <name>@0 and on, each a share of its tests
  # (the test framework's own sharding), side by side: its tests wait on
  # timed loads of the sample service more than they compute, so its shards
  # fill each other's waits instead of one long run trailing the others.
  set(shards 1)
  foreach(entry IN LISTS NR_SHARDED_TESTS)
    if(entry MATCHES "^${name}:([0-9]+)$")
      set(shards ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(tests)
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      # Each shard in a folder of its own: tests keep their data in folders
      # named after their suite under the working folder, and a suite's tests
      # are spread over the shards.
      file(MAKE_DIRECTORY ${work}/shard-${i})
      add_test(NAME ${name}@${i} COMMAND ${name} WORKING_DIRECTORY ${work}/shard-${i})
      set_tests_properties(${name}@${i} PROPERTIES ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
      list(APPEND tests ${name}@${i})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    set(tests ${name})
  endif()
  # Most test binaries keep a core busy; a journey, and the binaries listed in
  # NR_WAITING_TESTS (tests/CMakeLists.txt), mostly wait. The test command runs
  # CTest with two slots a core: a busy binary takes two of them, a waiting
  # one and a journey one, so that their waits are filled by other work
  # rather than left idle.
  set_tests_properties(${tests} PROPERTIES TIMEOUT 600 PROCESSORS 2)
  if(name IN_LIST NR_WAITING_TESTS)
    set_tests_properties(${tests} PROPERTIES PROCESSORS 1)
  endif()
  # The longest binaries run many minutes on two busy cores: their bound
  # against a hang is wider, so that a slow machine does not end them.
  if(name IN_LIST NR_LONG_TESTS)
    set_tests_properties(${tests} PROPERTIES COST 100 TIMEOUT 1500)
  endif()
  if(name IN_LIST NR_LONGEST_TESTS)
    set_tests_properties(${tests} PROPERTIES COST 200)
  endif()
  if(name IN_LIST NR_EARLY_TESTS)
    set_tests_properties(${tests} PROPERTIES LABELS early)
  endif()
endfunction()

# nr_bench(<name> SOURCES <files...> DEPS <targets...>)
function(nr_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark_main)
endfunction()

# nr_fuzz(<name> SOURCES <files...> DEPS <targets...>)
function(nr_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # The helpers every target shares (fuzz/FuzzSupport.h, fuzz/FuzzSetUp.h).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
