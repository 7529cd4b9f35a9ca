# The libraries of the Windows cross build, from the folder tools/build-windows-deps fills, under
# the target names the Linux build gets from pkg-config and find_package, so that the libraries'
# own CMake files need no platform branch.
set(VC_WINDOWS_DEPS ${PROJECT_SOURCE_DIR}/build-win/deps/prefix CACHE PATH
    "Install prefix of the cross-built dependencies (tools/build-windows-deps)")
if(NOT EXISTS ${VC_WINDOWS_DEPS}/lib/libicuuc.a)
  message(FATAL_ERROR "no Windows dependencies in ${VC_WINDOWS_DEPS}: run tools/build-windows-deps")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${VC_WINDOWS_DEPS})

# ICU: common code and stub data, statically. The UTS #46 data, all the URL code needs of ICU's
# data, is compiled in as well and handed to ICU before main() runs (src/web/win32/).
add_library(vc_icu_uts46_data OBJECT ${PROJECT_SOURCE_DIR}/src/web/win32/icu_compiled_data.cpp
                                     ${VC_WINDOWS_DEPS}/lib/icu_uts46_data.c)
target_include_directories(vc_icu_uts46_data PRIVATE ${VC_WINDOWS_DEPS}/include)
target_compile_definitions(vc_icu_uts46_data PRIVATE U_STATIC_IMPLEMENTATION)
add_library(PkgConfig::ICU STATIC IMPORTED)
set_target_properties(PkgConfig::ICU PROPERTIES
  IMPORTED_LOCATION ${VC_WINDOWS_DEPS}/lib/libicuuc.a
  INTERFACE_INCLUDE_DIRECTORIES ${VC_WINDOWS_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  # Every program that links ICU gets the data object itself, not through an archive, so its
  # static initialiser is never dropped by the linker.
  INTERFACE_LINK_LIBRARIES "$<TARGET_OBJECTS:vc_icu_uts46_data>;advapi32")

add_library(PkgConfig::PCRE2 STATIC IMPORTED)
set_target_properties(PkgConfig::PCRE2 PROPERTIES
  IMPORTED_LOCATION ${VC_WINDOWS_DEPS}/lib/libpcre2-8.a
  INTERFACE_INCLUDE_DIRECTORIES ${VC_WINDOWS_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VC_WINDOWS_DEPS}/include)

add_library(PkgConfig::RAPIDJSON INTERFACE IMPORTED)
set_target_properties(PkgConfig::RAPIDJSON PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VC_WINDOWS_DEPS}/include)

set(VC_BUILD_BENCH OFF)
