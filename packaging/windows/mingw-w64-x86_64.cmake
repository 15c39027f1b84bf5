# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads), against a Qt for
# Windows whose prefix is given as CMAKE_PREFIX_PATH. Qt's build tools (moc, uic, rcc) in that
# prefix's bin/ are Linux programs and run here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEITLOTSE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEITLOTSE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEITLOTSE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEITLOTSE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEITLOTSE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
