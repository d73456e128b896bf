# Writes the manual page ridgeback(6) from the text of `ridgeback --help`, so the page never falls
# behind the options:
#   cmake -DBINARY=path/to/ridgeback -DOUT=ridgeback.6 -DVERSION=x.y.z -P manpage.cmake
# It writes OUT and OUT.gz (gzip -9n: no name or time inside, the same bytes every build).
#
# The help's layout: "usage: ..." and lines under it indented to match are the synopsis (text after
# two spaces there describes a command); "name:" or "name (note):" starts a section; "  TERM  text"
# is an entry, a deeper-indented line without a term goes on with the entry above; anything else is
# a paragraph.

# The installed data folder is named in the help (the cross-promotion feed's default): show the
# package's, not the build's.
execute_process(COMMAND ${CMAKE_COMMAND} -E env RIDGEBACK_ASSETS=/usr/share/ridgeback ${BINARY} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT help)
  message(FATAL_ERROR "manpage: ${BINARY} --help failed (${rc})")
endif()

# Roff: a backslash is \e, a line may not start with a dot or quote, and a hyphen that starts an
# option is a minus sign (\-) so the page can be searched and copied from.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[ [(|=,])--" "\\1\\\\-\\\\-" text "${text}")
  string(REGEX REPLACE "(^|[ [(|=,])-([A-Za-z])" "\\1\\\\-\\2" text "${text}")
  # Long addresses may break after a slash (\:), not only where groff would hyphenate them.
  string(REPLACE "/" "/\\:" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(synopsis "")
set(commands "")
set(body "")
set(section "")
# Line by line without a CMake list, which would take the help's brackets and semicolons apart.
while(NOT help STREQUAL "")
  string(FIND "${help}" "\n" eol)
  if(eol EQUAL -1)
    set(line "${help}")
    set(help "")
  else()
    string(SUBSTRING "${help}" 0 ${eol} line)
    math(EXPR eol "${eol} + 1")
    string(SUBSTRING "${help}" ${eol} -1 help)
  endif()
  if(line STREQUAL "")
    continue()
  endif()
  # One test a branch: an if() with OR evaluates every side, and a failed match empties CMAKE_MATCH_*.
  set(use "")
  if(line MATCHES "^usage: +(.*)$")
    set(section usage)
    set(use "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "usage" AND line MATCHES "^       +([^ ].*)$")
    set(use "${CMAKE_MATCH_1}")
  endif()
  if(use)
    if(use MATCHES "^(.*[^ ])  +([^ ].*)$")
      set(use "${CMAKE_MATCH_1}")
      roff(what "${CMAKE_MATCH_1}")
      roff(does "${CMAKE_MATCH_2}")
      string(APPEND commands ".TP\n.B ${what}\n${does}\n")
    endif()
    roff(use "${use}")
    string(REGEX REPLACE "^ridgeback" "\\\\fBridgeback\\\\fR" use "${use}")
    string(APPEND synopsis "${use}\n.br\n")
    continue()
  endif()
  set(term "")
  set(text "")
  if(line MATCHES "^([A-Za-z][^:]*):$")
    set(section "${CMAKE_MATCH_1}")
    set(note "")
    if(section MATCHES "^([^(]*[^ (]) *\\((.*)\\)$")
      set(section "${CMAKE_MATCH_1}")
      roff(note "${CMAKE_MATCH_2}")
    endif()
    string(TOUPPER "${section}" title)
    string(APPEND body ".SH ${title}\n")
    if(note)
      string(APPEND body "${note}\n")
    endif()
  elseif(line MATCHES "^  ([^ ].*[^ ])  +([^ ].*)$")
    roff(term "${CMAKE_MATCH_1}")
    roff(text "${CMAKE_MATCH_2}")
    string(APPEND body ".TP\n.B ${term}\n${text}\n")
  elseif(line MATCHES "^  ([^ ]+)$")
    roff(term "${CMAKE_MATCH_1}")
    string(APPEND body ".TP\n.B ${term}\n")
  elseif(line MATCHES "^   +([^ ].*)$")
    roff(text "${CMAKE_MATCH_1}")
    string(APPEND body "${text}\n")
  else()
    string(STRIP "${line}" line)
    roff(text "${line}")
    string(APPEND body ".PP\n${text}\n")
  endif()
endwhile()

set(page ".\\\" Written at build time by packaging/manpage.cmake from `ridgeback --help`.
.TH RIDGEBACK 6 \"\" \"ridgeback ${VERSION}\" \"Games\"
.SH NAME
ridgeback \\- offroad pickup-truck driving game
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
Ridgeback is a single-player driving game: pick a pickup truck in the garage, one of four play modes
(tracks, stunts, spline roads and parking) and a level, then drive through the checkpoints to the
finish before the timer runs out.
Water or the clock fails a level; a continue rewinds the truck's last seconds.
.PP
With no options the game opens its window.
The same game runs offscreen (frames drawn without a display, for screenshots) and headless (no
window, a simulated clock) for automation scripts and tests.
")
if(commands)
  string(APPEND page ".SH COMMANDS\n${commands}")
endif()
string(APPEND page "${body}")
string(APPEND page ".SH KEYS
W/S or the arrow keys drive and reverse, A/D steer, Space brakes, E starts and stops the engine,
Escape quits from the menu.
A gamepad works too (left stick, triggers, A/B, Y for the engine), and the on-screen controls take
the mouse or a finger.
F1 shows the developer inspector.
.SH FILES
.TP
.I \$XDG_DATA_HOME/ridgeback
The player's data: progress, coins, trucks and settings (prefs.sqlite3), the analytics log and
crash reports; ~/.local/share/ridgeback when XDG_DATA_HOME is not set.
Made at the first start; \\-\\-data\\-dir chooses another folder.
.TP
.I /usr/share/ridgeback
The game's data: trucks, levels and the sample cross-promotion feed.
The game looks for it in the nearest share/ridgeback above its own binary (/usr/games/ridgeback
in the package, <prefix>/bin/ridgeback after make install), wherever it was installed.
.SH ENVIRONMENT
.TP
.B RIDGEBACK_ASSETS
A folder to read the game's data from instead of the installed one.
.TP
.B XDG_DATA_HOME
Where the player's data folder is made.
.TP
.B SDL_AUDIODRIVER
The sound driver; dummy runs the game silent.
.SH EXIT STATUS
0 when the game ended normally or every step of a script held, 1 when a script step failed,
2 for a command line or start-up error.
")
file(WRITE ${OUT} "${page}")
execute_process(COMMAND gzip -9n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "manpage: gzip failed")
endif()
