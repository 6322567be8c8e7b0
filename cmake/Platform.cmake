# Imported targets for the Objective-C runtime (GNU libobjc) and Foundation (GNUstep Base).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE GCC_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
find_path(OBJC_INCLUDE_DIR objc/runtime.h HINTS ${GCC_INCLUDE_DIR} /usr/lib/gcc/x86_64-linux-gnu/12/include)
find_library(OBJC_LIBRARY NAMES objc libobjc.so.4 HINTS /usr/lib/gcc/x86_64-linux-gnu/12)
find_library(GNUSTEP_BASE_LIBRARY NAMES gnustep-base HINTS /usr/lib)
if(NOT OBJC_INCLUDE_DIR OR NOT OBJC_LIBRARY OR NOT GNUSTEP_BASE_LIBRARY)
  message(FATAL_ERROR "GNU libobjc and GNUstep Base are needed: run scripts/install-deps")
endif()

add_library(objc_runtime INTERFACE)
target_include_directories(objc_runtime SYSTEM INTERFACE ${OBJC_INCLUDE_DIR})
# Without --no-as-needed the linker drops GNUstep, and every Foundation class lookup answers nil.
target_link_libraries(objc_runtime INTERFACE "-Wl,--no-as-needed" ${GNUSTEP_BASE_LIBRARY} ${OBJC_LIBRARY} "-Wl,--as-needed" dl)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
find_package(simdjson REQUIRED)
