# Run by CPack after it installed the package's files, before it packs them: Debian keeps the programs
# of games in /usr/games (its policy's games section; lintian holds a games package to it), while
# `make install` keeps bin/. The game finds its data from either place, /usr/share/ridgeback being the
# nearest share/ridgeback above both.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/ridgeback")
if(NOT programs)
  # Non-component packages may stage straight below the temporary folder.
  set(programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/ridgeback")
endif()
foreach(program IN LISTS programs)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "cpack-games: no ${program} to move to games/")
  endif()
  get_filename_component(bin "${program}" DIRECTORY)
  get_filename_component(usr "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${program}" "${usr}/games/ridgeback")
  file(GLOB left "${bin}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${bin}")  # an empty /usr/bin entry is not the package's to ship
  endif()
endforeach()
