# The Debug build runs under AddressSanitizer and UndefinedBehaviorSanitizer.
option(VFTP_SANITIZE "Build with ASan and UBSan" OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(VFTP_SANITIZE ON)
endif()
if(VFTP_SANITIZE)
  # No vptr check: it probes memory through a pipe, which fails while the process is out of descriptors, a
  # state the server must survive and the tests drive it into.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
