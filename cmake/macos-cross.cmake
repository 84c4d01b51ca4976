# Cross-compiles for macOS 13 on one architecture with zig's clang, which carries macOS's libc
# headers, the libSystem stubs to link against and LLVM's libc++ (linked in statically).
#   -DCMAKE_TOOLCHAIN_FILE=cmake/macos-cross.cmake -DORVANE_CROSS_ARCH=arm64|x86_64
#   -DORVANE_CROSS_ZIG=<zig program> -DORVANE_CROSS_PREFIX=<folder holding the libraries>
# The prefix holds the libraries built for that architecture (include/, lib/, lib/pkgconfig/,
# share/cmake/); scripts/test-macos fills it. CMake's two-architecture CMAKE_OSX_ARCHITECTURES
# does not work with zig: build each architecture apart and join them with lipo.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 22.0)  # macOS 13
# try_compile projects read this file again; they need the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_CROSS_ARCH ORVANE_CROSS_ZIG ORVANE_CROSS_PREFIX)
foreach(var ORVANE_CROSS_ARCH ORVANE_CROSS_ZIG ORVANE_CROSS_PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "macos-cross.cmake needs -D${var}=...")
  endif()
endforeach()
if(ORVANE_CROSS_ARCH STREQUAL "arm64")
  set(zig_arch aarch64)
elseif(ORVANE_CROSS_ARCH STREQUAL "x86_64")
  set(zig_arch x86_64)
else()
  message(FATAL_ERROR "ORVANE_CROSS_ARCH is arm64 or x86_64, not ${ORVANE_CROSS_ARCH}")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${ORVANE_CROSS_ARCH})
# The minor version must be spelled out (13.0), and CMake's own -mmacosx-version-min would only
# repeat it; no -arch flag either, the target says it.
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)

# CMake takes a compiler as one program: small wrappers around `zig c++` and its tools, rewritten
# only when they change so that ccache keeps its hits. zig's linker refuses CMake's -Wl,-v probe.
set(wrappers ${ORVANE_CROSS_PREFIX}/bin)
foreach(tool c++ cc)
  file(CONFIGURE OUTPUT ${wrappers}/${tool} @ONLY CONTENT "#!/bin/sh
export ZIG_GLOBAL_CACHE_DIR=\"\${ZIG_GLOBAL_CACHE_DIR:-@ORVANE_CROSS_PREFIX@/zig-cache}\"
for a do shift; [ \"$a\" = -Wl,-v ] || set -- \"$@\" \"$a\"; done
exec \"@ORVANE_CROSS_ZIG@\" @tool@ -target @zig_arch@-macos.13.0 \"$@\"
")
endforeach()
foreach(tool ar ranlib)
  file(CONFIGURE OUTPUT ${wrappers}/${tool} @ONLY CONTENT "#!/bin/sh
exec \"@ORVANE_CROSS_ZIG@\" @tool@ \"$@\"
")
endforeach()
file(CHMOD ${wrappers}/c++ ${wrappers}/cc ${wrappers}/ar ${wrappers}/ranlib
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CXX_COMPILER ${wrappers}/c++)
set(CMAKE_C_COMPILER ${wrappers}/cc)
set(CMAKE_AR ${wrappers}/ar CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB ${wrappers}/ranlib CACHE FILEPATH "" FORCE)
# Apple's install_name_tool and strip are not here, and nothing is installed from this build.
set(CMAKE_INSTALL_NAME_TOOL /bin/true CACHE FILEPATH "" FORCE)

# Libraries, headers and packages come from the prefix only, never from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ORVANE_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${ORVANE_CROSS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
