# strofalin_core_library(NAME name [DEPENDS libs...])
# One static library from the .cpp and .h files of the calling folder, which
# holds one job or area of the core. The core links QtCore (and SQLite where
# DEPENDS says so) and no widgets.
#
# Each library publishes only its own folder: its include directory is a folder
# of the build holding one link, <folder> -> src/<folder>. A library therefore
# sees the headers of the libraries it DEPENDS on and no others, and an include
# against the arrows fails to compile instead of linking by luck.
function(strofalin_core_library)
  cmake_parse_arguments(L "" "NAME" "DEPENDS" ${ARGN})
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_include_root ${CMAKE_BINARY_DIR}/include/${L_NAME})
  file(MAKE_DIRECTORY ${_include_root})
  if(NOT EXISTS ${_include_root}/${_folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_include_root}/${_folder} SYMBOLIC)
  endif()

  file(GLOB _sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_sources MATCHES "\\.cpp")
    add_library(${L_NAME} STATIC ${_sources})
    target_include_directories(${L_NAME} PUBLIC ${_include_root})
    target_link_libraries(${L_NAME} PUBLIC Qt6::Core ${L_DEPENDS})
    target_compile_options(${L_NAME} PRIVATE ${STROFALIN_WARNINGS})
    set_target_properties(${L_NAME} PROPERTIES AUTOMOC ON)
  else() # headers only
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${_include_root})
    target_link_libraries(${L_NAME} INTERFACE Qt6::Core ${L_DEPENDS})
  endif()
endfunction()
