# stb: the header-only image, font and Ogg Vorbis libraries. Found by path, not
# through a pkg-config file (only some distributions ship one): Debian and
# Ubuntu keep the headers in include/stb/, others straight in include/. Set
# BW_STB_INCLUDE_DIR to the folder holding stb_image.h to use another copy.
# The implementations are compiled here once, into bw_stb, so nothing depends
# on a distribution's prebuilt libstb.
find_path(BW_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb
  DOC "Folder holding stb_image.h, stb_image_write.h, stb_truetype.h and stb_vorbis")
if(NOT BW_STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb headers not found (Debian: libstb-dev); "
    "set BW_STB_INCLUDE_DIR to the folder holding stb_image.h")
endif()
# Upstream names the Vorbis decoder stb_vorbis.c; Debian installs it as stb_vorbis.h.
find_file(BW_STB_VORBIS_FILE NAMES stb_vorbis.h stb_vorbis.c HINTS ${BW_STB_INCLUDE_DIR} NO_DEFAULT_PATH
  DOC "The stb_vorbis source (stb_vorbis.c or stb_vorbis.h)")
if(NOT BW_STB_VORBIS_FILE)
  message(FATAL_ERROR "stb_vorbis not found in ${BW_STB_INCLUDE_DIR}; set BW_STB_VORBIS_FILE")
endif()
foreach(header stb_image.h stb_image_write.h stb_truetype.h)
  if(NOT EXISTS ${BW_STB_INCLUDE_DIR}/${header})
    message(FATAL_ERROR "${header} is missing from ${BW_STB_INCLUDE_DIR}")
  endif()
endforeach()

add_library(bw_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/StbImplementation.c)
target_include_directories(bw_stb SYSTEM PUBLIC ${BW_STB_INCLUDE_DIR})
# #include BW_STB_VORBIS_FILE (after #define STB_VORBIS_HEADER_ONLY) reaches the decoder's declarations.
target_compile_definitions(bw_stb PUBLIC BW_STB_VORBIS_FILE="${BW_STB_VORBIS_FILE}")
# Someone else's code: its warnings are not ours to fix, and the sanitizers
# check our use of it (through the allocator), not its inner arithmetic.
target_compile_options(bw_stb PRIVATE -w $<$<BOOL:${BW_SANITIZE}>:-fno-sanitize=all>)
set_target_properties(bw_stb PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(bw_stb PRIVATE m)
add_library(bw::stb ALIAS bw_stb)
