# The uninstall program: removes an installed product by its uninstall data. The
# product's setup installs it as uninstall.exe.
add_executable(SndvlUninstall ${CMAKE_CURRENT_SOURCE_DIR}/uninstall/SndvlUninstall.cpp)
target_link_libraries(SndvlUninstall PRIVATE sv_installer)
include(${PROJECT_SOURCE_DIR}/cmake/InstalledFiles.cmake)
sv_installed_file(SndvlUninstall)
