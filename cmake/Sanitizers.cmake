# The Debug build runs under AddressSanitizer and UndefinedBehaviorSanitizer.
option(VFTP_SANITIZE "Build with ASan and UBSan" OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(VFTP_SANITIZE ON)
endif()
if(VFTP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
