# Tests of the data conversion guide: the Qt-free conversion over real engine tables, and
# the guide's window headless (offscreen Qt platform, scripted dialogs) with screenshots
# of its pages in the build folder.
set(DATAWIZ_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/datawiz)
set(DATAWIZ_TEST_SUPPORT
  ${DATAWIZ_TEST_DIR}/ConvertTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/component/dataset/DatasetTestSupport.cpp)
sv_add_test(datawiz_core_tests
  SOURCES ${DATAWIZ_TEST_DIR}/SplitTest.cpp ${DATAWIZ_TEST_DIR}/DateTimeTextTest.cpp
          ${DATAWIZ_TEST_DIR}/StoreTextTest.cpp ${DATAWIZ_TEST_DIR}/ExportLinesTest.cpp
          ${DATAWIZ_TEST_DIR}/ImportRunTest.cpp ${DATAWIZ_TEST_DIR}/RoundTripTest.cpp
          ${DATAWIZ_TEST_SUPPORT}
  LIBS datawiz_core sv_dataset)
target_include_directories(datawiz_core_tests PRIVATE ${DATAWIZ_TEST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/component/dataset)

if(TARGET datawiz_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  sv_add_test(datawiz_form_tests
    SOURCES ${DATAWIZ_TEST_DIR}/DataConvertFormTest.cpp ${DATAWIZ_TEST_SUPPORT}
            ${PROJECT_SOURCE_DIR}/tests/platform/gui/GuiTestEnvironment.cpp
    LIBS datawiz_ui sv_dataset Qt6::Test)
  target_include_directories(datawiz_form_tests PRIVATE ${DATAWIZ_TEST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/component/dataset)
  target_compile_definitions(datawiz_form_tests PRIVATE SV_SHOT_DIR="${CMAKE_BINARY_DIR}")
endif()
