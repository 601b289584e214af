# SPDX-License-Identifier: MIT
# IN_USER_NAMESPACE: the program that runs a command in a user namespace of
# its own (testing/namespaces), for this machine. A native build builds it
# as a target; a cross build builds it here, as it is configured, with the
# machine's own compiler, and puts it in front of the emulator.
set(userns_dir ${PROJECT_SOURCE_DIR}/testing/namespaces)
if(NOT CMAKE_CROSSCOMPILING)
  set(IN_USER_NAMESPACE $<TARGET_FILE:in_user_namespace>)
  return()
endif()
set(IN_USER_NAMESPACE ${PROJECT_BINARY_DIR}/host/in_user_namespace)
set(userns_sources ${userns_dir}/in_user_namespace.cpp ${userns_dir}/user_namespace.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${userns_sources} ${userns_dir}/user_namespace.hpp)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/host)
set(werror)
if(WERROR)
  set(werror -Werror)
endif()
execute_process(COMMAND c++ -std=c++20 -O2 -Wall -Wextra ${werror} -o ${IN_USER_NAMESPACE}
    ${userns_sources}
  RESULT_VARIABLE built ERROR_VARIABLE why)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Cannot build in_user_namespace for this machine with c++: ${why}")
elseif(why)
  message(WARNING "in_user_namespace, built for this machine: ${why}")
endif()
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${IN_USER_NAMESPACE} --no-leak-check
    ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
