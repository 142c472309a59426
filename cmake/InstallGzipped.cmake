# lanterix_install_gzipped(SOURCE DESTINATION [NAME name] [CONFIGURED_FILE var]):
# installs SOURCE compressed with gzip -9n, as Debian wants manual pages and changelogs:
# the best compression and no name or time stamp in the header, so equal sources give
# equal packages.
# SOURCE is first copied through configure_file(@ONLY), so it may use @PROJECT_VERSION@.
# The installed file is NAME.gz (NAME defaults to SOURCE's file name); var receives the
# configured, uncompressed copy.
include_guard(GLOBAL)
find_program(LANTERIX_GZIP gzip REQUIRED)

function(lanterix_install_gzipped source destination)
  cmake_parse_arguments(ARG "" "NAME;CONFIGURED_FILE" "" ${ARGN})
  get_filename_component(name "${source}" NAME)
  if(ARG_NAME)
    set(name "${ARG_NAME}")
  endif()
  set(plain "${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}")
  configure_file("${source}" "${plain}" @ONLY)
  add_custom_command(OUTPUT "${plain}.gz"
    COMMAND "${LANTERIX_GZIP}" -9nkf "${plain}"
    DEPENDS "${plain}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${destination}_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${plain}.gz")
  install(FILES "${plain}.gz" DESTINATION "${destination}")
  if(ARG_CONFIGURED_FILE)
    set(${ARG_CONFIGURED_FILE} "${plain}" PARENT_SCOPE)
  endif()
endfunction()
