# `cpack -G DEB` in the build folder: zarn_<version>_amd64.deb with the programs, and
# zarn-dev_<version>_amd64.deb with the plotting component's headers, static libraries and CMake
# package (development files go in a -dev package, as Debian does, so that the globe's users get
# no headers and the library's users need not be told apart from them).
set(CPACK_PACKAGE_NAME zarn)
set(CPACK_PACKAGE_VENDOR "The Zarn developers")
set(CPACK_PACKAGE_CONTACT "${ZARN_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime development)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zarn)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION education)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "wire-frame globe of the Earth turning in a small window
Zarn shows a wire-frame globe of the Earth in a small window that stays above
all others, redrawn every 50 ms: the outline in blue, near-side coastlines as
solid olive lines, far-side coastlines showing through as dotted navy lines.
A click switches between turning about the polar axis and tumbling over the
poles; any key closes it.
.
zarn-frames draws the same pictures without a display, as PNG files or as an
animated GIF.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME zarn-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE amd64)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "layered plotting component of Zarn (development files)
The plotting component behind Zarn's globe as a C++20 static library with its
headers and a CMake package: a drawing surface with a centred origin, world
units to pixels, a planar transform with circles and a three-dimensional view
with parallel projection, on Zarn's own small GUI platform layer, whose
headless backend draws without a display.
.
In CMake: find_package(Zarn) and link Zarn::plot (and Zarn::headless).")

include(CPack)
