# Header-only libraries for a cross build. Their Debian packages install the
# headers for the build machine only, and the build machine's include folder
# must never be searched by a cross compiler (its C library headers would be
# found first), so the library's own folder is copied into the build folder
# and offered from there.
function(tunebrisk_host_headers target header_folder)
  find_path(TUNEBRISK_HOST_${header_folder}_DIR ${header_folder}
            PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TUNEBRISK_HOST_${header_folder}_DIR)
    message(FATAL_ERROR "${header_folder} not found; install the Debian package that has it")
  endif()
  set(copy ${CMAKE_BINARY_DIR}/host-headers/${header_folder})
  file(COPY ${TUNEBRISK_HOST_${header_folder}_DIR}/${header_folder} DESTINATION ${copy})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${copy})
endfunction()
