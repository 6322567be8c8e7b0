# Imported targets for the Objective-C runtime (GNU libobjc) and Foundation (GNUstep Base).
# The runtime's headers ship inside GCC's own include folder, beside GCC's builtin headers;
# only their objc/ folder is put on the path (through a link in the build tree), so a build
# with another compiler never sees GCC's builtins.
find_program(GCC_DRIVER NAMES gcc gcc-12)
if(GCC_DRIVER)
  execute_process(COMMAND ${GCC_DRIVER} -print-file-name=include
                  OUTPUT_VARIABLE GCC_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
find_path(OBJC_HEADER_PARENT objc/runtime.h
          HINTS ${GCC_INCLUDE_DIR} /usr/lib/gcc/x86_64-linux-gnu/12/include NO_DEFAULT_PATH)
find_library(OBJC_LIBRARY NAMES objc libobjc.so.4 HINTS /usr/lib/gcc/x86_64-linux-gnu/12)
find_library(GNUSTEP_BASE_LIBRARY NAMES gnustep-base HINTS /usr/lib)
if(NOT OBJC_HEADER_PARENT OR NOT OBJC_LIBRARY OR NOT GNUSTEP_BASE_LIBRARY)
  message(FATAL_ERROR "GNU libobjc and GNUstep Base are needed: run scripts/install-deps")
endif()
set(OBJC_INCLUDE_DIR ${CMAKE_BINARY_DIR}/objc-include)
file(MAKE_DIRECTORY ${OBJC_INCLUDE_DIR})
file(CREATE_LINK ${OBJC_HEADER_PARENT}/objc ${OBJC_INCLUDE_DIR}/objc SYMBOLIC)

add_library(objc_runtime INTERFACE)
target_include_directories(objc_runtime SYSTEM INTERFACE ${OBJC_INCLUDE_DIR})
# Without --no-as-needed the linker drops GNUstep, and every Foundation class lookup answers nil.
target_link_libraries(objc_runtime INTERFACE "-Wl,--no-as-needed" ${GNUSTEP_BASE_LIBRARY} ${OBJC_LIBRARY} "-Wl,--as-needed" dl)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
find_package(simdjson REQUIRED)
