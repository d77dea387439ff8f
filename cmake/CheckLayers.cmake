# cmake -DCORE_DIR=<native/core> -P CheckLayers.cmake
#
# Fails when an area of the core reaches above itself, by an #include "<area>/..." in a source
# or header, or by a vorlent_<area> in its CMakeLists.txt. Areas lower in the list never see
# the ones above them, so each can be built, tested and reasoned about on its own.
#
#   common -> platform -> model -> store, transport -> io, secrets -> engine, specs, workspace
#
# Areas on one level do not see each other either. Two pairs are refused although the levels
# would allow them: the secret detectors stay free of the store (keeping a vault in step with
# the store is the engine's work), and the OpenAPI code neither reads nor writes store slices
# (it hands records to whoever registers them).
cmake_minimum_required(VERSION 3.25)

if(NOT CORE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DCORE_DIR=<path to native/core>")
endif()

set(level_common 0)
set(level_platform 1)
set(level_model 2)
set(level_store 3)
set(level_transport 3)
set(level_io 4)
set(level_secrets 4)
set(level_engine 5)
set(level_specs 5)
set(level_workspace 5)
set(areas common platform model store transport io secrets engine specs workspace)
set(refused_secrets store)
set(refused_specs store)

set(problems "")

# Appends a problem when `from` may not use `to`; `where` names the line that does.
function(check_use from to where)
  if(from STREQUAL to)
    return()
  endif()
  if(NOT DEFINED level_${to})
    set(problems "${problems}\n  ${where}: \"${to}\" is no area of the core" PARENT_SCOPE)
    return()
  endif()
  if(NOT level_${to} LESS level_${from})
    set(problems "${problems}\n  ${where}: ${from} may not use ${to} (not below it)" PARENT_SCOPE)
    return()
  endif()
  if(to IN_LIST refused_${from})
    set(problems "${problems}\n  ${where}: ${from} may not use ${to}" PARENT_SCOPE)
  endif()
endfunction()

foreach(area IN LISTS areas)
  if(NOT IS_DIRECTORY ${CORE_DIR}/${area})
    continue()
  endif()
  file(GLOB_RECURSE sources ${CORE_DIR}/${area}/*.h ${CORE_DIR}/${area}/*.cpp)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown ${CORE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" used "${line}")
      check_use(${area} ${used} "${shown}: ${line}")
    endforeach()
  endforeach()

  set(listfile ${CORE_DIR}/${area}/CMakeLists.txt)
  if(EXISTS ${listfile})
    file(READ ${listfile} text)
    string(REGEX MATCHALL "vorlent_[a-z_]+" targets "${text}")
    list(REMOVE_DUPLICATES targets)
    foreach(target IN LISTS targets)
      string(REGEX REPLACE "^vorlent_" "" used ${target})
      # vorlent_area() is the function that defines the area, not a link.
      if(used STREQUAL "area")
        continue()
      endif()
      check_use(${area} ${used} "${area}/CMakeLists.txt: ${target}")
    endforeach()
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Layer check failed:${problems}")
endif()
message(STATUS "Layer check: every area of ${CORE_DIR} uses only areas below it")
