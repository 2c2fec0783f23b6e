add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
# GCC 12 reports false overlaps inside std::string copies once inlined at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()
# Warnings fail the checked (Debug) build, which CI runs; an optimised build for running the server only
# shows them, so a newer compiler's new warning never stops a user from starting it.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(vftp_werror_default ON)
else()
  set(vftp_werror_default OFF)
endif()
option(VFTP_WERROR "Treat warnings as errors" ${vftp_werror_default})
if(VFTP_WERROR)
  add_compile_options(-Werror)
endif()
