# Unity builds by family: the sources of each folder compile as one unit (a large folder as a
# few), so the heavy headers (the command-line parser, the JSON library) are parsed and
# instantiated once a family rather than once a file. ORVANE_UNITY=OFF compiles file by file,
# for quicker edit-and-rebuild.
option(ORVANE_UNITY "Compile the sources of each folder as one unit" ON)
# Large enough to share the headers, small enough that two cores stay busy.
set(ORVANE_UNITY_MAX_FILES 12 CACHE STRING "Most source files in one unity unit")

# orvane_unity_by_folder(target base [FLAT]): FLAT groups the whole target as one family, for a
# library whose folders are small.
function(orvane_unity_by_folder target base)
  cmake_parse_arguments(PARSE_ARGV 2 unity "FLAT" "" "")
  if(NOT ORVANE_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${base} ${source})
    get_filename_component(folder ${rel} DIRECTORY)
    if(folder STREQUAL "" OR unity_FLAT)
      set(folder "top")
    endif()
    string(MAKE_C_IDENTIFIER ${folder} folder)
    if(NOT DEFINED count_${folder})
      set(count_${folder} 0)
    endif()
    math(EXPR part "${count_${folder}} / ${ORVANE_UNITY_MAX_FILES}")
    math(EXPR count_${folder} "${count_${folder}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${folder}_${part})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
