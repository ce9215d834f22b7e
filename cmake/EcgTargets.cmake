# Helpers shared by every folder of the project.

# Warnings and include root for a target of our own code.
function(ecg_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(ECG_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# With Ninja, moc runs again only when a file it saw last time changes, so a
# header that a later configure adds to a folder's glob would never be moc'ed
# in an existing build tree. When the list of sources changes, the moc step's
# stamp is removed so that it runs again.
function(ecg_moc_follows_sources target sources)
    string(SHA1 digest "${sources}")
    set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
    set(previous "")
    if(EXISTS ${record})
        file(READ ${record} previous)
    endif()
    if(NOT previous STREQUAL digest)
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        file(WRITE ${record} "${digest}")
    endif()
endfunction()

# One static library for one folder of src/: every .cpp and .h in the folder
# but those named after EXCLUDE (a program's main, say).
#   ecg_add_library(ecg_model LIBS Qt5::Core)
#   ecg_add_library(ecg_app EXCLUDE main.cpp LIBS ...)
function(ecg_add_library target)
    cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${target} STATIC ${sources})
    ecg_moc_follows_sources(${target} "${sources}")
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    ecg_project_target(${target})
endfunction()

# One test program for one folder of tests/: every .cpp in the folder.
# GUI selects a QApplication main instead of a QCoreApplication one; LABELS
# go on every test of the program (ctest -L selects them).
#   ecg_add_test_suite(test_model LIBS ecg_model)
function(ecg_add_test_suite target)
    cmake_parse_arguments(ARG "GUI" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    ecg_moc_follows_sources(${target} "${sources}")
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE ecg_testsupport_gui)
    else()
        target_link_libraries(${target} PRIVATE ecg_testsupport)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    ecg_project_target(${target})
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties})
endfunction()
