# The Windows program as a user gets it (included instead of Install.cmake and Package.cmake in the
# cross build): zarn.exe's resources (icon, version information, manifest), what the installer and
# the zip hold, and CPack's two Windows generators:
#
#   cpack -G NSIS64   Zarn-<version>-win64.exe, an installer into Program Files with a Start-menu
#                     shortcut and an entry among the installed programs (silent with /S)
#   cpack -G ZIP      Zarn-<version>-win64.zip, the same files to unpack and run anywhere
set(zarn_root ${CMAKE_CURRENT_LIST_DIR}/..)
set(windows ${CMAKE_BINARY_DIR}/packaging/windows)
set(ZARN_VENDOR "The Zarn developers")

# The icon is drawn by zarn-icons, a program of this project that cannot run in a cross build; so a
# native build of it (into native/, with the host's compiler) draws the PNGs, which are packed into
# one .ico as they are. The same build makes the native zarn-frames, whose frames the test of the
# window under wine compares with the screen (ZARN_NATIVE_FRAMES=<build>/native/tools/zarn-frames).
include(ExternalProject)
set(ZARN_WINDOWS_ICON_SIZES 16 24 32 48 64 256)
set(native ${CMAKE_BINARY_DIR}/native)
set(icon_pngs)
foreach(size IN LISTS ZARN_WINDOWS_ICON_SIZES)
  list(APPEND icon_pngs ${native}/tools/hicolor/${size}x${size}/apps/zarn.png)
endforeach()
ExternalProject_Add(zarn_native_icons
  SOURCE_DIR ${zarn_root}
  BINARY_DIR ${native}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DZARN_WINDOW=OFF -DZARN_TESTS=OFF -DZARN_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${native} --target zarn_icons zarn-frames
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${icon_pngs} ${native}/tools/zarn-frames
  INSTALL_COMMAND "")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZARN_ICO ${windows}/zarn.ico)
add_custom_command(OUTPUT ${ZARN_ICO}
                   COMMAND Python3::Interpreter ${zarn_root}/packaging/windows/make_ico.py ${ZARN_ICO} ${icon_pngs}
                   DEPENDS ${icon_pngs} ${zarn_root}/packaging/windows/make_ico.py
                   COMMENT "Packing the icon into zarn.ico")
add_custom_target(zarn_ico DEPENDS ${ZARN_ICO})

# The resource script and the manifest, with the version and the copyright line of
# packaging/copyright filled in.
file(STRINGS ${zarn_root}/packaging/copyright copyright_lines REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright " ZARN_COPYRIGHT "${copyright_lines}")
set(ZARN_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(ZARN_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(ZARN_MANIFEST ${windows}/zarn.manifest)
configure_file(${zarn_root}/packaging/windows/zarn.manifest.in ${ZARN_MANIFEST} @ONLY)
configure_file(${zarn_root}/packaging/windows/zarn.rc.in ${windows}/zarn.rc @ONLY)

enable_language(RC)
target_sources(zarn PRIVATE ${windows}/zarn.rc)
# windres reads the files the script names; the build only learns of them from here.
set_source_files_properties(${windows}/zarn.rc PROPERTIES OBJECT_DEPENDS "${ZARN_ICO};${ZARN_MANIFEST}")
add_dependencies(zarn zarn_ico)

# What the installer and the zip hold, side by side in one folder: the program and its texts, with
# the extension Windows opens them by.
install(TARGETS zarn RUNTIME DESTINATION .)
install(FILES ${zarn_root}/README.md DESTINATION . RENAME README.txt)
install(FILES ${zarn_root}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${zarn_root}/packaging/copyright DESTINATION . RENAME copyright.txt)

# Installing needs only the program: cpack builds the release files without the unit tests (build
# the zarn target first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR NSIS64 ZIP)
set(CPACK_PACKAGE_NAME Zarn)
set(CPACK_PACKAGE_VENDOR "${ZARN_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A wire-frame globe of the Earth turning in a small window")
set(CPACK_PACKAGE_FILE_NAME Zarn-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${zarn_root}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The zip unpacks to its files: Windows' "Extract all" makes the folder already.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The installer: a 64-bit program (makensis' amd64 stub, chosen by the script's first line: CPack
# would split the option on makensis' command line), so that it writes to the 64-bit Program Files
# and registry as the program it installs would, and runs where only 64-bit code does (a wine
# without its 32-bit half). It installs into Program Files\Zarn, with the shortcut Start
# menu\Zarn\Zarn and the entry "Zarn" among the installed programs, shown with the program's
# icon; an older version is uninstalled first. CPack's uninstaller removes the key
# Software\<vendor>\Zarn but leaves the vendor's key behind, empty: removed after a successful
# uninstall, if nothing else is in it. (CPack copies the text into its configuration unescaped:
# hence the doubled backslash, and NSIS' single quotes.)
set(CPACK_NSIS_DEFINES "Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX 'Software\\\\${ZARN_VENDOR}'
FunctionEnd")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zarn)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zarn)
set(CPACK_NSIS_PACKAGE_NAME Zarn)
set(CPACK_NSIS_DISPLAY_NAME Zarn)
set(CPACK_PACKAGE_EXECUTABLES zarn Zarn)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME zarn.exe)
set(CPACK_NSIS_MUI_ICON ${ZARN_ICO})
set(CPACK_NSIS_MUI_UNIICON ${ZARN_ICO})
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

include(CPack)
