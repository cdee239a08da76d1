# Which source file may include which, read from the sources themselves (run by CTest as
# `cmake -DSOURCE_DIR=<src> -DWIDGETS_DIR=<QtWidgets include folder> -P include_rules.cmake`):
#   - a file of src/core includes no file of src/gui and no header of QtWidgets;
#   - the folders of src/gui include each other one way only, in this order: a folder may
#     include the folders before it, never one after it. A new folder takes its place here.
cmake_minimum_required(VERSION 3.20)

set(GUI_ORDER
  common    # what every window and dialog uses: runCommand, menu style, icon, click label
  bound     # data-aware widgets
  notebooks # a notebook page's commands, the group dialog, the undo of deletes
  tools     # import and export, opening addresses
  app       # backups and the restore dialog
  users     # the login and the two change dialogs
  findall   # the window 搜索全部
  sync      # the contact sync's commands, status line and settings dialog
  desktop   # the lock, the desktop's screen-lock signals and notifications, the tray
  ui        # the main window and its rooms
  startup)  # the program entry

if(NOT IS_DIRECTORY "${SOURCE_DIR}/core" OR NOT IS_DIRECTORY "${SOURCE_DIR}/gui")
  message(FATAL_ERROR "SOURCE_DIR must be the src folder (core/ and gui/), not '${SOURCE_DIR}'")
endif()
if(NOT EXISTS "${WIDGETS_DIR}/QWidget")
  message(FATAL_ERROR "WIDGETS_DIR must be the QtWidgets include folder, not '${WIDGETS_DIR}'")
endif()

set(violations "")

# The quoted and angled includes of a file, as two lists.
function(read_includes file quoted angled)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(q "")
  set(a "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND q "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND a "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${quoted} "${q}" PARENT_SCOPE)
  set(${angled} "${a}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE core_files "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp")
foreach(file IN LISTS core_files)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
  read_includes("${file}" quoted angled)
  foreach(inc IN LISTS quoted angled)
    if(EXISTS "${SOURCE_DIR}/gui/${inc}")
      list(APPEND violations "${name} includes the GUI file ${inc}")
    endif()
  endforeach()
  foreach(inc IN LISTS angled)
    if(inc MATCHES "^QtWidgets/" OR EXISTS "${WIDGETS_DIR}/${inc}")
      list(APPEND violations "${name} includes the widget header <${inc}>")
    endif()
  endforeach()
endforeach()

file(GLOB gui_entries RELATIVE "${SOURCE_DIR}/gui" "${SOURCE_DIR}/gui/*")
foreach(entry IN LISTS gui_entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/gui/${entry}" AND NOT entry IN_LIST GUI_ORDER)
    list(APPEND violations "src/gui/${entry}/ has no place in the order of the GUI folders (tests/include_rules.cmake)")
  endif()
endforeach()

file(GLOB_RECURSE gui_files "${SOURCE_DIR}/gui/*.h" "${SOURCE_DIR}/gui/*.cpp")
foreach(file IN LISTS gui_files)
  file(RELATIVE_PATH name "${SOURCE_DIR}/gui" "${file}")
  string(REGEX REPLACE "/.*" "" folder "${name}")
  list(FIND GUI_ORDER "${folder}" from)
  if(from LESS 0)
    continue() # reported above
  endif()
  read_includes("${file}" quoted angled)
  foreach(inc IN LISTS quoted)
    if(NOT inc MATCHES "/" OR NOT EXISTS "${SOURCE_DIR}/gui/${inc}")
      continue() # a core header, a generated file or one beside it
    endif()
    string(REGEX REPLACE "/.*" "" target "${inc}")
    list(FIND GUI_ORDER "${target}" to)
    if(to GREATER from)
      list(APPEND violations "src/gui/${name} includes ${inc}: ${folder}/ comes before ${target}/")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes that break the rules:\n  ${text}")
endif()
list(LENGTH core_files core_count)
list(LENGTH gui_files gui_count)
message(STATUS "Includes follow the rules (${core_count} core files, ${gui_count} GUI files)")
