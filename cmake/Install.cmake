# What `cmake --install` puts where: the programs and their desktop integration (component
# "runtime"), and the plotting component with the platform layer as a CMake package for other
# programs (component "development"). The app's own code (app/, earth/) is not installed as API.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZARN_MAINTAINER "The Zarn developers <zarn-devel@example.org>" CACHE STRING "Maintainer named in the Debian package")
set(ZARN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc)
# The binaries carry no RPATH: everything they link outside the system comes in statically.
set(CMAKE_SKIP_INSTALL_RPATH ON)

# Generated at build time: the compressed manual pages and the changelog (in Debian format:
# zarn is its own upstream, a native package).
set(generated ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/changelog.in ${generated}/changelog @ONLY)
set(compressed)
foreach(source packaging/zarn.1 packaging/zarn-frames.1 ${generated}/changelog)
  get_filename_component(name ${source} NAME)
  if(name MATCHES "\\.1$")
    configure_file(${source} ${generated}/${name} @ONLY)
  endif()
  add_custom_command(OUTPUT ${generated}/${name}.gz
                     COMMAND gzip -9nc ${generated}/${name} > ${generated}/${name}.gz
                     DEPENDS ${generated}/${name}
                     COMMENT "Compressing ${name}")
  list(APPEND compressed ${generated}/${name}.gz)
endforeach()
add_custom_target(zarn_packaging_files ALL DEPENDS ${compressed})

# The programs.
set(programs zarn-frames)
if(TARGET zarn)
  list(PREPEND programs zarn)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES packaging/zarn.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
foreach(size IN LISTS ZARN_ICON_SIZES)
  install(FILES ${ZARN_ICON_DIR}/${size}x${size}/apps/zarn.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT runtime)
endforeach()
install(FILES ${generated}/zarn.1.gz ${generated}/zarn-frames.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
set(components runtime development)
set(packages zarn zarn-dev)
foreach(component package IN ZIP_LISTS components packages)
  install(FILES packaging/copyright ${generated}/changelog.gz
          DESTINATION ${ZARN_DOC_DIR}/${package} COMPONENT ${component})
endforeach()
install(FILES README.md DESTINATION ${ZARN_DOC_DIR}/zarn COMPONENT runtime)

# The library: headers under include/zarn, keeping their platform/ and plot/ folders, so that
# programs include them as the component's own sources do ("plot/TDruxImage.h").
set(ZARN_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/zarn)
set_target_properties(zarn_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(zarn_plot PROPERTIES EXPORT_NAME plot)
set_target_properties(zarn_headless PROPERTIES EXPORT_NAME headless)
foreach(target zarn_platform zarn_plot zarn_headless)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${ZARN_INCLUDE_DIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
endforeach()

install(TARGETS zarn_platform zarn_plot zarn_headless EXPORT ZarnTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# Not the window backends' headers, nor the browser build's arithmetic (Extended64.h), which the
# desktop's headers never include.
install(DIRECTORY platform plot DESTINATION ${ZARN_INCLUDE_DIR} COMPONENT development
        FILES_MATCHING PATTERN "*.h" PATTERN "x11" EXCLUDE PATTERN "web" EXCLUDE PATTERN "Extended64.h" EXCLUDE)
set(ZARN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zarn)
install(EXPORT ZarnTargets NAMESPACE Zarn:: DESTINATION ${ZARN_CMAKE_DIR} COMPONENT development)
configure_package_config_file(packaging/ZarnConfig.cmake.in ${generated}/ZarnConfig.cmake INSTALL_DESTINATION ${ZARN_CMAKE_DIR})
write_basic_package_version_file(${generated}/ZarnConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${generated}/ZarnConfig.cmake ${generated}/ZarnConfigVersion.cmake DESTINATION ${ZARN_CMAKE_DIR} COMPONENT development)
