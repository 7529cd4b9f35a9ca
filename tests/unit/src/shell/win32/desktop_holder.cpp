// Keeps the desktop of the test Wine prefix in use for the whole test run (tools/test-windows
// starts it before the tests and ends it with the prefix). Wine ends its desktop process
// (explorer.exe /desktop) about a second after the last program using the desktop has ended, and
// the next program that needs the desktop starts a new one, which keeps that program's standard
// output and error open until it ends in turn. Were that program a test, ctest would wait for the
// end of its output, minutes after the test itself had ended. With this program on the desktop,
// the desktop process started for it lasts for the whole run, writing into this program's output.
// Shows no window.
#include <windows.h>

#include <cstdio>

int wmain() {
  // Joins the desktop; Wine starts its desktop process now if none runs, and returns once the
  // desktop window is there.
  if (!GetDesktopWindow()) return 1;
  // The line the script waits for before the tests start.
  std::fputs("desktop held\n", stdout);
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
