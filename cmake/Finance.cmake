# Helpers shared by the build files of the deliverables, tools, tests and benchmarks.

set(FINANCE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(FINANCE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(FINANCE_VERSION_RELEASE ${PROJECT_VERSION_PATCH})
set(FINANCE_VERSION_BUILD ${PROJECT_VERSION_TWEAK})
configure_file(${CMAKE_SOURCE_DIR}/cmake/FinanceVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/FinanceVersion.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionStamp.cpp.in
               ${CMAKE_BINARY_DIR}/generated/VersionStamp.cpp @ONLY)

# Every program and library carries the version stamp that FileVersionText
# reads back from the file.
function(finance_stamp_version target)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/VersionStamp.cpp)
endfunction()

# A program of the runnable folder linked against the shared static library.
function(finance_add_program target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE fincore ${ARG_LIBS})
    finance_stamp_version(${target})
endfunction()

# A shared library deliverable: the static library inside, exports by extern "C".
function(finance_add_library target output_name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name}
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE fincore ${ARG_LIBS})
    finance_stamp_version(${target})
endfunction()

# One layer of the shared source: a static library compiled position-independent
# with hidden symbols, so that every deliverable linking it holds its own copy of
# the module-level state. A layer sees its own include folders and those of the
# layers it is built on (LOWER), never those of a layer above it, so an upward
# include fails to compile.
function(finance_add_layer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;LOWER;QT" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${target} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${target} PUBLIC ${ARG_LOWER})
    foreach(component ${ARG_QT})
        target_link_libraries(${target} PUBLIC Qt6::${component})
    endforeach()
endfunction()
