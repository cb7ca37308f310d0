# End-to-end cases of the setup program, one per CTest test: the real kvsetup
# (or kvsetup.exe under Wine) started from a distribution folder, driven by an
# answers file, checked by its transcript and exit code.
#   cmake -DKVSETUP=<program> -DEMULATOR=<"wine-run 32" or empty> -DWORK=<scratch folder>
#         -DCASE=<name> -DINSTALL_EXIT=<exit code of a finished run> -P kvsetup_e2e.cmake
# The destination is given as a Z: path ("/" of the host) in both builds; the
# Linux build works in a prefix of its own (KVSETUP_ROOT).
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/dist" "${WORK}/prefix" "${WORK}/dest/LIB")

get_filename_component(ext "${KVSETUP}" LAST_EXT)
set(program "${WORK}/dist/setup${ext}")
file(COPY_FILE "${KVSETUP}" "${program}")
string(REPLACE "/" "\\" dest "Z:${WORK}/dest")

# The first volume, made by Info-ZIP zip; the About text.
file(WRITE "${WORK}/payload/readme.txt" "KV for STL\r\n")
execute_process(COMMAND zip -q -r "${WORK}/dist/setup.dat" readme.txt WORKING_DIRECTORY "${WORK}/payload"
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "zip failed")
endif()
file(WRITE "${WORK}/dist/readme_en.txt" "About.\r\n")
# The Linux build's prefix has the user's Start-menu Programs folder, as a
# Wine prefix has (the program group is made inside it).
if(NOT emulator)
  execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY "${WORK}/prefix/drive_c/users/${user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
endif()
# The base package in the destination.
foreach(name results.dat KV4Setup.exe KV4Demo.exe KV4Load.exe KV4Res.exe readme_en.txt LIB/KV4_.txt LIB/KV4__.txt)
  file(WRITE "${WORK}/dest/${name}" "x")
endforeach()

# run(<expected exit code> <answers> [VAR=value...]): the transcript lands in T.
function(run expected answers)
  file(WRITE "${WORK}/answers.txt" "${answers}")
  file(REMOVE "${WORK}/transcript.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KVSETUP_UI=script KVSETUP_ANSWERS=answers.txt
                          KVSETUP_TRANSCRIPT=transcript.txt "KVSETUP_ROOT=${WORK}/prefix" ${ARGN}
                          ${emulator} "${program}"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(t "")
  if(EXISTS "${WORK}/transcript.txt")
    file(READ "${WORK}/transcript.txt" t)
  endif()
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "exit code ${rc}, expected ${expected}\ntranscript:\n${t}\nstderr:\n${err}")
  endif()
  if(NOT t MATCHES "\nexit ${expected}\n$")
    message(FATAL_ERROR "the transcript does not end with 'exit ${expected}':\n${t}")
  endif()
  set(T "${t}" PARENT_SCOPE)
endfunction()

function(expect text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "no match for '${regex}' in:\n${text}")
  endif()
endfunction()

function(expect_not text regex)
  if(text MATCHES "${regex}")
    message(FATAL_ERROR "unexpected match for '${regex}' in:\n${text}")
  endif()
endfunction()

if(CASE STREQUAL "missing_volume")
  file(REMOVE "${WORK}/dist/setup.dat")
  run(4 "OK\n")
  expect("${T}" "message error \"Error\" \"The setup.dat file is not found. Installation will be terminated.\"")
  expect_not("${T}" "window TInstF1")
elseif(CASE STREQUAL "user_exit")
  run(3 "click Button2\nkey Esc\nkey Esc\nNo\nclick Button4\nOK\nclick Button5\nYes\n" LC_ALL=C.UTF-8)
  expect("${T}" "window TInstF1 \"KV4forSTL Install\" 681x267\n")
  expect("${T}" "window TInstF2 \"About KV for STL \\[readme_en.txt\\]\" 680x451")
  expect("${T}" "-> No\naction click Button4\naction OK\nmessage error \"Error\" \"You need previously install")
  expect_not("${T}" "TSelLangForm")
elseif(CASE STREQUAL "install")
  run(${INSTALL_EXIT} "type Edit1 ${dest}\\\\\nclick Button4\nOK\n" LC_ALL=C.UTF-8)
  expect("${T}" "window TInstF3 \"\" 681x65\n  control Panel1 panel 0,0,681x65")
  expect("${T}" "control ProgressBar1 progressbar 5,37,671x16 visible")
  expect("${T}" "status TInstF3.Label1 \"KV for STL Install: data reading...\"")
  expect_not("${T}" "message confirmation")
  if(INSTALL_EXIT EQUAL 0 AND NOT EXISTS "${WORK}/dest/readme.txt")
    message(FATAL_ERROR "the archive's file was not placed")
  endif()
  expect("${T}" "message information \"Information\" \"The KV for STL system is installed successfully.")
  expect("${T}" "progress TInstF3.ProgressBar1 max=125 position=")
  if(NOT EXISTS "${WORK}/dest/UNINST/kvforstl1_0.log" OR EXISTS "${WORK}/dest/TEMP")
    message(FATAL_ERROR "no uninstall data file, or the TEMP folder stayed")
  endif()
  if(EXISTS "${WORK}/dest/$$tfile$.tmp")
    message(FATAL_ERROR "the write test left its file")
  endif()
elseif(CASE STREQUAL "russian")
  run(3 "Russian\nkey Esc\nYes\n" LC_ALL=ru_RU.UTF-8)
  expect("${T}" "^window TSelLangForm \"Language\" 212x149\n")
  expect("${T}" "window TInstF1 \"KV4forSTL Install - Программа установки\" 681x267")
  expect("${T}" "control Label5 label [0-9]+,168,[0-9]+x[0-9]+ visible \"Задачник будет установлен в следующем каталоге:\"")
  expect("${T}" "message confirmation \"Подтверждение\" \"Вы хотите выйти из программы")
elseif(CASE STREQUAL "answers_run_out")
  run(5 "click Button2\n" LC_ALL=C.UTF-8)
  expect("${T}" "answers: none left while TInstF2 waits for input")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
