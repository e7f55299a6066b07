# The product's files that its setup installs on a machine (the application, the IDE
# packages, the uninstall program, the setup program and its loader) run from what the
# setup installed, never from the build folder:
#
#   include(${PROJECT_SOURCE_DIR}/cmake/InstalledFiles.cmake)
#   sv_installed_file(<target>)
#
# Such a target carries no library search path (no RUNPATH, so no path into the build
# folder), and a target that uses the dataset component is not linked with the engine
# library: it finds "Sandrovel.dll" at run time as Windows finds a program's library (the
# program's folder, then the machine's system folder, ...; component/SVImport.h). The
# property SV_FINDS_ENGINE is read by the dataset component's link (component/).
include_guard(GLOBAL)

function(sv_installed_file target)
  set_target_properties(${target} PROPERTIES SV_FINDS_ENGINE ON SKIP_BUILD_RPATH ON)
endfunction()
