# libFuzzer targets. With LORIMBEL_FUZZ=ON (clang only: CC=clang-14 CXX=clang++-14, in a build
# folder of its own) every library of the build is compiled with the fuzzer's coverage and the
# address and undefined-behaviour sanitizers, so a target follows the edges of the code it reads
# with, not only those of its own file. `lorimbel_fuzz_targets` builds every target, and
# `ctest -L fuzz` runs each for a fixed number of runs on its seed corpus (scripts/test.sh
# does both).
if(LORIMBEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LORIMBEL_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
    endif()
    if(NOT LORIMBEL_SANITIZE STREQUAL "")
        message(FATAL_ERROR "LORIMBEL_FUZZ brings its own sanitizers; leave LORIMBEL_SANITIZE empty")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(lorimbel_fuzz_targets)
endif()

set(LORIMBEL_FUZZ_RUNS 30000 CACHE STRING "Runs of each fuzz target under CTest")

# Adds a libFuzzer target and its CTest run. Every fuzz target of the project is made with this
# function, so the test command builds and runs a new one without further changes. A target
# made by hand (add_executable with -fsanitize=fuzzer and its own add_test, in a tests/*/fuzz
# folder) is neither built nor run by the test command: move it to this function, its
# LLVMFuzzerTestOneInput source unchanged, its seed folder as SEEDS.
#
#   lorimbel_fuzz_target(smf_fuzz_load_midi
#       SOURCES load_midi_fuzzer.cpp          # defines LLVMFuzzerTestOneInput
#       LIBS smf_fuzz_support                 # the libraries it exercises
#       SEEDS ${PROJECT_SOURCE_DIR}/tests/data/smf   # seed folders (read only)
#       SEED_DEPENDS cs1x_fuzz_seed           # targets that make files in the seed folders
#       RUNS 20000                            # inputs per CTest run (default LORIMBEL_FUZZ_RUNS)
#       LABELS smf)                           # CTest labels besides "fuzz"
#
# The CTest run starts from an empty working corpus in the build folder, reads the seeds and
# then tries RUNS inputs with a fixed random seed (so a run can be repeated); a crash, a
# sanitizer report, a leak or an input that takes over 10 s fails it. Longer runs by hand:
#   build-fuzz/bin/NAME -max_total_time=300 CORPUS-DIR SEED-DIR...
function(lorimbel_fuzz_target name)
    cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS;SEEDS;SEED_DEPENDS;LABELS" ${ARGN})
    if(NOT LORIMBEL_FUZZ)
        return()
    endif()
    if(NOT F_RUNS)
        set(F_RUNS ${LORIMBEL_FUZZ_RUNS})
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    # The targets share their helpers with the tests (tests/support).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    lorimbel_warnings(${name})
    add_dependencies(lorimbel_fuzz_targets ${name})
    foreach(dependency ${F_SEED_DEPENDS})
        add_dependencies(${name} ${dependency})
    endforeach()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-fuzz-target.sh $<TARGET_FILE:${name}>
                     ${F_RUNS} ${work} ${F_SEEDS})
    set_tests_properties(${name} PROPERTIES LABELS "fuzz;${F_LABELS}" TIMEOUT 600)
endfunction()
