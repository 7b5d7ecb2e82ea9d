#pragma once

#include "launcher/sources/source.h"

namespace loader {

// Finds the XDVDFS volume of an Xbox disc image and lists its files, each checked to lie inside
// the image. `name` stands for the image in messages. Null on failure.
std::unique_ptr<Source> MountDiscImage(std::unique_ptr<Blob> image, const std::string& name,
                                       std::string& error);

}  // namespace loader
