# SPDX-License-Identifier: MIT
# The programs of testing/namespaces that run on this machine itself, not
# on the target: IN_USER_NAMESPACE runs a command in a user namespace of
# its own, PRIVATE_MOUNTS in a mount namespace whose mounts are all
# private. A native build builds them as targets; a cross build builds them
# here, as it is configured, with the machine's own compiler, and puts
# in_user_namespace in front of the emulator.
set(host_dir ${PROJECT_SOURCE_DIR}/testing/namespaces)
if(NOT CMAKE_CROSSCOMPILING)
  set(IN_USER_NAMESPACE $<TARGET_FILE:in_user_namespace>)
  set(PRIVATE_MOUNTS $<TARGET_FILE:private_mounts>)
  return()
endif()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/host)
set(werror)
if(WERROR)
  set(werror -Werror)
endif()
# Builds host/NAME from the files named, under testing/namespaces: the
# .cpp files compiled, the headers among them only watched.
function(host_program name)
  list(TRANSFORM ARGN PREPEND ${host_dir}/ OUTPUT_VARIABLE files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  execute_process(COMMAND c++ -std=c++20 -O2 -Wall -Wextra ${werror}
      -o ${PROJECT_BINARY_DIR}/host/${name} ${files}
    RESULT_VARIABLE built ERROR_VARIABLE why)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "Cannot build ${name} for this machine with c++: ${why}")
  elseif(why)
    message(WARNING "${name}, built for this machine: ${why}")
  endif()
endfunction()
host_program(in_user_namespace in_user_namespace.cpp user_namespace.cpp user_namespace.hpp)
host_program(private_mounts private_mounts.cpp mount_propagation.cpp mount_propagation.hpp)
set(IN_USER_NAMESPACE ${PROJECT_BINARY_DIR}/host/in_user_namespace)
set(PRIVATE_MOUNTS ${PROJECT_BINARY_DIR}/host/private_mounts)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${IN_USER_NAMESPACE} --no-leak-check
    ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
