# Sanitizer builds for the concurrency and input-handling tests.
if(LORIMBEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # GCC's flow analysis under ASan reports values as maybe uninitialized that are not (in
    # the standard library's <regex>, for one); the ordinary build keeps that warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
elseif(LORIMBEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT LORIMBEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LORIMBEL_SANITIZE must be '', 'address' or 'thread'")
endif()
