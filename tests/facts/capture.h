#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// Everything `write` sends to a channel, as one string.
inline std::string capture(const std::function<void(std::FILE *)> &write) {
  char *data = nullptr;
  std::size_t size = 0;
  std::FILE *channel = open_memstream(&data, &size);
  write(channel);
  std::fclose(channel);
  std::string text(data, size);
  std::free(data);
  return text;
}
