# Cross-compiling the builder (tessellon.exe) for 64-bit Windows; it runs on a bare
# Windows, with no DLL beside it.
set(TESS_MINGW_PROCESSOR x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
