# mekvora_precompile(<target> <source count> [<headers>...])
# Precompiles the standard headers and the given ones for a target with enough sources to repay the header's own
# compile (a few seconds); the header is compiled with the target's own flags, as GCC requires.
function(mekvora_precompile target count)
  if(MEKVORA_PCH AND count GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE ${MEKVORA_PCH_STD} ${ARGN})
  endif()
endfunction()

# mekvora_cache_pch_users(<target>)
# GCC's preprocessor, as the compiler cache runs it, names the precompiled header a unit uses instead of
# expanding it again, so that the cache hashes the precompiled header itself.
function(mekvora_cache_pch_users target)
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# mekvora_unity_groups(<target> <sources>...)
# Compiles the target's sources in the groups cmake/UnityGroups.cmake names for it (made by scripts/unity-groups,
# which keeps files that define the same file-local name apart); a source it does not name compiles alone.
function(mekvora_unity_groups target)
  if(NOT MEKVORA_UNITY OR NOT DEFINED MEKVORA_UNITY_${target})
    return()
  endif()
  set(grouped 0)
  foreach(entry IN LISTS MEKVORA_UNITY_${target})
    string(FIND "${entry}" ":" colon)
    string(SUBSTRING "${entry}" 0 ${colon} group)
    math(EXPR start "${colon} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)
    set(path ${CMAKE_SOURCE_DIR}/${path})
    if(path IN_LIST ARGN)
      set_source_files_properties(${path} PROPERTIES UNITY_GROUP ${group})
      math(EXPR grouped "${grouped} + 1")
    endif()
  endforeach()
  if(grouped GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# mekvora_folder_library(<target> [DIR <subdir>] [RECURSE] [EXCLUDE <regex>...] [DEPS <targets>...]
#                        [PCH <headers>...])
# One static library from the sources of a folder. Sources are found by glob so that adding a file
# needs no edit here; a folder without sources yet gives an interface target that callers can link.
# PCH names third-party headers that most of the folder's units parse, to precompile with the standard ones.
function(mekvora_folder_library target)
  cmake_parse_arguments(A "RECURSE" "DIR" "EXCLUDE;DEPS;PCH" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  foreach(pattern IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    if(A_DEPS)
      target_link_libraries(${target} PUBLIC ${A_DEPS})
    endif()
    mekvora_unity_groups(${target} ${srcs})
    list(LENGTH srcs count)
    mekvora_precompile(${target} ${count} ${A_PCH})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    if(A_DEPS)
      target_link_libraries(${target} INTERFACE ${A_DEPS})
    endif()
  endif()
endfunction()

# mekvora_test_units(<out var> <name> <sources>...)
# The compile units of a test program. Test files share most of their headers (the standard library, GoogleTest,
# the model) and their template instances, so a program's files are compiled together, MEKVORA_TEST_BATCH at a time,
# in generated units: first every header the files include, then each file inside a namespace of its own, so that
# names local to one file (helpers, constants, fixtures) never meet another file's. Each file is a dependency of the
# configuration: a changed include list rewrites its unit's header list.
set(MEKVORA_TEST_BATCH 8 CACHE STRING "Test files compiled together in one unit")

# mekvora_test_file_alone(<out var> <source> <absolute path>)
# Whether a test file must keep a unit of its own: one that opens named namespaces, specialises templates, declares
# outside names (extern), defines main or the global allocation functions, puts directives before its last include,
# comes from outside tests/ and bench/ (a demo's reader, say, defines what others call), or has the source property
# MEKVORA_OWN_UNIT (one that completes a type the program's headers declare, or whose headers clash with another's).
function(mekvora_test_file_alone out src path)
  get_source_file_property(alone ${src} MEKVORA_OWN_UNIT)
  string(FIND "${path}" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
  string(FIND "${path}" "${CMAKE_SOURCE_DIR}/bench/" in_bench)
  file(READ ${path} text)
  string(PREPEND text "\n")
  string(FIND "${text}" "\n#include" last_include REVERSE)
  set(directive_at -1)
  string(REGEX MATCH "\n#(define|if|pragma)[^\n]*" directive "${text}")
  if(directive)
    string(FIND "${text}" "${directive}" directive_at)
  endif()
  if(NOT MEKVORA_UNITY OR alone OR (NOT in_tests EQUAL 0 AND NOT in_bench EQUAL 0)
     OR text MATCHES "\nnamespace [A-Za-z_][A-Za-z0-9_:]* *{" OR text MATCHES "\nint main"
     OR text MATCHES "\ntemplate <>" OR text MATCHES "\nextern " OR text MATCHES "Q_OBJECT"
     OR text MATCHES "\n[a-z* ]+operator (new|delete)"
     OR (directive_at GREATER_EQUAL 0 AND directive_at LESS last_include))
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(mekvora_test_units out name)
  set(alone)
  set(together)
  foreach(src IN LISTS ARGN)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    mekvora_test_file_alone(own_unit ${src} ${path})
    if(own_unit)
      list(APPEND alone ${src})
    else()
      list(APPEND together ${path})
    endif()
  endforeach()
  list(LENGTH together count)
  if(count LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(units ${alone})
  math(EXPR last "${count} - 1")
  set(unit_index 0)
  foreach(first RANGE 0 ${last} ${MEKVORA_TEST_BATCH})
    list(SUBLIST together ${first} ${MEKVORA_TEST_BATCH} batch)
    set(headers)
    set(bodies)
    set(k 0)
    foreach(path IN LISTS batch)
      get_filename_component(dir ${path} DIRECTORY)
      file(READ ${path} text)
      string(PREPEND text "\n")
      string(REGEX MATCHALL "\n#include [<\"][^\n>\"]*[>\"]" includes "${text}")
      foreach(line IN LISTS includes)
        string(STRIP "${line}" line)
        if(line MATCHES "^#include \"(.*)\"$")
          set(local ${dir}/${CMAKE_MATCH_1})
          if(EXISTS ${local})
            set(line "#include \"${local}\"")
          endif()
        endif()
        list(APPEND headers "${line}")
      endforeach()
      string(APPEND bodies "namespace {\nnamespace test_file_${k} {\n#include \"${path}\"\n"
        "}  // namespace test_file_${k}\n}  // namespace\n")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      math(EXPR k "${k} + 1")
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(JOIN headers "\n" headers)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_unit${unit_index}.cpp)
    file(CONFIGURE OUTPUT ${unit} @ONLY
      CONTENT "// Made by the build from the test files below.\n${headers}\n\n${bodies}")
    list(APPEND units ${unit})
    math(EXPR unit_index "${unit_index} + 1")
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# A test's own code is mostly assertions and set-up: unoptimised it compiles in about 60 % of the time -O1 takes
# (the optimiser was most of a test unit) and computes the same floating-point results (no fused or reordered
# arithmetic at any level); the libraries under test keep -O2.
set(MEKVORA_TEST_OPT -O0 CACHE STRING "Optimisation of the test programs' own code")

# mekvora_usage_reaches(<out var> <target> <wanted targets>...)
# Which of the wanted targets pass their usage requirements (compile options and definitions) on to <target>: those
# its links reach other than through a private link of a static library ($<LINK_ONLY:...>).
function(mekvora_usage_reaches out target)
  set(found)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    # Any other generator expression: the target it names last ($<$<CONFIG:Release>:Qt6::Core>, say).
    if(item MATCHES "^\\$<.*:([A-Za-z0-9_.+:-]+)>+$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    if(item IN_LIST ARGN)
      list(APPEND found ${item})
    endif()
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every test program parses the standard headers and GoogleTest in each of its units (some 4 s of a test unit's
# compile). With GCC they are precompiled once for all test programs that compile with the same flags and reused:
# GCC takes a precompiled header only where the code-model options (-fPIE, or -fPIC that Qt asks of its users) and
# the macros the header reads (_OPENMP from OpenMP) are those it was made with, so there is one per such set, made by
# a small program of its own that links what gives those flags. Other compilers keep a header per program with three
# or more units.
# mekvora_test_precompile(<target> <unit count>)
function(mekvora_test_precompile target count)
  if(NOT MEKVORA_PCH)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    mekvora_precompile(${target} ${count} <gtest/gtest.h> <gmock/gmock.h>)
    return()
  endif()
  # The test's links are complete only once its folder is read. A deferred call reads its arguments when it runs,
  # so the target's name is written into it now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL mekvora_share_test_pch [[${target}]])")
endfunction()

# Qt's most used widget headers join them in a program whose every unit includes Qt itself: Qt's keyword macros
# (slots, signals, emit) must not reach a unit that never asked for them, where a model header may use such a name.
set(MEKVORA_TEST_PCH_QT <QApplication> <QWidget> <QLabel> <QLineEdit> <QPushButton> <QComboBox> <QCheckBox>
  <QTreeWidget> <QMdiSubWindow>)

function(mekvora_share_test_pch target)
  mekvora_usage_reaches(reached ${target} Qt6::Core Qt6::Widgets OpenMP::OpenMP_CXX)
  set(donor mekvora_test_pch)
  set(flag_targets)
  set(headers)
  if(OpenMP::OpenMP_CXX IN_LIST reached)
    string(APPEND donor _openmp)
    list(APPEND flag_targets OpenMP::OpenMP_CXX)
  endif()
  if(Qt6::Widgets IN_LIST reached)
    set(all_qt ON)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
      file(STRINGS ${path} qt_includes REGEX "^#include <Q" LIMIT_COUNT 1)
      if(NOT qt_includes)
        set(all_qt OFF)
        break()
      endif()
    endforeach()
    if(all_qt)
      string(APPEND donor _qtwidgets)
      list(APPEND flag_targets Qt6::Widgets)
      set(headers ${MEKVORA_TEST_PCH_QT})
    endif()
  endif()
  if(Qt6::Core IN_LIST reached AND NOT headers)
    string(APPEND donor _qt)
    list(APPEND flag_targets Qt6::Core)
  endif()
  if(NOT TARGET ${donor})
    set(src ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// Made by the build: the test programs' precompiled header for one set of flags.\nint main() { return 0; }\n")
    add_executable(${donor} ${src})
    target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock ${flag_targets})
    target_compile_options(${donor} PRIVATE $<$<CONFIG:Release>:${MEKVORA_TEST_OPT}>)
    target_precompile_headers(${donor} PRIVATE ${MEKVORA_PCH_STD} <gtest/gtest.h> <gmock/gmock.h> ${headers})
    mekvora_cache_pch_users(${donor})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  mekvora_cache_pch_users(${target})
endfunction()

# Time limits of the tests (120 s a case, 300 s a whole 3-D view program) are multiplied by this factor: a tree
# built with the sanitizers runs several times slower than a release build (scripts/sanitize sets it).
set(MEKVORA_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Factor on the time limit of every test")
math(EXPR MEKVORA_TEST_TIMEOUT "120 * ${MEKVORA_TEST_TIMEOUT_FACTOR}")
math(EXPR MEKVORA_GL_TEST_TIMEOUT "300 * ${MEKVORA_TEST_TIMEOUT_FACTOR}")

# mekvora_test(<name> SOURCES <files or globs>... DEPS <targets>...)
# One GoogleTest program; its cases run headless, each in its own temporary user data folder.
function(mekvora_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  # A source named before its file is committed must not stop everyone else from configuring.
  set(sources)
  foreach(src IN LISTS A_SOURCES)
    if(IS_ABSOLUTE ${src})
      set(path ${src})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(EXISTS ${path})
      list(APPEND sources ${src})
    else()
      message(WARNING "${name}: ${src} does not exist; left out")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  mekvora_test_units(units ${name} ${sources})
  add_executable(${name} ${units})
  target_link_libraries(${name} PRIVATE ${A_DEPS} mekvora_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:${MEKVORA_TEST_OPT}>)
  list(LENGTH units count)
  mekvora_test_precompile(${name} ${count})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # Parameterised cases are named by their suites' name generators, not by a dump of their values.
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${MEKVORA_TEST_TIMEOUT})
endfunction()

# Adds every sub-folder of the current folder that has its own CMakeLists.txt.
function(mekvora_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
