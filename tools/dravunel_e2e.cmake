# The dravunel program end to end (natively, or under Wine in the Windows
# builds), on a made-up installation in WORK:
#   cmake -DDRAVUNEL=<program> -DEMULATOR=<"wine-run 32" or empty> -DWORK=<scratch folder>
#         -P dravunel_e2e.cmake
# Without a user to ask, the program's question gets the answer No: nothing
# may be touched. (Yes is covered by the uninstall_tests of RunUninstall.)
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

# run(<expected status> <message regex> <args...>)
function(run expected regex)
  execute_process(COMMAND ${emulator} "${DRAVUNEL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "dravunel ${ARGN}: exit status ${rc}, expected ${expected}\n${out}\n${err}")
  endif()
  if(NOT err MATCHES "${regex}")
    message(FATAL_ERROR "dravunel ${ARGN}: no '${regex}' in:\n${err}")
  endif()
endfunction()

function(expect_all_there)
  foreach(f ${files} "Kavrino 4/UNINST/kvforstl1_0.log")
    if(NOT EXISTS "${root}/${f}")
      message(FATAL_ERROR "${f} was deleted")
    endif()
  endforeach()
endfunction()

run(3 "\\[Uninstall KV for STL\\] Do you want to uninstall KV for STL\\?" "${c}\\Kavrino 4\\UNINST\\kvforstl1_0.log")
expect_all_there()
run(2 "Could not read the uninstall data file \"[^\"]*missing.log\"" "${c}\\Kavrino 4\\UNINST\\missing.log")
run(2 "Could not read the uninstall data file \"[^\"]*bad.log\"" "${c}\\bad.log")
run(2 "usage: dravunel DATAFILE")
run(2 "usage: dravunel DATAFILE" "a" "b")
expect_all_there()
