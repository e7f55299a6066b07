# A small shared library that exports the self-registration entry point, for the tests
# of ActiveX registration: its "DllRegisterServer" writes the file named by the
# environment variable SV_ACTIVEX_MARK and returns the number in SV_ACTIVEX_RESULT (0
# when unset).
if(TARGET installer_engine_tests)
  add_library(sv_activex_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/ActiveXFixture.c)
  set_target_properties(sv_activex_fixture PROPERTIES C_VISIBILITY_PRESET default)
  target_compile_definitions(installer_engine_tests PRIVATE
    SV_ACTIVEX_FIXTURE="$<TARGET_FILE:sv_activex_fixture>")
  add_dependencies(installer_engine_tests sv_activex_fixture)
endif()
