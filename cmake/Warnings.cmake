# Common warning set for the project's own targets. CI builds with LORIMBEL_WERROR=ON (the
# default when CI=true), where any warning fails the build; users' builds only show them.
if("$ENV{CI}" STREQUAL "true")
    set(lorimbel_werror_default ON)
else()
    set(lorimbel_werror_default OFF)
endif()
option(LORIMBEL_WERROR "Treat compiler warnings as errors (CI)" ${lorimbel_werror_default})

function(lorimbel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(LORIMBEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The headers every widget test source includes (GoogleTest, Qt Widgets), compiled once for
# all the widget test programs: the precompiled headers of the widget test main
# (tests/CMakeLists.txt). The other tests compile quickly enough without.
function(lorimbel_test_headers target)
    cmake_parse_arguments(H "WIDGETS" "" "" ${ARGN})
    if(H_WIDGETS)
        target_precompile_headers(${target} REUSE_FROM lorimbel_widget_test_main)
    endif()
endfunction()

# Adds a GoogleTest executable under CTest; GUI tests run on the offscreen platform. A widget
# test program (WIDGETS) gets the one widget test main (lorimbel_widget_test_main, compiled
# once, from tests/support/WidgetTestMain.cpp).
function(lorimbel_add_test name)
    cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_WIDGETS)
        add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:lorimbel_widget_test_main>)
        target_link_libraries(${name} PRIVATE ${T_LIBS} lorimbel_platform_ui GTest::gtest GTest::gmock)
        lorimbel_test_headers(${name} WIDGETS)
    else()
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
        lorimbel_test_headers(${name})
    endif()
    lorimbel_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LORIMBEL_TEST=1"
        LABELS "${T_LABELS}"
        TIMEOUT 600)
endfunction()

# Marks a test as one that needs the JACK server of the test fixture. The test reads
# LORIMBEL_JACKD_PIDFILE and skips, saying why, when the server could not be started.
function(lorimbel_needs_jack name)
    get_test_property(${name} ENVIRONMENT env)
    if(NOT env)
        set(env "")
    endif()
    list(APPEND env "LORIMBEL_JACKD_PIDFILE=${LORIMBEL_JACKD_PIDFILE}"
        "JACK_DEFAULT_SERVER=${LORIMBEL_JACK_SERVER}")
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED jackd
        RESOURCE_LOCK jackd
        ENVIRONMENT "${env}")
endfunction()
