# Debian's narrow OpenCV development packages (libopencv-<module>-dev) ship headers and libraries
# but no CMake package file. nivora_opencv(<module>...) makes an imported target OpenCV::<module>
# for each module.
find_path(NIVORA_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)

function(nivora_opencv)
  foreach(module IN LISTS ARGN)
    if(TARGET OpenCV::${module})
      continue()
    endif()
    find_library(NIVORA_OPENCV_${module}_LIBRARY opencv_${module})
    if(NOT NIVORA_OPENCV_INCLUDE_DIR OR NOT NIVORA_OPENCV_${module}_LIBRARY)
      message(FATAL_ERROR "OpenCV module '${module}' not found: install libopencv-${module}-dev (scripts/setup does)")
    endif()
    add_library(OpenCV::${module} UNKNOWN IMPORTED GLOBAL)
    set_target_properties(OpenCV::${module} PROPERTIES
      IMPORTED_LOCATION "${NIVORA_OPENCV_${module}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${NIVORA_OPENCV_INCLUDE_DIR}")
  endforeach()
endfunction()
