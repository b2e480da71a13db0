# The web interface (ui/ and the files generated from it) and the icons (resources/icons/)
# embedded as Brotli streams.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUILM_BROTLI brotli REQUIRED)
file(GLOB_RECURSE QUILM_EMBEDDED_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/* ${CMAKE_SOURCE_DIR}/resources/icons/*)
list(FILTER QUILM_EMBEDDED_INPUTS EXCLUDE REGEX "/ui/(node_modules|tests|scripts)/")
# The table modules are embedded only as the JSON files written from them (below).
list(FILTER QUILM_EMBEDDED_INPUTS EXCLUDE REGEX "/ui/js/i18n/(locales/|resources\\.js$)")
set(QUILM_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)

# The translation tables as data: one JSON file per language (/i18n/<code>.json), written from
# the table modules, which the page then need not import at start.
find_program(QUILM_NODE node REQUIRED)
file(GLOB_RECURSE QUILM_TABLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/js/i18n/*.js)
set(QUILM_GENERATED_PAGE_DIR ${CMAKE_BINARY_DIR}/generated/page)
set(QUILM_TABLES_STAMP ${QUILM_GENERATED_PAGE_DIR}/i18n/.written)
add_custom_command(
  OUTPUT ${QUILM_TABLES_STAMP}
  COMMAND ${QUILM_NODE} ${CMAKE_SOURCE_DIR}/ui/scripts/export-tables.mjs ${QUILM_GENERATED_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${QUILM_TABLES_STAMP}
  DEPENDS ${QUILM_TABLE_SOURCES} ${CMAKE_SOURCE_DIR}/ui/scripts/export-tables.mjs
  COMMENT "Writing the translation tables as JSON"
  VERBATIM)
# Compressed streams by content hash: another build of the same tree (the sanitizer builds) can
# name the first one's, and compresses nothing that one already has.
set(QUILM_BROTLI_CACHE ${CMAKE_BINARY_DIR}/generated/brotli-cache CACHE PATH "Directory of compressed asset streams")
add_custom_command(
  OUTPUT ${QUILM_EMBEDDED_CPP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
    --table ui_files ${CMAKE_SOURCE_DIR}/ui
    --table ui_files ${QUILM_GENERATED_PAGE_DIR}
    --table icon_files ${CMAKE_SOURCE_DIR}/resources/icons
    --out ${QUILM_EMBEDDED_CPP}
    --cache ${QUILM_BROTLI_CACHE}
    --brotli ${QUILM_BROTLI}
  DEPENDS ${QUILM_EMBEDDED_INPUTS} ${QUILM_TABLES_STAMP} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
  COMMENT "Embedding ui/, the translation tables and resources/icons/"
  VERBATIM)
list(APPEND QUILM_GENERATED_platform ${QUILM_EMBEDDED_CPP})
