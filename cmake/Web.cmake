# The browser build (emcmake cmake ... -C build-web/deps.cmake): the libraries that
# scripts/web-setup.sh built for WebAssembly from Debian's source packages, and the
# header-only ones from their Debian packages, as the targets the modules link.
# Content comes from a desktop build's generated assets folder (BW_WEB_ASSETS),
# since the generators are desktop programs.
if(NOT BW_WEB_PREFIXES OR NOT BW_WEB_HEADERS)
  message(FATAL_ERROR "web build: run scripts/web-setup.sh and configure with -C build-web/deps.cmake")
endif()

function(bw_web_prefix out package)
  foreach(p ${BW_WEB_PREFIXES})
    get_filename_component(name ${p} NAME)
    if(name MATCHES "^${package}-")
      set(${out} ${p} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "web build: no ${package} among BW_WEB_PREFIXES")
endfunction()

# An imported static library (or several, in link order) with its include folder.
function(bw_web_library target package)
  bw_web_prefix(prefix ${package})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(lib ${ARGN})
    list(APPEND libs ${prefix}/lib/lib${lib}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${BW_WEB_HEADERS}")
endfunction()

bw_web_library(SDL2::SDL2 libsdl2 SDL2)
bw_web_prefix(sdl_prefix libsdl2)
set_property(TARGET SDL2::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${sdl_prefix}/include/SDL2)
add_library(SDL2::SDL2-static ALIAS SDL2::SDL2)
bw_web_library(PkgConfig::BULLET bullet BulletSoftBody BulletDynamics BulletCollision LinearMath)
bw_web_prefix(bullet_prefix bullet)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${bullet_prefix}/include/bullet)
bw_web_library(SQLite::SQLite3 sqlite3 sqlite3)
bw_web_library(gif giflib gif)
bw_web_library(imagequant libimagequant imagequant)
bw_web_library(meshoptimizer::meshoptimizer meshoptimizer meshoptimizer)
# Text shaping: HarfBuzz and FriBidi, included as <hb.h> and <fribidi.h> as
# their pkg-config folders give them on the desktop.
bw_web_library(bw_web_harfbuzz harfbuzz harfbuzz)
bw_web_prefix(harfbuzz_prefix harfbuzz)
set_property(TARGET bw_web_harfbuzz APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${harfbuzz_prefix}/include/harfbuzz)
bw_web_library(bw_web_fribidi fribidi fribidi)
bw_web_prefix(fribidi_prefix fribidi)
set_property(TARGET bw_web_fribidi APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${fribidi_prefix}/include/fribidi)
add_library(PkgConfig::BW_SHAPING_DEPS INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::BW_SHAPING_DEPS PROPERTIES INTERFACE_LINK_LIBRARIES "bw_web_harfbuzz;bw_web_fribidi")

# Header-only: one folder of links to the Debian packages' headers.
foreach(t nlohmann_json::nlohmann_json glm::glm PkgConfig::BW_STB PkgConfig::BW_RENDER_STB
          PkgConfig::BW_UI_DEPS PkgConfig::BW_EPOXY)
  add_library(${t} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${BW_WEB_HEADERS})
endforeach()
# stb: the headers above, with their implementations compiled once here.
add_library(bw_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/WebStb.c)
target_include_directories(bw_web_stb SYSTEM PRIVATE ${BW_WEB_HEADERS})
target_compile_options(bw_web_stb PRIVATE -w)
foreach(t PkgConfig::BW_STB PkgConfig::BW_RENDER_STB PkgConfig::BW_UI_DEPS)
  set_property(TARGET ${t} APPEND PROPERTY INTERFACE_LINK_LIBRARIES bw_web_stb)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${BW_WEB_HEADERS}
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)

# Everything is compiled with C++ exceptions on (the JSON and file code catch them) and
# without fused multiply-adds, as the physics library is, so results match across builds.
add_compile_options(-fexceptions -ffp-contract=off -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
