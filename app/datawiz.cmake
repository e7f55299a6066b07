# The data conversion guide: text export, text import and table import.
#
# datawiz_core: the Qt-free conversion (line splitting, date and time reading, storing
# text in fields, export lines, field mapping, previews and import runs).
# datawiz_ui: the guide's window on Qt Widgets.
add_library(datawiz_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CorvaUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextSplit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportLines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataImport.cpp)
target_link_libraries(datawiz_core PUBLIC sv_db sv_core)

if(TARGET sv_gui)
  add_library(datawiz_ui STATIC ${CMAKE_CURRENT_LIST_DIR}/datawiz.cpp)
  target_link_libraries(datawiz_ui PUBLIC datawiz_core sv_gui)
endif()
