# Shared part of the two mingw toolchain files; VYNCC_MINGW_TRIPLE names the target.
set(CMAKE_C_COMPILER ${VYNCC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYNCC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VYNCC_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VYNCC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Executables carry their runtime: no libgcc, libstdc++ or winpthread DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Forwarded to dependency builds done with the same compilers.
set(VYNCC_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_FILE})
