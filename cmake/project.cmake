# Compiler options shared by every target of the project's own.

if(VELMARCH_SANITIZE)
    # Applied globally so GoogleTest and the core agree on the runtime.
    # float-cast-overflow is not part of "undefined": it catches a double
    # beyond the float range converted unchecked.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                        -fno-sanitize-recover=undefined,float-cast-overflow
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(VELMARCH_TSAN)
    if(VELMARCH_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer does not combine with AddressSanitizer")
    endif()
    # Applied globally so GoogleTest's threads are seen too. Only the
    # portable core's test programs are meant to be built this way.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    # Every machine that runs a host today has SSE2; x87 extended precision
    # would make the two builds round differently (and runs slowly under
    # emulation).
    add_compile_options(-msse2 -mfpmath=sse)
endif()

function(velmarch_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(VELMARCH_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Windows programs and the DLL carry their C++ runtime inside, so a user's
# machine needs no mingw DLLs.
function(velmarch_static_runtime target)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# One test program per area. Windows programs run through the emulator
# wrapper (Wine) that the toolchain file names.
function(velmarch_add_test name)
    add_test(NAME ${name} COMMAND ${name} ${ARGN})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# One static library per layer. A layer's headers are reachable only as
# "<folder>/<header>" through the include root this function makes for it,
# and only targets that link the layer get that root: an include against
# the direction of the layers does not compile. (Each root holds a single
# link to the layer's folder, so no other layer is visible through it.)
function(velmarch_layer target folder)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    velmarch_target_options(${target})
endfunction()

# Includes that climb out of their folder ("../") would get around the
# layers' include roots; the project's own sources have none.
function(velmarch_check_includes)
    file(GLOB_RECURSE sources RELATIVE ${PROJECT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/platform/*.[ch]*
        ${PROJECT_SOURCE_DIR}/shell/*.[ch]*
        ${PROJECT_SOURCE_DIR}/runtime/*.[ch]*
        ${PROJECT_SOURCE_DIR}/script/*.[ch]*
        ${PROJECT_SOURCE_DIR}/vstgui/*.[ch]*
        ${PROJECT_SOURCE_DIR}/editor/*.[ch]*
        ${PROJECT_SOURCE_DIR}/plugin/*.[ch]*)
    foreach(source ${sources})
        file(STRINGS ${PROJECT_SOURCE_DIR}/${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
        if(climbing)
            message(FATAL_ERROR "${source}: includes across layers go through the layer's "
                                "include root (\"layer/header.h\"), not \"../\": ${climbing}")
        endif()
    endforeach()
endfunction()
