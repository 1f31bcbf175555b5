# The builder's header-only libraries (toml++, CLI11, nlohmann-json) for a cross build:
# the distribution installs them once under the host's include folder, which a
# cross compiler must not search as a whole (its C library headers are the host's).
# Each library's own folder is linked into a folder of this build and offered as the
# same imported target that find_package gives natively.
set(tess_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${tess_host_headers}")
foreach(dir toml++ CLI nlohmann)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${tess_host_headers}/${dir}" SYMBOLIC)
endforeach()
foreach(target tomlplusplus::tomlplusplus CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${tess_host_headers}")
endforeach()
# No toml++ library to link here: its header-only form.
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1")
