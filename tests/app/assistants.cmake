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
  SV_TEMPLATE_FILE="${PROJECT_SOURCE_DIR}/app/assistants/data/Template.lst")

if(NOT TARGET assistants_ui)
  return()
endif()
set(ASSISTANTS_GUI_SUPPORT
  ${ASSISTANTS_TEST_DIR}/AssistantsGuiSupport.cpp
  ${ASSISTANTS_DATASET_DIR}/DatasetTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/gui/GuiTestEnvironment.cpp)
sv_add_test(assistants_ui_tests
  SOURCES ${ASSISTANTS_TEST_DIR}/AnalWizTest.cpp ${ASSISTANTS_TEST_DIR}/DesWizTest.cpp ${ASSISTANTS_GUI_SUPPORT}
  LIBS assistants_ui)
# Printing, checked through the PDF with pdftotext (a real reader of what we write).
add_executable(assistants_realreader_tests ${ASSISTANTS_TEST_DIR}/AnalWizPrintTest.cpp ${ASSISTANTS_GUI_SUPPORT})
target_link_libraries(assistants_realreader_tests PRIVATE assistants_ui sv_test_support GTest::gtest GTest::gtest_main)
gtest_discover_tests(assistants_realreader_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "assistants_realreader_tests."
  PROPERTIES LABELS realreader ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
foreach(target assistants_ui_tests assistants_realreader_tests)
  target_include_directories(${target} PRIVATE ${ASSISTANTS_DATASET_DIR} ${ASSISTANTS_TEST_DIR})
  target_compile_definitions(${target} PRIVATE SV_SHOT_DIR="${CMAKE_BINARY_DIR}")
endforeach()
