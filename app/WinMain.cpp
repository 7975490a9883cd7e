// zarn.exe: the turning wire-frame globe on Windows, in an always-on-top window. Any key closes it.
#include "platform/win32/WinApi.h"

#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/Win32Input.h"

namespace {

// A program of the GUI subsystem has no console of its own: its answer to --help or --version
// goes where its standard handle leads when the caller redirected it (a pipe or a file), else to
// the console of the program that started it (a command prompt), else into a message box.
bool WriteToHandle(HANDLE handle, const std::string& text) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = zarn::Utf16Of(text);
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN) return false;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

bool Say(DWORD which, const std::string& text) {
  if (text.empty() || WriteToHandle(GetStdHandle(which), text)) return true;
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached) return false;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  const bool written = WriteToHandle(console, text);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  return written;
}

void ShowBox(const std::string& text, UINT icon) {
  MessageBoxW(nullptr, zarn::Utf16Of(text).c_str(), L"Zarn", MB_OK | icon);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace zarn;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8Of(argv[i]));
  // Answered before any window is made.
  const TCommandLineAnswer answer = AnswerCommandLine(args, ZARN_VERSION);
  if (!answer.run) {
    const bool out = Say(STD_OUTPUT_HANDLE, answer.out), err = Say(STD_ERROR_HANDLE, answer.err);
    if (!out || !err) ShowBox(answer.out + answer.err, answer.status == 0 ? MB_ICONINFORMATION : MB_ICONERROR);
    return answer.status;
  }
  try {
    TWin32Backend backend(GetModuleHandleW(nullptr));
    TApplication application(backend);
    StartUp(application);
    Application->Run();
    return 0;
  } catch (const std::exception& e) {
    ShowBox(std::string("zarn: ") + e.what(), MB_ICONERROR);
    return 1;
  }
}
