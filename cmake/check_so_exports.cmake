# Fails unless the Linux plug-in exports exactly VSTPluginMain and main
# (main at the same address: one function under two names) and needs at run
# time nothing but the C library and the desktop libraries every Linux
# desktop has: no libstdc++ or libgcc_s, which it carries inside.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DSO=<velmarch.so> -P check_so_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${SO} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -D --defined-only ${SO} failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(names)
foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9a-fA-F]+)[ \t]+([A-Za-z])[ \t]+([^ \t@]+)")
        list(APPEND names "${CMAKE_MATCH_3}")
        set(address_${CMAKE_MATCH_3} "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT names)
if(NOT names STREQUAL "VSTPluginMain;main")
    list(LENGTH names count)
    list(SUBLIST names 0 12 shown)
    message(FATAL_ERROR "expected exactly VSTPluginMain and main, found ${count} names "
                        "(the first of them: ${shown})")
endif()
message(STATUS "exports of ${SO}: ${names}")
if(NOT address_main STREQUAL address_VSTPluginMain)
    message(FATAL_ERROR "main (${address_main}) is not VSTPluginMain (${address_VSTPluginMain})")
endif()

execute_process(COMMAND ${READELF} -d ${SO} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${SO} failed (${rc})")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
    string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" lib "${entry}")
    if(lib MATCHES "^(libstdc\\+\\+|libgcc_s|libasan|libubsan|libtsan)")
        message(FATAL_ERROR "${SO} needs ${lib} at run time; it should carry it inside")
    endif()
    if(NOT lib MATCHES "^(ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libX11|libxcb|libcairo|libfontconfig|libfreetype)\\.so\\.[0-9]+$")
        message(FATAL_ERROR "${SO} needs ${lib}, which is not one of the libraries every Linux "
                            "desktop has (the C library and its loader, libm, libdl, libpthread, "
                            "librt, libX11, libxcb, libcairo, libfontconfig, libfreetype)")
    endif()
    message(STATUS "needs ${lib}")
endforeach()
if(NOT needed)
    message(FATAL_ERROR "${SO} names no library it needs")
endif()
