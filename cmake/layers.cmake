# The layers of the code and the edges allowed between them: the one table the build
# (each layer target's include root, gendata_layer_root) and the include test
# (tests/compile/layer_edges.cmake) both read. Read in project and in script mode.
#
# A row: gendata_layer(<name> ROOT <folder> FILES <pattern>... USES <name>...)
#   FILES  the layer's files, relative to the tree: a pattern ending in "/" is that folder
#          with everything under it, any other a file glob of one folder. A file belongs
#          to the FIRST row that names it, so a layer that takes some files of a folder
#          comes before the one that takes the rest of it.
#   ROOT   the folder the layer's include spellings start from ("." is the tree:
#          "runtime/x87/x87_format.h"; "dtaview": "src/seed.h").
#   USES   the layers whose files it may include, besides its own; "*" is any file.
# Rows go bottom up; each uses only rows above it in this file.
macro(gendata_layer name)
  cmake_parse_arguments(gendata_layer_row "" "ROOT" "FILES;USES" ${ARGN})
  list(APPEND GENDATA_LAYERS ${name})
  set(GENDATA_LAYER_${name}_ROOT ${gendata_layer_row_ROOT})
  set(GENDATA_LAYER_${name}_FILES ${gendata_layer_row_FILES})
  set(GENDATA_LAYER_${name}_USES ${gendata_layer_row_USES})
endmacro()
set(GENDATA_LAYERS "")

# gendata: where the core's program-wide state lives (once, or once per thread); the x87
# format's constants; the software unit; the unit's interface (the extended type and the
# unit's control, hardware long double or the software unit); the clock reading (its
# fields, text forms, index and seed); the platform binding; the run-time services; the
# sample file's byte form; the program.
gendata_layer(state          ROOT . FILES runtime/state/*             USES)
gendata_layer(x87            ROOT . FILES runtime/x87/*               USES)
gendata_layer(soft           ROOT . FILES runtime/soft/*              USES x87)
gendata_layer(unit           ROOT . FILES runtime/unit/*              USES soft x87)
gendata_layer(clock_reading  ROOT . FILES runtime/reading/*           USES)
gendata_layer(platform       ROOT . FILES runtime/platform/*          USES unit x87 clock_reading)
gendata_layer(runtime        ROOT . FILES runtime/*                   USES platform unit x87 clock_reading state)
gendata_layer(file_format    ROOT . FILES synthesis/file_format/*    USES)
gendata_layer(program        ROOT . FILES synthesis/*                 USES runtime unit file_format state)

# What the replay, the certified fit's text and the viewer know of gendata's model; the
# replay (a platform binding for gendata's core, and the run at a reading and the seed
# search, which run the program under it); the certified fit; the reference layout's
# text; dtaview: its own binding to the system, the viewer itself, the docs sample's tools.
gendata_layer(viewer_binding ROOT dtaview FILES dtaview/src/platform/* USES)
gendata_layer(model          ROOT . FILES model/*                     USES)
gendata_layer(replay_binding ROOT . FILES replay/binding/*            USES platform unit x87 clock_reading state)
gendata_layer(replay         ROOT . FILES replay/*                    USES replay_binding program runtime file_format model
                             clock_reading state)
gendata_layer(certify        ROOT . FILES certify/*                   USES)
gendata_layer(strd           ROOT . FILES certify/layout/*            USES certify replay model clock_reading)
gendata_layer(viewer         ROOT dtaview FILES dtaview/src/* dtaview/main.cpp
                             USES viewer_binding model replay certify strd unit soft file_format)
gendata_layer(viewer_tools   ROOT dtaview FILES dtaview/tools/*       USES viewer file_format)

# The library: its installed interface, the code behind it (over the replay, the
# certified fit and the reference layout's text), and the Python module over it.
gendata_layer(library_interface ROOT library/include FILES library/include/ USES)
gendata_layer(library        ROOT library FILES library/src/*
                             USES library_interface certify replay strd file_format clock_reading)
gendata_layer(python_module  ROOT library FILES library/python/*.cpp USES library_interface)

# Tests, fuzz targets, benchmarks and examples may include anything.
gendata_layer(checks         ROOT . FILES dtaview/tests/ dtaview/fuzz/ library/tests/ library/python/tests/
                             tests/ bench/ examples/ USES *)

# Which unit computes the extended arithmetic is the unit's interface's choice: the
# macro that makes it is tested in that layer's files alone (tests may test it too).
set(GENDATA_UNIT_CHOICE GENDATA_SOFT_EXTENDED)
set(GENDATA_UNIT_CHOICE_LAYER unit)

# The folders every file of which (C and C++ sources and headers) must be in a layer.
set(GENDATA_LAYERED_FOLDERS runtime synthesis model replay certify dtaview library)
set(GENDATA_LAYERED_EXTENSIONS h hpp c cc cpp)

# Sets GENDATA_LAYER_<name>_MEMBERS (its files, relative to `tree`) for every layer and
# GENDATA_LAYER_OF_<file> for every file a row names.
function(gendata_layer_members tree)
  set(configure_depends "")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(configure_depends CONFIGURE_DEPENDS)  # a new file re-runs the configuration
  endif()
  foreach(layer IN LISTS GENDATA_LAYERS)
    set(members "")
    foreach(pattern IN LISTS GENDATA_LAYER_${layer}_FILES)
      if(pattern MATCHES "/$")
        file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${tree} ${configure_depends}
             ${tree}/${pattern}*)
      else()
        file(GLOB found LIST_DIRECTORIES false RELATIVE ${tree} ${configure_depends} ${tree}/${pattern})
      endif()
      foreach(file IN LISTS found)
        if(NOT DEFINED GENDATA_LAYER_OF_${file})
          set(GENDATA_LAYER_OF_${file} ${layer})
          set(GENDATA_LAYER_OF_${file} ${layer} PARENT_SCOPE)
          list(APPEND members ${file})
        endif()
      endforeach()
    endforeach()
    set(GENDATA_LAYER_${layer}_MEMBERS ${members} PARENT_SCOPE)
  endforeach()
endfunction()

# gendata_layer_root(<target> <PUBLIC|PRIVATE|INTERFACE> <layer>): puts on the target's
# include path a folder of the build tree that holds the layer's headers alone, as
# symbolic links at their usual spellings, so that whatever links the target sees them
# and nothing else of the tree.
function(gendata_layer_root target scope layer)
  if(NOT DEFINED GENDATA_LAYER_${layer}_ROOT)
    message(FATAL_ERROR "gendata_layer_root: no layer ${layer} in cmake/layers.cmake")
  endif()
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(REMOVE_RECURSE ${root})  # a header removed or moved leaves no link behind
  file(MAKE_DIRECTORY ${root})
  set(spelled_from ${PROJECT_SOURCE_DIR}/${GENDATA_LAYER_${layer}_ROOT})
  foreach(file IN LISTS GENDATA_LAYER_${layer}_MEMBERS)
    if(file MATCHES "\\.(h|hpp)$")
      file(RELATIVE_PATH spelling ${spelled_from} ${PROJECT_SOURCE_DIR}/${file})
      get_filename_component(folder ${root}/${spelling} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${file} ${root}/${spelling} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# In the build, every layer's members are found once, here, for every folder below.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  gendata_layer_members(${PROJECT_SOURCE_DIR})
endif()
