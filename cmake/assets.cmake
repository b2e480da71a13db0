# The web interface (ui/) and the icons (resources/icons/) embedded as Brotli streams.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUILM_BROTLI brotli REQUIRED)
file(GLOB_RECURSE QUILM_EMBEDDED_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/* ${CMAKE_SOURCE_DIR}/resources/icons/*)
list(FILTER QUILM_EMBEDDED_INPUTS EXCLUDE REGEX "/ui/(node_modules|tests|scripts)/")
set(QUILM_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
add_custom_command(
  OUTPUT ${QUILM_EMBEDDED_CPP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
    --table ui_files ${CMAKE_SOURCE_DIR}/ui
    --table icon_files ${CMAKE_SOURCE_DIR}/resources/icons
    --out ${QUILM_EMBEDDED_CPP}
    --cache ${CMAKE_BINARY_DIR}/generated/brotli-cache
    --brotli ${QUILM_BROTLI}
  DEPENDS ${QUILM_EMBEDDED_INPUTS} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
  COMMENT "Embedding ui/ and resources/icons/"
  VERBATIM)
list(APPEND QUILM_GENERATED_platform ${QUILM_EMBEDDED_CPP})
