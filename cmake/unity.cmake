# Unity builds: each target's sources compile as a few large units. Every unit pays again for
# the heavy headers (the command-line parser, the JSON library, GoogleTest): not the parsing,
# which the precompiled headers share, but instantiating and optimising the same templates.
# Measured with g++ -O3 on the tests, two family-sized units cost 44 s apart and 30 s as one,
# so fewer, larger units are most of a clean build's time.
# ORVANE_UNITY=OFF compiles file by file, quicker when editing one file and rebuilding.
option(ORVANE_UNITY "Compile each target's sources as a few large units" ON)

# orvane_unity(target [UNITS n] [ALONE source...]): the target's sources, in path order so that
# a family stays together, cut into n runs of about equal size (one by default). Sources
# generated into the build folder, and those named after ALONE, compile on their own: in one
# large unit g++ holds the whole unit's growth from inlining to a share of its size, and the
# code every row of a long read goes through is then left less inlined.
function(orvane_unity target)
  cmake_parse_arguments(PARSE_ARGV 1 unity "" "UNITS" "ALONE")
  list(TRANSFORM unity_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(NOT ORVANE_UNITY)
    return()
  endif()
  if(NOT unity_UNITS)
    set(unity_UNITS 1)
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(grouped)
  set(total 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}/"
       AND NOT source IN_LIST unity_ALONE)
      file(SIZE ${source} size)
      list(APPEND grouped ${source})
      math(EXPR total "${total} + ${size}")
    endif()
  endforeach()
  # A source starts a new unit once the units before it hold their share of the bytes.
  set(done 0)
  foreach(source IN LISTS grouped)
    math(EXPR unit "${done} * ${unity_UNITS} / (${total} + 1)")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP part${unit})
    file(SIZE ${source} size)
    math(EXPR done "${done} + ${size}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
