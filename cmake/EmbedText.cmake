# vc_embed_text(<target> HEADER <name.h> NAMESPACE <c++ namespace> FILES <file>...)
#
# Turns text files (page scripts) into a generated header of `inline constexpr std::string_view`
# constants, one per file, named k + the file's stem in PascalCase ("request_transport.js" ->
# kRequestTransportJs). The header is written at build time into the target's binary folder under
# the same relative path as the source folder, so `#include "services/bridge/<name.h>"` finds it,
# and it is rewritten whenever one of the files changes.
set(VC_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_text.cmake)

function(vc_embed_text target)
  cmake_parse_arguments(ARG "" "HEADER;NAMESPACE" "FILES" ${ARGN})
  file(RELATIVE_PATH relative_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_root ${CMAKE_BINARY_DIR}/embedded)
  set(output ${include_root}/${relative_dir}/${ARG_HEADER})
  set(inputs)
  foreach(file ${ARG_FILES})
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  string(REPLACE ";" "|" input_list "${inputs}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DNAMESPACE=${ARG_NAMESPACE}
            -DROOT=${PROJECT_SOURCE_DIR} "-DINPUTS=${input_list}" -P ${VC_EMBED_TEXT_SCRIPT}
    DEPENDS ${inputs} ${VC_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${ARG_HEADER}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PUBLIC ${include_root})
endfunction()
