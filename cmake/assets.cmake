# The web interface (ui/) and the icons (resources/icons/) embedded as Brotli streams.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUILM_BROTLI brotli REQUIRED)
file(GLOB_RECURSE QUILM_EMBEDDED_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/* ${CMAKE_SOURCE_DIR}/resources/icons/*)
list(FILTER QUILM_EMBEDDED_INPUTS EXCLUDE REGEX "/ui/(node_modules|tests|scripts)/")
set(QUILM_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
# Compressed streams by content hash: another build of the same tree (the sanitizer builds) can
# name the first one's, and compresses nothing that one already has.
set(QUILM_BROTLI_CACHE ${CMAKE_BINARY_DIR}/generated/brotli-cache CACHE PATH "Directory of compressed asset streams")
add_custom_command(
  OUTPUT ${QUILM_EMBEDDED_CPP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
    --table ui_files ${CMAKE_SOURCE_DIR}/ui
    --table icon_files ${CMAKE_SOURCE_DIR}/resources/icons
    --out ${QUILM_EMBEDDED_CPP}
    --cache ${QUILM_BROTLI_CACHE}
    --brotli ${QUILM_BROTLI}
  DEPENDS ${QUILM_EMBEDDED_INPUTS} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
  COMMENT "Embedding ui/ and resources/icons/"
  VERBATIM)
list(APPEND QUILM_GENERATED_platform ${QUILM_EMBEDDED_CPP})
