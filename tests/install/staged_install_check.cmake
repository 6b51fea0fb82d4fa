# cmake -DBUILD_DIR=... -DSTAGE=... -DVERSION=... -P staged_install_check.cmake
# Installs BUILD_DIR under the prefix /usr into the staging folder STAGE (DESTDIR),
# checks the installed files and starts the installed program with --help and
# --version, with a per-user data folder under STAGE.

file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(root "${STAGE}/usr")
foreach(f bin/morvekplc bin/plcsim share/applications/morvekplc.desktop
          share/icons/hicolor/scalable/apps/morvekplc.svg)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()

file(READ "${root}/share/applications/morvekplc.desktop" desktop)
foreach(line "Exec=morvekplc" "Icon=morvekplc" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the menu entry lacks '${line}':\n${desktop}")
  endif()
endforeach()
file(READ "${root}/share/icons/hicolor/scalable/apps/morvekplc.svg" icon)
string(FIND "${icon}" "<svg" at)
if(at LESS 0)
  message(FATAL_ERROR "the icon is no SVG")
endif()

# The installed program, with no display and a home of its own in the stage.
set(ENV{QT_QPA_PLATFORM} "offscreen")
set(ENV{HOME} "${STAGE}/home")
set(ENV{XDG_DATA_HOME} "${STAGE}/home/.local/share")
execute_process(COMMAND "${root}/bin/morvekplc" --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT out MATCHES "MorvekPLC ${VERSION}")
  message(FATAL_ERROR "morvekplc --version (${rc}): '${out}' '${err}'")
endif()

execute_process(COMMAND "${root}/bin/morvekplc" --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "morvekplc --help (${rc}): '${out}' '${err}'")
endif()
# The staged bin/ takes files, so the data folder is the program's own folder.
foreach(text "Data folder: ${root}/bin" "Settings file: ${root}/bin/FMorvekPLC1.txt" "--keypad" "--fullscreen")
  string(FIND "${out}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "morvekplc --help lacks '${text}':\n${out}")
  endif()
endforeach()

execute_process(COMMAND "${root}/bin/plcsim" --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plcsim --help (${rc}): '${out}' '${err}'")
endif()
file(REMOVE_RECURSE "${STAGE}")
