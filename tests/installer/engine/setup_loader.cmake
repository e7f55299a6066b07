# The build and loader tests put the real setup loader into the toolkit folder.
if(TARGET installer_engine_tests AND TARGET DornwellLoadProgram)
  target_compile_definitions(installer_engine_tests PRIVATE SV_SETUP_LOADER="$<TARGET_FILE:DornwellLoadProgram>")
  add_dependencies(installer_engine_tests DornwellLoadProgram)
endif()
