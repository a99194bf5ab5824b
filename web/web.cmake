# Link settings and page assembly for the browser build of target `whirlwood`.
# Included from the top-level CMakeLists.txt when building with emcmake.
#
# The page ends up in ${CMAKE_BINARY_DIR}/dist: index.html, whirlwood.js, whirlwood.wasm,
# manifest.webmanifest and icons/. Everything it needs is in there; it makes no request
# to any other origin.

if(NOT TARGET whirlwood)
  return()
endif()

set(WHIRLWOOD_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(WHIRLWOOD_WEB_DIST "${CMAKE_BINARY_DIR}/dist")
set(WHIRLWOOD_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    CACHE FILEPATH "Font embedded in the page at /fonts/DejaVuSans-Bold.ttf")
set(WHIRLWOOD_WEB_CONTENT_DIR "${CMAKE_CURRENT_LIST_DIR}/../content/data"
    CACHE PATH "Folder embedded in the page at /content/data")
get_filename_component(WHIRLWOOD_WEB_CONTENT_DIR "${WHIRLWOOD_WEB_CONTENT_DIR}" ABSOLUTE)
# Folders whose text may reach the screen; their non-ASCII characters keep their glyphs.
set(WHIRLWOOD_WEB_SCAN_DIRS)
foreach(dir app platform state gameplay shop menus audio ui ads analytics content)
  if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${dir}")
    list(APPEND WHIRLWOOD_WEB_SCAN_DIRS "${CMAKE_SOURCE_DIR}/${dir}")
  endif()
endforeach()

# The game code picks the virtual file paths and the browser services with this.
foreach(lib whirlwood_engine whirlwood_game)
  if(TARGET ${lib})
    target_compile_definitions(${lib} PUBLIC WHIRLWOOD_WEB=1)
    # The desktop build catches exceptions (a corrupt save read by nlohmann-json, say);
    # emcc only does so when both compile and link have -fexceptions.
    target_compile_options(${lib} PUBLIC -fexceptions)
  endif()
endforeach()
target_compile_definitions(whirlwood PRIVATE WHIRLWOOD_WEB=1)
target_compile_options(whirlwood PRIVATE -fexceptions)

find_program(WHIRLWOOD_PYTHON3 NAMES python3 REQUIRED)

# The font, cut down to the characters the game can show (see subset_font.py) when
# fontTools is there; otherwise the whole file.
option(WHIRLWOOD_WEB_FONT_SUBSET "Embed only the glyphs the game can show" ON)
set(whirlwood_web_font "${WHIRLWOOD_WEB_FONT}")
set(whirlwood_web_font_outputs)
if(WHIRLWOOD_WEB_FONT_SUBSET)
  # Debian's fontTools belongs to Debian's python, which may not be the first on PATH.
  unset(whirlwood_fonttools_python)
  foreach(candidate /usr/bin/python3 ${WHIRLWOOD_PYTHON3})
    if(NOT whirlwood_fonttools_python AND EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "import fontTools.subset"
                      RESULT_VARIABLE has_fonttools OUTPUT_QUIET ERROR_QUIET)
      if(has_fonttools EQUAL 0)
        set(whirlwood_fonttools_python "${candidate}")
      endif()
    endif()
  endforeach()
  if(whirlwood_fonttools_python)
    set(whirlwood_web_font "${CMAKE_BINARY_DIR}/web-font/DejaVuSans-Bold.ttf")
    set(whirlwood_web_text_globs "${WHIRLWOOD_WEB_CONTENT_DIR}/*.json")
    foreach(dir ${WHIRLWOOD_WEB_SCAN_DIRS})
      list(APPEND whirlwood_web_text_globs "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.json")
    endforeach()
    file(GLOB_RECURSE whirlwood_web_text CONFIGURE_DEPENDS ${whirlwood_web_text_globs})
    add_custom_command(
      OUTPUT "${whirlwood_web_font}"
      COMMAND "${whirlwood_fonttools_python}" "${WHIRLWOOD_WEB_DIR}/subset_font.py"
              "${WHIRLWOOD_WEB_FONT}" "${whirlwood_web_font}" "${WHIRLWOOD_WEB_CONTENT_DIR}"
              ${WHIRLWOOD_WEB_SCAN_DIRS}
      DEPENDS "${WHIRLWOOD_WEB_DIR}/subset_font.py" "${WHIRLWOOD_WEB_FONT}" ${whirlwood_web_text}
      COMMENT "web: font subset"
      VERBATIM)
    set(whirlwood_web_font_outputs "${whirlwood_web_font}")
  else()
    message(STATUS "web: fontTools not found (python3-fonttools); embedding the whole font")
  endif()
endif()

# SDL's audio code calls these from its inline JS, which cannot declare them itself;
# emscripten's own SDL port adds the same two. A file keeps the '$' away from the shell.
set(whirlwood_web_library_funcs "${CMAKE_BINARY_DIR}/web-library-funcs.json")
file(WRITE "${whirlwood_web_library_funcs}" "[\"\$autoResumeAudioContext\", \"\$dynCall\"]\n")

set(WHIRLWOOD_WEB_OPT "-O2" CACHE STRING "emcc optimisation level of the browser link")

set(whirlwood_web_link
    ${WHIRLWOOD_WEB_OPT}
    -fexceptions
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    # SDL's renderer draws through GLES2, which is WebGL 1; no WebGL 2 code is needed.
    -sMAX_WEBGL_VERSION=1
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${whirlwood_web_library_funcs}"
    # The shell reads the state snapshot the game exports as a C string.
    "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString']"
    # Those exports live in a static library that nothing else calls into, so the linker
    # would leave their object out; -u pulls it in, and is harmless while they do not exist.
    -Wl,-u,whirlwood_state_json
    -Wl,-u,whirlwood_events_json
    # SHELL: keeps CMake from merging the repeated --embed-file flags into one.
    "SHELL:--embed-file \"${whirlwood_web_font}@/fonts/DejaVuSans-Bold.ttf\"")

set(whirlwood_web_inputs "${whirlwood_web_font}")
if(IS_DIRECTORY "${WHIRLWOOD_WEB_CONTENT_DIR}")
  list(APPEND whirlwood_web_link "SHELL:--embed-file \"${WHIRLWOOD_WEB_CONTENT_DIR}@/content/data\"")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${WHIRLWOOD_WEB_CONTENT_DIR}/*")
  list(APPEND whirlwood_web_inputs ${content_files})
else()
  message(WARNING "web: ${WHIRLWOOD_WEB_CONTENT_DIR} does not exist; the page has no /content/data")
endif()

target_link_options(whirlwood PRIVATE ${whirlwood_web_link})
# emcc writes whirlwood.js and whirlwood.wasm next to each other, straight into the page.
# Relink when an embedded file changes.
set_target_properties(whirlwood PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${WHIRLWOOD_WEB_DIST}"
  LINK_DEPENDS "${whirlwood_web_inputs}")

# The rest of the page: shell, manifest and icons drawn by our own script.
set(page_outputs
    "${WHIRLWOOD_WEB_DIST}/index.html"
    "${WHIRLWOOD_WEB_DIST}/manifest.webmanifest"
    "${WHIRLWOOD_WEB_DIST}/icons/icon-192.png"
    "${WHIRLWOOD_WEB_DIST}/icons/icon-512.png"
    "${WHIRLWOOD_WEB_DIST}/icons/apple-touch-icon.png")
add_custom_command(
  OUTPUT "${WHIRLWOOD_WEB_DIST}/index.html"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${WHIRLWOOD_WEB_DIST}"
  COMMAND ${CMAKE_COMMAND} -E copy "${WHIRLWOOD_WEB_DIR}/shell.html" "${WHIRLWOOD_WEB_DIST}/index.html"
  DEPENDS "${WHIRLWOOD_WEB_DIR}/shell.html"
  COMMENT "web: index.html"
  VERBATIM)
add_custom_command(
  OUTPUT "${WHIRLWOOD_WEB_DIST}/manifest.webmanifest"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${WHIRLWOOD_WEB_DIST}"
  COMMAND ${CMAKE_COMMAND} -E copy "${WHIRLWOOD_WEB_DIR}/manifest.webmanifest"
          "${WHIRLWOOD_WEB_DIST}/manifest.webmanifest"
  DEPENDS "${WHIRLWOOD_WEB_DIR}/manifest.webmanifest"
  COMMENT "web: manifest"
  VERBATIM)
add_custom_command(
  OUTPUT "${WHIRLWOOD_WEB_DIST}/icons/icon-192.png" "${WHIRLWOOD_WEB_DIST}/icons/icon-512.png"
         "${WHIRLWOOD_WEB_DIST}/icons/apple-touch-icon.png"
  COMMAND ${WHIRLWOOD_PYTHON3} "${WHIRLWOOD_WEB_DIR}/make_icons.py" "${WHIRLWOOD_WEB_DIST}/icons"
  DEPENDS "${WHIRLWOOD_WEB_DIR}/make_icons.py"
  COMMENT "web: icons"
  VERBATIM)
add_custom_target(whirlwood_web_page DEPENDS ${page_outputs} ${whirlwood_web_font_outputs})
add_dependencies(whirlwood whirlwood_web_page)
