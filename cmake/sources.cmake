# The source lists of both targets, defined once. The core is every .cpp under src/
# outside the two seam folders, so a new folder goes into the host library and into
# VESTREL.COM alike; each target adds its own seam.
file(GLOB_RECURSE VESTREL_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER VESTREL_CORE_SOURCES EXCLUDE REGEX "/src/platform/(sim|dos)/")
# The simulated PC (host) and the real-mode seam (DOS, C++ and assembly).
file(GLOB VESTREL_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sim/*.cpp)
file(GLOB VESTREL_DOS_SEAM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/dos/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/dos/*.S)
