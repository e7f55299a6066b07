# The version tests read the version blocks of the product's own built binaries: the
# engine library always, the application when it is part of the build.
if(TARGET installer_engine_tests)
  get_target_property(sv_sandrovel_version Sandrovel SV_FILE_VERSION)
  target_compile_definitions(installer_engine_tests PRIVATE
    SV_SANDROVEL_LIBRARY="$<TARGET_FILE:Sandrovel>"
    SV_SANDROVEL_VERSION="${sv_sandrovel_version}")
  add_dependencies(installer_engine_tests Sandrovel)
  if(TARGET Quellant)
    get_target_property(sv_quellant_version Quellant SV_FILE_VERSION)
    if(sv_quellant_version)
      target_compile_definitions(installer_engine_tests PRIVATE
        SV_QUELLANT_PROGRAM="$<TARGET_FILE:Quellant>"
        SV_QUELLANT_VERSION="${sv_quellant_version}")
      add_dependencies(installer_engine_tests Quellant)
    endif()
  endif()
endif()
