# Writes the header that names the build's commit: run at every build, it rewrites the header
# only when the commit changed, so nothing is compiled again for an unchanged checkout.
# -DSOURCE_DIR=... -DOUT=... [-DCOMMIT=...]: COMMIT, when given, is taken as it is (a build from
# a source archive, where there is no git history to ask).
if(NOT COMMIT)
    execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
        OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0 OR NOT COMMIT)
        set(COMMIT "unknown")
    endif()
endif()
set(content "// Written by cmake/BuildCommit.cmake at build time.\n#define LORIMBEL_BUILD_COMMIT \"${COMMIT}\"\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" before)
endif()
if(NOT before STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
