# Writes sw.js for the files of this build: the cache version is a hash of them,
# so every change to the game, its content or the page is a new version.
# -DSITE=<folder> -DTEMPLATE=<sw.js.in> -DFILES=<a;b;c>
set(all "")
set(list "\"./\"")
foreach(f ${FILES})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND all "${f}:${h}\n")
  string(APPEND list ", \"${f}\"")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 BW_WEB_VERSION)
set(BW_WEB_FILES ${list})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
file(WRITE ${SITE}/version.txt "${BW_WEB_VERSION}\n")
