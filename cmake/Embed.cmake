# ---------------------------------------------------------------------------
# velmora_embed_file(<target> <file> <symbol>)
#
# Compiles <file> into <target> as
#   namespace velmora::assets {
#   extern const unsigned char <symbol>[];   // the bytes, plus one 0 after them
#   extern const std::size_t <symbol>Size;   // the file's size (without the 0)
#   }
# The source is generated at build time and regenerated whenever <file>
# changes. The trailing 0 lets text assets be used as C strings and keeps the
# array valid for an empty file.
#
# Run as a script (cmake -DINPUT= -DOUTPUT= -DSYMBOL= -P Embed.cmake), this
# same file writes one generated source.
# ---------------------------------------------------------------------------

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  file(SIZE "${INPUT}" size)
  # 16 bytes per line, then every byte as a C literal: two regex passes keep
  # this fast for large fonts.
  string(REPEAT "[0-9a-f]" 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} by cmake/Embed.cmake. Do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace velmora::assets {\n\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}Size;\n\n"
    "const unsigned char ${SYMBOL}[] = {\n${bytes}\n0x00};\n"
    "const std::size_t ${SYMBOL}Size = ${size};\n\n"
    "} // namespace velmora::assets\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(VELMORA_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(velmora_embed_file target file symbol)
  get_filename_component(input "${file}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DSYMBOL=${symbol}" -P "${VELMORA_EMBED_SCRIPT}"
    DEPENDS "${input}" "${VELMORA_EMBED_SCRIPT}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
