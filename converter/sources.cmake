# The converter's core sources (everything but main.cpp), listed by name so that a new
# file is a visible line in review: the main build (converter/CMakeLists.txt) and the fuzz
# build (fuzz/CMakeLists.txt) both include this file. The operating system's half of the
# file glue is chosen here, by the system the build is for (the fuzz build takes POSIX).
set(velmora_core_sources
  check_image.cpp
  access_trial.cpp
  chunk_pipeline.cpp
  cli.cpp
  console_hold.cpp
  containers.cpp
  convert.cpp
  cue_agreement.cpp
  cue_files.cpp
  cue_layout.cpp
  cue_sheet.cpp
  cue_text.cpp
  described_image.cpp
  ecc.cpp
  edc.cpp
  image_ccd.cpp
  image_cdi.cpp
  image_ecm.cpp
  image_mds.cpp
  image_nrg.cpp
  image_source.cpp
  image_volume.cpp
  iso_check.cpp
  layout.cpp
  options.cpp
  output_guard.cpp
  paths.cpp
  platform.cpp
  progress.cpp
  report.cpp
  report_json.cpp
  sector.cpp
  sector_placement.cpp
  sector_set.cpp
  sector_stream.cpp
  source_plan.cpp
  sync_scan.cpp
  track_export.cpp
  volume_extract.cpp
  wave_file.cpp)
if(WIN32)
  list(APPEND velmora_core_sources platform_windows.cpp)
else()
  list(APPEND velmora_core_sources platform_posix.cpp)
endif()
list(TRANSFORM velmora_core_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
