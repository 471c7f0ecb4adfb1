# The reference peers (Simbody, MuJoCo) for the peer tests and the peer benchmark only; nothing else
# links them. Defines mekvora_peer_engines (the Simbody side as a library, and MuJoCo) when both are
# installed.
if(NOT TARGET mekvora_peer_engines)
  find_package(Simbody CONFIG QUIET)
  # MuJoCo's packaged CMake target names an include folder that may be missing; the header and the
  # library are found directly.
  find_path(MEKVORA_MUJOCO_INCLUDE_DIR mujoco/mujoco.h)
  find_library(MEKVORA_MUJOCO_LIBRARY mujoco)
  if(Simbody_FOUND AND MEKVORA_MUJOCO_INCLUDE_DIR AND MEKVORA_MUJOCO_LIBRARY)
    # Simbody's headers do not compile as C++20: its side is a C++17 library behind PeerModels.h.
    add_library(mekvora_peer_simbody STATIC ${CMAKE_SOURCE_DIR}/tests/peers/PeerSimbody.cpp)
    set_target_properties(mekvora_peer_simbody PROPERTIES CXX_STANDARD 17)
    target_include_directories(mekvora_peer_simbody PRIVATE ${CMAKE_SOURCE_DIR})
    target_include_directories(mekvora_peer_simbody SYSTEM PRIVATE ${Simbody_INCLUDE_DIR})
    target_link_libraries(mekvora_peer_simbody PUBLIC ${Simbody_LIBRARIES})
    add_library(mekvora_peer_engines INTERFACE)
    target_include_directories(mekvora_peer_engines SYSTEM INTERFACE ${MEKVORA_MUJOCO_INCLUDE_DIR})
    target_link_libraries(mekvora_peer_engines INTERFACE mekvora_peer_simbody ${MEKVORA_MUJOCO_LIBRARY})
  endif()
endif()
