# The dravunel program end to end (natively, or under Wine in the Windows
# builds), on a made-up installation in WORK:
#   cmake -DDRAVUNEL=<program> -DEMULATOR=<"wine-run 32" or empty> -DWORK=<scratch folder>
#         -P dravunel_e2e.cmake
# The questions are answered through the automation (KVSETUP_ANSWERS) and
# read back from the transcript.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/prefix/drive_c")
set(ENV{KVSETUP_ROOT} "${WORK}/prefix")
if(emulator)
  string(REPLACE "/" "\\" c "Z:${root}")
else()
  set(c "C:")
endif()
set(files "Kavrino 4/KVforSTL/readme.txt" "Kavrino 4/LIB/kvstl.h" "Kavrino 4/UNINST/KVforSTLUninstall.lnk"
          "Menu/KV for STL/KV for STL Uninstall.lnk")
set(data "Uninstall KV for STL|Do you want to uninstall KV for STL?|KV for STL is completely uninstalled.|")
string(APPEND data "KV for STL is uninstalled but the following files are not deleted:|\r\n")
foreach(f ${files})
  file(WRITE "${root}/${f}" "x")
  string(REPLACE "/" "\\" w "${f}")
  string(APPEND data "${c}\\${w}\r\n")
endforeach()
file(WRITE "${root}/Kavrino 4/UNINST/kvforstl1_0.log" "${data}")
file(WRITE "${root}/bad.log" "Uninstall KV for STL|no header end\r\n${c}\\Kavrino 4\\LIB\\kvstl.h\r\n")

set(ENV{KVSETUP_UI} script)
set(ENV{KVSETUP_TRANSCRIPT} "${WORK}/transcript.txt")
set(ENV{KVSETUP_ANSWERS} "${WORK}/answers.txt")

# run(<expected status> <answers> <regex in the transcript, or in stderr> <args...>)
function(run expected answers regex)
  file(WRITE "${WORK}/answers.txt" "${answers}")
  file(REMOVE "${WORK}/transcript.txt")
  execute_process(COMMAND ${emulator} "${DRAVUNEL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(transcript "")
  if(EXISTS "${WORK}/transcript.txt")
    file(READ "${WORK}/transcript.txt" transcript)
  endif()
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "dravunel ${ARGN}: exit status ${rc}, expected ${expected}\n${out}\n${err}\n${transcript}")
  endif()
  if(NOT transcript MATCHES "${regex}" AND NOT err MATCHES "${regex}")
    message(FATAL_ERROR "dravunel ${ARGN}: no '${regex}' in:\n${transcript}\n${err}")
  endif()
endfunction()

function(expect_all_there)
  foreach(f ${files} "Kavrino 4/UNINST/kvforstl1_0.log")
    if(NOT EXISTS "${root}/${f}")
      message(FATAL_ERROR "${f} was deleted")
    endif()
  endforeach()
endfunction()

set(log "${c}\\Kavrino 4\\UNINST\\kvforstl1_0.log")
run(3 "No\n" "message confirmation \"Uninstall KV for STL\" \"Do you want to uninstall KV for STL\\?\" \\[Yes,No\\] -> No\nexit 3\n" "${log}")
expect_all_there()
run(2 "OK\n" "Could not read the uninstall data file \\\\\"[^\"]*missing.log" "${c}\\Kavrino 4\\UNINST\\missing.log")
run(2 "OK\n" "Could not read the uninstall data file \\\\\"[^\"]*bad.log" "${c}\\bad.log")
run(2 "" "usage: dravunel DATAFILE")
run(2 "" "usage: dravunel DATAFILE" "a" "b")
expect_all_there()
# Yes: the files, then the folders left empty, and the data file go.
run(0 "Yes\nOK\n" "-> Yes\naction OK\nmessage information \"Uninstall KV for STL\" \"KV for STL is completely uninstalled.\" \\[OK\\] -> OK\nexit 0\n" "${log}")
foreach(f ${files} "Kavrino 4/UNINST/kvforstl1_0.log" "Kavrino 4/KVforSTL" "Menu/KV for STL")
  if(EXISTS "${root}/${f}")
    message(FATAL_ERROR "${f} is still there after Yes")
  endif()
endforeach()

