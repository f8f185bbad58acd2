# Test helpers shared by every folder that adds tests.
find_package(GTest REQUIRED)

# qx_add_gtest(NAME <name> LABEL <unit|gui|e2e> SOURCES ... [LIBS ...] [NETNS [EACH_CASE|ALONE]])
# NETNS tests run inside a private network namespace of their own (root only; skipped
# otherwise), beside other tests. An EACH_CASE one (its cases wait on real time rather than use
# the CPUs) runs each case in a process and namespace of its own, a few side by side
# (scripts/qx-each-case). An ALONE one (it measures what the machine can do, e.g. a line-rate
# flood) runs with nothing beside it.
function(qx_add_gtest)
    cmake_parse_arguments(T "NETNS;EACH_CASE;ALONE" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env "")
    if(T_LABEL STREQUAL "gui")
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(T_NETNS AND T_EACH_CASE)
        add_test(NAME ${T_NAME}
                 COMMAND ${PROJECT_SOURCE_DIR}/scripts/qx-each-case
                         -- ${PROJECT_SOURCE_DIR}/scripts/qx-netns-run -- $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${T_LABEL}"
                                                  TIMEOUT ${T_TIMEOUT})
        return()
    endif()
    if(T_NETNS)
        add_test(NAME ${T_NAME}
                 COMMAND ${PROJECT_SOURCE_DIR}/scripts/qx-netns-run
                         -- $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
        if(T_ALONE)
            set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
        endif()
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
    if(env)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
    endif()
endfunction()

# qx_add_fuzz(NAME <name> SOURCES ... [LIBS ...])
# The target defines LLVMFuzzerTestOneInput. With QX_LIBFUZZER it is a libFuzzer binary run
# for a few seconds; otherwise a plain driver replays the corpus plus seeded random mutations.
function(qx_add_fuzz)
    cmake_parse_arguments(F "" "NAME;SECONDS;RUNS" "SOURCES;LIBS" ${ARGN})
    if(NOT F_SECONDS)
        set(F_SECONDS 10)
    endif()
    if(NOT F_RUNS)
        set(F_RUNS 200000)
    endif()
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${F_NAME})
    if(NOT EXISTS ${corpus})
        set(corpus "")
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    if(QX_LIBFUZZER)
        target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
        file(MAKE_DIRECTORY ${workdir})
        add_test(NAME ${F_NAME}
                 COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -rss_limit_mb=2048 ${workdir} ${corpus})
    else()
        target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/standalone_main.cpp)
        add_test(NAME ${F_NAME} COMMAND ${F_NAME} -runs=${F_RUNS} ${corpus})
    endif()
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# qx_add_area_folders(<prefix>): adds <prefix><area> for each area folder that exists; the
# program's areas only when its core is built.
function(qx_add_area_folders prefix)
    set(areas api platform emulator)
    if(QX_BUILD_APP)
        list(APPEND areas config stats execute reports verdict benchmark shell widgets cli)
    endif()
    foreach(area ${areas})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}${area}/CMakeLists.txt)
            add_subdirectory(${prefix}${area})
        endif()
    endforeach()
endfunction()
