# The layers of the code and the edges allowed between them: the one table the build
# (each layer target's include root, gendata_layer_root) and the include test
# (tests/compile/layer_edges.cmake) both read. Read in project and in script mode.
#
# A folder is a layer. A row: gendata_layer(<name> ROOT <folder> FOLDERS <folder>... USES <name>...)
#   FOLDERS  the layer's folders, relative to the tree, each named as it is (no pattern,
#            no trailing "/"). A folder's C and C++ files (GENDATA_LAYERED_EXTENSIONS)
#            directly in it are the layer's; a folder below it is its own row's. A folder
#            is in one row only: a second claim stops whatever reads the table.
#   ROOT     the folder the layer's include spellings start from ("." is the tree:
#            "runtime/x87/x87_format.h"; "dtaview": "src/cli.h").
#   USES     the layers whose files it may include, besides its own; "*" is any file.
# Rows go bottom up; each uses only rows above it in this file.
set(GENDATA_LAYERED_EXTENSIONS h hpp c cc cpp)
macro(gendata_layer name)
  cmake_parse_arguments(gendata_layer_row "" "ROOT" "FOLDERS;USES" ${ARGN})
  if(gendata_layer_row_UNPARSED_ARGUMENTS OR NOT gendata_layer_row_FOLDERS
     OR NOT DEFINED gendata_layer_row_ROOT)
    message(FATAL_ERROR "cmake/layers.cmake: layer ${name}: a row is ROOT <folder> FOLDERS "
                        "<folder>... USES <layer>...; not understood: ${gendata_layer_row_UNPARSED_ARGUMENTS}")
  endif()
  foreach(gendata_layer_folder IN LISTS gendata_layer_row_FOLDERS)
    if(gendata_layer_folder MATCHES "[*?[]|/$|^/|^\\.")
      message(FATAL_ERROR "cmake/layers.cmake: layer ${name}: '${gendata_layer_folder}' is not "
                          "a folder of the tree as it is named (no pattern, no leading or trailing /)")
    endif()
    if(DEFINED GENDATA_LAYER_OF_FOLDER_${gendata_layer_folder})
      message(FATAL_ERROR "cmake/layers.cmake: folder ${gendata_layer_folder} is claimed by layer "
                          "${GENDATA_LAYER_OF_FOLDER_${gendata_layer_folder}} and by layer ${name}: "
                          "a folder is one layer")
    endif()
    set(GENDATA_LAYER_OF_FOLDER_${gendata_layer_folder} ${name})
  endforeach()
  list(APPEND GENDATA_LAYERS ${name})
  set(GENDATA_LAYER_${name}_ROOT ${gendata_layer_row_ROOT})
  set(GENDATA_LAYER_${name}_FOLDERS ${gendata_layer_row_FOLDERS})
  set(GENDATA_LAYER_${name}_USES ${gendata_layer_row_USES})
endmacro()
set(GENDATA_LAYERS "")

# gendata: where the core's program-wide state lives (once, or once per thread); the x87
# format's constants; the software unit; the unit's interface (the extended type and the
# unit's control, hardware long double or the software unit); the clock reading (its
# fields, text forms, index and seed); the platform binding; the run-time services; the
# sample file's byte form; the program.
gendata_layer(state          ROOT . FOLDERS runtime/state            USES)
gendata_layer(x87            ROOT . FOLDERS runtime/x87              USES)
gendata_layer(soft           ROOT . FOLDERS runtime/soft             USES x87)
gendata_layer(unit           ROOT . FOLDERS runtime/unit             USES soft x87)
gendata_layer(clock_reading  ROOT . FOLDERS runtime/reading          USES)
gendata_layer(platform       ROOT . FOLDERS runtime/platform         USES unit x87 clock_reading)
gendata_layer(runtime        ROOT . FOLDERS runtime                  USES platform unit x87 clock_reading state)
gendata_layer(file_format    ROOT . FOLDERS synthesis/file_format    USES)
gendata_layer(program        ROOT . FOLDERS synthesis                USES runtime unit file_format state)

# What the replay, the certified fit's text and the viewer know of gendata's model; the
# replay (a platform binding for gendata's core, and the run at a reading and the seed
# search, which run the program under it); the certified fit; the reference layout's
# text; dtaview: its own binding to the system, the viewer itself, the docs sample's tools.
gendata_layer(viewer_binding ROOT dtaview FOLDERS dtaview/src/platform USES)
gendata_layer(model          ROOT . FOLDERS model                    USES)
gendata_layer(replay_binding ROOT . FOLDERS replay/binding           USES platform unit x87 clock_reading state)
gendata_layer(replay         ROOT . FOLDERS replay                   USES replay_binding program runtime file_format model
                             clock_reading state)
gendata_layer(certify        ROOT . FOLDERS certify                  USES)
gendata_layer(strd           ROOT . FOLDERS certify/layout           USES certify replay model clock_reading)
gendata_layer(viewer         ROOT dtaview FOLDERS dtaview dtaview/src
                             USES viewer_binding model replay certify strd unit soft file_format)
gendata_layer(viewer_tools   ROOT dtaview FOLDERS dtaview/tools      USES viewer file_format)

# The library: its installed interface, the code behind it (over the replay, the
# certified fit and the reference layout's text), and the Python module over it.
gendata_layer(library_interface ROOT library/include FOLDERS library/include/gendata USES)
gendata_layer(library        ROOT library FOLDERS library/src
                             USES library_interface certify replay strd file_format clock_reading)
gendata_layer(python_module  ROOT library FOLDERS library/python    USES library_interface)

# The tests, fuzz targets of the layered folders, which may include anything. tests/,
# bench/ and examples/ are in no layer: they may include anything too, and a layer that
# includes one of their files names a file of no layer, which the test refuses.
gendata_layer(checks         ROOT . FOLDERS dtaview/tests dtaview/fuzz library/tests USES *)

# Which unit computes the extended arithmetic is the unit's interface's choice: the
# macro that makes it is tested in that layer's files alone (tests may test it too).
set(GENDATA_UNIT_CHOICE GENDATA_SOFT_EXTENDED)
set(GENDATA_UNIT_CHOICE_LAYER unit)

# The folders every C and C++ file under which must be in a layer's folder.
set(GENDATA_LAYERED_FOLDERS runtime synthesis model replay certify dtaview library)

# Sets GENDATA_LAYER_<name>_MEMBERS (its files, relative to `tree`) for every layer and
# GENDATA_LAYER_OF_<file> for each of them.
function(gendata_layer_members tree)
  set(configure_depends "")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(configure_depends CONFIGURE_DEPENDS)  # a new file re-runs the configuration
  endif()
  foreach(layer IN LISTS GENDATA_LAYERS)
    set(patterns "")
    foreach(folder IN LISTS GENDATA_LAYER_${layer}_FOLDERS)
      foreach(extension IN LISTS GENDATA_LAYERED_EXTENSIONS)
        list(APPEND patterns ${tree}/${folder}/*.${extension})
      endforeach()
    endforeach()
    file(GLOB members LIST_DIRECTORIES false RELATIVE ${tree} ${configure_depends} ${patterns})
    foreach(file IN LISTS members)
      set(GENDATA_LAYER_OF_${file} ${layer} PARENT_SCOPE)
    endforeach()
    set(GENDATA_LAYER_${layer}_MEMBERS ${members} PARENT_SCOPE)
  endforeach()
endfunction()

# gendata_layer_root(<target> <PUBLIC|PRIVATE|INTERFACE> <layer>): puts on the target's
# include path a folder of the build tree that holds the layer's headers alone, as
# symbolic links at their usual spellings, so that whatever links the target sees them
# and nothing else of the tree.
#
# Why links and not plain include folders: the layers nest (runtime/x87/ in runtime/,
# replay/binding/ in replay/, certify/layout/ in certify/, dtaview/src/platform/ in
# dtaview/src/) and their headers are spelled from the tree ("runtime/x87/x87_format.h"),
# so the one plain folder a spelling starts from holds every layer below it. A plain
# folder per layer, as include/fmt/ is {fmt}'s, would move every header to
# <layer>/include/<spelling>. The links give each target the table's view of the tree
# with no file moved. They are the build's reading of this table; what enforces it is
# compile.layer_edges, which reads every include line whatever #if it is under.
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
