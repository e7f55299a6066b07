# The engine's units that are windows or controls: the translated base form of every
# installer page and dialog, the two decorative controls of the main window and the
# folder browser. They link Qt, so they are kept out of the Qt-free sv_installer and
# built into sv_installer_forms when Qt 6 Widgets is present.
set(SV_INSTALLER_FORM_UNITS cmp_TBaseDornwellForm.cpp cmp_Rotate3DLabel.cpp cmp_TBackDrop.cpp
  routines_FileSystem.cpp)
find_package(Qt6 QUIET COMPONENTS Widgets)
if(Qt6Widgets_FOUND AND TARGET sv_gui)
  list(TRANSFORM SV_INSTALLER_FORM_UNITS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE SV_INSTALLER_FORM_SOURCES)
  add_library(sv_installer_forms STATIC ${SV_INSTALLER_FORM_SOURCES})
  target_link_libraries(sv_installer_forms PUBLIC sv_installer sv_gui Qt6::Widgets)
endif()
