# The statistics assistant and the new-table assistant.
#
# assistants_core: the Qt-free work (statistics in one pass, result formats and lines,
# the new-table design with its packed entries, templates and table creation).
# assistants_ui: the two assistants' windows and the field dialog on Qt Widgets, with
# the printer text file the statistics are printed through.
add_library(assistants_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AnalysisStats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableDesign.cpp)
target_link_libraries(assistants_core PUBLIC sv_dataset sv_core)

if(TARGET sv_gui)
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
  add_library(assistants_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PrinterTextFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AssistantButtons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnalWiz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesWizDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesWiz.cpp)
  target_link_libraries(assistants_ui PUBLIC assistants_core sv_gui Qt6::Widgets Qt6::PrintSupport)
endif()

# The new-table templates lie beside the program file, where the assistant looks for them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/data/Template.lst ${CMAKE_CURRENT_BINARY_DIR}/Template.lst COPYONLY)
