# cmake -DBUILD_DIR=... -DOUT=... -DVERSION=... -P deb_package_check.cmake
# Makes the Debian package of BUILD_DIR with cpack into OUT and checks it as a user and Debian would
# meet it: its name, its files (and no others in bin/), the fields apt reads, lintian without error,
# and the packaged (stripped) programs answering --version and --help.

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${OUT}/morvekplc_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUT}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --contents failed")
endif()
foreach(f usr/bin/morvekplc usr/bin/plcsim usr/share/applications/morvekplc.desktop
          usr/share/icons/hicolor/scalable/apps/morvekplc.svg
          usr/share/doc/morvekplc/copyright usr/share/doc/morvekplc/changelog.gz
          usr/share/man/man1/morvekplc.1.gz usr/share/man/man1/plcsim.1.gz)
  if(NOT listing MATCHES " \\./${f}\n")
    message(FATAL_ERROR "the package lacks ${f}:\n${listing}")
  endif()
endforeach()
string(REGEX MATCHALL " \\./usr/bin/[^\n/]+\n" programs "${listing}")
list(LENGTH programs count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the package holds programs other than morvekplc and plcsim:\n${programs}")
endif()

execute_process(COMMAND dpkg-deb --field "${deb}" Package Version Maintainer Depends Recommends Description
                OUTPUT_VARIABLE fields)
foreach(pattern "Package: morvekplc\n" "Version: ${VERSION}\n" "Maintainer: [^\n]+ <[^@\n]+@[^>\n]+>\n"
                "Depends: [^\n]*libqt6widgets6" "Depends: [^\n]*libqt6core6" "Depends: [^\n]*libc6"
                "Depends: [^\n]*qt6-qpa-plugins" "Recommends: [^\n]*fonts-noto-cjk"
                "Description: [^\n]+\n [^\n]+")
  if(NOT fields MATCHES "${pattern}")
    message(FATAL_ERROR "the control fields do not match '${pattern}':\n${fields}")
  endif()
endforeach()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is missing (scripts/setup.sh installs it)")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error "${deb}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian reports errors (${rc}):\n${out}\n${err}")
endif()
message(STATUS "lintian:\n${out}")

# The packaged programs, unpacked, as they would run once installed.
set(root "${OUT}/unpacked")
execute_process(COMMAND dpkg-deb --extract "${deb}" "${root}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --extract failed")
endif()
set(ENV{QT_QPA_PLATFORM} "offscreen")
set(ENV{HOME} "${OUT}/home")
set(ENV{XDG_DATA_HOME} "${OUT}/home/.local/share")
execute_process(COMMAND "${root}/usr/bin/morvekplc" --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT out MATCHES "MorvekPLC ${VERSION}")
  message(FATAL_ERROR "packaged morvekplc --version (${rc}): '${out}' '${err}'")
endif()
execute_process(COMMAND "${root}/usr/bin/plcsim" --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: plcsim")
  message(FATAL_ERROR "packaged plcsim --help (${rc}): '${out}' '${err}'")
endif()
file(REMOVE_RECURSE "${OUT}")
