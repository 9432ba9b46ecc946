# Run by cpack between staging and packing: Debian keeps games' programs in /usr/games (on every user's PATH),
# while `cmake --install` into a prefix keeps the usual bin/. Both lie beside share/, so the game's own look-up
# of its data works from either.
file(GLOB staged_roots LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(root ${staged_roots})
  if(IS_DIRECTORY "${root}/usr/bin")
    file(RENAME "${root}/usr/bin" "${root}/usr/games")
    message(STATUS "nightbeam: programs moved to /usr/games in ${root}")
  endif()
endforeach()
