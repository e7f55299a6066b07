# The setup loader: a host program the build copies as setup.exe in front of the setup
# archives. Tests and the toolkit folder take it under its Windows name.
add_executable(DornwellLoadProgram ${CMAKE_CURRENT_SOURCE_DIR}/loader/DornwellLoadProgram.cpp)
target_link_libraries(DornwellLoadProgram PRIVATE sv_installer)
include(${PROJECT_SOURCE_DIR}/cmake/InstalledFiles.cmake)
sv_installed_file(DornwellLoadProgram)
