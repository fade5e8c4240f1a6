# Sets deb_version_bookworm, deb_version_trixie and deb_version_sid: each release's version of the
# Debian source package, as scripts/deb makes them.
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/deb --versions
  OUTPUT_VARIABLE deb_versions OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" deb_versions "${deb_versions}")
foreach(line IN LISTS deb_versions)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 release)
  list(GET fields 1 version)
  set(deb_version_${release} ${version})
endforeach()
