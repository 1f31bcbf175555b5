# The mingw-w64 cross toolchain for the processor that the including toolchain file
# sets in TESS_MINGW_PROCESSOR (i686 or x86_64), in the posix thread model, which has
# std::thread and std::mutex. Everything is linked statically, so that the program runs
# on a bare Windows with no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TESS_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${TESS_MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESS_MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${TESS_MINGW_PROCESSOR}-w64-mingw32-windres)
# The compiler's own archiver and index, which read the symbols of link-time-optimised
# objects (the engine's libraries are built so).
set(CMAKE_AR ${TESS_MINGW_PROCESSOR}-w64-mingw32-gcc-ar-posix)
set(CMAKE_RANLIB ${TESS_MINGW_PROCESSOR}-w64-mingw32-gcc-ranlib-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${TESS_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
