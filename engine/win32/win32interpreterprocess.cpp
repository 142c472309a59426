#include "engine/win32/win32interpreterprocess.h"

#include "model/win32text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

void CloseIfOpen(void*& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

[[noreturn]] void ThrowStartError(const std::string& commandLine, DWORD errorCode) {
  throw InterpreterStartError("The command interpreter \"" + commandLine +
                              "\" could not be started: " + SystemErrorText(errorCode) + ".");
}

// The child's ends of its three pipes. Ours must not keep them open once the child has
// them: a writer left open here would keep the output pipe alive after the child's exit.
struct ChildEnds {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  ~ChildEnds() {
    for (HANDLE end : {input, output, error})
      if (end != nullptr) CloseHandle(end);
  }
};

// A pipe whose one end the child inherits; the other end stays with us only.
void MakePipe(const std::string& commandLine, bool childReads, HANDLE& childEnd, void*& ourEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) ThrowStartError(commandLine, GetLastError());
  childEnd = childReads ? read : write;
  ourEnd = childReads ? write : read;
  SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
}

// A job whose processes all end when it is closed: its last handle is ours, so that
// happens at the latest when this program ends, however it ends.
HANDLE NewJobThatKillsOnClose(const std::string& commandLine) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) ThrowStartError(commandLine, GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    ThrowStartError(commandLine, error);
  }
  return job;
}

// Bytes readable now from a pipe; 0 once the writer is gone and the pipe is empty.
std::size_t PipeBytesAvailable(void* pipe) {
  DWORD available = 0;
  if (pipe == nullptr || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return 0;
  return available;
}

std::size_t ReadAvailableBytes(void* pipe, char* buffer, std::size_t maxSize) {
  const std::size_t wanted = std::min(maxSize, PipeBytesAvailable(pipe));
  DWORD read = 0;
  if (wanted == 0 || !ReadFile(pipe, buffer, static_cast<DWORD>(wanted), &read, nullptr)) return 0;
  return read;
}

}  // namespace

Win32InterpreterProcess::Win32InterpreterProcess(std::string commandLine)
    : commandLine_(std::move(commandLine)) {}

Win32InterpreterProcess::~Win32InterpreterProcess() {
  Terminate();
  Close();
}

bool Win32InterpreterProcess::IsRunning() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void Win32InterpreterProcess::Start() {
  Terminate();
  Close();
  ChildEnds child;
  try {
    MakePipe(commandLine_, true, child.input, input_);
    MakePipe(commandLine_, false, child.output, output_);
    MakePipe(commandLine_, false, child.error, error_);
    job_ = NewJobThatKillsOnClose(commandLine_);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = child.input;
    startup.hStdOutput = child.output;
    startup.hStdError = child.error;
    PROCESS_INFORMATION started{};
    std::wstring commandLine = WideFromUtf8(commandLine_);  // CreateProcessW may change it
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &started))
      ThrowStartError(commandLine_, GetLastError());
    process_ = started.hProcess;
    if (!AssignProcessToJobObject(job_, started.hProcess)) {
      const DWORD error = GetLastError();
      TerminateProcess(started.hProcess, 1);
      CloseHandle(started.hThread);
      ThrowStartError(commandLine_, error);
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
  } catch (...) {
    Close();
    throw;
  }
}

void Win32InterpreterProcess::Write(std::string_view bytes) {
  while (!bytes.empty() && input_ != nullptr) {
    DWORD written = 0;
    if (!WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      return;  // the interpreter has closed its input: it has exited
    bytes.remove_prefix(written);
  }
}

std::size_t Win32InterpreterProcess::BytesAvailable() {
  DrainErrorOutput();
  return PipeBytesAvailable(output_);
}

std::size_t Win32InterpreterProcess::Read(char* buffer, std::size_t maxSize) {
  return ReadAvailableBytes(output_, buffer, maxSize);
}

void Win32InterpreterProcess::Terminate() {
  if (job_ != nullptr) TerminateJobObject(job_, 1);
}

void Win32InterpreterProcess::DrainErrorOutput() {
  char buffer[4096];
  while (const std::size_t read = ReadAvailableBytes(error_, buffer, sizeof buffer)) {
    const std::size_t room = kErrorOutputLimit - std::min(kErrorOutputLimit, errorOutput_.size());
    errorOutput_.append(buffer, std::min(read, room));
  }
}

std::string Win32InterpreterProcess::ReadErrorOutput() {
  DrainErrorOutput();
  return std::exchange(errorOutput_, {});
}

void Win32InterpreterProcess::Close() {
  CloseIfOpen(job_);
  CloseIfOpen(process_);
  CloseIfOpen(input_);
  CloseIfOpen(output_);
  CloseIfOpen(error_);
}
