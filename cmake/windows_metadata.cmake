# What Windows knows of each shipped program: the VERSIONINFO resource (file properties:
# version, product, description, copyright) and the application manifest, both made
# from the project's one version number, project() in the top CMakeLists.txt.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELMORA_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(VELMORA_PRODUCT_NAME "Velmora GUI")

# The file properties' description of each program: Explorer and Task Manager show it as
# the program's name, so a name, not a sentence.
set(VELMORA_DESCRIPTION_velmora_gui "Velmora GUI")
set(VELMORA_DESCRIPTION_velmora "Velmora converter")
# Manifest entries only the window needs: common controls 6 and its DPI decision.
set(VELMORA_MANIFEST_PART_velmora_gui ${PROJECT_SOURCE_DIR}/resources/window.manifest.part)

function(velmora_windows_metadata target)
  set(description "${VELMORA_DESCRIPTION_${target}}")
  if(NOT description)
    message(FATAL_ERROR "${target}: no file description in cmake/windows_metadata.cmake")
  endif()
  set(file_name ${target}.exe)
  set(version_tweak ${PROJECT_VERSION_TWEAK})
  if(NOT version_tweak)
    set(version_tweak 0)
  endif()
  set(version_quad
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${version_tweak}")
  string(REPLACE "." "," version_commas "${version_quad}")
  set(manifest_part "")
  if(VELMORA_MANIFEST_PART_${target})
    file(READ ${VELMORA_MANIFEST_PART_${target}} manifest_part)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${VELMORA_MANIFEST_PART_${target}})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_metadata)
  set(manifest ${out}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.manifest.in ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program_metadata.rc.in
                 ${out}/${target}_metadata.rc @ONLY)
  set_source_files_properties(${out}/${target}_metadata.rc PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${out}/${target}_metadata.rc)
endfunction()
