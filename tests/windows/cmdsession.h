#pragma once

#include "model/utf8path.h"
#include "engine/toollocator.h"
#include "engine/win32/win32interpreterprocess.h"
#include "model/win32text.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Helpers for driving the real command interpreter (Wine's cmd.exe in the cross build)
// through Win32InterpreterProcess.

/// The marker program, built beside the test programs; it prints "Marker started: " and
/// its command line, "Marker arguments: " and their number, each argument in brackets,
/// and "Marker done". LANTERIX_MARKER_PAUSE_MS pauses it before each line but the first.
inline std::filesystem::path MarkerProgram() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return std::filesystem::path(path).parent_path() / "lanterix_marker.exe";
}

/// The interpreter's prompt in the working directory, in the bytes it prints.
inline std::string Prompt() { return InterpreterText(WorkingDirectory()) + ">"; }

/// What the interpreter printed, in the pieces in which it could be read.
struct Output {
  std::vector<std::string> chunks;
  std::string text;
  bool complete = false;  // done() said so before the time limit
};

/// Reads everything available every 10 ms, as the sequencer's timer would, until done
/// holds for all text read so far or limit has passed.
inline Output ReadUntil(IInterpreterProcess& process,
                        const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  Output output;
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string buffer(65536, '\0');
  while (!(output.complete = done(output.text)) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (process.BytesAvailable() > 0) {
      const std::size_t read = process.Read(buffer.data(), buffer.size());
      if (read == 0) break;
      output.chunks.emplace_back(buffer.data(), read);
      output.text += output.chunks.back();
    }
  }
  return output;
}

/// True when text ends with the prompt.
inline bool EndsWithPrompt(const std::string& text) { return text.ends_with(Prompt()); }

/// Starts a fresh interpreter, writes line once its first prompt is there, and returns
/// what it printed afterwards, up to the prompt that ends the line's commands.
inline Output RunLine(IInterpreterProcess& process, const std::string& line) {
  process.Start();
  const Output first = ReadUntil(process, EndsWithPrompt);
  if (!first.complete) return first;
  process.Write(line);
  return ReadUntil(process, EndsWithPrompt);
}

/// Sets an environment variable of this process (and so of the interpreters it starts)
/// for the lifetime of the object.
class ScopedEnvironmentVariable {
public:
  ScopedEnvironmentVariable(const std::string& name, const std::string& value)
      : name_(WideFromUtf8(name)) {
    SetEnvironmentVariableW(name_.c_str(), WideFromUtf8(value).c_str());
  }
  ~ScopedEnvironmentVariable() { SetEnvironmentVariableW(name_.c_str(), nullptr); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
  std::wstring name_;
};
