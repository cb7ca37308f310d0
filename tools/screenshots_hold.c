/* screenshots_hold FILE READY RELEASE: keeps FILE open as another program
 * holding it would (others may read and write it, but not rename or delete
 * it), creates READY once it holds the file, and lets go when RELEASE
 * exists (at most 10 minutes). kv screenshots builds it with the Windows
 * compiler and runs it in the program's Wine prefix, so that the setup
 * program meets a locked file and asks Retry/Ignore while its progress
 * window shows.
 *
 * Exit status: 0 released, 1 the file could not be opened, 2 usage. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (int i = 0; i < 6000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  CloseHandle(file);
  return 0;
}
