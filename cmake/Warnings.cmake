add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
option(VFTP_WERROR "Treat warnings as errors" ON)
if(VFTP_WERROR)
  add_compile_options(-Werror)
endif()
