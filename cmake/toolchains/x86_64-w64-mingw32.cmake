# Cross-building the Windows program (64-bit) with Debian's mingw-w64 toolchain, POSIX thread
# model (std::thread and std::mutex need it), everything linked statically so the .exe files need
# no mingw DLL next to them. Test programs run through Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vc_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vc_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vc_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vc_mingw}-windres)
set(CMAKE_AR ${vc_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${vc_mingw}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${vc_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VC_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VC_WINE})
endif()
