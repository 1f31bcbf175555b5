# Cross-compiling the engine for 32-bit Windows; it must run on a bare Windows.
set(TESS_MINGW_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
