// Process entry: ignores its arguments and hands over to the start-up routine, which never returns.
#include "lib.hpp"

#ifdef _WIN32
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { talvenor::run(); }
#else
int main() { talvenor::run(); }
#endif
