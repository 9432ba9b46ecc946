# The browser build's settings and libraries (all built from Debian source packages by tools/web/deps.sh).
set(NB_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "the web libraries' install prefix")
list(APPEND CMAKE_FIND_ROOT_PATH "${NB_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${NB_WEB_DEPS}")
set(NB_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(NB_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# The game throws and catches (format errors, bad content): JavaScript-based exceptions, whose runtime
# libraries Debian's emscripten ships prebuilt. One thread: no shared memory, no cross-origin isolation.
add_compile_options(-fexceptions "SHELL:-s DISABLE_EXCEPTION_CATCHING=0")
add_link_options(-fexceptions "SHELL:-s DISABLE_EXCEPTION_CATCHING=0")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${NB_WEB_DEPS}/include")
add_library(Threads::Threads INTERFACE IMPORTED)

find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED CONFIG)
find_package(double-conversion REQUIRED CONFIG)
find_package(LibArchive REQUIRED)
find_library(NB_WEB_ZLIB z REQUIRED)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${NB_WEB_ZLIB}")
# Emscripten's sysroot has an SDL2 package of its own that pulls its download-only port: not that one.
foreach(lib SDL2 SDL2_ttf SDL2_mixer)
  set(${lib}_DIR "${NB_WEB_DEPS}/lib/cmake/${lib}" CACHE PATH "" FORCE)
endforeach()
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_library(NB_WEB_FREETYPE freetype REQUIRED)
foreach(lib SDL2 SDL2_mixer SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()
# <coroutine> under its C++20 name.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web-include")
# clang 14 crashes splitting some of the game's coroutines once functions are inlined into them (at -O2 and
# above, whatever the exception model); not inlining functions not marked inline avoids it.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -fno-inline-functions -DNDEBUG" CACHE STRING "" FORCE)
