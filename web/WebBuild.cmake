# The browser build (the `web` preset; scripts/build-web makes it): the same modules and programs,
# compiled to WebAssembly by emscripten. Included from the root CMakeLists.txt before any module.
#
# - Modules are static archives, and every program links each of its modules whole: components
#   register themselves from static initialisers, so no object file may be left out (the desktop
#   gets the same from shared libraries; see docs/ARCHITECTURE.md, "The build").
# - SDL2, Bullet, Recast/Detour and GoogleTest come from scripts/web-deps, built from Debian's
#   sources into a cache folder outside the tree; header-only libraries are Debian's own headers.
# - The game's program becomes the page's crowdrace.js/.wasm/.data in the build folder's top,
#   beside the page of web/; test programs run under node with the real file system.

# ---- The libraries built for the browser ------------------------------------------------------
if(DEFINED ENV{CROWDRACE_WEB_CACHE})
    set(_web_cache_root "$ENV{CROWDRACE_WEB_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_web_cache_root "$ENV{XDG_CACHE_HOME}/crowdrace-web")
else()
    set(_web_cache_root "$ENV{HOME}/.cache/crowdrace-web")
endif()
set(CROWD_WEB_DEPS "${_web_cache_root}/emscripten-${EMSCRIPTEN_VERSION}" CACHE PATH
    "Where scripts/web-deps built SDL2, Bullet, Recast/Detour and GoogleTest for the browser")
if(NOT EXISTS "${CROWD_WEB_DEPS}/prefixes")
    message(FATAL_ERROR "The browser build needs its libraries: run scripts/build-web (or scripts/web-deps); "
                        "nothing built in '${CROWD_WEB_DEPS}'")
endif()
file(READ "${CROWD_WEB_DEPS}/prefixes" _web_prefixes)
string(STRIP "${_web_prefixes}" _web_prefixes)
# Ours come before emscripten's system root, whose SDL2 package would download SDL2 on first use.
list(PREPEND CMAKE_FIND_ROOT_PATH ${_web_prefixes})
foreach(prefix IN LISTS _web_prefixes)
    if(NOT EXISTS "${prefix}/.built")
        message(FATAL_ERROR "'${prefix}' is not a finished build: run scripts/web-deps again")
    endif()
    include_directories(SYSTEM "${prefix}/include")
    link_directories("${prefix}/lib")
endforeach()
# pkg-config sees the browser's libraries only: ours, and GL/EGL, which emscripten provides.
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SOURCE_DIR}/web/pkgconfig")
foreach(prefix IN LISTS _web_prefixes)
    set(ENV{PKG_CONFIG_LIBDIR} "$ENV{PKG_CONFIG_LIBDIR}:${prefix}/lib/pkgconfig")
endforeach()
set(ENV{PKG_CONFIG_PATH} "")

# Header-only libraries: Debian's headers, each folder linked into a folder of its own, so the
# host's system headers never come onto the include path.
set(_web_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_web_headers}")
foreach(dir glm fmt spdlog nlohmann CLI stb)
    if(NOT EXISTS "/usr/include/${dir}")
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK "/usr/include/${dir}" "${_web_headers}/${dir}" SYMBOLIC)
endforeach()
# find_package() of these finds the targets made here (CMake's package redirects).
function(_crowd_web_header_package package target defines)
    string(TOLOWER "${package}" package)
    file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${package}-config.cmake"
         "if(NOT TARGET ${target})\n"
         "    add_library(${target} INTERFACE IMPORTED)\n"
         "    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${_web_headers}\"\n"
         "        INTERFACE_COMPILE_DEFINITIONS \"${defines}\")\n"
         "endif()\n")
    file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${package}-config-version.cmake"
         "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
endfunction()
_crowd_web_header_package(glm glm::glm "")
_crowd_web_header_package(fmt fmt::fmt "FMT_HEADER_ONLY")
_crowd_web_header_package(spdlog spdlog::spdlog "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
_crowd_web_header_package(nlohmann_json nlohmann_json::nlohmann_json "")
_crowd_web_header_package(CLI11 CLI11::CLI11 "")

# ---- Compiling and linking ---------------------------------------------------------------------
set(CROWD_MODULE_TYPE STATIC)
set(CROWD_KEEP_LINKED "")
set(CROWD_PROGRAM_HOOK _crowd_web_program)
# The command line and the data loader report bad input by exceptions.
add_compile_options(-fexceptions)
# Routines use the coroutines of <experimental/coroutine> here (platform/core/Coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sUSE_SDL=0)
# emcc's JavaScript passes run under the system's node, which finds acorn & co. there.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
# Test programs run under node (ctest, and gtest's test listing): its fetch would try to load the
# .wasm as a URL.
find_program(CROWD_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CROWD_NODE};--no-experimental-fetch")

# Test programs, or tests in them, that cannot run under node, and why. Everything else runs.
#   render_tests: off-screen pictures need a GPU context; node has no WebGL (the browser tests
#                 take real pictures through the page instead).
set(CROWD_WEB_SKIPPED_TESTS render_tests)
#   app_tests: the tests that start the game's program as a child process (node cannot spawn
#              one from inside WebAssembly); the golden modes and the headless runs do run.
set(CROWD_WEB_TEST_FILTER_app_tests "-Crowdrace*:DevToolsRun*")
#   devtools_tests: live reload, which notices a file by its time and size, and node's file times
#                   here have whole seconds (the browser game has no files anyone edits).
set(CROWD_WEB_TEST_FILTER_devtools_tests "-LiveReloadTest.*")
# Tests outside programs: the checks that game code links no GPU or GUI library read shared libraries
# with ldd, and the browser build has none.
file(WRITE "${CMAKE_BINARY_DIR}/CTestCustom.cmake" "set(CTEST_CUSTOM_TESTS_IGNORE GameCodeLoadsNoGpu GameCodeLinksNoGui)\n")

# Our modules a program reaches, through other modules and interface targets.
function(_crowd_web_modules out)
    get_property(ours GLOBAL PROPERTY CROWD_MODULES)
    set(queue ${ARGN})
    set(seen "")
    set(found "")
    while(queue)
        list(POP_FRONT queue item)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET "${item}" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${item}")
        get_target_property(aliased "${item}" ALIASED_TARGET)
        if(aliased)
            list(APPEND queue "${aliased}")
            continue()
        endif()
        if(item IN_LIST ours)
            list(APPEND found "${item}")
        endif()
        get_target_property(interface "${item}" INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND queue ${interface})
        endif()
    endwhile()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Links every module of `name` whole; run once all targets are known (deferred to the end of the
# configure step), so links added after the program was declared count too.
function(_crowd_web_link_whole name)
    get_target_property(libs "${name}" LINK_LIBRARIES)
    _crowd_web_modules(modules ${libs})
    set(files "")
    foreach(module IN LISTS modules)
        list(APPEND files "$<TARGET_FILE:${module}>")
    endforeach()
    if(files)
        target_link_options(${name} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
    endif()
endfunction()

# The game's page: the program's files at the build folder's top, beside the page and the data.
function(_crowd_web_page name)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    # The font the texts are drawn with, cut down to the glyphs the game bakes.
    find_program(CROWD_PYFTSUBSET pyftsubset REQUIRED)
    set(font "${CMAKE_BINARY_DIR}/web-data/fonts/DejaVuSans.ttf")
    add_custom_command(OUTPUT "${font}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/web-data/fonts"
        COMMAND ${CROWD_PYFTSUBSET} /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                --unicodes=U+0020-007E,U+00A0-00FF --layout-features= --no-hinting --desubroutinize
                --output-file=${font}
        DEPENDS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
        COMMENT "Subsetting the font for the page")
    add_custom_target(${name}_font DEPENDS "${font}")
    add_dependencies(${name} ${name}_font)
    file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS "${CROWD_ASSETS_DIR}/*")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${asset_files} "${font}")
    # SDL's audio asks for these at open (the context resumes on the first touch). Their names start
    # with '$', which no command line carries intact: emcc reads the list from a file.
    set(library_funcs "${CMAKE_BINARY_DIR}/web-data/library-funcs.json")
    file(WRITE "${library_funcs}" "[\"\$autoResumeAudioContext\", \"\$dynCall\"]\n")
    target_link_options(${name} PRIVATE
        -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web,node
        "SHELL:--preload-file ${CROWD_ASSETS_DIR}@/assets"
        "SHELL:--preload-file ${font}@/assets/fonts/DejaVuSans.ttf"
        "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
        "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${library_funcs}")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/web/FileSizes.cmake
        VERBATIM)
    # The page, its script, manifest and icons beside the program.
    file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/page/*")
    foreach(file IN LISTS page_files)
        get_filename_component(leaf "${file}" NAME)
        list(APPEND page_outputs "${CMAKE_BINARY_DIR}/${leaf}")
        add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${leaf}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${CMAKE_BINARY_DIR}/${leaf}"
            DEPENDS "${file}")
    endforeach()
    add_custom_target(${name}_page ALL DEPENDS ${page_outputs})
endfunction()

# Called by crowd_executable for each program; true in `handled` when it registered the tests.
function(_crowd_web_program name kind label)
    # (A deferred call reads its variables when it runs: the name goes in as text.)
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _crowd_web_link_whole [[${name}]])")
    if(kind STREQUAL "program")
        _crowd_web_page(${name})
    elseif(kind STREQUAL "test")
        target_link_options(${name} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
        if(name IN_LIST CROWD_WEB_SKIPPED_TESTS)
            return()
        endif()
        # One test per program: node starts once for all of its cases.
        set(filter "")
        if(DEFINED CROWD_WEB_TEST_FILTER_${name})
            set(filter "--gtest_filter=${CROWD_WEB_TEST_FILTER_${name}}")
        endif()
        add_test(NAME ${name} COMMAND ${name} ${filter} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
        set_tests_properties(${name} PROPERTIES LABELS "${label};web")
    endif()
endfunction()
