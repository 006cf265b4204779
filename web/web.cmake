# The browser build (emcmake cmake): SDL2, Bullet and SQLite compiled from the sources that
# scripts/web_deps.sh puts in third_party/; glm, nlohmann-json and stb are header-only and come
# from the host's include folder through a folder of links, so no other host header is seen.

set(COOPDASH_WEB_DEPS "${CMAKE_SOURCE_DIR}/third_party" CACHE PATH "Sources of SDL2, Bullet, SQLite")
set(COOPDASH_WEB_HEADERS "/usr/include" CACHE PATH "Where glm, nlohmann and stb headers live")
foreach(dep SDL2/src/SDL.c bullet/src/btBulletCollisionCommon.h sqlite/sqlite3.c)
  if(NOT EXISTS "${COOPDASH_WEB_DEPS}/${dep}")
    message(FATAL_ERROR "${COOPDASH_WEB_DEPS}/${dep} is missing: run bash scripts/web_deps.sh")
  endif()
endforeach()

set(WEB_THIRD_PARTY_FLAGS -w -O2)

# SDL2: its Emscripten backends and the generic pieces they need (the set SDL's own build
# picks for this platform, without the renderers of other systems).
set(SDL_DIR "${COOPDASH_WEB_DEPS}/SDL2")
set(SDL_FILES
  SDL.c SDL_assert.c SDL_dataqueue.c SDL_error.c SDL_guid.c SDL_hints.c SDL_list.c SDL_log.c
  SDL_utils.c atomic/SDL_atomic.c atomic/SDL_spinlock.c audio/SDL_audio.c audio/SDL_audiocvt.c
  audio/SDL_audiodev.c audio/SDL_audiotypecvt.c audio/SDL_mixer.c audio/SDL_wave.c
  audio/disk/SDL_diskaudio.c audio/dummy/SDL_dummyaudio.c audio/emscripten/SDL_emscriptenaudio.c
  cpuinfo/SDL_cpuinfo.c dynapi/SDL_dynapi.c events/SDL_clipboardevents.c
  events/SDL_displayevents.c events/SDL_dropevents.c events/SDL_events.c events/SDL_gesture.c
  events/SDL_keyboard.c events/SDL_keysym_to_scancode.c events/SDL_mouse.c events/SDL_quit.c
  events/SDL_scancode_tables.c events/SDL_touch.c events/SDL_windowevents.c events/imKStoUCS.c
  file/SDL_rwops.c filesystem/emscripten/SDL_sysfilesystem.c haptic/SDL_haptic.c
  haptic/dummy/SDL_syshaptic.c hidapi/SDL_hidapi.c joystick/SDL_gamecontroller.c
  joystick/SDL_joystick.c joystick/controller_type.c joystick/emscripten/SDL_sysjoystick.c
  joystick/virtual/SDL_virtualjoystick.c loadso/dlopen/SDL_sysloadso.c locale/SDL_locale.c
  locale/emscripten/SDL_syslocale.c misc/SDL_url.c misc/emscripten/SDL_sysurl.c power/SDL_power.c
  power/emscripten/SDL_syspower.c render/SDL_render.c render/SDL_yuv_sw.c
  render/software/SDL_blendfillrect.c render/software/SDL_blendline.c
  render/software/SDL_blendpoint.c render/software/SDL_drawline.c render/software/SDL_drawpoint.c
  render/software/SDL_render_sw.c render/software/SDL_rotate.c render/software/SDL_triangle.c
  render/opengles2/SDL_render_gles2.c render/opengles2/SDL_shaders_gles2.c
  sensor/SDL_sensor.c sensor/dummy/SDL_dummysensor.c stdlib/SDL_crc16.c stdlib/SDL_crc32.c
  stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c
  stdlib/SDL_stdlib.c stdlib/SDL_string.c stdlib/SDL_strtokr.c thread/SDL_thread.c
  thread/generic/SDL_syscond.c thread/generic/SDL_sysmutex.c thread/generic/SDL_syssem.c
  thread/generic/SDL_systhread.c thread/generic/SDL_systls.c timer/SDL_timer.c
  timer/unix/SDL_systimer.c video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c
  video/SDL_blit_1.c video/SDL_blit_A.c video/SDL_blit_N.c video/SDL_blit_auto.c
  video/SDL_blit_copy.c video/SDL_blit_slow.c video/SDL_bmp.c video/SDL_clipboard.c
  video/SDL_egl.c video/SDL_fillrect.c video/SDL_pixels.c video/SDL_rect.c video/SDL_shape.c
  video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c video/SDL_vulkan_utils.c
  video/SDL_yuv.c video/dummy/SDL_nullevents.c video/dummy/SDL_nullframebuffer.c
  video/dummy/SDL_nullvideo.c video/emscripten/SDL_emscriptenevents.c
  video/emscripten/SDL_emscriptenframebuffer.c video/emscripten/SDL_emscriptenmouse.c
  video/emscripten/SDL_emscriptenopengles.c video/emscripten/SDL_emscriptenvideo.c
  video/yuv2rgb/yuv_rgb.c)
list(TRANSFORM SDL_FILES PREPEND "${SDL_DIR}/src/")
add_library(web_sdl2 STATIC ${SDL_FILES})
target_include_directories(web_sdl2 PUBLIC "${SDL_DIR}/include")
target_compile_options(web_sdl2 PRIVATE ${WEB_THIRD_PARTY_FLAGS})

# Bullet, collision detection only, single precision as on the desktop.
set(BULLET_DIR "${COOPDASH_WEB_DEPS}/bullet/src")
file(GLOB_RECURSE BULLET_FILES "${BULLET_DIR}/BulletCollision/*.cpp" "${BULLET_DIR}/LinearMath/*.cpp")
add_library(web_bullet STATIC ${BULLET_FILES})
target_include_directories(web_bullet SYSTEM PUBLIC "${BULLET_DIR}")
target_compile_options(web_bullet PRIVATE ${WEB_THIRD_PARTY_FLAGS})

# SQLite: one thread, no extensions loaded at run time.
add_library(web_sqlite STATIC "${COOPDASH_WEB_DEPS}/sqlite/sqlite3.c")
target_include_directories(web_sqlite SYSTEM PUBLIC "${COOPDASH_WEB_DEPS}/sqlite")
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_DQS=0)
target_compile_options(web_sqlite PRIVATE ${WEB_THIRD_PARTY_FLAGS})

# Header-only libraries, each linked alone into a folder of our own.
set(WEB_HEADERS "${CMAKE_BINARY_DIR}/web_headers")
foreach(dir glm nlohmann stb)
  if(NOT EXISTS "${COOPDASH_WEB_HEADERS}/${dir}")
    message(FATAL_ERROR "${COOPDASH_WEB_HEADERS}/${dir} is missing: run bash scripts/setup.sh")
  endif()
  file(MAKE_DIRECTORY "${WEB_HEADERS}")
  file(CREATE_LINK "${COOPDASH_WEB_HEADERS}/${dir}" "${WEB_HEADERS}/${dir}" SYMBOLIC)
endforeach()

add_library(coopdash_deps INTERFACE)
# web/include first: stand-ins for what this libc++ lacks.
target_include_directories(coopdash_deps SYSTEM INTERFACE "${CMAKE_SOURCE_DIR}/web/include"
  "${WEB_HEADERS}")
target_link_libraries(coopdash_deps INTERFACE web_sdl2 web_bullet web_sqlite)
# clang 14 calls the coroutines of <experimental/coroutine> deprecated, and takes a sequence
# that starts a new copy of itself for endless recursion (g++ checks both on the desktop).
target_compile_options(coopdash_deps INTERFACE -Wno-deprecated-experimental-coroutine
  -Wno-infinite-recursion)
# The game's files, fonts included, as the browser sees them (packed into coopdash.data).
set(COOPDASH_ASSET_DIR "/assets")

# The packed files: the assets as they are, but the two fonts cut down to the characters the
# game's atlases hold (the glyph set in src/engine/ui/font.cpp; keep the two lists alike), which
# takes them from 1.4 MB to a few dozen KB. Outlines are kept as they are, so the atlases come
# out the same; hinting goes (the rasterizer ignores it). Without fonttools the fonts go whole.
set(WEB_ASSETS "${CMAKE_BINARY_DIR}/web-assets")
set(WEB_GLYPHS "U+0020-007E,U+00A3,U+00A9,U+00AE,U+00B0,U+00B1,U+00D7,U+00F7,U+20AC,U+2022,\
U+2026,U+2190-2193,U+2605,U+2665,U+2713")
find_program(PYFTSUBSET pyftsubset)
file(GLOB_RECURSE WEB_ASSET_FILES RELATIVE "${CMAKE_SOURCE_DIR}/assets" CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/assets/*")
set(WEB_ASSET_OUTPUTS)
foreach(f ${WEB_ASSET_FILES})
  set(src "${CMAKE_SOURCE_DIR}/assets/${f}")
  set(out "${WEB_ASSETS}/${f}")
  if(PYFTSUBSET AND f MATCHES "\\.ttf$")
    add_custom_command(OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${WEB_ASSETS}/fonts"
      COMMAND "${PYFTSUBSET}" "${src}" "--unicodes=${WEB_GLYPHS}" --no-hinting
              --layout-features=* "--output-file=${out}"
      DEPENDS "${src}" COMMENT "Cutting ${f} down to the game's characters" VERBATIM)
  else()
    add_custom_command(OUTPUT "${out}" COMMAND "${CMAKE_COMMAND}" -E copy "${src}" "${out}"
      DEPENDS "${src}" VERBATIM)
  endif()
  list(APPEND WEB_ASSET_OUTPUTS "${out}")
endforeach()
if(NOT PYFTSUBSET)
  message(STATUS "pyftsubset not found (Debian's fonttools): the fonts are packed whole")
endif()
add_custom_target(web_assets DEPENDS ${WEB_ASSET_OUTPUTS})

# The executable: coopdash.js, coopdash.wasm and coopdash.data beside our own page.
function(coopdash_web_app)
  # windowed.cpp for the services it sets up; its loop is the desktop's.
  add_executable(coopdash src/app/web_main.cpp src/app/windowed.cpp src/app/session.cpp)
  target_link_libraries(coopdash PRIVATE coopdash_game)
  target_link_options(coopdash PRIVATE
    -sUSE_SDL=0 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
    # SDL's audio and main-loop glue call these; without them the canvas stays black.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','FS','IDBFS','addRunDependency','removeRunDependency']"
    "SHELL:--preload-file ${WEB_ASSETS}@/assets")
  set_target_properties(coopdash PROPERTIES SUFFIX ".js")
  add_dependencies(coopdash web_assets)
  # A changed file is packed anew at the next link.
  set_property(TARGET coopdash APPEND PROPERTY LINK_DEPENDS ${WEB_ASSET_OUTPUTS})
  # The page, its script and its style sit beside the game.
  foreach(f index.html coopdash_page.js)
    configure_file("${CMAKE_SOURCE_DIR}/web/${f}" "${CMAKE_BINARY_DIR}/${f}" COPYONLY)
  endforeach()
endfunction()
