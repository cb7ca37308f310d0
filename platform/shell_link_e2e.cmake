# Shortcut files read back by an independent reader (lnkinfo, Debian package
# liblnk-utils), for the Linux build and for the Windows build under Wine:
#   cmake -DTOOL=<shell_link_tool> -DEMULATOR=<"wine-run 32" or empty> -DWORK=<scratch folder>
#         [-DLNKINFO=<lnkinfo>] -P shell_link_e2e.cmake
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/links" "${WORK}/prefix/drive_c")
if(NOT LNKINFO)
  find_program(LNKINFO lnkinfo)
endif()
if(NOT LNKINFO)
  message(FATAL_ERROR "lnkinfo is missing: install the Debian package liblnk-utils")
endif()
set(ENV{KVSETUP_ROOT} "${WORK}/prefix")

# The program sees the scratch folder as a host path (Linux) or through drive Z: (Wine).
if(emulator)
  string(REPLACE "/" "\\" links "Z:${WORK}/links")
else()
  set(links "${WORK}/links")
endif()

# make_link(<expected status> <target> <arguments> <work dir> <link name>)
function(make_link expected target arguments work_dir name)
  execute_process(COMMAND ${emulator} "${TOOL}" "${target}" "${arguments}" "${work_dir}" "${links}\\${name}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "shortcut ${name}: exit status ${rc}, expected ${expected}\n${out}\n${err}")
  endif()
endfunction()

# expect_link(<link name> <target> <arguments> <work dir>): lnkinfo shows these.
function(expect_link name target arguments work_dir)
  execute_process(COMMAND "${LNKINFO}" "${WORK}/links/${name}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lnkinfo ${name}: exit status ${rc}\n${out}\n${err}")
  endif()
  foreach(field "Local path;${target}" "Command line arguments;${arguments}" "Working directory;${work_dir}")
    list(GET field 0 label)
    list(GET field 1 value)
    string(REGEX MATCH "\n[\t ]*${label}[\t ]*: ([^\n]*)" line "${out}")
    if(NOT CMAKE_MATCH_1 STREQUAL value)
      message(FATAL_ERROR "${name}: ${label} is '${CMAKE_MATCH_1}', expected '${value}'\nlnkinfo said:\n${out}")
    endif()
  endforeach()
endfunction()

# The uninstall shortcut as the install run makes it.
set(log_arg "\"C:\\Program Files\\Kavrino 4\\UNINST\\kvforstl1_0.log\"")
make_link(0 "C:\\windows\\system32\\dravunel.exe" "${log_arg}" "C:\\windows\\system32" "KV for STL Uninstall.lnk")
expect_link("KV for STL Uninstall.lnk" "C:\\windows\\system32\\dravunel.exe" "${log_arg}" "C:\\windows\\system32")

# Replaced in place by a second save.
make_link(0 "C:\\Program Files\\Kavrino 4\\KVforSTL\\KV.exe" "-l en" "C:\\Program Files\\Kavrino 4\\KVforSTL"
          "KV for STL Uninstall.lnk")
expect_link("KV for STL Uninstall.lnk" "C:\\Program Files\\Kavrino 4\\KVforSTL\\KV.exe" "-l en"
            "C:\\Program Files\\Kavrino 4\\KVforSTL")

if(NOT emulator)
  # Cyrillic program text reaches the file as Unicode.
  make_link(0 "C:\\Кавр 4\\kv.exe" "\"Задачник\"" "C:\\Кавр 4" "ru.lnk")
  expect_link("ru.lnk" "C:\\Кавр 4\\kv.exe" "\"Задачник\"" "C:\\Кавр 4")
endif()

# A folder that does not exist: no shortcut, nothing made on the way.
make_link(1 "C:\\KV\\kv.exe" "" "C:\\KV" "missing\\a.lnk")
if(EXISTS "${WORK}/links/missing")
  message(FATAL_ERROR "a folder was made for a shortcut that failed")
endif()
file(GLOB left RELATIVE "${WORK}/links" "${WORK}/links/*" "${WORK}/links/.*")
list(SORT left)
if(emulator)
  set(expected_files "KV for STL Uninstall.lnk")
else()
  set(expected_files "KV for STL Uninstall.lnk;ru.lnk")
endif()
if(NOT left STREQUAL expected_files)
  message(FATAL_ERROR "files in the link folder: '${left}', expected '${expected_files}'")
endif()
