# velkar_demo_archive(<target> OUTPUT <zip> [KEY <private key PEM>] [PADDING_MIB <n>])
# Packs the demo game as vk/vk.exe, with its detached signature when KEY is given, and a
# padding file of incompressible bytes so that the download takes a visible while. The
# padding is stored as it is, as deflating random bytes gains nothing and costs a
# gigabyte's compression in the end-to-end tests' build.
function(velkar_demo_archive target)
  cmake_parse_arguments(arg "" "OUTPUT;KEY;PADDING_MIB" "" ${ARGN})
  find_program(VELKAR_OPENSSL openssl REQUIRED)
  find_program(VELKAR_ZIP zip REQUIRED)
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(game "${stage}/vk/vk.exe")
  get_filename_component(output_dir "${arg_OUTPUT}" DIRECTORY)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/vk ${output_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velkar-demo-game> ${game})
  if(arg_KEY)
    list(APPEND commands COMMAND ${VELKAR_OPENSSL} dgst -sha256 -sign ${arg_KEY} -out ${game}.sig ${game})
  endif()
  if(arg_PADDING_MIB)
    math(EXPR bytes "${arg_PADDING_MIB} * 1048576")
    list(APPEND commands COMMAND ${VELKAR_OPENSSL} rand -out ${stage}/vk/data.pak ${bytes})
  endif()
  add_custom_command(OUTPUT ${arg_OUTPUT}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${VELKAR_ZIP} -q -r -n .pak ${arg_OUTPUT} vk
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    DEPENDS velkar-demo-game ${arg_KEY}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
