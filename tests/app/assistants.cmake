# Tests of the statistics assistant and the new-table assistant: the Qt-free work over
# real engine tables, and the windows headless (offscreen Qt platform, scripted dialogs)
# with screenshots in the build folder. They share the dataset tests' helpers.
set(ASSISTANTS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/assistants)
set(ASSISTANTS_DATASET_DIR ${PROJECT_SOURCE_DIR}/tests/component/dataset)
sv_add_test(assistants_core_tests
  SOURCES ${ASSISTANTS_TEST_DIR}/AnalysisStatsTest.cpp ${ASSISTANTS_TEST_DIR}/TableDesignTest.cpp
          ${ASSISTANTS_DATASET_DIR}/DatasetTestSupport.cpp
  LIBS assistants_core)
target_include_directories(assistants_core_tests PRIVATE ${ASSISTANTS_DATASET_DIR})
target_compile_definitions(assistants_core_tests PRIVATE
  SV_TEMPLATE_FILE="${PROJECT_SOURCE_DIR}/app/data/Template.lst")

if(NOT TARGET assistants_ui)
  return()
endif()
sv_add_test(assistants_ui_tests
  SOURCES ${ASSISTANTS_TEST_DIR}/AssistantsGuiSupport.cpp ${ASSISTANTS_TEST_DIR}/AnalWizTest.cpp ${ASSISTANTS_TEST_DIR}/DesWizTest.cpp
          ${ASSISTANTS_DATASET_DIR}/DatasetTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/gui/GuiTestEnvironment.cpp
  LIBS assistants_ui)
target_include_directories(assistants_ui_tests PRIVATE ${ASSISTANTS_DATASET_DIR} ${ASSISTANTS_TEST_DIR})
target_compile_definitions(assistants_ui_tests PRIVATE SV_SHOT_DIR="${CMAKE_BINARY_DIR}")
