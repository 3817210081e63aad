# Checks the help file: readable as UTF-8 by the game's help window, self-contained,
# and every section reachable from the contents at its top.
# Usage: cmake -DHELP=zelmora.hlp -DICONV=iconv -P check_help.cmake
cmake_minimum_required(VERSION 3.25)

set(problems "")

execute_process(COMMAND ${ICONV} -f UTF-8 -t UTF-8 ${HELP} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(APPEND problems "not valid UTF-8: ${err}\n")
endif()

# The help window takes the encoding from a meta tag only within the first 1024
# bytes; without it the Japanese text would be read as Latin-1.
file(READ ${HELP} head LIMIT 1024)
string(TOLOWER "${head}" head)
if(NOT head MATCHES "<meta[^>]*charset=utf-8")
  string(APPEND problems "no meta tag declaring charset=utf-8 in the first 1024 bytes\n")
endif()

file(READ ${HELP} text)
if(NOT text MATCHES "<title>Zelmora ヘルプ</title>")
  string(APPEND problems "the title is not \"Zelmora ヘルプ\"\n")
endif()

string(TOLOWER "${text}" lower)
foreach(outside "<script" "<img" "<object" "<iframe" "<link" "src=" "http:" "https:" "file:")
  string(FIND "${lower}" "${outside}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "refers to something outside the file: ${outside}\n")
  endif()
endforeach()

string(REGEX MATCHALL "name=\"[^\"]*\"" names "${text}")
string(REGEX REPLACE "name=\"([^\"]*)\"" "\\1" names "${names}")
string(REGEX MATCHALL "href=\"[^\"]*\"" links "${text}")
string(REGEX REPLACE "href=\"([^\"]*)\"" "\\1" links "${links}")
foreach(link IN LISTS links)
  if(NOT link MATCHES "^#(.+)$")
    string(APPEND problems "link leaves the file: ${link}\n")
  elseif(NOT CMAKE_MATCH_1 IN_LIST names)
    string(APPEND problems "link to a missing anchor: ${link}\n")
  endif()
endforeach()

# Each section heading carries its anchor, and the contents (everything before
# the first section) link to every one of them.
string(FIND "${text}" "<h2>" first_section)
if(first_section LESS 0)
  string(APPEND problems "no sections\n")
else()
  string(SUBSTRING "${text}" 0 ${first_section} contents)
  string(REGEX MATCHALL "<h2><a name=\"[^\"]*\"></a>[^<]*</h2>" headings "${text}")
  set(titles "")
  foreach(heading IN LISTS headings)
    string(REGEX MATCH "name=\"([^\"]*)\"></a>([^<]*)<" _ "${heading}")
    list(APPEND titles "${CMAKE_MATCH_2}")
    string(FIND "${contents}" "href=\"#${CMAKE_MATCH_1}\"" listed)
    if(listed LESS 0)
      string(APPEND problems "section ${CMAKE_MATCH_2} is missing from the contents\n")
    endif()
  endforeach()
  string(REGEX MATCHALL "<h2>" all_headings "${text}")
  list(LENGTH all_headings count_all)
  list(LENGTH headings count_anchored)
  if(NOT count_all EQUAL count_anchored)
    string(APPEND problems "a section heading has no anchor of the form <h2><a name=\"...\"></a>title</h2>\n")
  endif()
  foreach(title 遊び方 ゲームモード ＩＱ診断モード 難易度 キー操作 パスワード)
    if(NOT title IN_LIST titles)
      string(APPEND problems "no section ${title}\n")
    endif()
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "${HELP}:\n${problems}")
endif()
