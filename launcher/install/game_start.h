#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace loader {

class Blob;

// Starts the host on the game installed in `root` and does not wait for it.
bool LaunchGame(const std::filesystem::path& root, std::string& error,
                std::span<const std::string> extra_arguments = {});

// Part of LaunchGame: reads the host's program and the libraries beside it once, so that they
// come from the cache when it loads them. Never fails; returns the files it could open.
std::vector<std::filesystem::path> ReadProgramFilesAhead(const std::filesystem::path& root);

// Part of ReadProgramFilesAhead: reads the whole blob, one buffer at a time. A piece that fails
// is only read later, by the host; the pieces after it may well succeed, and are read all the same.
void ReadThrough(Blob& blob, std::span<uint8_t> buffer);

}  // namespace loader
