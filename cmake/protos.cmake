# The device API schemas: our own .proto files under resources/proto, compiled by protoc into two
# FileDescriptorSets (dish.protoset, router.protoset) that are embedded into quilm_device.
# The router set is the later schema revision: lines marked "//@router" exist only there.
enable_language(ASM)
find_program(QUILM_PROTOC protoc REQUIRED)

set(QUILM_PROTO_SRC ${CMAKE_SOURCE_DIR}/resources/proto)
set(QUILM_PROTO_GEN ${CMAKE_BINARY_DIR}/generated/proto)
file(GLOB_RECURSE QUILM_PROTO_FILES CONFIGURE_DEPENDS RELATIVE ${QUILM_PROTO_SRC} ${QUILM_PROTO_SRC}/*.proto)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_FILE})

# Write each revision's tree at configure time; editing a .proto re-runs configure.
set(QUILM_PROTO_DISH_INPUTS "")
set(QUILM_PROTO_ROUTER_INPUTS "")
foreach(rel IN LISTS QUILM_PROTO_FILES)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILM_PROTO_SRC}/${rel})
  file(READ ${QUILM_PROTO_SRC}/${rel} text)
  string(REGEX REPLACE "[^\n]*//@router[^\n]*\n" "" dish_text "${text}")
  file(CONFIGURE OUTPUT ${QUILM_PROTO_GEN}/dish/${rel} CONTENT "${dish_text}" @ONLY)
  file(CONFIGURE OUTPUT ${QUILM_PROTO_GEN}/router/${rel} CONTENT "${text}" @ONLY)
  list(APPEND QUILM_PROTO_DISH_INPUTS ${QUILM_PROTO_GEN}/dish/${rel})
  list(APPEND QUILM_PROTO_ROUTER_INPUTS ${QUILM_PROTO_GEN}/router/${rel})
endforeach()

foreach(rev IN ITEMS dish router)
  string(TOUPPER ${rev} REV)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/generated/${rev}.protoset
    COMMAND ${QUILM_PROTOC} -I ${QUILM_PROTO_GEN}/${rev} --include_imports
            --descriptor_set_out=${CMAKE_BINARY_DIR}/generated/${rev}.protoset
            spacex_api/device/device.proto
    DEPENDS ${QUILM_PROTO_${REV}_INPUTS}
    COMMENT "Compiling the ${rev} device schema"
    VERBATIM)
endforeach()

set(QUILM_PROTOSET_ASM ${CMAKE_BINARY_DIR}/generated/device_protosets.S)
file(CONFIGURE OUTPUT ${QUILM_PROTOSET_ASM} CONTENT [[
    .section .rodata
    .balign 16
    .globl quilm_dish_protoset_begin
quilm_dish_protoset_begin:
    .incbin "@CMAKE_BINARY_DIR@/generated/dish.protoset"
    .globl quilm_dish_protoset_end
quilm_dish_protoset_end:
    .balign 16
    .globl quilm_router_protoset_begin
quilm_router_protoset_begin:
    .incbin "@CMAKE_BINARY_DIR@/generated/router.protoset"
    .globl quilm_router_protoset_end
quilm_router_protoset_end:
    .section .note.GNU-stack,"",@progbits
]] @ONLY)
set_source_files_properties(${QUILM_PROTOSET_ASM} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/dish.protoset;${CMAKE_BINARY_DIR}/generated/router.protoset")
add_custom_target(quilm_protosets DEPENDS
  ${CMAKE_BINARY_DIR}/generated/dish.protoset ${CMAKE_BINARY_DIR}/generated/router.protoset)
list(APPEND QUILM_GENERATED_device ${QUILM_PROTOSET_ASM})
list(APPEND QUILM_GENERATED_DEPENDS_device quilm_protosets)
