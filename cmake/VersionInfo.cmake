# Version information for the product's own Linux binaries: the same version block a
# Windows file carries in its resources, placed in the ELF section ".sv_version", so the
# installer's version comparisons work on the files the product really installs.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.cmake)
#   sv_add_version_info(<target>
#     [VERSION a.b.c.d]            file version (default: the project's version)
#     [PRODUCT_VERSION a.b.c.d]    product version (default: VERSION)
#     [STRINGS Name=Text ...])     string-table entries (US English, code page 1252):
#                                  CompanyName, FileDescription, ProductName, ...
# The file type is "Application" for executables and "Dynamic-Link Library" otherwise.
# ProductVersion and FileVersion string entries are added from the versions unless given.
include_guard(GLOBAL)

set(SV_VERSION_INFO_DIR ${CMAKE_CURRENT_LIST_DIR})

if(NOT TARGET sv_version_block)
  add_executable(sv_version_block
    ${SV_VERSION_INFO_DIR}/VersionBlockTool.cpp
    ${SV_VERSION_INFO_DIR}/../installer/engine/VersionBlock.cpp)
  target_include_directories(sv_version_block PRIVATE ${SV_VERSION_INFO_DIR}/..)
endif()

function(sv_add_version_info target)
  cmake_parse_arguments(ARG "" "VERSION;PRODUCT_VERSION" "STRINGS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT ARG_PRODUCT_VERSION)
    set(ARG_PRODUCT_VERSION ${ARG_VERSION})
  endif()
  # Four parts, missing ones 0.
  foreach(var ARG_VERSION ARG_PRODUCT_VERSION)
    string(REPLACE "." ";" parts "${${var}}")
    list(LENGTH parts count)
    while(count LESS 4)
      list(APPEND parts 0)
      math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN parts "." ${var})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type 1)
  else()
    set(file_type 2)
  endif()
  set(strings ${ARG_STRINGS})
  if(NOT strings MATCHES "(^|;)ProductVersion=")
    list(APPEND strings "ProductVersion=${ARG_PRODUCT_VERSION}")
  endif()
  if(NOT strings MATCHES "(^|;)FileVersion=")
    list(APPEND strings "FileVersion=${ARG_VERSION}")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND sv_version_block ${out} ${ARG_VERSION} ${ARG_PRODUCT_VERSION} ${file_type} ${strings}
    DEPENDS sv_version_block
    COMMENT "Version block of ${target} (${ARG_VERSION})"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_property(TARGET ${target} PROPERTY SV_FILE_VERSION ${ARG_VERSION})
endfunction()
