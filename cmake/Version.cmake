# program_version: the header program_version.h with PROGRAM_VERSION, the project version as text.
# Every program's main links it to answer --version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in ${PROJECT_BINARY_DIR}/generated/program_version.h @ONLY)
add_library(program_version INTERFACE)
target_include_directories(program_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
