# Installs the build into a fresh prefix and checks the three files a desktop
# needs: the program, its desktop entry (valid) and its icon in the hicolor theme.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/torrivane share/applications/torrivane.desktop share/icons/hicolor/scalable/apps/torrivane.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x ${PREFIX}/bin/torrivane RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
  message(FATAL_ERROR "the installed program cannot be run")
endif()
execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/torrivane.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT valid EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "the installed desktop entry does not validate: ${complaints}")
endif()
file(REMOVE_RECURSE ${PREFIX})
