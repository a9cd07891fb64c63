# Removes from the build's content folder every file that is neither copied
# from assets/data nor written by a content tool (what older builds left:
# copied fonts, the music as WAV), so the game run from the build tree sees
# the same content as an installed one.
# cmake -DCONTENT=<build content folder> -DDATA=<assets/data> -DMANIFEST=<generated list> -P PruneContent.cmake
file(STRINGS ${MANIFEST} keep)
file(GLOB_RECURSE data RELATIVE ${DATA} ${DATA}/*)
list(APPEND keep ${data})
file(GLOB_RECURSE present RELATIVE ${CONTENT} ${CONTENT}/*)
foreach(rel ${present})
  list(FIND keep ${rel} at)
  if(at EQUAL -1)
    message(STATUS "Removing ${rel} from the build's content: no longer part of it")
    file(REMOVE ${CONTENT}/${rel})
  endif()
endforeach()
# Folders left empty by the above (older builds' fonts/ and CMakeFiles/), deepest first.
file(GLOB_RECURSE dirs LIST_DIRECTORIES true RELATIVE ${CONTENT} ${CONTENT}/*)
list(SORT dirs ORDER DESCENDING)
foreach(rel ${dirs})
  if(IS_DIRECTORY ${CONTENT}/${rel})
    file(GLOB inside ${CONTENT}/${rel}/*)
    if(NOT inside)
      file(REMOVE_RECURSE ${CONTENT}/${rel})
    endif()
  endif()
endforeach()
