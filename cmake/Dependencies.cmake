# Third-party libraries, all from Debian packages (scripts/install-deps.sh installs them).
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(INIH REQUIRED IMPORTED_TARGET INIReader)

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
if(BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Multimedia Test)
endif()
