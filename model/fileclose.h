#pragma once

#include <cstdio>
#include <memory>

/// Closes a C stream when its owner goes, so that every way out of a reader closes it.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
